// The SDL kit's runs of text: strings drawn one after another (one draw call from a shared atlas page) give the same
// pixels as each string drawn and finished before the next, through overlaps, rectangles and 3D drawing between
// them, a full page, strings larger than the page, very tall strings among small ones, and thousands of distinct
// strings; the page's packer takes back and joins up the room it gave.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kit_start.h"
#include "platform/kit.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_text_atlas.h"

namespace {

const char* const FONT_FILE = "/usr/share/fonts/truetype/dotgothic16/DotGothic16-Regular.ttf";

// One call of a frame: a string, a rectangle, or a 3D line.
struct Call {
  enum Kind { Text, Fill, Line } kind;
  int font;          // index into the fixture's fonts (Text)
  int x, y, x2, y2;  // top-left (Text), corners (Fill)
  uint32_t colour, edge;
  std::string text;
};

class SdlText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(kit_start_once("text test"));
    ASSERT_GT(kit_add_private_font(FONT_FILE), 0);
  }
  static void TearDownTestSuite() { kit_remove_private_font(FONT_FILE); }
  void SetUp() override {
    ASSERT_TRUE(sdlk_gl_ready());
    fonts_.clear();
    for (auto [size, outline] : {std::pair{20, 2}, {40, 2}, {16, 0}, {120, 3}}) {
      fonts_.push_back(kit_create_font("DotGothic16", size, 1, outline));
      ASSERT_GE(fonts_.back().id, 0);
    }
  }
  void TearDown() override { kit_set_scene_scale(100); }

  // The frame of `calls` at a scene scale; `finish_each`: every call is finished by a read before the next one.
  std::vector<uint8_t> frame(const std::vector<Call>& calls, int percent, bool finish_each) {
    kit_set_scene_scale(percent);
    kit_select_back_buffer();
    kit_set_clip_range(1.0f, 100.0f);
    kit_set_camera(KitVec3{0.0f, 0.0f, -20.0f}, KitVec3{0.0f, 0.0f, 0.0f});
    kit_clear_screen();
    kit_fill_rect(0, 0, 800, 600, 0xFFFFFF);
    uint8_t one[4];
    for (const Call& c : calls) {
      if (c.kind == Call::Text) kit_draw_text(c.x, c.y, c.colour, fonts_[size_t(c.font)], c.text.c_str(), c.edge);
      if (c.kind == Call::Fill) kit_fill_rect(c.x, c.y, c.x2, c.y2, c.colour);
      if (c.kind == Call::Line)
        kit_draw_line3d(KitVec3{-20.0f, float(c.y), 5.0f}, KitVec3{20.0f, float(c.y2), 5.0f}, c.colour);
      if (finish_each) {
        EXPECT_TRUE(sdlk_read_pixels(0, 0, 1, 1, one));
      }
    }
    std::vector<uint8_t> px(800 * 600 * 4);
    EXPECT_TRUE(sdlk_read_pixels(0, 0, 800, 600, px.data()));
    kit_present();
    return px;
  }
  // Both ways at both scales, pixel for pixel; and the frame shows some of every colour of its texts.
  void expect_same(const std::vector<Call>& calls, const char* what) {
    for (int percent : {100, 50}) {
      const std::vector<uint8_t> run = frame(calls, percent, false), each = frame(calls, percent, true);
      size_t differ = 0, first = 0;
      for (size_t i = 0; i < run.size(); i++)
        if (run[i] != each[i] && differ++ == 0) first = i / 4;
      EXPECT_EQ(differ, 0u) << what << " at " << percent << "%: first at " << first % 800 << "," << first / 800;
      int text_pixels = 0;
      for (size_t i = 0; i < run.size(); i += 4) text_pixels += run[i] == 0x12 && run[i + 1] == 0x34;
      EXPECT_GT(text_pixels, 0) << what << ": the 0x1234xx texts left no pixel";
    }
  }
  std::vector<KitFont> fonts_;
};

Call text(int font, int x, int y, const std::string& s, uint32_t colour = 0x123456, uint32_t edge = 0x000000) {
  return Call{Call::Text, font, x, y, 0, 0, colour, edge, s};
}
Call fill(int x1, int y1, int x2, int y2, uint32_t colour) {
  return Call{Call::Fill, 0, x1, y1, x2, y2, colour, 0, ""};
}
Call line(float y1, float y2, uint32_t colour) { return Call{Call::Line, 0, 0, int(y1), 0, int(y2), colour, 0, ""}; }

}  // namespace

TEST_F(SdlText, RunsOfTextGiveThePixelsOfStringsDrawnOneByOne) {
  std::string long_line;
  for (int i = 0; i < 60; i++) long_line += "KAVRO ";
  struct Case {
    const char* what;
    std::vector<Call> calls;
  };
  const Case cases[] = {
      {"overlapping strings, later over earlier, each in its own colours",
       {text(1, 100, 100, "ROUND 1", 0x123456, 0xFF0000), text(1, 120, 110, "FIGHT!", 0x123478, 0x00FF00),
        text(0, 130, 115, "30", 0xFFFF00, 0x0000FF), text(2, 0, 0, "FPS: 62.5", 0x123490, 0x123490)}},
      {"a rectangle between strings covers the first and lies under the second",
       {text(1, 100, 100, "TIME UP", 0x123456), fill(110, 90, 200, 160, 0x808080), text(1, 150, 110, "DRAW", 0x1234AA),
        fill(0, 0, 0, 0, 0x00FF00)}},
      {"3D lines between strings keep their place (the scaled scene and its overlay)",
       {text(0, 50, 250, "BEFORE THE LINES"), line(-2, 2, 0x00FF00), text(1, 300, 280, "BETWEEN", 0x1234CC),
        line(1, -1, 0xFF00FF), text(0, 400, 290, "AFTER", 0x1234EE, 0xFFFFFF)}},
      {"empty, blank and unknown strings among others",
       {text(0, 10, 10, ""), text(0, 20, 20, "   "), text(1, 30, 30, "K", 0x123456), text(0, 40, 40, "")}},
      {"a string larger than the atlas page between page strings",
       {text(0, 5, 400, "LEFT"), text(3, -300, 380, "KAVRODUMBRAX ZELVANO KAVRODUMBRAX", 0x123456, 0x0000FF),
        text(0, 100, 420, "RIGHT", 0x123470), text(2, 0, 560, long_line, 0x123480)}},
  };
  for (const Case& c : cases) expect_same(c.calls, c.what);
}

// Strings of every font one after another are one draw, however many; anything else drawn between them ends the run.
TEST_F(SdlText, StringsInARowAreOneDraw) {
  frame({text(0, 0, 0, "warm the cache")}, 100, false);
  struct Case {
    const char* what;
    std::vector<Call> calls;
    uint64_t draws;  // text draws the frame takes
  };
  std::vector<Call> many;
  for (int i = 0; i < 60; i++) many.push_back(text(i % 3, (i % 6) * 130, (i / 6) * 55, "HP " + std::to_string(i)));
  const Case cases[] = {
      {"sixty strings of three fonts", many, 1},
      {"a rectangle between two strings",
       {text(1, 10, 10, "ROUND 1"), fill(0, 0, 5, 5, 0x808080), text(0, 10, 60, "2")},
       2},
  };
  for (const Case& c : cases) {
    frame(c.calls, 100, false);  // every image on the page before the count
    kit_select_back_buffer();
    kit_clear_screen();
    uint8_t one[4];
    ASSERT_TRUE(sdlk_read_pixels(0, 0, 1, 1, one));
    const uint64_t before = sdlk_draw_calls();
    for (const Call& k : c.calls) {
      if (k.kind == Call::Text) kit_draw_text(k.x, k.y, k.colour, fonts_[size_t(k.font)], k.text.c_str(), k.edge);
      if (k.kind == Call::Fill) kit_fill_rect(k.x, k.y, k.x2, k.y2, k.colour);
    }
    ASSERT_TRUE(sdlk_read_pixels(0, 0, 1, 1, one));
    EXPECT_EQ(sdlk_draw_calls() - before, c.draws) << c.what;
    kit_present();
  }
}

// One frame of more distinct large strings than the page holds: this frame's own images give their room back while
// its later strings are placed, and every earlier string still shows its own picture.
TEST_F(SdlText, AFrameOfMoreTextThanThePageHoldsStillDrawsEveryString) {
  frame({text(0, 0, 0, "0x1234")}, 100, false);
  const int32_t held = sdlk_text_textures();  // the page, and any larger strings of earlier tests
  std::vector<Call> calls;
  for (int i = 0; i < 120; i++) {
    char s[32];
    std::snprintf(s, sizeof s, "%03d KAVRO", i);
    calls.push_back(text(3, (i * 37) % 500 - 100, (i * 53) % 520 - 40, s, 0x123400 + uint32_t(i), 0x0000FF));
  }
  expect_same(calls, "120 large strings");
  EXPECT_EQ(sdlk_text_textures(), held) << "no string here is wider than the page or taller than a quarter of it";
}

// Thousands of distinct strings over many frames keep one page; a string drawn before them looks the same after.
TEST_F(SdlText, ThousandsOfDistinctStringsKeepOnePage) {
  const std::vector<Call> probe = {text(1, 200, 200, "PROBE 0x1234", 0x123456, 0xFF0000)};
  const std::vector<uint8_t> before = frame(probe, 100, false);
  const int32_t held = sdlk_text_textures();
  for (int f = 0; f < 100; f++) {
    kit_clear_screen();
    for (int i = 0; i < 40; i++) {
      const std::string s = std::to_string(f * 40 + i) + " / " + std::to_string(f);
      kit_draw_text((i % 4) * 200, (i / 4) * 50, 0x000000, fonts_[size_t(i % 3)], s.c_str(), 0xFFFFFF);
    }
    kit_present();
  }
  EXPECT_EQ(sdlk_text_textures(), held);
  EXPECT_TRUE(frame(probe, 100, false) == before);
}

// The packer never lets two rectangles (with their gap) meet, stays inside the page, refuses what does not fit,
// and takes back what it gave: a page filled, emptied in a scattered order and filled again holds as much again.
TEST(AtlasPacker, PlacesWithoutOverlapAndTakesRoomBack) {
  AtlasPacker packer(256, 1);
  std::vector<AtlasSpot> spots;
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{40, 12}, {17, 12}, {90, 30}, {8, 9}, {255, 11}, {256, 3}, {60, 28}, {3, 3}};
  for (int round = 0; round < 2; round++) {
    size_t placed = 0;
    for (int i = 0; i < 400; i++) {
      const Size s = sizes[size_t(i) % (sizeof sizes / sizeof sizes[0])];
      AtlasSpot spot;
      if (!packer.place(s.w, s.h, &spot)) continue;
      ASSERT_TRUE(spot.x >= 0 && spot.y >= 0 && spot.x + s.w <= 256 && spot.y + s.h <= 256) << i;
      for (const AtlasSpot& o : spots) {
        const bool apart =
            spot.x >= o.x + o.w + 1 || o.x >= spot.x + s.w + 1 || spot.y >= o.y + o.h + 1 || o.y >= spot.y + s.h + 1;
        ASSERT_TRUE(apart) << "rectangle " << i << " meets one placed before";
      }
      spots.push_back(spot);
      placed++;
    }
    EXPECT_GT(placed, 20u);
    AtlasSpot none;
    EXPECT_FALSE(packer.place(257, 1, &none));
    EXPECT_FALSE(packer.place(0, 5, &none));
    // Every other one back, then the rest, in reverse.
    for (size_t i = 0; i < spots.size(); i += 2) packer.release(spots[i]);
    for (size_t i = spots.size(); i-- > 0;)
      if (i % 2) packer.release(spots[i]);
    spots.clear();
    EXPECT_EQ(packer.used_height(), 0) << "an empty page has all its height back";
    AtlasSpot whole;
    ASSERT_TRUE(packer.place(256, 256, &whole));
    packer.release(whole);
  }
}

// Shelves that empty in the middle of the page join their free neighbours, and a band of them takes a rectangle as
// high as the band; the shelves of rectangles still held (above and below it) are found again when those come back.
TEST(AtlasPacker, EmptiedShelvesInTheMiddleJoinUp) {
  AtlasPacker packer(256, 1);
  std::vector<AtlasSpot> rows[16];  // 16 shelves of 15 + 1 rows, four rectangles each
  for (auto& row : rows)
    for (int i = 0; i < 4; i++) {
      AtlasSpot spot;
      ASSERT_TRUE(packer.place(60, 15, &spot));
      row.push_back(spot);
    }
  AtlasSpot none;
  ASSERT_FALSE(packer.place(60, 15, &none)) << "the page is full";
  struct Case {
    const char* what;
    int first, last;  // the shelves emptied, in this order of rectangles: every other one, then the rest
    int h;            // then a rectangle this high fits
  };
  const Case cases[] = {{"two shelves in the middle", 5, 6, 31}, {"three shelves from the top", 0, 2, 47},
                        {"the whole middle", 3, 12, 159}};
  for (const Case& c : cases) {
    for (int pass = 0; pass < 2; pass++)
      for (int r = c.first; r <= c.last; r++)
        for (size_t i = size_t(pass); i < 4; i += 2) packer.release(rows[r][i]);
    AtlasSpot tall;
    ASSERT_TRUE(packer.place(200, c.h, &tall)) << c.what;
    EXPECT_EQ(tall.y, c.first * 16) << c.what;
    EXPECT_FALSE(packer.place(200, 2, &none)) << c.what << ": nothing else is free";
    packer.release(tall);
    for (int r = c.first; r <= c.last; r++)
      for (AtlasSpot& s : rows[r]) ASSERT_TRUE(packer.place(60, 15, &s)) << c.what << ": shelf " << r << " again";
  }
  for (auto& row : rows)
    for (const AtlasSpot& s : row) packer.release(s);
  EXPECT_EQ(packer.used_height(), 0) << "every shelf found again and given back";
}

// A frame of small strings and a few very tall ones, drawn again and again: from the second frame on nothing is
// rendered again: the tall ones push neither the small ones out nor each other.
TEST_F(SdlText, TallStringsLeaveTheSmallOnesCached) {
  std::vector<KitFont> tall;
  for (auto [size, outline] : {std::pair{512, 32}, {500, 16}, {300, 0}}) {
    tall.push_back(kit_create_font("DotGothic16", size, 1, outline));
    ASSERT_GE(tall.back().id, 0);
  }
  std::vector<std::string> small;
  for (int i = 0; i < 150; i++) small.push_back("HP " + std::to_string(i));
  uint64_t renders[3] = {};
  for (int f = 0; f < 3; f++) {
    const uint64_t before = sdlk_text_renders();
    kit_select_back_buffer();
    kit_clear_screen();
    kit_fill_rect(0, 0, 1, 1, uint32_t(f));  // not the frame before, so it is drawn again
    for (size_t i = 0; i < small.size(); i++) {
      kit_draw_text(int(i % 8) * 100, int(i / 8) * 30, 0x123456, fonts_[i % 3], small[i].c_str(), 0xFF0000);
      if (i % 50 == 49) kit_draw_text(0, 0, 0x123456, tall[i / 50], "Kg|", 0x0000FF);
    }
    kit_present();
    renders[f] = sdlk_text_renders() - before;

  }
  EXPECT_EQ(renders[0], small.size() + 3);
  EXPECT_EQ(renders[1], 0u);
  EXPECT_EQ(renders[2], 0u);
}

// A kit ended and started again (a new GL context) draws text afresh: the old page and images are gone with the old
// context, and a string drawn after the restart shows the picture it showed before.
TEST_F(SdlText, TextAfterTheKitStartsAgainLooksAsBefore) {
  const std::vector<Call> calls = {text(1, 150, 150, "AGAIN 0x1234", 0x123456, 0xFF0000), text(0, 160, 170, "30")};
  const std::vector<uint8_t> before = frame(calls, 100, false);
  kit_end();
  ASSERT_FALSE(sdlk_gl_ready());
  ASSERT_TRUE(kit_start_once("text test"));
  SetUp();  // the fonts again (their registration is the process's and stays), on the new context
  EXPECT_EQ(sdlk_text_textures(), 0) << "nothing is held from the old context";
  EXPECT_TRUE(frame(calls, 100, false) == before);
  EXPECT_EQ(sdlk_text_textures(), 1);
}
