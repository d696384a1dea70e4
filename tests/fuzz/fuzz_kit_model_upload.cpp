// Fuzz target: a parsed model handed to the SDL kit on real OpenGL (the offscreen video driver): its buffers and
// textures uploaded, drawn once in its first pose, and released. Texture names resolve in a folder that holds a
// small picture, a folder, a FIFO and a device link under picture names.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_scratch.h"
#include "platform/kit.h"
#include "platform/kit_start.h"
#include "platform/mmd/pmx.h"
#include "platform/mmd/pose.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_model_internal.h"

namespace {

// The kit, started once; the model folder with its textures.
std::string start() {
  KitStartup startup;
  startup.offscreen = true;
  startup.no_sound_device = true;
  startup.battle_view = true;
  if (kit_start(startup) != 0) std::abort();
  const std::string folder = fuzz_empty_folder("upload");
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ABGR8888);
  if (s == nullptr) std::abort();
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 100, 50, 255));
  for (const char* name : {"/tex.png", "/a.png", "/toon01.bmp", "/sph.spa"}) IMG_SavePNG(s, (folder + name).c_str());
  SDL_FreeSurface(s);
  fuzz_make_entry(folder + "/dir.png", 1);
  fuzz_make_entry(folder + "/pipe.png", 2);
  fuzz_make_entry(folder + "/zero.png", 3);
  return folder + "/";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = start();
  SdlkModel model;
  model.path = folder + "model.pmx";
  std::string error;
  if (!pmx_read(data, size, model.pmx, error) || !mmd_rig_build(model.pmx, model.rig, error) ||
      !mmd_mesh_build(model.pmx, model.mesh, error))
    return 0;
  mmd_pose_init(model.rig, model.pose);
  if (sdlk_model_upload(model)) sdlk_model_draw(model);
  sdlk_model_release_gpu(model);
  return 0;
}
