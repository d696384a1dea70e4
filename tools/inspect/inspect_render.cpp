// The model inspector's render: a pose the inspector evaluated, drawn by the SDL kit under SDL's offscreen driver and
// saved to a PNG.
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "inspect.h"
#include "platform/kit.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_tools.h"

namespace {

bool save_png(const std::string& path) {
  std::vector<uint8_t> rgba(size_t(SDLK_SCREEN_W) * SDLK_SCREEN_H * 4);
  if (!sdlk_read_pixels(0, 0, SDLK_SCREEN_W, SDLK_SCREEN_H, rgba.data())) return false;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), SDLK_SCREEN_W, SDLK_SCREEN_H, 32,
                                                      SDLK_SCREEN_W * 4, SDL_PIXELFORMAT_RGBA32);
  if (s == nullptr) return false;
  const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace

int inspect_render(const InspectOptions& o, const MmdPose& pose, KitVec3 eye, KitVec3 target) {
  // Never a window anyone sees: the offscreen driver, and no sound device.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  kit_set_log(0);
  kit_set_windowed(1);
  kit_set_screen_mode(SDLK_SCREEN_W, SDLK_SCREEN_H, 32, 60);
  if (kit_init() != 0) {
    std::fprintf(stderr, "kdz-inspect: the kit could not start (no offscreen OpenGL 3.3)\n");
    return 1;
  }
  kit_select_back_buffer();
  kit_set_clip_range(0.05f, 10000.0f);
  const KitModel handle = kit_load_model(o.model.c_str());
  if (handle.id < 0) {
    std::fprintf(stderr, "kdz-inspect: the kit could not load %s\n", o.model.c_str());
    kit_end();
    return 1;
  }
  kit_clear_screen();
  kit_fill_rect(0, 0, SDLK_SCREEN_W, SDLK_SCREEN_H, 0xFFFFFF);
  kit_set_camera(eye, target);
  const bool drawn = sdlk_draw_model_pose(handle, pose);
  const bool ok = drawn && save_png(o.png);
  kit_end();
  if (!ok) {
    std::fprintf(stderr, "kdz-inspect: could not %s %s\n", drawn ? "write" : "draw the pose for", o.png.c_str());
    return 1;
  }
  std::fprintf(stderr, "rendered %s: eye (%.3f %.3f %.3f) target (%.3f %.3f %.3f)\n", o.png.c_str(), double(eye.x),
               double(eye.y), double(eye.z), double(target.x), double(target.y), double(target.z));
  return 0;
}
