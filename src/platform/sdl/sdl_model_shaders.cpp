// The SDL kit's model shaders: one program for each kind of material draw (textured or not, sphere map or not,
// dropping transparent fragments or not) and for the edges, so no program carries work its draw does not use.
//
// A software renderer (llvmpipe) runs both sides of a branch for every vertex and fragment, whatever the uniform
// that picks a side: one program for all draws sampled the texture and the sphere map for every edge fragment and
// pushed every vertex of the material pass out as an edge. Each program here computes what one kind of draw needs,
// by the same arithmetic in the same order, so its pixels are those of the one program it replaces. A material draw
// may cover several materials: each vertex takes its material's diffuse colour from a table by its material number.
#include <string>

#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_model_internal.h"

namespace {

// The vertices come skinned from the CPU (model space); the shader places them and, for the edges, pushes them out.
const char* VERTEX_SRC = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in float a_edge_scale;
layout(location = 4) in float a_material;  // the vertex's material number
uniform mat4 u_mvp;                    // model to clip space
uniform mat3 u_model_view;             // model to view space, for the sphere map's normal
uniform vec2 u_half_screen;            // half the target's size in pixels
uniform float u_edge_px;               // > 0: pushed out this many pixels times the edge scale
#ifndef EDGE
uniform int u_first_material;          // the material number of u_diffuse[0]
uniform vec4 u_diffuse[MATERIALS];     // the diffuse colours of the materials drawn
flat out vec4 v_diffuse;
#endif
#if TEXTURED
out vec2 v_uv;
#endif
#if SPHERE != 0
out vec2 v_sphere_uv;
#endif

void main() {
  gl_Position = u_mvp * vec4(a_position, 1.0);
#ifdef EDGE
  if (u_edge_px > 0.0) {
    vec2 d = (u_mvp * vec4(a_normal, 0.0)).xy * u_half_screen;
    float len = length(d);
    // At least one pixel wide, so a thin edge still closes around the outline instead of breaking into dots.
    float width = u_edge_px * a_edge_scale;
    if (width > 0.0) width = max(width, 1.0);
    if (len > 1e-6) gl_Position.xy += d / len * width / u_half_screen * gl_Position.w;
  }
#endif
#if SPHERE != 0
  vec3 vn = u_model_view * a_normal;
  float l = length(vn);
  vn = l > 1e-6 ? vn / l : vec3(0.0, 0.0, -1.0);
  v_sphere_uv = vec2(vn.x * 0.5 + 0.5, 0.5 - vn.y * 0.5);
#endif
#if TEXTURED
  v_uv = a_uv;
#endif
#ifndef EDGE
  v_diffuse = u_diffuse[int(a_material) - u_first_material];
#endif
}
)";

// Without TRANSLUCENT the program writes every fragment, so the rasteriser may test depth before shading; with it a
// fully transparent fragment is dropped.
const char* FRAGMENT_SRC = R"(
#if TEXTURED
in vec2 v_uv;
uniform sampler2D u_texture;
#endif
#if SPHERE != 0
in vec2 v_sphere_uv;
uniform sampler2D u_sphere;
#endif
#ifndef EDGE
flat in vec4 v_diffuse;
#endif
uniform vec4 u_texture_tint;
uniform vec4 u_sphere_tint;
uniform vec4 u_edge_color;
out vec4 o_colour;
void main() {
  vec4 c;
#ifdef EDGE
  c = u_edge_color;
#else
  c = v_diffuse;
#if TEXTURED
  c *= texture(u_texture, v_uv) * u_texture_tint;
#endif
#if SPHERE == 1
  c.rgb *= texture(u_sphere, v_sphere_uv).rgb * u_sphere_tint.rgb;
#elif SPHERE == 2
  c.rgb += texture(u_sphere, v_sphere_uv).rgb * u_sphere_tint.rgb;
#endif
#endif
#ifdef TRANSLUCENT
  if (c.a <= 0.0) discard;
#endif
  o_colour = vec4(clamp(c.rgb, 0.0, 1.0), clamp(c.a, 0.0, 1.0));
}
)";

// Programs by kind: [translucent][0 .. 5: textured * 3 + sphere mode; 6: the edges].
constexpr int EDGE_KIND = 6;
SdlkModelProgram programs[2][EDGE_KIND + 1];

void release_programs() {
  for (auto& row : programs)
    for (SdlkModelProgram& p : row) {
      if (p.id != 0) glDeleteProgram(p.id);
      p = SdlkModelProgram{};
    }
}

bool make_program(SdlkModelProgram& p, int kind, bool translucent) {
  std::string defines = "#version 330 core\n";
  if (kind == EDGE_KIND) defines += "#define EDGE\n";
  // TEXTURED 0 or 1; SPHERE 0 none, 1 multiply, 2 add
  defines += "#define TEXTURED " + std::to_string(kind == EDGE_KIND ? 0 : kind / 3) + "\n";
  defines += "#define SPHERE " + std::to_string(kind == EDGE_KIND ? 0 : kind % 3) + "\n";
  defines += "#define MATERIALS " + std::to_string(SDLK_MODEL_DRAW_MATERIALS) + "\n";
  if (translucent) defines += "#define TRANSLUCENT\n";
  const std::string vertex = defines + VERTEX_SRC, fragment = defines + FRAGMENT_SRC;
  const GLuint id = sdlk_compile_program("model", vertex.c_str(), fragment.c_str());
  if (id == 0) return false;
  p.id = id;
  auto loc = [id](const char* name) { return glGetUniformLocation(id, name); };
  p.mvp = loc("u_mvp");
  p.model_view = loc("u_model_view");
  p.half_screen = loc("u_half_screen");
  p.edge_px = loc("u_edge_px");
  p.diffuse = loc("u_diffuse");
  p.first_material = loc("u_first_material");
  p.texture_tint = loc("u_texture_tint");
  p.sphere_tint = loc("u_sphere_tint");
  p.edge_color = loc("u_edge_color");
  glUseProgram(id);
  glUniform1i(loc("u_texture"), 0);  // the samplers' units never change
  glUniform1i(loc("u_sphere"), 1);
  glUseProgram(0);
  return true;
}

int kind_of(bool edge, bool textured, int sphere_mode) {
  return edge ? EDGE_KIND : (textured ? 3 : 0) + (sphere_mode == 1 || sphere_mode == 2 ? sphere_mode : 0);
}

}  // namespace

bool sdlk_model_programs_ready(bool edge, bool textured, int sphere_mode) {
  sdlk_on_end(release_programs);  // listed once, however often it is asked
  const int kind = kind_of(edge, textured, sphere_mode);
  for (int translucent = 0; translucent < 2; ++translucent) {
    SdlkModelProgram& p = programs[translucent][kind];
    if (p.id == 0 && !make_program(p, kind, translucent != 0)) return false;
  }
  return true;
}

SdlkModelProgram* sdlk_model_program(bool edge, bool textured, int sphere_mode, bool translucent) {
  SdlkModelProgram& p = programs[translucent ? 1 : 0][kind_of(edge, textured, sphere_mode)];
  return p.id != 0 ? &p : nullptr;
}
