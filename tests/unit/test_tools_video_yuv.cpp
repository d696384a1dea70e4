// The video's colour conversion: BT.601 limited-range luma per pixel and chroma of each 2x2 block's mean colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "yuv.h"

namespace {

struct Rgb { int r, g, b; };

// The standard's own formulas in real numbers, for comparison.
double luma(Rgb c) { return 16.0 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255.0; }
double blue_diff(double r, double g, double b) { return 128.0 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0; }
double red_diff(double r, double g, double b) { return 128.0 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0; }

// An image with its planes, each row padded so that a stride mix-up shows.
struct Image {
  int w, h;
  std::vector<uint8_t> rgba, y, u, v;
  Image(int width, int height) : w(width), h(height), rgba(size_t(4 * width * height), 0xFF) {
    y.assign(size_t((w + 5) * h), 0xEE);
    u.assign(size_t((cw() + 3) * ch()), 0xEE);
    v.assign(size_t((cw() + 7) * ch()), 0xEE);
  }
  int cw() const { return (w + 1) / 2; }
  int ch() const { return (h + 1) / 2; }
  void set(int x, int yy, Rgb c) {
    uint8_t* p = &rgba[size_t(4 * (yy * w + x))];
    p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = uint8_t((x * 37 + yy) & 0xFF);  // alpha unread
  }
  void convert() {
    rgba_to_yuv420(rgba.data(), w, h, YuvPlanes{y.data(), u.data(), v.data(), w + 5, cw() + 3, cw() + 7});
  }
  int Y(int x, int yy) const { return y[size_t(yy * (w + 5) + x)]; }
  int U(int x, int yy) const { return u[size_t(yy * (cw() + 3) + x)]; }
  int V(int x, int yy) const { return v[size_t(yy * (cw() + 7) + x)]; }
};

TEST(ToolsVideoYuv, FlatColoursMatchTheStandardAndGreysStayNeutral) {
  struct Case { Rgb c; int y, u, v; };
  const Case cases[] = {
      {{255, 255, 255}, 235, 128, 128}, {{0, 0, 0}, 16, 128, 128}, {{255, 0, 0}, 81, 90, 240},
      {{0, 255, 0}, 145, 54, 34},       {{0, 0, 255}, 41, 240, 110}, {{128, 128, 128}, 126, 128, 128},
  };
  for (const Case& c : cases) {
    Image im(2, 2);
    for (int k = 0; k < 4; k++) im.set(k % 2, k / 2, c.c);
    im.convert();
    EXPECT_EQ(im.Y(0, 0), c.y) << c.c.r << "," << c.c.g << "," << c.c.b;
    EXPECT_EQ(im.Y(1, 1), c.y);
    EXPECT_EQ(im.U(0, 0), c.u) << c.c.r << "," << c.c.g << "," << c.c.b;
    EXPECT_EQ(im.V(0, 0), c.v) << c.c.r << "," << c.c.g << "," << c.c.b;
  }
  for (int g = 0; g < 256; g++) {  // every grey: no tint, and luma rising with it
    Image im(2, 2);
    for (int k = 0; k < 4; k++) im.set(k % 2, k / 2, Rgb{g, g, g});
    im.convert();
    EXPECT_EQ(im.U(0, 0), 128) << g;
    EXPECT_EQ(im.V(0, 0), 128) << g;
    EXPECT_NEAR(im.Y(0, 0), luma(Rgb{g, g, g}), 0.51) << g;
  }
}

TEST(ToolsVideoYuv, EachPixelHasItsLumaAndEachBlockTheChromaOfItsMeanColour) {
  // 5x3: two whole blocks and an odd column across, a whole row of blocks and an odd row down.
  Image im(5, 3);
  uint32_t seed = 99;
  auto next = [&seed] { return int((seed = seed * 1664525u + 1013904223u) >> 24); };
  std::vector<Rgb> px;
  for (int k = 0; k < 15; k++) {
    px.push_back(Rgb{next(), next(), next()});
    im.set(k % 5, k / 5, px.back());
  }
  im.convert();
  for (int yy = 0; yy < 3; yy++)
    for (int x = 0; x < 5; x++) EXPECT_NEAR(im.Y(x, yy), luma(px[size_t(yy * 5 + x)]), 0.51) << x << "," << yy;
  for (int cy = 0; cy < 2; cy++) {
    for (int cx = 0; cx < 3; cx++) {
      double r = 0, g = 0, b = 0;
      int n = 0;
      for (int dy = 0; dy < 2; dy++)
        for (int dx = 0; dx < 2; dx++) {
          const int x = std::min(2 * cx + dx, 4), yy = std::min(2 * cy + dy, 2);  // the edge stands for what is past it
          const Rgb c = px[size_t(yy * 5 + x)];
          r += c.r, g += c.g, b += c.b, n++;
        }
      EXPECT_NEAR(im.U(cx, cy), blue_diff(r / n, g / n, b / n), 0.51) << cx << "," << cy;
      EXPECT_NEAR(im.V(cx, cy), red_diff(r / n, g / n, b / n), 0.51) << cx << "," << cy;
    }
  }
  // Nothing is written past a row's samples.
  for (int yy = 0; yy < 3; yy++) EXPECT_EQ(im.y[size_t(yy * 10 + 5)], 0xEE);
  for (int cy = 0; cy < 2; cy++) EXPECT_EQ(im.u[size_t(cy * 6 + 3)], 0xEE);
  for (int cy = 0; cy < 2; cy++) EXPECT_EQ(im.v[size_t(cy * 10 + 3)], 0xEE);
}

// Rows long enough for the runs of pixels done 32 and 16 (luma) and 16 and 8 (chroma) at a time, alone and one after
// the other (59: 32 + 16 + 11 pixels, 24 + 4 + 1 blocks), with pixels left over after them and an odd column and row:
// every sample as the standard gives it, the extremes of each channel included.
TEST(ToolsVideoYuv, LongRowsGiveEverySampleItsValue) {
  for (const int w : {16, 37, 59, 64, 803}) {
    Image im(w, 5);
    uint32_t seed = uint32_t(w);
    auto next = [&seed] {
      const int r = int((seed = seed * 1664525u + 1013904223u) >> 24);
      return r < 16 ? 0 : r > 240 ? 255 : r;  // many 0s and 255s
    };
    std::vector<Rgb> px;
    for (int k = 0; k < w * 5; k++) {
      px.push_back(Rgb{next(), next(), next()});
      im.set(k % w, k / w, px.back());
    }
    im.convert();
    int wrong = 0;
    for (int yy = 0; yy < 5; yy++)
      for (int x = 0; x < w; x++)
        if (std::fabs(im.Y(x, yy) - luma(px[size_t(yy * w + x)])) > 0.51 && wrong++ < 5)
          ADD_FAILURE() << "width " << w << ": luma at " << x << "," << yy << " is " << im.Y(x, yy);
    for (int cy = 0; cy < im.ch(); cy++)
      for (int cx = 0; cx < im.cw(); cx++) {
        double r = 0, g = 0, b = 0;
        for (int dy = 0; dy < 2; dy++)
          for (int dx = 0; dx < 2; dx++) {
            const Rgb c = px[size_t(std::min(2 * cy + dy, 4) * w + std::min(2 * cx + dx, w - 1))];
            r += c.r / 4.0, g += c.g / 4.0, b += c.b / 4.0;
          }
        const bool off = std::fabs(im.U(cx, cy) - blue_diff(r, g, b)) > 0.51 ||
                         std::fabs(im.V(cx, cy) - red_diff(r, g, b)) > 0.51;
        if (off && wrong++ < 5)
          ADD_FAILURE() << "width " << w << ": chroma at " << cx << "," << cy << " is " << im.U(cx, cy) << ","
                        << im.V(cx, cy);
      }
    EXPECT_EQ(wrong, 0) << "width " << w;
    for (int yy = 0; yy < 5; yy++) EXPECT_EQ(im.y[size_t(yy * (w + 5) + w)], 0xEE) << "past luma row " << yy;
    for (int cy = 0; cy < im.ch(); cy++) EXPECT_EQ(im.u[size_t(cy * (im.cw() + 3) + im.cw())], 0xEE);
    for (int cy = 0; cy < im.ch(); cy++) EXPECT_EQ(im.v[size_t(cy * (im.cw() + 7) + im.cw())], 0xEE);
  }
}

}  // namespace
