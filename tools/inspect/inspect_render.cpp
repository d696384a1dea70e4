// The model inspector's posing: the pose at a motion frame, every bone's world position, and a render to a PNG made
// with the SDL kit under SDL's offscreen driver.
#include <SDL_image.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "inspect.h"
#include "platform/kit.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_model_files.h"
#include "platform/sdl/sdl_model_internal.h"

namespace {

bool all_digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The motion asked for: a number among the motions beside the model, or a VMD file. Empty path: no motion.
bool resolve_motion(const InspectOptions& o, std::string& path, int& number) {
  number = -1;
  path.clear();
  if (o.motion.empty()) return true;
  if (all_digits(o.motion) && o.motion.size() <= 4) {
    const std::vector<std::string> found = sdlk_find_motions(o.model);
    number = std::atoi(o.motion.c_str());
    if (size_t(number) >= found.size()) {
      std::fprintf(stderr, "kdz-inspect: the model has %zu motions; there is no number %d\n", found.size(), number);
      return false;
    }
    path = found[size_t(number)];
    return true;
  }
  path = o.motion;
  return true;
}

// A camera in front of the posed model (the model faces -Z), far enough to see all of it.
void front_camera(const std::vector<glm::vec3>& points, KitVec3& eye, KitVec3& target) {
  glm::vec3 lo(1e30f), hi(-1e30f);
  for (const glm::vec3& p : points) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  if (points.empty()) lo = hi = glm::vec3(0.0f);
  const glm::vec3 c = (lo + hi) * 0.5f, size = hi - lo;
  const float half_view = std::max(size.y, size.x * 600.0f / 800.0f) * 0.5f;
  const float distance = std::max(half_view / std::tan(glm::radians(30.0f)) * 1.15f + size.z * 0.5f, 1.0f);
  target = KitVec3{c.x, c.y, c.z};
  eye = KitVec3{c.x, c.y, c.z - distance};
}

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

int render(const InspectOptions& o, const std::string& motion_path, int motion_number, KitVec3 eye, KitVec3 target) {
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
  kit_set_camera(eye, target);
  const KitModel handle = kit_load_model(o.model.c_str());
  if (handle.id < 0) {
    std::fprintf(stderr, "kdz-inspect: the kit could not load %s\n", o.model.c_str());
    kit_end();
    return 1;
  }
  if (!motion_path.empty()) {
    if (motion_number < 0) {  // a motion from elsewhere: bound to this model like the ones beside it
      SdlkModel* model = sdlk_model(handle.id);
      SdlkMotion m;
      std::string error;
      m.path = motion_path;
      m.ok = vmd_read_file(motion_path.c_str(), m.motion, error);
      if (m.ok) mmd_bind(model->rig, m.motion, m.binding);
      model->motions.push_back(std::move(m));
      motion_number = int(model->motions.size() - 1);
    }
    const KitMotion attach = kit_attach_motion(handle, motion_number);
    kit_set_motion_time(handle, attach, o.frame);
  }
  kit_clear_screen();
  kit_fill_rect(0, 0, SDLK_SCREEN_W, SDLK_SCREEN_H, 0xFFFFFF);
  kit_set_camera(eye, target);
  kit_draw_model(handle);
  const bool ok = save_png(o.png);
  kit_end();
  if (!ok) {
    std::fprintf(stderr, "kdz-inspect: could not write %s\n", o.png.c_str());
    return 1;
  }
  std::printf("rendered %s: eye (%.3f %.3f %.3f) target (%.3f %.3f %.3f)\n", o.png.c_str(), double(eye.x),
              double(eye.y), double(eye.z), double(target.x), double(target.y), double(target.z));
  return 0;
}

}  // namespace

int inspect_pose(const InspectOptions& o) {
  PmxModel m;
  MmdRig rig;
  MmdMesh mesh;
  std::string error;
  if (!pmx_read_file(o.model.c_str(), m, error) || !mmd_rig_build(m, rig, error) || !mmd_mesh_build(m, mesh, error)) {
    std::fprintf(stderr, "kdz-inspect: %s: %s\n", o.model.c_str(), error.c_str());
    return 1;
  }
  std::string motion_path;
  int motion_number = -1;
  if (!resolve_motion(o, motion_path, motion_number)) return 1;
  VmdMotion motion;
  MmdBinding binding;
  if (!motion_path.empty()) {
    if (!vmd_read_file(motion_path.c_str(), motion, error)) {
      std::fprintf(stderr, "kdz-inspect: %s: %s\n", motion_path.c_str(), error.c_str());
      return 1;
    }
    mmd_bind(rig, motion, binding);
  }
  // The same clamping as the kit's motion time.
  const float frame = std::min(std::max(o.frame, 0.0f), float(motion.last_frame));
  MmdPose pose;
  mmd_pose_init(rig, pose);
  mmd_pose_evaluate(rig, motion_path.empty() ? nullptr : &motion, motion_path.empty() ? nullptr : &binding, frame,
                    pose);
  if (o.bones) {
    std::printf("bone world positions at frame %.2f%s%s:\n", double(frame), motion_path.empty() ? "" : " of ",
                motion_path.c_str());
    for (size_t b = 0; b < rig.bones.size(); ++b) {
      const glm::vec4 p = pose.world[b][3];
      std::printf("  [%zu] \"%s\" (%.4f %.4f %.4f)\n", b, rig.bones[b].name.c_str(), double(p.x), double(p.y),
                  double(p.z));
    }
  }
  if (o.png.empty()) return 0;
  KitVec3 eye = o.eye, target = o.target;
  if (!o.camera_given) {
    std::vector<glm::vec3> position, skinned(mesh.position.size()), normal(mesh.position.size());
    std::vector<glm::vec2> uv;
    mmd_morph_vertices(rig, pose, mesh, position, uv);
    mmd_skin(mesh, pose, position.data(), skinned.data(), normal.data());
    front_camera(skinned, eye, target);
  }
  return render(o, motion_path, motion_number, eye, target);
}
