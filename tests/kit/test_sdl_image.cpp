// The SDL kit's images on real GL: PNG sheets cut into images, billboards with their transparent parts left out.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kit_start.h"
#include "platform/kit.h"
#include "platform/sdl/sdl_internal.h"

namespace {

constexpr uint32_t WHITE_PIXEL = 0xFFFFFF;

// The quadrant colours of the opaque square in the middle of image k; the rest of every image is transparent.
uint32_t quadrant_colour(int k, int quadrant) {
  static const uint32_t base[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};  // top-left, top-right, bottom-left, -right
  return base[quadrant] ^ static_cast<uint32_t>(k * 0x10);  // each image a little different
}

// Writes a sheet of `count` images of size x size in one row.
bool write_sheet(const std::string& path, int count, int size) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, count * size, size, 32, SDL_PIXELFORMAT_ABGR8888);
  if (s == nullptr) return false;
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 0, 255, 0));  // transparent (with a loud colour under it)
  const int q = size / 4;
  for (int k = 0; k < count; k++) {
    for (int quadrant = 0; quadrant < 4; quadrant++) {
      const uint32_t c = quadrant_colour(k, quadrant);
      SDL_Rect r{k * size + q + (quadrant % 2) * q, q + (quadrant / 2) * q, q, q};
      SDL_FillRect(s, &r, SDL_MapRGBA(s->format, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 255));
    }
  }
  const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

class SdlImage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ready = kit_start_once("images");
    if (!ready) return;
    kit_select_back_buffer();
    char pattern[] = "/tmp/kdz-image-XXXXXX";
    dir = mkdtemp(pattern) ? pattern : "";
    sheet = dir + "/sheet.png";
    ready = !dir.empty() && write_sheet(sheet, 8, 200);
  }
  static void TearDownTestSuite() {
    kit_end();
    if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
  }
  void SetUp() override {
    ASSERT_TRUE(ready) << "the kit did not start under the offscreen driver, or the sheet was not written";
    kit_set_clip_range(1.0f, 100.0f);
    kit_set_camera(KitVec3{-20.0f, 8.5f, 0.0f}, KitVec3{0.0f, 8.5f, 0.0f});
    kit_clear_screen();
    kit_fill_rect(0, 0, 800, 600, WHITE_PIXEL);
  }
  static uint32_t pixel(int x, int y) {
    uint8_t p[4] = {0, 0, 0, 0};
    EXPECT_TRUE(sdlk_read_pixels(x, y, 1, 1, p));
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  }
  static bool ready;
  static std::string dir, sheet;
};
bool SdlImage::ready = false;
std::string SdlImage::dir, SdlImage::sheet;

TEST_F(SdlImage, BillboardShowsTheRightImageUprightWithItsTransparentPartsLeftOut) {
  KitImage h[8];
  for (KitImage& v : h) v = KitImage{-7};
  ASSERT_EQ(kit_load_divided_image(sheet.c_str(), 8, 8, 1, 200, 200, h, 1), 0);
  for (int k = 0; k < 8; k++) {
    EXPECT_GE(h[k].id, 0);
    for (int j = 0; j < k; j++) EXPECT_NE(h[j].id, h[k].id);
  }
  // From 20 units away a 7.5-unit square at the view's centre spans about 195 pixels around (400, 300); its opaque
  // middle half is about 98 pixels wide, each quadrant about 49.
  struct Case { int k; int mirror; };
  const Case cases[] = {{0, 0}, {3, 0}, {7, 0}, {5, 1}};
  for (const Case& c : cases) {
    kit_clear_screen();
    kit_fill_rect(0, 0, 800, 600, WHITE_PIXEL);
    kit_draw_billboard(KitVec3{0.0f, 8.5f, 0.0f}, 0.5f, 0.5f, 7.5f, 0.0f, h[c.k], 1, c.mirror);
    const int left = c.mirror ? 1 : 0, right = c.mirror ? 0 : 1;
    EXPECT_EQ(pixel(376, 276), quadrant_colour(c.k, left)) << "image " << c.k;
    EXPECT_EQ(pixel(424, 276), quadrant_colour(c.k, right)) << "image " << c.k;
    EXPECT_EQ(pixel(376, 324), quadrant_colour(c.k, 2 + left)) << "image " << c.k;
    EXPECT_EQ(pixel(424, 324), quadrant_colour(c.k, 2 + right)) << "image " << c.k;
    // Inside the square but outside the opaque middle: the backdrop shows through.
    for (auto [x, y] : {std::pair{315, 215}, {485, 215}, {315, 385}, {485, 385}, {400, 215}, {315, 300}})
      EXPECT_EQ(pixel(x, y), WHITE_PIXEL) << "image " << c.k << " at " << x << "," << y;
  }
  // Without transparency the same corners are drawn (in the colour under the transparent texels).
  kit_draw_billboard(KitVec3{0.0f, 8.5f, 0.0f}, 0.5f, 0.5f, 7.5f, 0.0f, h[0], 0, 0);
  EXPECT_NE(pixel(315, 215), WHITE_PIXEL);
  for (KitImage v : h) kit_delete_image(v);
}

TEST_F(SdlImage, TheImagePointSitsOnTheCentre) {
  KitImage h[8];
  ASSERT_EQ(kit_load_divided_image(sheet.c_str(), 8, 8, 1, 200, 200, h, 1), 0);
  // (0, 0): the image's top-left corner on the centre, so the picture hangs right and down from (400, 300).
  kit_draw_billboard(KitVec3{0.0f, 8.5f, 0.0f}, 0.0f, 0.0f, 7.5f, 0.0f, h[2], 1, 0);
  EXPECT_EQ(pixel(400 + 73, 300 + 73), quadrant_colour(2, 0));
  EXPECT_EQ(pixel(400 + 122, 300 + 122), quadrant_colour(2, 3));
  EXPECT_EQ(pixel(376, 276), WHITE_PIXEL);
  // Red's side of the world (z > 0) is on the left of the screen.
  kit_clear_screen();
  kit_fill_rect(0, 0, 800, 600, WHITE_PIXEL);
  kit_draw_billboard(KitVec3{0.0f, 8.5f, 5.0f}, 0.5f, 0.5f, 7.5f, 0.0f, h[2], 1, 0);
  EXPECT_EQ(pixel(400, 300), WHITE_PIXEL);
  EXPECT_NE(pixel(400 - 130, 300), WHITE_PIXEL);
  for (KitImage v : h) kit_delete_image(v);
}

TEST_F(SdlImage, BadSheetsAndRequestsLeaveTheHandlesAlone) {
  const std::string garbage = dir + "/garbage.png";
  std::ofstream(garbage) << "not a picture at all";
  const std::string small = dir + "/small.png";
  ASSERT_TRUE(write_sheet(small, 4, 200));  // 800 x 200: too small for eight images
  struct Case { const char* name; std::string path; int32_t total, across, down, w, hgt; bool handles; };
  const Case cases[] = {
      {"missing file", dir + "/none.png", 8, 8, 1, 200, 200, true},
      {"not an image", garbage, 8, 8, 1, 200, 200, true},
      {"sheet too small", small, 8, 8, 1, 200, 200, true},
      {"grid too small for the count", sheet, 8, 4, 1, 200, 200, true},
      {"no images", sheet, 0, 8, 1, 200, 200, true},
      {"negative size", sheet, 8, 8, 1, -200, 200, true},
      {"huge size", sheet, 1, 1, 1, 1 << 30, 1 << 30, true},
      {"no table", sheet, 8, 8, 1, 200, 200, false},
  };
  for (const Case& c : cases) {
    KitImage h[8];
    for (KitImage& v : h) v = KitImage{-7};
    EXPECT_EQ(kit_load_divided_image(c.path.c_str(), c.total, c.across, c.down, c.w, c.hgt, c.handles ? h : nullptr,
                                     1), -1) << c.name;
    for (KitImage v : h) EXPECT_EQ(v.id, -7) << c.name;
  }
  EXPECT_EQ(kit_load_divided_image(nullptr, 8, 8, 1, 200, 200, nullptr, 1), -1);
  // A part of a sheet is fine: the first four of the eight.
  KitImage four[4];
  EXPECT_EQ(kit_load_divided_image(sheet.c_str(), 4, 4, 1, 200, 200, four, 1), 0);
  for (KitImage v : four) kit_delete_image(v);
}

TEST_F(SdlImage, DeletedAndUnknownImagesDrawNothing) {
  KitImage h[8];
  ASSERT_EQ(kit_load_divided_image(sheet.c_str(), 8, 8, 1, 200, 200, h, 1), 0);
  kit_delete_image(h[1]);
  kit_delete_image(h[1]);  // twice: no harm
  for (KitImage image : {h[1], NO_IMAGE, KitImage{100000}, KitImage{-100000}}) {
    kit_draw_billboard(KitVec3{0.0f, 8.5f, 0.0f}, 0.5f, 0.5f, 7.5f, 0.0f, image, 1, 0);
    EXPECT_EQ(pixel(376, 276), WHITE_PIXEL) << image.id;
  }
  kit_delete_image(NO_IMAGE);
  // The other images of the sheet still draw.
  kit_draw_billboard(KitVec3{0.0f, 8.5f, 0.0f}, 0.5f, 0.5f, 7.5f, 0.0f, h[6], 1, 0);
  EXPECT_EQ(pixel(376, 276), quadrant_colour(6, 0));
  for (int k = 0; k < 8; k++) if (k != 1) kit_delete_image(h[k]);
}

}  // namespace

// Two 200x200 images with the same ink, a patch near the top-right corner with a half-transparent edge; the second also
// has a texel of the least alpha in each of the other three corners, which no pixel ever shows (too faint to draw)
// but which spreads its ink over the whole image. Written to `path` and loaded into `h`.
bool load_patch_images(const std::string& path, KitImage h[2]) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 400, 200, 32, SDL_PIXELFORMAT_ABGR8888);
  if (s == nullptr) return false;
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
  for (int k = 0; k < 2; k++) {
    SDL_Rect solid{k * 200 + 150, 15, 35, 30}, edge{k * 200 + 185, 15, 5, 30}, dot{k * 200 + 160, 45, 3, 4};
    SDL_FillRect(s, &solid, SDL_MapRGBA(s->format, 230, 40, 20, 255));
    SDL_FillRect(s, &edge, SDL_MapRGBA(s->format, 20, 60, 240, 128));
    SDL_FillRect(s, &dot, SDL_MapRGBA(s->format, 250, 250, 0, 77));
  }
  for (auto [x, y] : {std::pair{200, 0}, {200, 199}, {399, 199}}) {
    SDL_Rect faint{x, y, 1, 1};
    SDL_FillRect(s, &faint, SDL_MapRGBA(s->format, 0, 0, 0, 1));
  }
  const bool saved = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return saved && kit_load_divided_image(path.c_str(), 2, 2, 1, 200, 200, h, 1) == 0;
}

// Where the patch images are drawn: turned, mirrored, hung from a corner, partly off the screen, behind the camera.
struct PatchCase { KitVec3 centre; float cx, cy, size, angle; int mirror; bool seen; };
const PatchCase PATCH_CASES[] = {
    {{0.0f, 8.5f, 0.0f}, 0.5f, 0.5f, 7.5f, 0.0f, 0, true},    {{0.0f, 8.5f, 0.0f}, 0.5f, 0.5f, 7.5f, 0.0f, 1, true},
    {{0.0f, 8.5f, 2.0f}, 0.5f, 0.5f, 7.5f, 0.7f, 0, true},    {{0.0f, 6.0f, -3.0f}, 0.2f, 0.8f, 9.0f, 2.5f, 1, true},
    {{0.0f, 8.5f, 0.0f}, 0.0f, 1.0f, 7.5f, -1.9f, 0, true},   {{5.0f, 12.0f, 8.0f}, 0.5f, 0.5f, 40.0f, 0.3f, 0, true},
    {{-12.0f, 9.0f, 4.0f}, 0.5f, 0.5f, 10.0f, 4.0f, 1, true}, {{-18.0f, 8.0f, 2.5f}, 0.5f, 0.5f, 6.0f, 0.2f, 0, true},
    {{-25.0f, 8.5f, 0.0f}, 0.5f, 0.5f, 30.0f, 0.1f, 0, false},  // behind the camera
};

// The kit leaves out the pixels that cannot reach a transparent image's ink; turned, mirrored, hung from any point,
// partly off the screen or reaching behind the camera, the picture is the same as the one of an image whose ink
// covers it all.
TEST_F(SdlImage, ATransparentBillboardsInkIsDrawnWholeWhereverItIs) {
  KitImage h[2];
  ASSERT_TRUE(load_patch_images(dir + "/patch.png", h));
  std::vector<uint8_t> want(800 * 600 * 4), got(800 * 600 * 4);
  for (const PatchCase& c : PATCH_CASES) {
    for (int k = 0; k < 2; k++) {
      kit_clear_screen();
      kit_fill_rect(0, 0, 800, 600, WHITE_PIXEL);
      kit_draw_billboard(c.centre, c.cx, c.cy, c.size, c.angle, h[1 - k], 1, c.mirror);
      ASSERT_TRUE(sdlk_read_pixels(0, 0, 800, 600, k == 0 ? want.data() : got.data()));
    }
    size_t differ = 0, inked = 0;
    for (size_t i = 0; i < want.size(); i += 4) {
      differ += std::memcmp(&want[i], &got[i], 4) != 0;
      inked += want[i] != 255 || want[i + 1] != 255 || want[i + 2] != 255;
    }
    EXPECT_EQ(differ, 0u) << "angle " << c.angle << " size " << c.size << " mirror " << c.mirror;
    EXPECT_EQ(inked > 100, c.seen) << "angle " << c.angle << " size " << c.size << ": the patch on the screen";
  }
  for (KitImage v : h) kit_delete_image(v);
}

// Below the full scene scale, 3D drawn after 2D goes into an overlay laid over the frame; a billboard's overlay is
// laid only around where it can draw. The picture is the same as with the whole overlay laid (which a 3D line drawn
// behind the camera asks for, since lines do not say where they draw), at every scale and wherever the picture is.
TEST_F(SdlImage, ABillboardOverTwoDAtALowerScaleLooksAsWithTheWholeOverlay) {
  KitImage h[2];
  ASSERT_TRUE(load_patch_images(dir + "/patch.png", h));
  std::vector<uint8_t> boxed(800 * 600 * 4), whole(800 * 600 * 4);
  for (int percent : {50, 70, 90}) {
    kit_set_scene_scale(percent);
    for (const PatchCase& c : PATCH_CASES) {
      for (int transparent = 0; transparent < 2; transparent++) {
        for (int k = 0; k < 2; k++) {
          kit_clear_screen();
          kit_fill_rect(0, 0, 800, 600, WHITE_PIXEL);
          kit_draw_line3d(KitVec3{0.0f, 0.0f, -30.0f}, KitVec3{0.0f, 0.0f, 30.0f}, 0x203040);  // the scene
          kit_fill_rect(100, 100, 300, 200, 0x80C040);                                         // 2D over it
          kit_draw_billboard(c.centre, c.cx, c.cy, c.size, c.angle, h[0], transparent, c.mirror);
          if (k == 1) kit_draw_line3d(KitVec3{-30.0f, 8.5f, -1.0f}, KitVec3{-30.0f, 8.5f, 1.0f}, 0xFF0000);
          ASSERT_TRUE(sdlk_read_pixels(0, 0, 800, 600, k == 0 ? boxed.data() : whole.data()));
        }
        size_t differ = 0;
        for (size_t i = 0; i < boxed.size(); i += 4) differ += std::memcmp(&boxed[i], &whole[i], 4) != 0;
        EXPECT_EQ(differ, 0u) << "scale " << percent << " angle " << c.angle << " size " << c.size << " transparent "
                              << transparent;
      }
    }
  }
  kit_set_scene_scale(100);
  for (KitImage v : h) kit_delete_image(v);
}
