// The GL side of the kit's models: buffers, shared textures, and drawing materials with their edges.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/sdl/sdl_image_file.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/mmd/model_files.h"
#include "platform/sdl/sdl_model_internal.h"

namespace {

// Width of an edge of size 1 at a vertex of edge scale 1, in screen pixels. Edges keep their width at any distance
// (their push in model units grows with the distance), and an edge of any size above 0 is at least one pixel wide.
constexpr float EDGE_PIXELS = 1.0f;

// Textures by the file they came from: two models that name the same files share them.
struct SharedTexture {
  GLuint id = 0;        // the GL texture
  bool opaque = true;   // no texel has alpha below 255
  int32_t users = 0;    // models holding it
};
std::map<std::string, SharedTexture> shared_textures;

// A model texture: the file found without regard to case, repeating, mipmapped. 0 when missing or unreadable.
GLuint load_texture(const std::string& folder, const std::string& relative) {
  std::string path = mmd_find_file_nocase(folder, relative);
  if (path.empty()) return 0;
  auto found = shared_textures.find(path);
  if (found != shared_textures.end()) {
    found->second.users++;
    return found->second.id;
  }
  SDL_Surface* loaded = sdlk_load_image(path.c_str());
  if (loaded == nullptr) return 0;
  SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);  // bytes R, G, B, A
  SDL_FreeSurface(loaded);
  if (surface == nullptr) return 0;
  bool opaque = true;
  for (int y = 0; y < surface->h && opaque; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch);
    for (int x = 0; x < surface->w; ++x)
      if (row[x * 4 + 3] != 255) {
        opaque = false;
        break;
      }
  }
  GLuint tex = sdlk_upload_texture(surface);
  SDL_FreeSurface(surface);
  if (tex == 0) return 0;
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glGenerateMipmap(GL_TEXTURE_2D);
  shared_textures[path] = SharedTexture{tex, opaque, 1};
  return tex;
}

bool texture_opaque(GLuint tex) {
  for (const auto& entry : shared_textures)
    if (entry.second.id == tex) return entry.second.opaque;
  return true;
}

void release_texture(GLuint tex) {
  for (auto it = shared_textures.begin(); it != shared_textures.end(); ++it)
    if (it->second.id == tex) {
      if (--it->second.users <= 0) {
        glDeleteTextures(1, &tex);
        shared_textures.erase(it);
      }
      return;
    }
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

// Skins the pose once and puts the skinned positions and normals (and morphed texture coordinates) into the
// vertex buffers; both passes draw from them. The model's own vertices go as they are, the copies after them.
void upload_skinned(SdlkModel& model) {
  if (!model.skin_dirty) return;
  sdlk_skin_model(model);
  const std::vector<uint32_t>& source = model.gl_source;
  const size_t n = model.mesh.position.size(), copies = source.size();
  const GLsizeiptr own = GLsizeiptr(n * sizeof(glm::vec3)), half = GLsizeiptr((n + copies) * sizeof(glm::vec3));
  const glm::vec3 *position = model.skinned_position.data(), *normal = model.skinned_normal.data();
  // Into the same storage every frame: fresh storage would cost the software renderer new pages each time.
  glBindBuffer(GL_ARRAY_BUFFER, model.dynamic_vbo);
  glBufferSubData(GL_ARRAY_BUFFER, 0, own, position);
  glBufferSubData(GL_ARRAY_BUFFER, half, own, normal);
  if (copies > 0) {
    model.gl_staging.resize(2 * copies);
    for (size_t i = 0; i < copies; ++i) {
      model.gl_staging[i] = position[source[i]];
      model.gl_staging[copies + i] = normal[source[i]];
    }
    const GLsizeiptr tail = GLsizeiptr(copies * sizeof(glm::vec3));
    glBufferSubData(GL_ARRAY_BUFFER, own, tail, model.gl_staging.data());
    glBufferSubData(GL_ARRAY_BUFFER, half + own, tail, model.gl_staging.data() + copies);
  }
  const bool morphed = model.pose.vertex_morphs_active;
  if (morphed || model.morphed_last) {
    const glm::vec2* uv = morphed ? model.morph_uv.data() : model.mesh.uv.data();
    glBindBuffer(GL_ARRAY_BUFFER, model.uv_vbo);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(n * sizeof(glm::vec2)), uv);
    if (copies > 0) {
      model.gl_uv_staging.resize(copies);
      for (size_t i = 0; i < copies; ++i) model.gl_uv_staging[i] = uv[source[i]];
      glBufferSubData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(glm::vec2)), GLsizeiptr(copies * sizeof(glm::vec2)),
                      model.gl_uv_staging.data());
    }
  }
  model.morphed_last = morphed;
  model.skin_dirty = false;
}

// Gives every vertex the material that uses it (`material_of`, by GL vertex). GL vertex i is model vertex i, for the
// first material that uses it; each further material that uses it gets a copy after the model's vertices
// (model.gl_source holds which vertex each copy is), and its index runs (the file's and the reduced ones) are put
// onto the copies.
void gl_vertices(SdlkModel& model, std::vector<uint32_t>& indices, std::vector<float>& material_of) {
  const size_t n = model.mesh.position.size();
  std::vector<int64_t> first(n, -1);  // the first material that uses the model vertex
  std::vector<int64_t> owner(n, -1);  // the material that last had a copy of it
  std::vector<uint32_t> copy_of(n);   // and that copy's GL vertex
  model.gl_source.clear();
  // Each material's runs: the file's, and the reduced one where it is a run of its own.
  const auto each_index = [&model, &indices](auto visit) {
    for (size_t m = 0; m < model.materials.size(); ++m) {
      const SdlkGpuMaterial& g = model.materials[m];
      for (int32_t k = g.first; k < g.first + g.count; ++k) visit(m, indices[size_t(k)]);
      if (g.reduced_first != g.first)
        for (int32_t k = g.reduced_first; k < g.reduced_first + g.reduced_count; ++k) visit(m, indices[size_t(k)]);
    }
  };
  material_of.assign(n, 0.0f);
  // A material's runs come one after the other, so a vertex's copy for it is made at its first use there.
  each_index([&](size_t m, uint32_t& index) {
    const uint32_t v = index;
    if (first[v] < 0) {
      first[v] = int64_t(m);
      material_of[v] = float(m);
    }
    if (first[v] == int64_t(m)) return;
    if (owner[v] != int64_t(m)) {
      owner[v] = int64_t(m);
      copy_of[v] = uint32_t(n + model.gl_source.size());
      model.gl_source.push_back(v);
      material_of.push_back(float(m));
    }
    index = copy_of[v];
  });
}

// Sets a program's placing uniforms once per model draw (`draw` counts them).
void place(SdlkModelProgram& p, uint64_t draw, const glm::mat4& mvp, const glm::mat3& model_view, float half_w,
           float half_h) {
  if (p.placed == draw) return;
  p.placed = draw;
  glUniformMatrix4fv(p.mvp, 1, GL_FALSE, &mvp[0][0]);
  glUniformMatrix3fv(p.model_view, 1, GL_FALSE, &model_view[0][0]);
  glUniform2f(p.half_screen, half_w, half_h);
}

uint64_t draws = 0;  // model draws so far

// What a material's draw in a pass sets before it draws.
struct RunState {
  SdlkModelProgram* program = nullptr;  // its program
  bool edge = false;                    // the edges' pass
  bool solid = true;                    // no blending
  bool double_sided = false;            // material pass: both faces drawn
  float edge_px = 0.0f;                 // edges' pass: the push in pixels
  glm::vec4 colour{0.0f};               // edges' pass: their colour (the material pass's colours go by table)
  glm::vec4 texture_tint{0.0f}, sphere_tint{0.0f};  // material pass: the tints
  GLuint texture = 0, sphere = 0;       // material pass: the textures bound
};

// Two draws set the same: every uniform the same bits (the material pass's diffuse colours aside, which its
// programs take from a table by the vertex's material), so a merged draw computes the same colours.
bool same_run(const RunState& a, const RunState& b) {
  const auto same = [](const glm::vec4& x, const glm::vec4& y) { return std::memcmp(&x[0], &y[0], sizeof x) == 0; };
  return a.program == b.program && a.edge == b.edge && a.solid == b.solid && a.double_sided == b.double_sided &&
         std::memcmp(&a.edge_px, &b.edge_px, sizeof a.edge_px) == 0 && same(a.colour, b.colour) &&
         same(a.texture_tint, b.texture_tint) && same(a.sphere_tint, b.sphere_tint) && a.texture == b.texture &&
         a.sphere == b.sphere;
}

}  // namespace

bool sdlk_model_upload(SdlkModel& model) {
  const MmdMesh& mesh = model.mesh;
  const size_t n = mesh.position.size();
  // Every material's run of indices must lie inside the index list, and every index inside the vertices.
  for (uint32_t index : model.pmx.indices)
    if (index >= n) return false;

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
    g.texture_opaque = g.texture == 0 || texture_opaque(g.texture);
    g.sphere = (m.sphere_mode == 1 || m.sphere_mode == 2) ? texture_of(m.sphere_texture) : 0u;
    // A run that goes past the end of the index list is cut there.
    g.first = int32_t(std::min(first, total));
    g.count = int32_t(std::clamp<int64_t>(std::min<int64_t>(m.index_count, total - first), 0, total));
    g.count -= g.count % 3;
    first += std::max(m.index_count, 0);
    model.materials.push_back(g);
    // The programs its draws take, whatever its colours do later (a morph may make any material translucent).
    const int sphere_mode = g.sphere != 0 ? int(m.sphere_mode) : 0;
    if (!sdlk_model_programs_ready(false, g.texture != 0, sphere_mode) ||
        ((m.flags & PmxDrawEdge) != 0 && !sdlk_model_programs_ready(true, false, 0)))
      return false;
  }
  // The file's indices, then every material again with fewer triangles; then onto the GL vertices.
  std::vector<uint32_t> indices = model.pmx.indices;
  sdlk_build_reduced_detail(model, indices);
  std::vector<float> material_of;
  gl_vertices(model, indices, material_of);
  // Each material's span of vertices, handed with its draws so the renderer need not search its indices for it.
  for (SdlkGpuMaterial& g : model.materials) {
    const auto span = [&indices](int32_t first, int32_t count, uint32_t& lowest, uint32_t& highest) {
      if (count <= 0) return;
      const auto [low, high] = std::minmax_element(indices.begin() + first, indices.begin() + first + count);
      lowest = *low;
      highest = *high;
    };
    span(g.first, g.count, g.lowest, g.highest);
    span(g.reduced_first, g.reduced_count, g.reduced_lowest, g.reduced_highest);
  }
  const size_t gl_n = n + model.gl_source.size();
  const auto source = [&model, n](size_t i) { return i < n ? i : size_t(model.gl_source[i - n]); };

  glGenVertexArrays(1, &model.vao);
  glGenBuffers(1, &model.static_vbo);
  glGenBuffers(1, &model.uv_vbo);
  glGenBuffers(1, &model.dynamic_vbo);
  glGenBuffers(1, &model.ibo);
  glBindVertexArray(model.vao);
  std::vector<float> static_data(2 * gl_n);  // edge scales, then material numbers
  for (size_t i = 0; i < gl_n; ++i) static_data[i] = model.pmx.vertices[source(i)].edge_scale;
  std::copy(material_of.begin(), material_of.end(), static_data.begin() + std::ptrdiff_t(gl_n));
  glBindBuffer(GL_ARRAY_BUFFER, model.static_vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(static_data.size() * sizeof(float)), static_data.data(), GL_STATIC_DRAW);
  float_attribute(3, 1, 0);
  float_attribute(4, 1, gl_n * sizeof(float));
  std::vector<glm::vec2> uv(gl_n);
  for (size_t i = 0; i < gl_n; ++i) uv[i] = mesh.uv[source(i)];
  glBindBuffer(GL_ARRAY_BUFFER, model.uv_vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(gl_n * sizeof(glm::vec2)), uv.data(), GL_DYNAMIC_DRAW);
  float_attribute(2, 2, 0);
  glBindBuffer(GL_ARRAY_BUFFER, model.dynamic_vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(gl_n * 2 * sizeof(glm::vec3)), nullptr, GL_STREAM_DRAW);
  float_attribute(0, 3, 0);
  float_attribute(1, 3, gl_n * sizeof(glm::vec3));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, model.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  sdlk_update_pose(model);
  upload_skinned(model);
  return glGetError() == GL_NO_ERROR;
}

void sdlk_model_release_gpu(SdlkModel& model) {
  if (!sdlk_gl_ready()) return;
  for (GLuint t : model.textures)
    if (t != 0) release_texture(t);
  model.textures.clear();
  GLuint buffers[] = {model.static_vbo, model.uv_vbo, model.dynamic_vbo, model.ibo};
  glDeleteBuffers(4, buffers);
  if (model.vao != 0) glDeleteVertexArrays(1, &model.vao);
  model.vao = model.static_vbo = model.uv_vbo = model.dynamic_vbo = model.ibo = 0;
}

void sdlk_model_draw(SdlkModel& model) {
  if (model.vao == 0 || !model.pose.visible) return;  // the motion may hide the model
  upload_skinned(model);
  sdlk_begin_3d();

  glBindVertexArray(model.vao);
  const glm::mat4 world = sdlk_model_matrix(model);
  const glm::mat4 mvp = sdlk_projection() * sdlk_view() * world;
  const glm::mat3 model_view = glm::mat3(sdlk_view()) * glm::mat3(world);
  // Edge widths are in pixels of the target drawn into, which may be smaller than the screen.
  const float scale = sdlk_scene_scale();
  const float half_w = float(SDLK_SCREEN_W) * 0.5f * scale, half_h = float(SDLK_SCREEN_H) * 0.5f * scale;
  const uint64_t draw = ++draws;
  const SdlkModelProgram* current = nullptr;
  const bool reduced = sdlk_scene_detail_reduced();

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The model's triangles wind clockwise seen from their front, in the left-handed view as on screen.
  glFrontFace(GL_CW);

  // Sets a run's state and draws its triangles; a run of the material pass covers the materials from `material`
  // on, whose diffuse colours go into its program's table.
  glm::vec4 diffuse[SDLK_MODEL_DRAW_MATERIALS];
  auto draw_run = [&](const RunState& r, size_t material, size_t materials, int32_t first, int32_t count,
                      uint32_t lowest, uint32_t highest) {
    if (r.program != current) {
      glUseProgram(r.program->id);
      current = r.program;
    }
    place(*r.program, draw, mvp, model_view, half_w, half_h);
    if (r.solid) glDisable(GL_BLEND);
    else glEnable(GL_BLEND);
    if (r.edge) {
      glUniform1f(r.program->edge_px, r.edge_px);
      glUniform4fv(r.program->edge_color, 1, &r.colour[0]);
    } else {
      if (r.double_sided) {
        glDisable(GL_CULL_FACE);
      } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
      }
      for (size_t k = 0; k < materials; ++k) diffuse[k] = model.pose.material[material + k].diffuse;
      glUniform1i(r.program->first_material, GLint(material));
      glUniform4fv(r.program->diffuse, GLsizei(materials), &diffuse[0][0]);
      glUniform4fv(r.program->texture_tint, 1, &r.texture_tint[0]);
      glUniform4fv(r.program->sphere_tint, 1, &r.sphere_tint[0]);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, r.texture);
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, r.sphere);
    }
    glDrawRangeElements(GL_TRIANGLES, lowest, highest, count, GL_UNSIGNED_INT,
                        reinterpret_cast<const void*>(size_t(first) * sizeof(uint32_t)));
    sdlk_count_draw();
  };

  // The materials in their order, then the edges of those that ask: back faces pushed outwards along their normals.
  // A fully opaque colour gives the same pixels blended or not, so opaque draws skip blending and dropping.
  // Materials in a row that draw alike (their diffuse colours aside, which the vertices take by their material) over
  // indices that follow on are one draw: the same triangles in the same order with the same colours, so the same
  // pixels, for a fraction of the software renderer's cost per draw.
  // The scene scale's lower steps leave the edges out (sdl_scene.cpp).
  const int passes = sdlk_scene_edges() ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const bool edge = pass == 1;
    if (edge) {
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
    }
    RunState run;
    size_t run_material = 0, run_end = 0;  // the materials it covers
    int32_t run_first = 0, run_count = 0;
    uint32_t run_lowest = 0, run_highest = 0;  // the vertices its indices span
    for (size_t i = 0; i < model.materials.size(); ++i) {
      const SdlkGpuMaterial& g = model.materials[i];
      const PmxMaterial& m = model.pmx.materials[i];
      const MmdMaterialState& s = model.pose.material[i];
      const int32_t first = reduced ? g.reduced_first : g.first, count = reduced ? g.reduced_count : g.count;
      if (count <= 0) continue;
      const uint32_t lowest = reduced ? g.reduced_lowest : g.lowest, highest = reduced ? g.reduced_highest : g.highest;
      if (edge && ((m.flags & PmxDrawEdge) == 0 || s.edge_size <= 0.0f || s.edge_color.a <= 0.0f)) continue;
      if (!edge && s.diffuse.a <= 0.0f) continue;
      RunState r;
      r.edge = edge;
      r.solid = edge ? s.edge_color.a >= 1.0f
                     : s.diffuse.a >= 1.0f && (g.texture == 0 || (g.texture_opaque && s.texture_tint.a >= 1.0f));
      r.program =
          sdlk_model_program(edge, !edge && g.texture != 0, edge || g.sphere == 0 ? 0 : int(m.sphere_mode), !r.solid);
      if (r.program == nullptr) continue;  // not made ready at loading: cannot happen for a model that loaded
      if (edge) {
        r.edge_px = s.edge_size * EDGE_PIXELS * scale;
        r.colour = s.edge_color;
      } else {
        r.double_sided = (m.flags & PmxDoubleSided) != 0;
        r.texture_tint = s.texture_tint;
        r.sphere_tint = s.sphere_tint;
        r.texture = g.texture;
        r.sphere = g.sphere;
      }
      // A material pass's run holds as many materials as its colour table; edges take no table.
      const bool room = edge || i - run_material < size_t(SDLK_MODEL_DRAW_MATERIALS);
      if (run_count > 0 && first == run_first + run_count && room && same_run(r, run)) {
        run_count += count;
        run_end = i + 1;
        run_lowest = std::min(run_lowest, lowest);
        run_highest = std::max(run_highest, highest);
        continue;
      }
      if (run_count > 0)
        draw_run(run, run_material, run_end - run_material, run_first, run_count, run_lowest, run_highest);
      run = r;
      run_material = i;
      run_end = i + 1;
      run_first = first;
      run_count = count;
      run_lowest = lowest;
      run_highest = highest;
    }
    if (run_count > 0)
      draw_run(run, run_material, run_end - run_material, run_first, run_count, run_lowest, run_highest);
  }
  glFrontFace(GL_CCW);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(0);
  glActiveTexture(GL_TEXTURE0);
}
