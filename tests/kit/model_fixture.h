// Test models built with the model writer: a textured, outlined box on a two-bone rig, with motions beside it.
#pragma once
#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/mmd/mmd_write.h"

namespace modeltest {

// The box: 2 wide, 4 tall, 1 deep, standing on y = 0, its front (material 0) facing -Z like an MMD model's, its
// back material 1 and its four other sides material 2. Every vertex follows bone 1 ("body", child of "root").
struct BoxOptions {
  std::string front_texture = "tex\\Front.PNG";  // texture path as stored in the model ("" none)
  glm::vec4 front_diffuse{1.0f};
  glm::vec4 back_diffuse{0.0f, 0.0f, 1.0f, 1.0f};
  glm::vec4 side_diffuse{0.5f, 0.5f, 0.5f, 1.0f};
  bool edge = true;                 // every material draws an edge
  float edge_size = 4.0f;
  glm::vec4 edge_colour{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t sphere_texture = -1;      // texture index used as the front's sphere map
  uint8_t sphere_mode = 0;
  std::vector<std::string> extra_textures;  // appended to the texture table
  bool round_normals = false;       // normals point out of the box's corners, as on a smooth model
  float vertex_edge_scale = 1.0f;   // every vertex's edge scale
};

inline void add_face(PmxModel& m, glm::vec3 centre, glm::vec3 n, glm::vec3 up, glm::vec3 half, const BoxOptions& o) {
  // Corners clockwise as seen from outside: bottom-left, top-left, top-right, bottom-right.
  const glm::vec3 right = glm::cross(up, -n);
  const glm::vec3 r = right * glm::dot(glm::abs(right), half), u = up * glm::dot(glm::abs(up), half);
  const glm::vec3 c = centre + n * glm::dot(glm::abs(n), half);
  const glm::vec3 corner[4] = {c - r - u, c - r + u, c + r + u, c + r - u};
  const glm::vec2 uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  const uint32_t base = uint32_t(m.vertices.size());
  for (int i = 0; i < 4; ++i) {
    PmxVertex v;
    v.position = corner[i];
    v.normal = o.round_normals ? glm::normalize(glm::sign(corner[i] - centre)) : n;
    v.edge_scale = o.vertex_edge_scale;
    v.uv = uv[i];
    v.weight_type = PmxBdef1;
    v.bone[0] = 1;
    m.vertices.push_back(v);
  }
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

inline PmxModel box_model(const BoxOptions& o) {
  PmxModel m;
  m.encoding = 1;
  m.name = "box";
  const glm::vec3 centre(0.0f, 2.0f, 0.0f), half(1.0f, 2.0f, 0.5f);
  add_face(m, centre, {0, 0, -1}, {0, 1, 0}, half, o);  // front
  add_face(m, centre, {0, 0, 1}, {0, 1, 0}, half, o);  // back
  add_face(m, centre, {-1, 0, 0}, {0, 1, 0}, half, o);
  add_face(m, centre, {1, 0, 0}, {0, 1, 0}, half, o);
  add_face(m, centre, {0, 1, 0}, {0, 0, 1}, half, o);
  add_face(m, centre, {0, -1, 0}, {0, 0, 1}, half, o);
  if (!o.front_texture.empty()) m.textures.push_back(o.front_texture);
  for (const std::string& t : o.extra_textures) m.textures.push_back(t);
  PmxMaterial front, back, side;
  front.name = "front";
  front.diffuse = o.front_diffuse;
  front.texture = o.front_texture.empty() ? -1 : 0;
  front.sphere_texture = o.sphere_texture;
  front.sphere_mode = o.sphere_mode;
  front.index_count = 6;
  back.name = "back";
  back.diffuse = o.back_diffuse;
  back.index_count = 6;
  side.name = "side";
  side.diffuse = o.side_diffuse;
  side.index_count = 24;
  for (PmxMaterial* mat : {&front, &back, &side}) {
    mat->flags = o.edge ? PmxDrawEdge : 0;
    mat->edge_size = o.edge_size;
    mat->edge_color = o.edge_colour;
  }
  m.materials = {front, back, side};
  PmxBone root, body;
  root.name = "root";
  body.name = "body";
  body.position = centre;
  body.parent = 0;
  body.flags |= PmxMovable;
  m.bones = {root, body};
  return m;
}

// A motion that moves "body" from `from` at frame 0 to `to` at frame `last`.
inline VmdMotion slide_motion(glm::vec3 from, glm::vec3 to, uint32_t last) {
  VmdMotion v;
  v.model_name = "box";
  VmdBoneTrack t;
  t.name = "body";
  VmdBoneKey a, b;
  a.frame = 0;
  a.translation = from;
  b.frame = last;
  b.translation = to;
  vmd_set_linear(a);
  vmd_set_linear(b);
  t.keys = {a, b};
  v.bones.push_back(t);
  v.last_frame = last;
  return v;
}

inline bool write_model(const std::string& path, const PmxModel& m) {
  std::vector<uint8_t> bytes;
  std::string error;
  return pmx_write(m, bytes, error) && mmd_write_file(path.c_str(), bytes, error);
}

inline bool write_motion(const std::string& path, const VmdMotion& v) {
  std::vector<uint8_t> bytes;
  std::string error;
  vmd_write(v, bytes);
  return mmd_write_file(path.c_str(), bytes, error);
}

// A solid-coloured PNG (0xRRGGBB).
inline bool write_png(const std::string& path, uint32_t rgb, int size = 4) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
  if (s == nullptr) return false;
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255));
  bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

// With KDZ_MODEL_SHOTS naming a folder, saves the frame drawn so far there as <name>.png (to look at renders).
inline void save_shot(const std::string& name, bool (*read)(int32_t, int32_t, int32_t, int32_t, uint8_t*)) {
  const char* folder = std::getenv("KDZ_MODEL_SHOTS");
  if (folder == nullptr) return;
  std::vector<uint8_t> rgba(800 * 600 * 4);
  if (!read(0, 0, 800, 600, rgba.data())) return;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), 800, 600, 32, 800 * 4, SDL_PIXELFORMAT_RGBA32);
  if (s == nullptr) return;
  IMG_SavePNG(s, (std::string(folder) + "/" + name + ".png").c_str());
  SDL_FreeSurface(s);
}

// A new empty folder under the system's temporary folder ($TMPDIR or its default), or "" when none can be made.
inline std::string temp_folder() {
  std::string name = (std::filesystem::temp_directory_path() / "kdz_model_XXXXXX").string();
  const char* made = mkdtemp(name.data());
  return made ? std::string(made) : std::string();
}

}  // namespace modeltest
