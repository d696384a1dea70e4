// The SDL kit's scene scale and frame start under the offscreen driver: a full-screen rectangle right after the
// clear, the 3D picture at a lower resolution under sharp 2D drawing in its drawing order, models at reduced detail,
// and models that share texture files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "kit_model_test.h"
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

// A smooth ball of `rings` by `segments` quads, radius 3 around (0, 3, 0): its upper half material 0 (red), its
// lower half material 1 (green), both outlined; every vertex on bone 1.
PmxModel ball_model(int rings, int segments) {
  PmxModel m = box_model(BoxOptions{});
  m.vertices.clear();
  m.indices.clear();
  m.textures.clear();
  const float pi = 3.14159265f;
  for (int r = 0; r <= rings; ++r)
    for (int s = 0; s <= segments; ++s) {
      const float polar = pi * float(r) / float(rings), around = 2.0f * pi * float(s) / float(segments);
      PmxVertex v;
      v.normal = {std::sin(polar) * std::cos(around), std::cos(polar), std::sin(polar) * std::sin(around)};
      v.position = glm::vec3(0.0f, 3.0f, 0.0f) + 3.0f * v.normal;
      v.bone[0] = 1;
      m.vertices.push_back(v);
    }
  const uint32_t row = uint32_t(segments + 1);
  for (uint32_t half = 0; half < 2; ++half)
    for (uint32_t r = half * uint32_t(rings) / 2; r < (half + 1) * uint32_t(rings) / 2; ++r)
      for (uint32_t s = 0; s < uint32_t(segments); ++s) {
        const uint32_t a = r * row + s, b = a + 1, c = a + row, d = c + 1;
        for (uint32_t i : {a, b, c, b, d, c}) m.indices.push_back(i);
      }
  m.materials.resize(2);
  m.materials[0].diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
  m.materials[1].diffuse = {0.0f, 1.0f, 0.0f, 1.0f};
  for (PmxMaterial& mat : m.materials) {
    mat.texture = -1;
    mat.index_count = rings / 2 * segments * 6;
  }
  return m;
}

class SdlScene : public KitModelTest {
 protected:
  void TearDown() override {
    kit_set_scene_scale(100);
    KitModelTest::TearDown();
  }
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

// The scaled-up picture's last column and top row blend in the texel just past the scene's share of its target: that
// texel is cleared with the frame, so a frame at a higher scale before it (whose picture went further) leaves no trace
// on the edges.
TEST_F(SdlScene, ScaledPictureEdgesShowOnlyThisFrame) {
  struct Case { int32_t before, now; };
  for (const Case c : {Case{60, 50}, Case{90, 70}, Case{100, 50}}) {
    for (const auto& [percent, colour] : {std::pair{c.before, 0xFF0000u}, std::pair{c.now, 0x0000FFu}}) {
      kit_set_scene_scale(percent);
      kit_clear_screen();
      kit_fill_rect(0, 0, 800, 600, colour);
      kit_set_camera({0, 0, -10}, {0, 0, 0});
      kit_draw_line3d({-1, 0, 0}, {1, 0, 0}, 0x00FF00);  // 3D drawing, in the middle
      if (percent == c.now) {
        for (const auto& [x, y] : {std::pair{799, 0}, std::pair{799, 300}, std::pair{799, 599}, std::pair{400, 0},
                                   std::pair{0, 0}, std::pair{0, 599}})
          EXPECT_EQ(rgb_at(x, y), 0x0000FFu) << c.before << " then " << c.now << " at " << x << "," << y;
      }
      kit_present();
    }
  }
}

// The automatic scale starts with the full picture; late frames first take the models' detail down at full
// resolution, then their edges away, then the resolution down to half, as long as each step makes frames faster; frames with room climb
// back to the full picture. A step that leaves frames as slow is taken back, and the scale stays there until frames
// have been steady for a long while. A fixed 100 percent is the full picture, a fixed lower scale reduced detail
// without edges.
TEST_F(SdlScene, AutomaticScaleStaysBetweenHalfAndFull) {
  // Frames of a machine where each step down saves `saving` of the frame's time.
  auto frames = [](int count, double full_ms, double saving) {
    for (int i = 0; i < count; ++i) {
      kit_clear_screen();
      kit_draw_line3d({-5, 0, 0}, {5, 0, 0}, 0xFF0000);
      const int steps = !sdlk_scene_detail_reduced() ? 0
                        : sdlk_scene_edges()          ? 1
                                                      : 2 + int(std::lround((1.0f - sdlk_scene_current_scale()) * 10));
      sdlk_scene_frame_done(full_ms * std::pow(1.0 - saving, steps));
    }
  };
  kit_set_scene_scale(0);
  EXPECT_FLOAT_EQ(sdlk_scene_current_scale(), 1.0f);
  EXPECT_FALSE(sdlk_scene_detail_reduced());
  EXPECT_TRUE(sdlk_scene_edges());
  frames(6, 60.0, 0.2);  // far too slow: one step down
  EXPECT_FLOAT_EQ(sdlk_scene_current_scale(), 1.0f);
  EXPECT_TRUE(sdlk_scene_detail_reduced());
  EXPECT_TRUE(sdlk_scene_edges());
  frames(6, 60.0, 0.2);
  EXPECT_FLOAT_EQ(sdlk_scene_current_scale(), 1.0f);
  EXPECT_FALSE(sdlk_scene_edges());
  frames(6, 60.0, 0.2);
  EXPECT_FLOAT_EQ(sdlk_scene_current_scale(), 0.9f);
  EXPECT_FALSE(sdlk_scene_edges());
  frames(100, 60.0, 0.2);
  EXPECT_FLOAT_EQ(sdlk_scene_current_scale(), 0.5f);
  EXPECT_TRUE(sdlk_scene_detail_reduced());
  EXPECT_FALSE(sdlk_scene_edges());
  frames(2000, 2.0, 0.0);  // plenty of room
  EXPECT_FLOAT_EQ(sdlk_scene_current_scale(), 1.0f);
  EXPECT_FALSE(sdlk_scene_detail_reduced());
  EXPECT_TRUE(sdlk_scene_edges());

  // Steps that save nothing are taken back: the full picture stays while frames are late, until a long steady
  // while lets the scale try again.
  kit_set_scene_scale(0);
  frames(6, 40.0, 0.0);
  EXPECT_TRUE(sdlk_scene_detail_reduced());
  frames(6, 40.0, 0.0);
  EXPECT_FALSE(sdlk_scene_detail_reduced());
  frames(900, 40.0, 0.0);
  EXPECT_FALSE(sdlk_scene_detail_reduced());
  EXPECT_FLOAT_EQ(sdlk_scene_current_scale(), 1.0f);
  frames(100, 40.0, 0.0);
  EXPECT_FALSE(sdlk_scene_detail_reduced());  // tried once more after the steady while, and taken back again
  // Reduced detail that saves a lot, lower resolution that saves nothing: the scale stays on reduced detail.
  kit_set_scene_scale(0);
  for (int i = 0; i < 200; ++i) {
    kit_clear_screen();
    kit_draw_line3d({-5, 0, 0}, {5, 0, 0}, 0xFF0000);
    sdlk_scene_frame_done(sdlk_scene_detail_reduced() ? 20.0 : 40.0);
  }
  EXPECT_TRUE(sdlk_scene_detail_reduced());
  EXPECT_FLOAT_EQ(sdlk_scene_current_scale(), 1.0f);

  struct Fixed { int32_t percent; float scale; bool reduced; };
  for (const Fixed f :
       {Fixed{30, 0.5f, true}, Fixed{70, 0.7f, true}, Fixed{100, 1.0f, false}, Fixed{250, 1.0f, false}}) {
    kit_set_scene_scale(f.percent);
    frames(50, 40.0, 0.0);  // a fixed scale does not move
    EXPECT_FLOAT_EQ(sdlk_scene_current_scale(), f.scale) << f.percent;
    EXPECT_EQ(sdlk_scene_detail_reduced(), f.reduced) << f.percent;
    EXPECT_EQ(sdlk_scene_edges(), !f.reduced) << f.percent;
  }
}

// At reduced detail each material of a smooth model keeps at most half of its triangles, over its own vertices, and
// the picture hardly changes: the same outline and colours but for a few pixels along the edges.
TEST_F(SdlScene, ReducedDetailKeepsTheShapeWithFewerTriangles) {
  const KitModel model = load("ball.pmx", ball_model(48, 64));
  ASSERT_GE(model.id, 0);
  SdlkModel* m = sdlk_model(model.id);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->materials.size(), 2u);
  std::vector<uint32_t> buffer(size_t(m->materials[1].reduced_first + m->materials[1].reduced_count));
  glBindVertexArray(m->vao);
  glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(buffer.size() * sizeof(uint32_t)), buffer.data());
  glBindVertexArray(0);
  for (const SdlkGpuMaterial& g : m->materials) {
    EXPECT_GT(g.reduced_count, 0);
    EXPECT_LE(g.reduced_count, g.count / 2);
    EXPECT_EQ(g.reduced_count % 3, 0);
    const std::set<uint32_t> own(buffer.begin() + g.first, buffer.begin() + g.first + g.count);
    for (int32_t i = g.reduced_first; i < g.reduced_first + g.reduced_count; ++i)
      EXPECT_TRUE(own.count(buffer[size_t(i)])) << "index " << i << " uses another material's vertex";
  }
  // The full picture, then the first step of the automatic scale (reduced detail at full resolution).
  auto picture = [&](const char* name) {
    kit_clear_screen();
    kit_fill_rect(0, 0, 800, 600, 0xFFFFFF);
    kit_set_camera({0, 3, -12}, {0, 3, 0});
    kit_draw_model(model);
    save_shot(name, sdlk_read_pixels);
    std::vector<uint8_t> rgba(800 * 600 * 4);
    EXPECT_TRUE(sdlk_read_pixels(0, 0, 800, 600, rgba.data()));
    kit_present();
    return rgba;
  };
  kit_set_scene_scale(100);
  const std::vector<uint8_t> full = picture("ball_full");
  kit_set_scene_scale(0);
  for (int i = 0; i < 6 && !sdlk_scene_detail_reduced(); ++i) sdlk_scene_frame_done(40.0);
  ASSERT_TRUE(sdlk_scene_detail_reduced());
  ASSERT_FLOAT_EQ(sdlk_scene_current_scale(), 1.0f);
  const std::vector<uint8_t> reduced = picture("ball_reduced");
  int ball = 0, differ = 0;
  for (size_t p = 0; p < full.size(); p += 4) {
    const bool white = full[p] == 255 && full[p + 1] == 255 && full[p + 2] == 255;
    ball += white ? 0 : 1;
    differ += (full[p] != reduced[p] || full[p + 1] != reduced[p + 1] || full[p + 2] != reduced[p + 2]) ? 1 : 0;
  }
  EXPECT_GT(ball, 40000);           // the ball fills a good part of the screen
  EXPECT_LT(differ, ball / 50);     // fewer than 2 percent of its pixels change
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
