// The SDL kit's models under the offscreen driver: placement and facing, textures found without regard to case,
// missing textures, sphere maps, edges, materials' colours where they share vertices, the numbered motions beside a model and their times, and broken files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "kit_model_test.h"
#include "platform/kit.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/mmd/model_files.h"

using namespace modeltest;

namespace {

constexpr float PI_F = 3.1415927f;

struct Rgb {
  int r, g, b;
};
bool near_within(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
bool near(Rgb a, Rgb b) { return near_within(a, b, 6); }
std::ostream& operator<<(std::ostream& os, Rgb c) { return os << "(" << c.r << "," << c.g << "," << c.b << ")"; }

class SdlModel : public KitModelTest {
 protected:
  // A white screen with the camera set, ready for a model.
  static void begin(KitVec3 eye, KitVec3 target) {
    kit_clear_screen();
    kit_fill_rect(0, 0, 800, 600, 0xFFFFFF);
    kit_set_camera(eye, target);
  }
  static Rgb pixel(int x, int y) {
    uint8_t p[4] = {0, 0, 0, 0};
    EXPECT_TRUE(sdlk_read_pixels(x, y, 1, 1, p));
    return Rgb{p[0], p[1], p[2]};
  }
};

const Rgb WHITE{255, 255, 255}, GREEN{0, 255, 0}, BLUE{0, 0, 255}, GREY{128, 128, 128}, RED{255, 0, 0};

// Where a model stands and how it is turned, seen from a camera: the colour at a screen point.
struct FacingCase {
  const char* what;
  KitVec3 position, rotation, eye, target;
  int x, y;
  Rgb expected;
};

TEST_F(SdlModel, StandsWhereItIsPutAndFacesMinusZUnlessTurned) {
  const KitModel model = load("box.pmx", box_model(BoxOptions{}));
  ASSERT_GE(model.id, 0);
  const KitVec3 red{0, 0, 4.25f}, blue{0, 0, -4.25f}, none{0, 0, 0}, half_turn{0, PI_F, 0};
  const FacingCase cases[] = {
      {"Red seen from Blue's side shows its front", red, none, {0, 2, -20}, {0, 2, 0}, 400, 300, GREEN},
      {"Red seen from behind shows its back", red, none, {0, 2, 30}, {0, 2, 0}, 400, 300, BLUE},
      {"Blue seen from Red's side shows its front", blue, half_turn, {0, 2, 30}, {0, 2, 0}, 400, 300, GREEN},
      {"Blue seen from behind shows its back", blue, half_turn, {0, 2, -30}, {0, 2, 0}, 400, 300, BLUE},
      // The side camera of the game: Red (z > 0) on the left of the screen, its grey side towards the camera.
      {"Red on the left in the side view", red, none, {-20, 8.5f, 0}, {0, 8.5f, 0}, 284, 470, GREY},
      {"nothing on the right in the side view", red, none, {-20, 8.5f, 0}, {0, 8.5f, 0}, 516, 470, WHITE},
      {"Blue on the right in the side view", blue, half_turn, {-20, 8.5f, 0}, {0, 8.5f, 0}, 516, 470, GREY},
      {"above the box is empty", red, none, {0, 2, -20}, {0, 2, 0}, 400, 200, WHITE},
  };
  for (const FacingCase& c : cases) {
    begin(c.eye, c.target);
    kit_set_model_position(model, c.position);
    kit_set_model_rotation(model, c.rotation);
    kit_draw_model(model);
    save_shot(std::string("facing_") + std::to_string(&c - cases), sdlk_read_pixels);
    EXPECT_PRED2(near, pixel(c.x, c.y), c.expected) << c.what << ": " << pixel(c.x, c.y);
  }
}

// A texture path as stored, the front's diffuse colour, and the colour drawn.
struct TextureCase {
  const char* stored;
  glm::vec4 diffuse;
  Rgb expected;
};

TEST_F(SdlModel, TexturesAreFoundWithoutRegardToCaseAndMissingOnesDrawUntextured) {
  const TextureCase cases[] = {
      {"tex\\Front.PNG", {1, 1, 1, 1}, GREEN},
      {"TEX/front.png", {1, 0.5f, 0, 1}, {0, 128, 0}},  // diffuse times texture
      {"./tex\\..\\tex\\FRONT.png", {1, 1, 1, 1}, GREEN},
      {"tex\\missing.png", {1, 0.5f, 0, 1}, {255, 128, 0}},
      {"front.png", {1, 1, 1, 1}, WHITE},                 // not beside the model but in tex/
      {"", {0.25f, 0.5f, 0.75f, 1}, {64, 128, 191}},
  };
  int n = 0;
  for (const TextureCase& c : cases) {
    BoxOptions o;
    o.front_texture = c.stored;
    o.front_diffuse = c.diffuse;
    o.edge = false;
    const KitModel model = load("tex" + std::to_string(n++) + ".pmx", box_model(o));
    ASSERT_GE(model.id, 0) << c.stored;
    begin({0, 2, -20}, {0, 2, 0});
    kit_set_model_position(model, {0, 0, 4.25f});
    kit_draw_model(model);
    EXPECT_PRED3(near_within, pixel(400, 300), c.expected, 3) << c.stored << ": " << pixel(400, 300);
  }
}

TEST_F(SdlModel, SphereMapsMultiplyOrAdd) {
  ASSERT_TRUE(write_png(dir + "/sph.png", 0x808080));
  struct {
    uint8_t mode;
    Rgb expected;
  } cases[] = {{0, {64, 64, 64}}, {1, {32, 32, 32}}, {2, {192, 192, 192}}};
  int n = 0;
  for (const auto& c : cases) {
    BoxOptions o;
    o.front_texture = "";
    o.front_diffuse = {0.25f, 0.25f, 0.25f, 1};
    o.extra_textures = {"SPH.png"};
    o.sphere_texture = 0;
    o.sphere_mode = c.mode;
    const KitModel model = load("sph" + std::to_string(n++) + ".pmx", box_model(o));
    ASSERT_GE(model.id, 0);
    begin({0, 2, -20}, {0, 2, 0});
    kit_set_model_position(model, {0, 0, 4.25f});
    kit_draw_model(model);
    EXPECT_PRED3(near_within, pixel(400, 300), c.expected, 4) << "mode " << int(c.mode) << ": " << pixel(400, 300);
  }
}

// Walks a screen row from the box's centre to the right; answers the run lengths of box, edge and background.
struct RowRuns {
  int box = 0, edge = 0, background = 0, other = 0;
};
RowRuns scan_right(int y, Rgb box, Rgb edge) {
  uint8_t row[400 * 4];
  EXPECT_TRUE(sdlk_read_pixels(400, y, 400, 1, row));
  RowRuns runs;
  for (int x = 0; x < 400; ++x) {
    Rgb p{row[x * 4], row[x * 4 + 1], row[x * 4 + 2]};
    if (near_within(p, box, 10)) runs.box++;
    else if (near_within(p, edge, 40)) runs.edge++;
    else if (near_within(p, WHITE, 10)) runs.background++;
    else runs.other++;
  }
  return runs;
}

TEST_F(SdlModel, EdgesOutlineTheMaterialsThatAskForThem) {
  // The box's side at mid-height is pushed out along normals that lean 45 degrees towards the camera's axis, so an
  // edge of size s shows about s / sqrt(2) pixels wide there. A thin edge (size 0.45, or a small vertex scale) is still
  // one pixel wide on every row, not a broken line of dots.
  struct {
    bool edge;
    float size, vertex_scale;
    int min_px, max_px;
  } cases[] = {{false, 4, 1, 0, 0}, {true, 4, 1, 2, 4}, {true, 8, 1, 5, 7}, {true, 4, 2, 5, 7}, {true, 8, 0, 0, 0},
               {true, 0.45f, 1, 1, 2}, {true, 4, 0.1f, 1, 2}};
  int n = 0;
  for (const auto& c : cases) {
    BoxOptions o;
    o.edge = c.edge;
    o.edge_size = c.size;
    o.vertex_edge_scale = c.vertex_scale;
    o.edge_colour = {1, 0, 0, 1};
    o.round_normals = true;
    const KitModel model = load("edge" + std::to_string(n++) + ".pmx", box_model(o));
    ASSERT_GE(model.id, 0);
    begin({0, 2, -20}, {0, 2, 0});
    kit_set_model_position(model, {0, 0, 4.25f});
    kit_draw_model(model);
    save_shot("edge" + std::to_string(n), sdlk_read_pixels);
    RowRuns runs = scan_right(300, GREEN, RED);
    EXPECT_GE(runs.box, 15) << "the box's right half";
    EXPECT_GE(runs.edge, c.min_px) << "edge size " << c.size << " scale " << c.vertex_scale;
    EXPECT_LE(runs.edge, c.max_px) << "edge size " << c.size << " scale " << c.vertex_scale;
    EXPECT_LE(runs.other, 2);
    for (int y = 280; y <= 320; ++y) {
      const int edge = scan_right(y, GREEN, RED).edge;
      EXPECT_GE(edge, c.min_px) << "row " << y << " edge size " << c.size << " scale " << c.vertex_scale;
      EXPECT_LE(edge, c.max_px) << "row " << y << " edge size " << c.size << " scale " << c.vertex_scale;
    }
  }
}

// Edges are drawn at the full resolution only: below it (a fixed scale or the automatic one's lower rungs) the model
// is drawn without them, and at full resolution again they are back.
TEST_F(SdlModel, EdgesAreLeftOutBelowTheFullResolution) {
  BoxOptions o;
  o.edge = true;
  o.edge_size = 8;
  o.edge_colour = {1, 0, 0, 1};
  o.round_normals = true;
  const KitModel model = load("edge_scaled.pmx", box_model(o));
  ASSERT_GE(model.id, 0);
  struct {
    int32_t percent;
    bool edges;
  } cases[] = {{100, true}, {90, false}, {50, false}, {100, true}};
  for (const auto& c : cases) {
    kit_set_scene_scale(c.percent);
    begin({0, 2, -20}, {0, 2, 0});
    kit_set_model_position(model, {0, 0, 4.25f});
    kit_draw_model(model);
    kit_fill_rect(0, 0, 1, 1, 0xFFFFFF);  // a 2D drawing scales the scene up into the frame
    uint8_t row[400 * 4];
    ASSERT_TRUE(sdlk_read_pixels(400, 300, 400, 1, row));
    int box = 0, reddish = 0;
    for (int x = 0; x < 400; ++x) {
      const int r = row[x * 4], g = row[x * 4 + 1], b = row[x * 4 + 2];
      if (g > r + 100 && g > b + 100) box++;
      if (r > g + 60 && r > b + 60) reddish++;
    }
    kit_present();
    EXPECT_GE(box, 15) << c.percent << "%: the box's right half";
    if (c.edges) EXPECT_GE(reddish, 5) << c.percent << "%";
    else EXPECT_EQ(reddish, 0) << c.percent << "%";
  }
  kit_set_scene_scale(100);
}

// A wall of 70 squares, 10 across and 7 down, facing -Z, each square a material of its own colour and every square
// sharing its corners with its neighbours; `colour` gives material k's diffuse colour; `edges`: every material asks
// for an edge, all alike (the wall faces the camera, so its edges, back faces, are never seen).
PmxModel tile_wall(glm::vec4 (*colour)(int), bool edges = false) {
  constexpr int ACROSS = 10, DOWN = 7;
  PmxModel m;
  m.encoding = 1;
  m.name = "wall";
  for (int y = 0; y <= DOWN; ++y)
    for (int x = 0; x <= ACROSS; ++x) {
      PmxVertex v;
      v.position = {float(x) - 5.0f, float(y) - 1.5f, 0.0f};
      v.normal = {0, 0, -1};
      v.weight_type = PmxBdef1;
      v.bone[0] = 0;
      m.vertices.push_back(v);
    }
  for (int k = 0; k < ACROSS * DOWN; ++k) {
    const uint32_t bl = uint32_t((k / ACROSS) * (ACROSS + 1) + k % ACROSS), tl = bl + ACROSS + 1;
    for (uint32_t i : {bl, tl, tl + 1, bl, tl + 1, bl + 1}) m.indices.push_back(i);  // clockwise seen from -Z
    PmxMaterial mat;
    mat.name = "tile" + std::to_string(k);
    mat.diffuse = colour(k);
    mat.index_count = 6;
    if (edges) mat.flags |= PmxDrawEdge;
    m.materials.push_back(mat);
  }
  PmxBone root;
  root.name = "root";
  m.bones = {root};
  return m;
}

// Material k's colour in 8-bit steps, and the colour drawn at its square's centre.
glm::vec4 tile_colour(int k) { return {float(k * 3) / 255.0f, float(255 - k * 3) / 255.0f, float(k * 7 % 256) / 255.0f, 1}; }
// Where square k's centre is drawn, the wall standing at z = 4.25 seen from (0, 2, -20).
glm::ivec2 tile_centre(int k) {
  // 1 unit is 600 / (2 * 24.25 * tan(30 degrees)) pixels there: about 21.4.
  const float unit = 600.0f / (2.0f * 24.25f * 0.57735027f);
  const float x = float(k % 10) - 4.5f, y = float(k / 10) - 3.0f;  // from the camera's axis
  return {int(400.0f + x * unit), int(300.0f - y * unit)};
}

// Materials of one kind next to each other are drawn together; each square must keep its own colour wherever its
// material falls among them (past the 64 colours one draw takes, after a hidden or a translucent material), though
// its corners belong to up to four materials. And they are drawn in as few draws as that allows: one per 64
// materials, a hidden one left out, a translucent one a draw of its own, the alike edges of them all one draw.
TEST_F(SdlModel, MaterialsSharingVerticesKeepTheirOwnColours) {
  struct {
    const char* what;
    glm::vec4 (*colour)(int);
    bool edges;
    int tile;       // the square looked at besides every opaque one
    Rgb expected;   // its colour
    uint64_t draws; // the draw calls the model takes
  } cases[] = {
      {"all opaque", tile_colour, false, 69, {207, 48, 227}, 2},
      {"all opaque, with edges", tile_colour, true, 69, {207, 48, 227}, 3},
      {"material 30 hidden (alpha 0)",
       [](int k) { return k == 30 ? glm::vec4(1, 0, 0, 0) : tile_colour(k); }, false, 30, WHITE, 2},
      {"material 40 translucent over white",
       [](int k) { return k == 40 ? glm::vec4(0, 0, 0, 0.5f) : tile_colour(k); }, false, 40, {128, 128, 128}, 3},
  };
  int n = 0;
  for (const auto& c : cases) {
    const KitModel model = load("wall" + std::to_string(n++) + ".pmx", tile_wall(c.colour, c.edges));
    ASSERT_GE(model.id, 0) << c.what;
    begin({0, 2, -20}, {0, 2, 0});
    kit_set_model_position(model, {0, 0, 4.25f});
    const uint64_t before = sdlk_draw_calls();
    kit_draw_model(model);
    EXPECT_EQ(sdlk_draw_calls() - before, c.draws) << c.what;
    save_shot("wall" + std::to_string(n), sdlk_read_pixels);
    const auto tile_pixel = [](int k) { return pixel(tile_centre(k).x, tile_centre(k).y); };
    EXPECT_PRED3(near_within, tile_pixel(c.tile), c.expected, 1) << c.what << ": " << tile_pixel(c.tile);
    for (int k = 0; k < 70; ++k) {
      if (c.colour(k).a < 1.0f) continue;
      const glm::vec4 d = c.colour(k) * 255.0f;
      const Rgb want{int(d.r + 0.5f), int(d.g + 0.5f), int(d.b + 0.5f)};
      EXPECT_PRED3(near_within, tile_pixel(k), want, 1) << c.what << ", material " << k << ": " << tile_pixel(k);
    }
  }
}

TEST_F(SdlModel, MotionsBesideTheModelAreNumberedUntilTheFirstGap) {
  const PmxModel box = box_model(BoxOptions{});
  ASSERT_TRUE(write_motion(dir + "/box000.vmd", slide_motion({0, 0, 0}, {3, 0, 0}, 10)));
  ASSERT_TRUE(write_motion(dir + "/box000x.vmd", slide_motion({0, 0, 0}, {-3, 0, 0}, 20)));  // later in order
  ASSERT_TRUE(write_motion(dir + "/box001L.vmd", slide_motion({0, 0, 0}, {0, 1, 0}, 30)));
  ASSERT_TRUE(write_motion(dir + "/BOX002.VMD", slide_motion({0, 0, 0}, {0, 1, 0}, 40)));
  ASSERT_TRUE(write_motion(dir + "/box004.vmd", slide_motion({0, 0, 0}, {0, 1, 0}, 50)));  // after the gap
  ASSERT_TRUE(write_motion(dir + "/other000.vmd", slide_motion({0, 0, 0}, {0, 1, 0}, 60)));
  const KitModel model = load("box.pmx", box);
  ASSERT_GE(model.id, 0);
  const float lengths[] = {10, 30, 40};
  for (int32_t n = 0; n < 3; ++n) {
    const KitMotion a = kit_attach_motion(model, n);
    ASSERT_GE(a.id, 0) << n;
    EXPECT_EQ(kit_motion_total_time(model, a), lengths[n]) << n;
    kit_detach_motion(model, a);
    EXPECT_EQ(kit_motion_total_time(model, a), -1.0f) << "detached";
  }
  for (int32_t n : {3, 4, -1}) EXPECT_EQ(kit_attach_motion(model, n).id, -1) << n;
  EXPECT_EQ(kit_attach_motion(NO_MODEL, 0).id, -1);
  EXPECT_EQ(kit_motion_total_time(model, KitMotion{7}), -1.0f);
}

// The motion time set, and where the box's centre is drawn (its x on the screen).
TEST_F(SdlModel, TheMotionTimePosesTheModelAndIsClampedToTheMotion) {
  ASSERT_TRUE(write_motion(dir + "/box000.vmd", slide_motion({0, 0, 0}, {3, 0, 0}, 10)));
  const KitModel model = load("box.pmx", box_model(BoxOptions{}));
  ASSERT_GE(model.id, 0);
  kit_set_model_position(model, {0, 0, 4.25f});
  const KitMotion a = kit_attach_motion(model, 0);
  ASSERT_GE(a.id, 0);
  // Seen from the front, +X is to the right: 3 units at this distance are about 66 pixels.
  struct {
    float time;
    int moved_px;
  } cases[] = {{0, 0}, {10, 66}, {5, 33}, {50, 66}, {-5, 0}, {2.5f, 16}};
  for (const auto& c : cases) {
    kit_set_motion_time(model, a, c.time);
    begin({0, 2, -20}, {0, 2, 0});
    kit_draw_model(model);
    EXPECT_PRED2(near, pixel(400 + c.moved_px, 300), GREEN) << "time " << c.time;
    EXPECT_PRED2(near, pixel(400 + c.moved_px + 30, 300), WHITE) << "time " << c.time;
    EXPECT_PRED2(near, pixel(400 + c.moved_px - 30, 300), WHITE) << "time " << c.time;
  }
  // Detached, the model goes back to its bind pose.
  kit_detach_motion(model, a);
  begin({0, 2, -20}, {0, 2, 0});
  kit_draw_model(model);
  EXPECT_PRED2(near, pixel(400, 300), GREEN);
}

TEST_F(SdlModel, BrokenOrMissingFilesGiveMinusOne) {
  PmxModel good = box_model(BoxOptions{});
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(pmx_write(good, bytes, error));
  struct {
    const char* name;
    std::vector<uint8_t> data;
  } files[] = {
      {"empty.pmx", {}},
      {"garbage.pmx", std::vector<uint8_t>(300, 0xAB)},
      {"half.pmx", std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() / 2))},
      {"header.pmx", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20)},
  };
  for (const auto& f : files) {
    ASSERT_TRUE(mmd_write_file((dir + "/" + f.name).c_str(), f.data, error));
    EXPECT_EQ(kit_load_model((dir + "/" + f.name).c_str()).id, -1) << f.name;
  }
  // A triangle that points past the vertices.
  PmxModel bad_index = good;
  bad_index.indices[4] = 500;
  EXPECT_EQ(load("bad_index.pmx", bad_index).id, -1);
  EXPECT_EQ(kit_load_model((dir + "/nothere.pmx").c_str()).id, -1);
  EXPECT_EQ(kit_load_model(nullptr).id, -1);
  // A broken motion keeps its number (attaching it fails) so that later numbers are still found.
  ASSERT_TRUE(mmd_write_file((dir + "/box000.vmd").c_str(), std::vector<uint8_t>(40, 0x11), error));
  ASSERT_TRUE(write_motion(dir + "/box001.vmd", slide_motion({0, 0, 0}, {3, 0, 0}, 10)));
  const KitModel model = load("box.pmx", good);
  ASSERT_GE(model.id, 0);
  EXPECT_EQ(kit_attach_motion(model, 0).id, -1);
  EXPECT_GE(kit_attach_motion(model, 1).id, 0);
  // Calls with -1 do nothing.
  kit_set_model_position(NO_MODEL, {0, 0, 0});
  kit_set_motion_time(NO_MODEL, KitMotion{0}, 1.0f);
  kit_draw_model(NO_MODEL);
}

TEST_F(SdlModel, FilesAreFoundWithoutRegardToCase) {
  struct {
    const char* stored;
    const char* found;  // relative to dir, "" none
  } cases[] = {
      {"tex\\front.png", "tex/front.png"}, {"TEX\\FRONT.PNG", "tex/front.png"}, {"tex/Front.png", "tex/front.png"},
      {".\\tex\\front.png", "tex/front.png"}, {"tex\\nothere.png", ""}, {"tex", ""}, {"", ""},
  };
  for (const auto& c : cases) {
    std::string got = mmd_find_file_nocase(dir, c.stored);
    EXPECT_EQ(got, c.found[0] ? dir + "/" + c.found : std::string()) << c.stored;
  }
}

}  // namespace
