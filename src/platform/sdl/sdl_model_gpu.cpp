// The GL side of the kit's models: buffers, textures, the skinning shader, and drawing materials with their edges.
#include <algorithm>
#include <cstdio>

#include "platform/sdl/sdl_image_file.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/mmd/model_files.h"
#include "platform/sdl/sdl_model_internal.h"

namespace {

// Width of an edge of size 1 at a vertex of edge scale 1, in screen pixels. Edges keep their width at any distance
// (their push in model units grows with the distance), and an edge of any size above 0 is at least one pixel wide.
constexpr float EDGE_PIXELS = 1.0f;
// Texels of the bone buffer per bone: three rows of the skinning matrix, then the world rotation (x, y, z, w).
constexpr int32_t TEXELS_PER_BONE = 4;

const char* VERTEX_SRC = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in ivec4 a_bone;
layout(location = 4) in vec4 a_weight;
layout(location = 5) in vec3 a_sdef_c;
layout(location = 6) in vec3 a_sdef_r0;
layout(location = 7) in vec3 a_sdef_r1;
layout(location = 8) in vec2 a_extra;  // x: edge scale, y: 1 for SDEF
uniform samplerBuffer u_bones;
uniform mat4 u_model;
uniform mat4 u_view;
uniform mat4 u_projection;
uniform float u_edge_px;               // > 0: the edge pass, pushed out this many pixels times the edge scale
out vec2 v_uv;
out vec2 v_sphere_uv;

mat4 bone_matrix(int b) {
  return transpose(mat4(texelFetch(u_bones, b * 4), texelFetch(u_bones, b * 4 + 1), texelFetch(u_bones, b * 4 + 2),
                        vec4(0.0, 0.0, 0.0, 1.0)));
}
vec3 rotate(vec4 q, vec3 v) { return v + 2.0 * cross(q.xyz, cross(q.xyz, v) + q.w * v); }
vec4 slerp(vec4 a, vec4 b, float t) {
  float d = dot(a, b);
  if (d < 0.0) { b = -b; d = -d; }
  if (d > 0.9995) return normalize(mix(a, b, t));
  float th = acos(d);
  return (sin((1.0 - t) * th) * a + sin(t * th) * b) / sin(th);
}

void main() {
  vec3 p;
  vec3 n;
  if (a_extra.y > 0.5) {
    vec4 q = slerp(texelFetch(u_bones, a_bone.x * 4 + 3), texelFetch(u_bones, a_bone.y * 4 + 3), a_weight.y);
    p = rotate(q, a_position - a_sdef_c) + (bone_matrix(a_bone.x) * vec4(a_sdef_r0, 1.0)).xyz * a_weight.x +
        (bone_matrix(a_bone.y) * vec4(a_sdef_r1, 1.0)).xyz * a_weight.y;
    n = rotate(q, a_normal);
  } else {
    mat4 m = bone_matrix(a_bone.x) * a_weight.x + bone_matrix(a_bone.y) * a_weight.y +
             bone_matrix(a_bone.z) * a_weight.z + bone_matrix(a_bone.w) * a_weight.w;
    p = (m * vec4(a_position, 1.0)).xyz;
    n = mat3(m) * a_normal;
  }
  vec3 wn = mat3(u_model) * n;
  gl_Position = u_projection * u_view * (u_model * vec4(p, 1.0));
  if (u_edge_px > 0.0) {
    vec2 half_screen = vec2(400.0, 300.0);
    vec2 d = (u_projection * u_view * vec4(wn, 0.0)).xy * half_screen;
    float len = length(d);
    // At least one pixel wide, so a thin edge still closes around the outline instead of breaking into dots.
    float width = u_edge_px * a_extra.x;
    if (width > 0.0) width = max(width, 1.0);
    if (len > 1e-6) gl_Position.xy += d / len * width / half_screen * gl_Position.w;
  }
  vec3 vn = mat3(u_view) * wn;
  float l = length(vn);
  vn = l > 1e-6 ? vn / l : vec3(0.0, 0.0, -1.0);
  v_sphere_uv = vec2(vn.x * 0.5 + 0.5, 0.5 - vn.y * 0.5);
  v_uv = a_uv;
}
)";

const char* FRAGMENT_SRC = R"(#version 330 core
in vec2 v_uv;
in vec2 v_sphere_uv;
uniform sampler2D u_texture;
uniform sampler2D u_sphere;
uniform int u_has_texture;
uniform int u_sphere_mode;             // 0 none, 1 multiply, 2 add
uniform int u_edge;                    // 1: the edge pass
uniform vec4 u_diffuse;
uniform vec4 u_texture_tint;
uniform vec4 u_sphere_tint;
uniform vec4 u_edge_color;
out vec4 o_colour;
void main() {
  vec4 c;
  if (u_edge != 0) {
    c = u_edge_color;
  } else {
    c = u_diffuse;
    if (u_has_texture != 0) c *= texture(u_texture, v_uv) * u_texture_tint;
    if (u_sphere_mode == 1) c.rgb *= texture(u_sphere, v_sphere_uv).rgb * u_sphere_tint.rgb;
    else if (u_sphere_mode == 2) c.rgb += texture(u_sphere, v_sphere_uv).rgb * u_sphere_tint.rgb;
  }
  if (c.a <= 0.0) discard;
  o_colour = vec4(clamp(c.rgb, 0.0, 1.0), clamp(c.a, 0.0, 1.0));
}
)";

// The shared program and its uniform locations.
struct Program {
  GLuint id = 0;
  GLint bones, model, view, projection, edge_px, texture, sphere, has_texture, sphere_mode, edge, diffuse,
      texture_tint, sphere_tint, edge_color;
};
Program program;

void release_program() {
  if (program.id != 0) glDeleteProgram(program.id);
  program = Program{};
}

bool ensure_program() {
  if (program.id != 0) return true;
  GLuint id = sdlk_compile_program("model", VERTEX_SRC, FRAGMENT_SRC);
  if (id == 0) return false;
  sdlk_on_end(release_program);
  program.id = id;
  auto loc = [id](const char* name) { return glGetUniformLocation(id, name); };
  program.bones = loc("u_bones");
  program.model = loc("u_model");
  program.view = loc("u_view");
  program.projection = loc("u_projection");
  program.edge_px = loc("u_edge_px");
  program.texture = loc("u_texture");
  program.sphere = loc("u_sphere");
  program.has_texture = loc("u_has_texture");
  program.sphere_mode = loc("u_sphere_mode");
  program.edge = loc("u_edge");
  program.diffuse = loc("u_diffuse");
  program.texture_tint = loc("u_texture_tint");
  program.sphere_tint = loc("u_sphere_tint");
  program.edge_color = loc("u_edge_color");
  return true;
}

// A model texture: the file found without regard to case, repeating, mipmapped. 0 when missing or unreadable.
GLuint load_texture(const std::string& folder, const std::string& relative) {
  std::string path = mmd_find_file_nocase(folder, relative);
  if (path.empty()) return 0;
  SDL_Surface* surface = sdlk_load_image(path.c_str());
  if (surface == nullptr) return 0;
  GLuint tex = sdlk_upload_texture(surface);
  SDL_FreeSurface(surface);
  if (tex == 0) return 0;
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glGenerateMipmap(GL_TEXTURE_2D);
  return tex;
}

// Appends an array to the static buffer's staging and answers its byte offset.
template <typename T>
size_t stage(std::vector<uint8_t>& bytes, const std::vector<T>& items) {
  size_t offset = bytes.size();
  const uint8_t* p = reinterpret_cast<const uint8_t*>(items.data());
  bytes.insert(bytes.end(), p, p + items.size() * sizeof(T));
  return offset;
}

void float_attribute(GLuint location, GLint size, size_t offset) {
  glEnableVertexAttribArray(location);
  glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(offset));
}

// Puts the pose's bone matrices into the bone buffer.
void upload_bones(SdlkModel& model) {
  const size_t n = model.pose.skin.size();
  model.bone_scratch.resize(std::max<size_t>(n, 1) * TEXELS_PER_BONE * 4);
  float* out = model.bone_scratch.data();
  for (size_t b = 0; b < n; ++b) {
    const glm::mat4& m = model.pose.skin[b];
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 4; ++col) *out++ = m[col][row];
    const glm::quat& q = model.pose.world_rotation[b];
    *out++ = q.x; *out++ = q.y; *out++ = q.z; *out++ = q.w;
  }
  if (n == 0) {  // a model without bones draws in its bind pose
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::copy(identity, identity + 16, model.bone_scratch.begin());
  }
  glBindBuffer(GL_TEXTURE_BUFFER, model.bone_buffer);
  glBufferData(GL_TEXTURE_BUFFER, GLsizeiptr(model.bone_scratch.size() * sizeof(float)), model.bone_scratch.data(),
               GL_STREAM_DRAW);
}

// Positions and texture coordinates, morphed when some vertex or UV morph is on.
void upload_dynamic(SdlkModel& model, bool initial) {
  const bool morphed = model.pose.vertex_morphs_active;
  if (!initial && !morphed && !model.morphed_last) return;
  const std::vector<glm::vec3>* pos = &model.mesh.position;
  const std::vector<glm::vec2>* uv = &model.mesh.uv;
  if (morphed) {
    mmd_morph_vertices(model.rig, model.pose, model.mesh, model.morph_position, model.morph_uv);
    pos = &model.morph_position;
    uv = &model.morph_uv;
  }
  const size_t n = model.mesh.position.size();
  glBindBuffer(GL_ARRAY_BUFFER, model.dynamic_vbo);
  if (initial)
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * (sizeof(glm::vec3) + sizeof(glm::vec2))), nullptr, GL_DYNAMIC_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(n * sizeof(glm::vec3)), pos->data());
  glBufferSubData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(glm::vec3)), GLsizeiptr(n * sizeof(glm::vec2)), uv->data());
  model.morphed_last = morphed;
}

}  // namespace

bool sdlk_model_upload(SdlkModel& model) {
  if (!ensure_program()) return false;
  const MmdMesh& mesh = model.mesh;
  const size_t n = mesh.position.size();
  GLint max_texels = 0;
  glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &max_texels);
  if (model.pmx.bones.size() * TEXELS_PER_BONE > size_t(max_texels)) return false;
  // Every material's run of indices must lie inside the index list, and every index inside the vertices.
  for (uint32_t index : model.pmx.indices)
    if (index >= n) return false;

  glGenVertexArrays(1, &model.vao);
  glGenBuffers(1, &model.static_vbo);
  glGenBuffers(1, &model.dynamic_vbo);
  glGenBuffers(1, &model.ibo);
  glGenBuffers(1, &model.bone_buffer);
  glGenTextures(1, &model.bone_texture);
  glBindVertexArray(model.vao);

  std::vector<glm::vec2> extra(n);
  for (size_t i = 0; i < n; ++i) extra[i] = glm::vec2(model.pmx.vertices[i].edge_scale, float(mesh.sdef[i]));
  std::vector<uint8_t> bytes;
  size_t normal_at = stage(bytes, mesh.normal), bone_at = stage(bytes, mesh.bone), weight_at = stage(bytes, mesh.weight),
         c_at = stage(bytes, mesh.sdef_c), r0_at = stage(bytes, mesh.sdef_r0), r1_at = stage(bytes, mesh.sdef_r1),
         extra_at = stage(bytes, extra);
  glBindBuffer(GL_ARRAY_BUFFER, model.static_vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes.size()), bytes.data(), GL_STATIC_DRAW);
  float_attribute(1, 3, normal_at);
  glEnableVertexAttribArray(3);
  glVertexAttribIPointer(3, 4, GL_INT, 0, reinterpret_cast<const void*>(bone_at));
  float_attribute(4, 4, weight_at);
  float_attribute(5, 3, c_at);
  float_attribute(6, 3, r0_at);
  float_attribute(7, 3, r1_at);
  float_attribute(8, 2, extra_at);

  upload_dynamic(model, true);
  float_attribute(0, 3, 0);
  float_attribute(2, 2, n * sizeof(glm::vec3));

  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, model.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(model.pmx.indices.size() * sizeof(uint32_t)),
               model.pmx.indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);

  glBindBuffer(GL_TEXTURE_BUFFER, model.bone_buffer);
  glBufferData(GL_TEXTURE_BUFFER, GLsizeiptr(std::max<size_t>(model.pmx.bones.size(), 1) * TEXELS_PER_BONE * 16),
               nullptr, GL_STREAM_DRAW);
  glBindTexture(GL_TEXTURE_BUFFER, model.bone_texture);
  glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, model.bone_buffer);

  const std::string folder = mmd_folder_of(model.path);
  model.textures.clear();
  for (const std::string& t : model.pmx.textures) model.textures.push_back(load_texture(folder, t));
  auto texture_of = [&model](int32_t index) {
    return (index >= 0 && size_t(index) < model.textures.size()) ? model.textures[size_t(index)] : 0u;
  };
  const int64_t total = int64_t(model.pmx.indices.size());
  int64_t first = 0;
  model.materials.clear();
  for (const PmxMaterial& m : model.pmx.materials) {
    SdlkGpuMaterial g;
    g.texture = texture_of(m.texture);
    g.sphere = (m.sphere_mode == 1 || m.sphere_mode == 2) ? texture_of(m.sphere_texture) : 0u;
    // A run that goes past the end of the index list is cut there.
    g.first = int32_t(std::min(first, total));
    g.count = int32_t(std::clamp<int64_t>(std::min<int64_t>(m.index_count, total - first), 0, total));
    g.count -= g.count % 3;
    first += std::max(m.index_count, 0);
    model.materials.push_back(g);
  }
  sdlk_update_pose(model);
  upload_bones(model);
  return glGetError() == GL_NO_ERROR;
}

void sdlk_model_release_gpu(SdlkModel& model) {
  if (!sdlk_gl_ready()) return;
  for (GLuint t : model.textures)
    if (t != 0) glDeleteTextures(1, &t);
  model.textures.clear();
  if (model.bone_texture != 0) glDeleteTextures(1, &model.bone_texture);
  GLuint buffers[] = {model.static_vbo, model.dynamic_vbo, model.ibo, model.bone_buffer};
  glDeleteBuffers(4, buffers);
  if (model.vao != 0) glDeleteVertexArrays(1, &model.vao);
  model.vao = model.static_vbo = model.dynamic_vbo = model.ibo = model.bone_buffer = model.bone_texture = 0;
}

void sdlk_model_draw(SdlkModel& model) {
  if (program.id == 0 || model.vao == 0 || !model.pose.visible) return;  // the motion may hide the model
  upload_bones(model);
  upload_dynamic(model, false);

  glUseProgram(program.id);
  glBindVertexArray(model.vao);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_BUFFER, model.bone_texture);
  glUniform1i(program.bones, 2);
  glUniform1i(program.texture, 0);
  glUniform1i(program.sphere, 1);
  const glm::mat4 world = sdlk_model_matrix(model);
  glUniformMatrix4fv(program.model, 1, GL_FALSE, &world[0][0]);
  glUniformMatrix4fv(program.view, 1, GL_FALSE, &sdlk_view()[0][0]);
  glUniformMatrix4fv(program.projection, 1, GL_FALSE, &sdlk_projection()[0][0]);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The model's triangles wind clockwise seen from their front, in the left-handed view as on screen.
  glFrontFace(GL_CW);

  // The materials in their order, then the edges of those that ask: back faces pushed outwards along their normals.
  for (int pass = 0; pass < 2; ++pass) {
    const bool edge = pass == 1;
    glUniform1i(program.edge, edge ? 1 : 0);
    if (edge) {
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
    }
    for (size_t i = 0; i < model.materials.size(); ++i) {
      const SdlkGpuMaterial& g = model.materials[i];
      const PmxMaterial& m = model.pmx.materials[i];
      const MmdMaterialState& s = model.pose.material[i];
      if (g.count <= 0) continue;
      if (edge) {
        if ((m.flags & PmxDrawEdge) == 0 || s.edge_size <= 0.0f || s.edge_color.a <= 0.0f) continue;
        glUniform1f(program.edge_px, s.edge_size * EDGE_PIXELS);
        glUniform4fv(program.edge_color, 1, &s.edge_color[0]);
      } else {
        if (s.diffuse.a <= 0.0f) continue;
        glUniform1f(program.edge_px, 0.0f);
        if (m.flags & PmxDoubleSided) {
          glDisable(GL_CULL_FACE);
        } else {
          glEnable(GL_CULL_FACE);
          glCullFace(GL_BACK);
        }
        glUniform4fv(program.diffuse, 1, &s.diffuse[0]);
        glUniform4fv(program.texture_tint, 1, &s.texture_tint[0]);
        glUniform4fv(program.sphere_tint, 1, &s.sphere_tint[0]);
        glUniform1i(program.has_texture, g.texture != 0 ? 1 : 0);
        glUniform1i(program.sphere_mode, g.sphere != 0 ? int(m.sphere_mode) : 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, g.texture);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, g.sphere);
      }
      glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(size_t(g.first) * sizeof(uint32_t)));
    }
  }
  glFrontFace(GL_CCW);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(0);
  glActiveTexture(GL_TEXTURE0);
}
