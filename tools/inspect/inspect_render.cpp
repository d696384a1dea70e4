// The model inspector's render: a pose the inspector evaluated, drawn by the SDL kit under SDL's offscreen driver and
// saved to a PNG.
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "inspect.h"
#include "platform/kit.h"
#include "platform/kit_start.h"
#include "platform/sdl/sdl_tools.h"
#include "tool_common.h"

namespace {

// Written under a scratch name beside `path` and renamed only once whole. False with a message.
bool save_png(const std::string& path, std::vector<uint8_t>& rgba, int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (s == nullptr) return false;
  tool::Output out;
  std::string why;
  bool ok = tool::open_output(path, out, why);
  if (ok && IMG_SavePNG(s, out.scratch.c_str()) != 0) {
    why = SDL_GetError();
    tool::discard_output(out);
    ok = false;
  }
  ok = ok && tool::commit_output(out, why);
  SDL_FreeSurface(s);
  if (!ok) std::fprintf(stderr, "kdz-inspect: %s\n", why.c_str());
  return ok;
}

// The screen, halved (each pixel the mean of four) into tile `k` of a sheet `across` tiles wide.
bool put_tile(std::vector<uint8_t>& sheet, int across, size_t k) {
  std::vector<uint8_t> screen(size_t(SDLK_SCREEN_W) * SDLK_SCREEN_H * 4);
  if (!sdlk_read_pixels(0, 0, SDLK_SCREEN_W, SDLK_SCREEN_H, screen.data())) return false;
  const int tw = SDLK_SCREEN_W / 2, th = SDLK_SCREEN_H / 2, sheet_w = tw * across;
  const int x0 = int(k % size_t(across)) * tw, y0 = int(k / size_t(across)) * th;
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x)
      for (int c = 0; c < 4; ++c) {
        auto at = [&](int dx, int dy) { return int(screen[(size_t(2 * y + dy) * SDLK_SCREEN_W + size_t(2 * x + dx)) * 4 + size_t(c)]); };
        sheet[(size_t(y0 + y) * size_t(sheet_w) + size_t(x0 + x)) * 4 + size_t(c)] =
            uint8_t((at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) / 4);
      }
  return true;
}

}  // namespace

int inspect_render(const InspectOptions& o, const std::vector<MmdPose>& poses, KitVec3 eye, KitVec3 target) {
  // Never a window anyone sees: the offscreen driver, and no sound device.
  KitStartup startup;
  startup.offscreen = true;
  startup.no_sound_device = true;
  if (kit_start(startup) != 0) {
    std::fprintf(stderr, "kdz-inspect: the kit could not start (no offscreen OpenGL 3.3)\n");
    return 1;
  }
  kit_set_clip_range(0.05f, 10000.0f);
  const KitModel handle = kit_load_model(o.model.c_str());
  if (handle.id < 0) {
    std::fprintf(stderr, "kdz-inspect: the kit could not load %s\n", o.model.c_str());
    kit_end();
    return 1;
  }
  kit_set_model_physics(0);  // the poses come with their simulation done
  const int across = o.strip ? int(std::min<size_t>(poses.size(), 4)) : 1;
  const int down = o.strip ? int((poses.size() + 3) / 4) : 1;
  const int w = o.strip ? across * SDLK_SCREEN_W / 2 : SDLK_SCREEN_W, h = o.strip ? down * SDLK_SCREEN_H / 2 : SDLK_SCREEN_H;
  std::vector<uint8_t> sheet(size_t(w) * size_t(h) * 4, 0xFF);
  bool drawn = !poses.empty();
  for (size_t k = 0; drawn && k < (o.strip ? poses.size() : 1); ++k) {
    kit_clear_screen();
    kit_fill_rect(0, 0, SDLK_SCREEN_W, SDLK_SCREEN_H, 0xFFFFFF);
    kit_set_camera(eye, target);
    drawn = sdlk_draw_model_pose(handle, poses[k]);
    if (!drawn) break;
    if (o.strip) drawn = put_tile(sheet, across, k);
    else drawn = sdlk_read_pixels(0, 0, SDLK_SCREEN_W, SDLK_SCREEN_H, sheet.data());
  }
  const bool ok = drawn && save_png(o.png, sheet, w, h);
  kit_end();
  if (!ok) {
    std::fprintf(stderr, "kdz-inspect: could not %s %s\n", drawn ? "write" : "draw the pose for", o.png.c_str());
    return 1;
  }
  std::fprintf(stderr, "rendered %s: eye (%.3f %.3f %.3f) target (%.3f %.3f %.3f)\n", o.png.c_str(), double(eye.x),
               double(eye.y), double(eye.z), double(target.x), double(target.y), double(target.z));
  return 0;
}
