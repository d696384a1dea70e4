// The default spark sheets: size, clear corners and edges, a visible step from frame to frame, warm and cool colours.
#include <gtest/gtest.h>

#include <cstdlib>

#include "sparks_draw.h"

namespace {

struct Frame { double alpha; double r; double b; };  // summed alpha, alpha-weighted red and blue

Frame frame_totals(const sparks::Sheet& s, int k) {
  Frame f{0, 0, 0};
  for (int y = 0; y < sparks::SIZE; y++)
    for (int x = 0; x < sparks::SIZE; x++) {
      const uint8_t* p = &s[(size_t(y) * sparks::WIDTH + size_t(k) * sparks::SIZE + x) * 4];
      f.alpha += p[3];
      f.r += p[0] * p[3];
      f.b += p[2] * p[3];
    }
  return f;
}

TEST(SparkSheets, EightClearEdgedFramesThatStepAndFade) {
  struct Case { const char* name; sparks::Sheet sheet; bool warm; };
  const Case cases[] = {{"hit", sparks::hit_sheet(), true}, {"guard", sparks::guard_sheet(), false}};
  for (const Case& c : cases) {
    ASSERT_EQ(c.sheet.size(), size_t(1600) * 200 * 4) << c.name;
    for (int k = 0; k < 8; k++) {
      // Every image's border (and so its corners) is fully transparent: no seam shows around a billboard.
      for (int i = 0; i < 200; i++) {
        for (auto [x, y] : {std::pair{i, 0}, {i, 199}, {0, i}, {199, i}}) {
          const uint8_t* p = &c.sheet[(size_t(y) * 1600 + size_t(k) * 200 + x) * 4];
          ASSERT_EQ(p[3], 0) << c.name << " frame " << k << " at " << x << "," << y;
        }
      }
      const Frame f = frame_totals(c.sheet, k);
      EXPECT_GT(f.alpha, 255.0 * 200) << c.name << " frame " << k << " is (nearly) empty";
      if (c.warm) EXPECT_GT(f.r, 2 * f.b) << c.name << " frame " << k;
      else EXPECT_GT(f.b, 1.5 * f.r) << c.name << " frame " << k;
    }
    // Each frame differs clearly from the one before.
    for (int k = 1; k < 8; k++) {
      long changed = 0;
      for (int y = 0; y < 200; y++)
        for (int x = 0; x < 200; x++) {
          const uint8_t* a = &c.sheet[(size_t(y) * 1600 + size_t(k - 1) * 200 + x) * 4];
          const uint8_t* b = &c.sheet[(size_t(y) * 1600 + size_t(k) * 200 + x) * 4];
          if (std::abs(a[3] - b[3]) > 16) changed++;
        }
      EXPECT_GT(changed, 1000) << c.name << " frames " << k - 1 << " and " << k;
    }
    // The burst ends fading: the last frame is fainter than the brightest.
    double most = 0;
    for (int k = 0; k < 8; k++) most = std::max(most, frame_totals(c.sheet, k).alpha);
    EXPECT_LT(frame_totals(c.sheet, 7).alpha, most * 0.6) << c.name;
  }
  // Deterministic: drawn twice, the same bytes.
  EXPECT_EQ(sparks::hit_sheet(), sparks::hit_sheet());
}

}  // namespace
