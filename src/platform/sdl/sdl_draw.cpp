// The SDL kit's plain drawing: clearing, filled rectangles, the 3D camera and clip range, 3D lines; GL helpers.
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "platform/kit_draw.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_shell.h"

namespace {

// Draws flat rectangles and 3D lines through one small shader program, and holds the camera that
// other SDL kit code reads through sdlk_view and sdlk_projection. Clears and fills are first
// offered to the frame list, which may keep them and call sdlk_draw_clear and sdlk_draw_fill
// later; a line is drawn at once. The camera setters rebuild both matrices straight away. The GL
// objects are built by flat_ready on first need, so it must succeed before draw_flat runs.
struct Camera {
  glm::vec3 eye{0.0f, 0.0f, -10.0f};
  glm::vec3 target{0.0f, 0.0f, 0.0f};
  float near_z = 10.0f;
  float far_z = 10000.0f;
  // Both matrices are derived from the four fields above and stay identity until update_matrices
  // first runs; any change to those fields must be followed by it.
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
};
Camera cam;

// One program draws flat-coloured geometry: rectangles (screen space) and lines (world space).
struct FlatDraw {
  // 0 means nothing is built yet; flat_ready goes by this field alone.
  GLuint program = 0;
  GLint mvp = -1;
  GLint colour = -1;
  GLuint vao = 0;
  GLuint vbo = 0;
};
FlatDraw flat;

// Consecutive 3D lines of one colour under one camera are drawn as one batch (the floor's 42 lines: one draw in
// place of 42; a software renderer pays a fixed cost for every draw). Anything else drawn, read or shown draws the
// batch first, so every pixel comes out as if each line had been drawn at once.
struct LineBatch {
  std::vector<float> vertices;  // two points a line, x, y, z each
  glm::mat4 mvp{1.0f};          // the camera the lines were given under
  uint32_t colour = 0;
};
LineBatch lines;

const char* FLAT_VS = R"(#version 330 core
layout(location = 0) in vec3 position;
uniform mat4 mvp;
void main() { gl_Position = mvp * vec4(position, 1.0); }
)";
const char* FLAT_FS = R"(#version 330 core
uniform vec3 colour;
out vec4 frag;
void main() { frag = vec4(colour, 1.0); }
)";

void update_matrices() {
  cam.view = glm::lookAtLH(cam.eye, cam.target, glm::vec3(0.0f, 1.0f, 0.0f));
  cam.projection = glm::perspectiveLH_NO(glm::radians(60.0f), 800.0f / 600.0f, cam.near_z, cam.far_z);
}

void release_flat() {
  if (flat.program) glDeleteProgram(flat.program);
  if (flat.vbo) glDeleteBuffers(1, &flat.vbo);
  if (flat.vao) glDeleteVertexArrays(1, &flat.vao);
  flat = FlatDraw();
  lines = LineBatch();
}

// Builds the program and buffers once, then answers from the program field. A failed compile
// leaves that field 0, so the next call tries again.
bool flat_ready() {
  if (!sdlk_gl_ready()) return false;
  if (flat.program) return true;
  flat.program = sdlk_compile_program("flat colour", FLAT_VS, FLAT_FS);
  if (!flat.program) return false;
  flat.mvp = glGetUniformLocation(flat.program, "mvp");
  flat.colour = glGetUniformLocation(flat.program, "colour");
  glGenVertexArrays(1, &flat.vao);
  glGenBuffers(1, &flat.vbo);
  glBindVertexArray(flat.vao);
  glBindBuffer(GL_ARRAY_BUFFER, flat.vbo);
  // Room for one rectangle, 6 vertices of 3 floats; it is no limit, because draw_flat sizes the
  // buffer anew for each draw.
  glBufferData(GL_ARRAY_BUFFER, 6 * 3 * sizeof(float), nullptr, GL_STREAM_DRAW);
  glEnableVertexAttribArray(0);
  // The vertex array records the buffer bound at this moment, so the bindings above must come
  // first.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
  sdlk_on_end(release_flat);
  return true;
}

// Expects `count` vertices of 3 floats each. Depth test, blending and culling are left as they
// are, so the caller sets those it depends on beforehand.
void draw_flat(const float* vertices, int count, GLenum mode, const glm::mat4& mvp, uint32_t colour) {
  glUseProgram(flat.program);
  glUniformMatrix4fv(flat.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
  glm::vec3 c = sdlk_rgb(colour);
  glUniform3f(flat.colour, c.r, c.g, c.b);
  glBindVertexArray(flat.vao);
  glBindBuffer(GL_ARRAY_BUFFER, flat.vbo);
  glBufferData(GL_ARRAY_BUFFER, count * 3 * sizeof(float), vertices, GL_STREAM_DRAW);
  glDrawArrays(mode, 0, count);
}

}  // namespace

// ---------------------------------------------------------------- helpers for the kit's files

const glm::mat4& sdlk_view() { return cam.view; }
const glm::mat4& sdlk_projection() { return cam.projection; }

// glm takes columns, so the fourth vector is the shift applied after scaling. The point (200, 150)
// gives 200 * 2/800 - 1 = -0.5 and -150 * 2/600 + 1 = 0.5.
glm::mat4 sdlk_screen_projection() {
  // x 0..800 -> -1..1, y 0..600 -> 1..-1 (y down), z unchanged.
  return glm::mat4(glm::vec4(2.0f / SDLK_SCREEN_W, 0, 0, 0), glm::vec4(0, -2.0f / SDLK_SCREEN_H, 0, 0),
                   glm::vec4(0, 0, 1, 0), glm::vec4(-1, 1, 0, 1));
}

// Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7; higher bits are ignored. 0xFF8000
// gives (1.0, 0.502, 0.0).
glm::vec3 sdlk_rgb(uint32_t colour) {
  return glm::vec3(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f);
}

void sdlk_reset_camera() {
  // A fresh Camera holds identity matrices, hence the update that follows.
  cam = Camera();
  update_matrices();
}

// Answers 0 on any failure, with the driver's log on stderr when a compile or link fails;
// otherwise the caller owns the program and must delete it.
GLuint sdlk_compile_program(const char* name, const char* vertex_src, const char* fragment_src) {
  if (!sdlk_gl_ready()) return 0;
  auto compile = [name](GLenum type, const char* src) -> GLuint {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048] = {0};
      // The buffer starts zeroed and its last byte is held back, so the text is terminated even if
      // nothing is written.
      glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
      std::fprintf(stderr, "kit: %s %s shader does not compile:\n%s\n", name ? name : "?",
                   type == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
      glDeleteShader(s);
      return 0;
    }
    return s;
  };
  GLuint vs = compile(GL_VERTEX_SHADER, vertex_src);
  // Skipped when the vertex shader failed, so on the failure path below only the vertex shader can
  // still need deleting.
  GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fragment_src) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are only marked here; GL frees them when the program itself is deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {0};
    glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
    std::fprintf(stderr, "kit: %s program does not link:\n%s\n", name ? name : "?", log);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// The caller keeps its surface; only the converted copy is freed here. 0 means no texture was
// made.
GLuint sdlk_upload_texture(SDL_Surface* surface) {
  if (!sdlk_gl_ready() || surface == nullptr) return 0;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ABGR8888, 0);  // bytes R, G, B, A
  if (rgba == nullptr) return 0;
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The pitch counts bytes and GL wants pixels of 4 bytes: a 10-pixel row with a pitch of 48 gives
  // 12, so the 2 padding pixels are skipped.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
  // Unpack settings belong to the whole context; left set, this one would skew later uploads that
  // have tightly packed rows.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // No mipmaps are made, and GL's default minifying filter needs them; without this line the
  // texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Keeps linear filtering from mixing in texels of the opposite edge at the border.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  SDL_FreeSurface(rgba);
  return tex;
}

// ---------------------------------------------------------------- the kit's drawing

void kit_clear_screen() {
  sdlk_draw_lines();  // lines before a clear are drawn (and cleared) before the frame list starts again
  if (!sdlk_keep_clear()) sdlk_draw_clear();
}

void kit_fill_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  // The list declines when no clear has opened it or it has already been drawn; the rectangle is
  // then drawn immediately.
  if (!sdlk_keep_fill(x1, y1, x2, y2, colour)) sdlk_draw_fill(x1, y1, x2, y2, colour);
}

void sdlk_draw_clear() {
  if (!sdlk_gl_ready()) return;
  sdlk_draw_lines();
  sdlk_scene_cleared(glm::vec3(0.0f));  // carried out by the next drawing, read or present
}

void sdlk_draw_fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  if (x1 == x2 || y1 == y2 || !flat_ready()) return;
  const glm::ivec2 size = sdlk_frame_size();
  if (sdlk_scene_untouched() && std::min(x1, x2) <= 0 && std::min(y1, y2) <= 0 && std::max(x1, x2) >= size.x &&
      std::max(y1, y2) >= size.y) {
    // The whole screen right after the clear: the same pixels as clearing to the colour, which costs far less, and
    // the clear not carried out yet takes the colour (one clear, not two).
    sdlk_scene_cleared(sdlk_rgb(colour));
    return;
  }
  sdlk_begin_2d();
  sdlk_pass_start(true);
  float l = static_cast<float>(x1 < x2 ? x1 : x2), r = static_cast<float>(x1 < x2 ? x2 : x1);
  float t = static_cast<float>(y1 < y2 ? y1 : y2), b = static_cast<float>(y1 < y2 ? y2 : y1);
  const float quad[] = {l, t, 0, r, t, 0, r, b, 0, l, t, 0, r, b, 0, l, b, 0};
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  draw_flat(quad, 6, GL_TRIANGLES, sdlk_screen_projection(), colour);
  sdlk_pass_done("rect");
}

void kit_set_camera(KitVec3 eye, KitVec3 target) {
  // An eye on its target gives no direction to look in; the old camera stays.
  if (eye.x == target.x && eye.y == target.y && eye.z == target.z) return;
  cam.eye = glm::vec3(eye.x, eye.y, eye.z);
  cam.target = glm::vec3(target.x, target.y, target.z);
  update_matrices();
}

// The checks are negated comparisons, so a NaN in either value is refused too.
void kit_set_clip_range(float near_z, float far_z) {
  // A range the projection cannot hold (near not above 0, far not beyond near) leaves the old one.
  if (!(near_z > 0.0f) || !(far_z > near_z)) return;
  cam.near_z = near_z;
  cam.far_z = far_z;
  update_matrices();
}

void kit_draw_line3d(KitVec3 from, KitVec3 to, uint32_t colour) {
  if (!flat_ready()) return;
  const glm::mat4 mvp = cam.projection * cam.view;
  if (!lines.vertices.empty() && (lines.colour != colour || lines.mvp != mvp)) sdlk_draw_lines();
  if (lines.vertices.empty()) {
    sdlk_begin_3d();  // nothing has been drawn since the batch's first line otherwise, so its target still holds
    lines.mvp = mvp;
    lines.colour = colour;
  }
  lines.vertices.insert(lines.vertices.end(), {from.x, from.y, from.z, to.x, to.y, to.z});
}

void sdlk_draw_lines() {
  sdlk_draw_text_run();  // the two never wait at once: each starts by drawing the other
  if (lines.vertices.empty()) return;
  sdlk_pass_start(true);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  draw_flat(lines.vertices.data(), int(lines.vertices.size() / 3), GL_LINES, lines.mvp, lines.colour);
  lines.vertices.clear();
  sdlk_pass_done("lines");
}
