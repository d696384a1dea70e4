// The SDL kit's scene scale and frame start under the offscreen driver: a full-screen rectangle right after the
// clear, the 3D picture at a lower resolution under sharp 2D drawing in its drawing order, and models that share
// texture files.
#include <gtest/gtest.h>

#include <cstdio>

#include "kit_start.h"
#include "model_fixture.h"
#include "platform/kit.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_model_internal.h"

using namespace modeltest;

namespace {

uint32_t rgb_at(int x, int y) {
  uint8_t p[4] = {0, 0, 0, 0};
  EXPECT_TRUE(sdlk_read_pixels(x, y, 1, 1, p));
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

class SdlScene : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kit_start_once(); }
  void SetUp() override {
    ASSERT_TRUE(sdlk_gl_ready());
    dir = temp_folder();
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(system(("mkdir -p '" + dir + "/tex'").c_str()), 0);
    ASSERT_TRUE(write_png(dir + "/tex/front.png", 0x00FF00));
    kit_select_back_buffer();
    kit_set_clip_range(0.1f, 1000.0f);
  }
  void TearDown() override {
    kit_set_scene_scale(100);
    if (!dir.empty()) (void)system(("rm -rf '" + dir + "'").c_str());
  }
  KitModel load(const std::string& name, const PmxModel& m) {
    EXPECT_TRUE(write_model(dir + "/" + name, m));
    return kit_load_model((dir + "/" + name).c_str());
  }
  std::string dir;
};

// The game's frame start (clear, then a white rectangle over the whole screen) gives a white screen whose depth is
// cleared: a line drawn next is in front, and a rectangle short of the whole screen still draws as a rectangle.
TEST_F(SdlScene, FullScreenRectangleAfterTheClearPaintsTheScreen) {
  for (uint32_t colour : {0xFFFFFFu, 0x123456u}) {
    kit_clear_screen();
    kit_fill_rect(0, 0, 800, 600, colour);
    EXPECT_EQ(rgb_at(0, 0), colour);
    EXPECT_EQ(rgb_at(799, 599), colour);
    kit_set_camera({0, 0, -10}, {0, 0, 0});
    kit_draw_line3d({-5, 0, 0}, {5, 0, 0}, 0xFF0000);
    EXPECT_EQ(rgb_at(400, 300), 0xFF0000u);
  }
  kit_clear_screen();
  kit_fill_rect(0, 0, 799, 600, 0xFFFFFF);
  EXPECT_EQ(rgb_at(798, 300), 0xFFFFFFu);
  EXPECT_EQ(rgb_at(799, 300), 0x000000u);
  kit_present();
}

// At half scale the 3D picture is scaled up: a one-pixel line becomes a band about two pixels wide, while 2D drawn
// after it keeps exact edges; a model drawn after the 2D still covers it, as at full scale.
TEST_F(SdlScene, HalfScaleKeepsTwoDSharpAndTheDrawingOrder) {
  BoxOptions o;
  o.edge = false;
  const KitModel model = load("box.pmx", box_model(o));
  ASSERT_GE(model.id, 0);
  struct Case { int32_t percent; bool sharp_line; };
  for (const Case c : {Case{100, true}, Case{50, false}}) {
    kit_set_scene_scale(c.percent);
    kit_clear_screen();
    kit_fill_rect(0, 0, 800, 600, 0xFFFFFF);
    kit_set_camera({0, 2, -20}, {0, 2, 0});
    kit_draw_line3d({-100, 9, 0}, {100, 9, 0}, 0x000000);  // a horizontal line across the top part
    kit_fill_rect(100, 450, 301, 551, 0xFF8080);          // 2D: a rectangle, bottom left
    kit_fill_rect(350, 250, 450, 350, 0x8080FF);          // 2D where the box will stand
    kit_set_model_position(model, {0, 0, 4.25f});
    kit_draw_model(model);                                // 3D again, over the 2D
    int dark = 0;
    for (int y = 0; y < 300; ++y)
      if (rgb_at(600, y) != 0xFFFFFFu) dark++;
    if (c.sharp_line) {
      EXPECT_EQ(dark, 1) << c.percent;
    } else {
      EXPECT_GE(dark, 2) << c.percent;
    }
    // The rectangle's edges are exact at any scale.
    EXPECT_EQ(rgb_at(100, 450), 0xFF8080u) << c.percent;
    EXPECT_EQ(rgb_at(300, 550), 0xFF8080u) << c.percent;
    EXPECT_EQ(rgb_at(99, 450), 0xFFFFFFu) << c.percent;
    EXPECT_EQ(rgb_at(301, 550), 0xFFFFFFu) << c.percent;
    // The box's green front covers the 2D square drawn before it; around the box the square still shows.
    EXPECT_EQ(rgb_at(400, 300), 0x00FF00u) << c.percent;
    EXPECT_EQ(rgb_at(351, 251), 0x8080FFu) << c.percent;
    kit_present();
  }
}

// The automatic scale starts at full resolution and stays between half and full whatever the frames take.
TEST_F(SdlScene, AutomaticScaleStaysBetweenHalfAndFull) {
  kit_set_scene_scale(0);
  EXPECT_FLOAT_EQ(sdlk_scene_current_scale(), 1.0f);
  for (int i = 0; i < 40; ++i) {
    kit_clear_screen();
    kit_draw_line3d({-5, 0, 0}, {5, 0, 0}, 0xFF0000);
    sdlk_scene_frame_done(40.0);  // far too slow
  }
  EXPECT_FLOAT_EQ(sdlk_scene_current_scale(), 0.5f);
  for (int i = 0; i < 2000; ++i) {
    kit_clear_screen();
    kit_draw_line3d({-5, 0, 0}, {5, 0, 0}, 0xFF0000);
    sdlk_scene_frame_done(2.0);  // plenty of room
  }
  EXPECT_FLOAT_EQ(sdlk_scene_current_scale(), 1.0f);
  kit_set_scene_scale(30);
  EXPECT_FLOAT_EQ(sdlk_scene_current_scale(), 0.5f);
  kit_set_scene_scale(250);
  EXPECT_FLOAT_EQ(sdlk_scene_current_scale(), 1.0f);
}

// A 2D frame the same as the one on show is neither drawn nor shown again; any change, a read or 3D drawing in
// between, or a window that lost its picture draws it again, with the same pixels as drawing at once.
TEST_F(SdlScene, FrameLikeTheOneOnShowIsNotDrawnAgain) {
  const KitFont font = kit_create_font("", 20, 1, 1);
  auto frame = [font](uint32_t colour, bool read, bool line) {
    kit_clear_screen();
    kit_fill_rect(0, 0, 800, 600, 0xFFFFFF);
    kit_fill_rect(10, 10, 60, 60, colour);
    kit_draw_text(100, 100, 0xFF0000, font, "ZELVANO", 0x000000);
    kit_draw_text_default(100, 200, 0x0000FF, "1.00");
    if (read) {
      EXPECT_EQ(rgb_at(10, 10), colour);
    }
    if (line) kit_draw_line3d({-5, 0, 0}, {5, 0, 0}, 0xFF0000);
    const int64_t before = sdlk_frames_unchanged();
    kit_present();
    return sdlk_frames_unchanged() - before;
  };
  struct Step { const char* what; uint32_t colour; bool read, line, forget; int64_t skipped; };
  const Step steps[] = {
      {"first", 0x00FF00, false, false, false, 0}, {"same again", 0x00FF00, false, false, false, 1},
      {"and again", 0x00FF00, false, false, false, 1}, {"another colour", 0x0000FF, false, false, false, 0},
      {"same as the last", 0x0000FF, false, false, false, 1}, {"read in between", 0x0000FF, true, false, false, 0},
      {"same as the read one", 0x0000FF, false, false, false, 1}, {"with a 3D line", 0x0000FF, false, true, false, 0},
      {"2D only again", 0x0000FF, false, false, false, 0}, {"window exposed", 0x0000FF, false, false, true, 0},
  };
  for (const Step& s : steps) {
    if (s.forget) sdlk_forget_shown();
    EXPECT_EQ(frame(s.colour, s.read, s.line), s.skipped) << s.what;
  }
  // Drawn from the list, the picture is the one drawn at once: a rectangle's exact edges, text in its colours.
  kit_clear_screen();
  kit_fill_rect(0, 0, 800, 600, 0xFFFFFF);
  kit_fill_rect(10, 10, 60, 60, 0x00FF00);
  EXPECT_EQ(rgb_at(10, 10), 0x00FF00u);
  EXPECT_EQ(rgb_at(59, 59), 0x00FF00u);
  EXPECT_EQ(rgb_at(60, 60), 0xFFFFFFu);
  kit_present();
}

// Two models naming the same texture file hold one texture, loaded once.
TEST_F(SdlScene, ModelsNamingTheSameTextureFileShareIt) {
  const KitModel a = load("a.pmx", box_model(BoxOptions{}));
  const KitModel b = load("b.pmx", box_model(BoxOptions{}));
  ASSERT_GE(a.id, 0);
  ASSERT_GE(b.id, 0);
  const SdlkModel* ma = sdlk_model(a.id);
  const SdlkModel* mb = sdlk_model(b.id);
  ASSERT_TRUE(ma != nullptr && mb != nullptr);
  ASSERT_FALSE(ma->textures.empty());
  EXPECT_NE(ma->textures[0], 0u);
  EXPECT_EQ(ma->textures[0], mb->textures[0]);
  kit_clear_screen();
  kit_fill_rect(0, 0, 800, 600, 0xFFFFFF);
  kit_set_camera({0, 2, -20}, {0, 2, 0});
  kit_set_model_position(b, {0, 0, 4.25f});
  kit_draw_model(b);
  EXPECT_EQ(rgb_at(400, 300), 0x00FF00u);
  kit_present();
}

}  // namespace
