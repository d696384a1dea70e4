// The SDL kit's scene scale: the 3D part of a frame drawn at a lower internal resolution and scaled up under the
// full-resolution 2D drawing, fixed by the game or adapted to how long frames take.
//
// The automatic scale climbs down a ladder while frames run late: full detail at full resolution; then models with
// fewer triangles (their reduced detail, see sdl_model_detail.cpp) at full resolution; then the same without the
// models' edges (every back face drawn a second time, a quarter of a reduced model's cost on a software renderer);
// then that at 90, 80 ... 50 percent. On a software renderer a model's cost goes mostly with its triangles, so the
// first steps down are the big ones and keep the picture sharp. A lower resolution costs a pass
// that scales the picture up, so a step down that leaves frames as slow as before is taken back, and the ladder goes
// no lower until frames have been steady for a while. A fixed scale below 100 percent draws at reduced detail and
// without edges; a fixed 100 percent is always the full picture.
//
// A frame starts with a clear, carried out when the first drawing, read or present comes: a whole-screen rectangle
// right after it only changes its colour, so the frame is cleared once, and a frame whose scaled scene covers it is
// not cleared at all (the scene target is). While the scale is below 1, the first 3D drawing after the clear goes into the scene
// target (its top-left share, the frame's size times the scale); the first 2D drawing after that scales the scene
// up into the frame target, and 2D drawing goes on at full resolution. 3D drawing after 2D goes into an overlay of
// the scene target (transparent where nothing is drawn, depth kept from the scene), laid over the frame at the next
// 2D drawing, read or present; so the layers keep their order. When every 3D drawing in the overlay said where on
// the screen it can draw, the overlay is laid only over that rectangle: everywhere else it is fully transparent. At scale 1 nothing of this happens: every drawing goes
// straight into the frame target, as it always has.
#include <algorithm>
#include <cmath>

#include "platform/kit_draw.h"
#include "platform/sdl/sdl_internal.h"

namespace {

constexpr float FLOOR_SCALE = 0.5f;       // the automatic scale goes no lower (400x300 of 800x600)
constexpr float STEP = 0.1f;              // the automatic scale moves by this much at a time
constexpr double LATE_MS = 14.5;          // busier than this on average (of the 16 ms frame): lower the scale
constexpr double ROOM_MS = 10.0;          // less busy than this on average: try a higher scale
constexpr int32_t SETTLE_FRAMES = 6;      // frames after a change before lowering again
constexpr int32_t CLIMB_FRAMES = 60;      // frames with room before climbing (doubled after a climb that failed)
// Rung 0: full detail at full scale; rung 1: reduced detail at full scale; rung 2: the same without edges; rung
// r > 2: reduced detail without edges at scale 1 - STEP (r - 2), down to FLOOR_SCALE.
constexpr int32_t LOWEST_RUNG = 2 + int32_t((1.0f - FLOOR_SCALE) / STEP + 0.5f);
constexpr double HELPED = 0.95;           // a step down must bring the busy time below this share of what it was

enum class Phase {
  Idle,      // outside a frame, or a frame drawing straight into the frame target
  Cleared,   // cleared, nothing drawn yet
  Scene,     // 3D drawing into the scene target
  Resolved,  // the scene is scaled up into the frame target; 2D drawing at full resolution
  Overlay,   // 3D drawing into the scene target's overlay
};

struct Scene {
  int32_t fixed_percent = 100;  // the game's setting: 0 automatic, else the scale in percent
  int32_t rung = 0;             // the automatic scale's place on its ladder
  float scale = 1.0f;           // the scale used for this frame's 3D drawing
  bool reduced = false;         // models are drawn at reduced detail
  bool edges = true;            // models are drawn with their edges
  Phase phase = Phase::Idle;
  glm::vec4 clear_colour{0.0f, 0.0f, 0.0f, 1.0f};  // the frame's clear colour
  bool clear_owed = false;      // the frame target's clear has been asked for and not carried out yet
  bool drew_3d = false;         // this frame has 3D drawing (only such frames move the automatic scale)
  bool overlay_anywhere = false;  // some 3D drawing in the overlay did not say where it draws
  glm::vec4 overlay_box{0.0f};  // else the screen rectangle of the overlay's drawing (normalised device
                                // coordinates: left, bottom, right, top), empty while right <= left
  // the automatic scale's measure
  double busy_average = 0.0;    // busy milliseconds per frame, a running average
  int32_t since_change = 0;     // frames since the scale last changed
  int32_t climb_after = CLIMB_FRAMES;  // frames with room needed before the next climb
  bool climbed = false;         // the last change was a climb
  bool stepped_down = false;    // the last change was a step down, not judged yet
  double busy_before = 0.0;     // the busy average that made that step
  int32_t lowest_rung = LOWEST_RUNG;  // the automatic scale goes no lower (raised when a step down did not help)
  // GL objects
  GLuint fbo = 0, colour = 0, depth = 0;   // the scene target: a colour texture and a depth renderbuffer
  GLuint program = 0, vao = 0;             // draws the overlay over the frame
  GLint texture = -1, size = -1;
};
Scene sc;

}  // namespace

// A texture drawn over the whole target, the share `u_size` of it in use: the scaled scene's overlay, and the frame
// shown in the window.
const char* const SDLK_COPY_VS = R"(#version 330 core
uniform vec2 u_size;  // the share of the scene texture in use
out vec2 v_uv;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  v_uv = corner * u_size;
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* const SDLK_COPY_FS = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_scene;
out vec4 o_colour;
void main() { o_colour = texture(u_scene, v_uv); }
)";

namespace {

void release_scene() {
  if (sc.fbo) glDeleteFramebuffers(1, &sc.fbo);
  if (sc.colour) glDeleteTextures(1, &sc.colour);
  if (sc.depth) glDeleteRenderbuffers(1, &sc.depth);
  if (sc.program) glDeleteProgram(sc.program);
  if (sc.vao) glDeleteVertexArrays(1, &sc.vao);
  sc.fbo = sc.colour = sc.depth = sc.program = sc.vao = 0;
  sc.phase = Phase::Idle;
}

bool scene_ready() {
  if (sc.fbo != 0) return true;
  if (!sdlk_gl_ready()) return false;
  sdlk_on_end(release_scene);
  const glm::ivec2 size = sdlk_frame_size();
  glGenTextures(1, &sc.colour);
  glBindTexture(GL_TEXTURE_2D, sc.colour);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenRenderbuffers(1, &sc.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, sc.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
  glGenFramebuffers(1, &sc.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, sc.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sc.colour, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sc.depth);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  sc.program = sdlk_compile_program("scene overlay", SDLK_COPY_VS, SDLK_COPY_FS);
  glGenVertexArrays(1, &sc.vao);
  if (!complete || sc.program == 0) {
    release_scene();
    sdlk_bind_frame_target();
    return false;
  }
  sc.texture = glGetUniformLocation(sc.program, "u_scene");
  sc.size = glGetUniformLocation(sc.program, "u_size");
  return true;
}

// Carries out the clear asked for (colour and depth) in the frame target.
void pay_clear() {
  if (!sc.clear_owed) return;
  sc.clear_owed = false;
  sdlk_pass_start(false);
  sdlk_bind_frame_target();
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(sc.clear_colour.r, sc.clear_colour.g, sc.clear_colour.b, sc.clear_colour.a);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  sdlk_pass_done("clear");
}

glm::ivec2 scene_pixels() {
  const glm::ivec2 size = sdlk_frame_size();
  return glm::ivec2(std::max(1, int(std::lround(float(size.x) * sc.scale))),
                    std::max(1, int(std::lround(float(size.y) * sc.scale))));
}

// Limits clearing the scene target to what the scale-up can read of it: the scene's share and, while that is less than
// the whole target, the one texel past its right and top edges that linear filtering at the last frame pixels reaches
// (the frame pixel x samples around (x + 0.5) * part / size - 0.5, whose upper texel is `part` at the last pixel).
// Only where that is at most a third of the target: the software renderer clears a whole target faster than a share
// it must draw as a rectangle, so a larger share is cleared whole (scissor off).
void scissor_scene_clear() {
  const glm::ivec2 size = sdlk_frame_size(), part = scene_pixels();
  const glm::ivec2 read(std::min(size.x, part.x + 1), std::min(size.y, part.y + 1));
  if (int64_t(read.x) * read.y * 3 > int64_t(size.x) * size.y) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, read.x, read.y);
}

// Limits the overlay's laying over the frame (`size` pixels, the overlay `part` of them) to the frame pixels that can
// sample what was drawn there: the drawing's rectangle, widened by what rounding and linear filtering reach (a few
// overlay texels, each 1 / scale frame pixels across). False when nothing was drawn on the screen.
bool overlay_scissor(glm::ivec2 size, glm::ivec2 part) {
  const glm::vec4& b = sc.overlay_box;
  if (!(b.z > b.x) || !(b.w > b.y)) return false;
  const float scale = std::min(float(part.x) / float(size.x), float(part.y) / float(size.y));
  const float margin = std::ceil(5.0f / scale) + 2.0f;  // frame pixels
  const float x0 = std::max(0.0f, std::floor((b.x * 0.5f + 0.5f) * float(size.x)) - margin);
  const float y0 = std::max(0.0f, std::floor((b.y * 0.5f + 0.5f) * float(size.y)) - margin);
  const float x1 = std::min(float(size.x), std::ceil((b.z * 0.5f + 0.5f) * float(size.x)) + margin);
  const float y1 = std::min(float(size.y), std::ceil((b.w * 0.5f + 0.5f) * float(size.y)) + margin);
  if (!(x1 > x0) || !(y1 > y0)) return false;
  glEnable(GL_SCISSOR_TEST);
  glScissor(GLint(x0), GLint(y0), GLsizei(x1 - x0), GLsizei(y1 - y0));
  return true;
}

// Scales the scene (or overlay) up into the frame target and goes on at full resolution.
void resolve() {
  const Phase was = sc.phase;
  sdlk_pass_start(was != Phase::Scene);
  sc.phase = Phase::Resolved;
  sdlk_bind_frame_target();
  const glm::ivec2 size = sdlk_frame_size(), part = scene_pixels();
  glDisable(GL_SCISSOR_TEST);
  if (was == Phase::Scene || sc.overlay_anywhere || overlay_scissor(size, part)) {
    glUseProgram(sc.program);
    glUniform1i(sc.texture, 0);
    glUniform2f(sc.size, float(part.x) / float(size.x), float(part.y) / float(size.y));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sc.colour);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (was == Phase::Scene) {
      glDisable(GL_BLEND);  // the scene replaces every pixel
    } else {
      // The overlay's colours are already weighted by their coverage: add them over what the frame shows.
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glBindVertexArray(sc.vao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);  // the scene target is drawn into again at the next 3D drawing
    glDisable(GL_SCISSOR_TEST);
  }
  sdlk_bind_frame_target();
  sdlk_pass_done(was == Phase::Scene ? "scene upscale" : "overlay");
}

void set_rung(int32_t rung) {
  sc.rung = rung;
  sc.scale = rung <= 2 ? 1.0f : 1.0f - STEP * float(rung - 2);
  sc.reduced = rung > 0;
  sc.edges = rung < 2;
}

}  // namespace

void kit_set_scene_scale(int32_t percent) {
  sc.fixed_percent = percent <= 0 ? 0 : std::clamp(percent, int32_t(FLOOR_SCALE * 100.0f), int32_t(100));
  if (sc.fixed_percent != 0) {
    sc.scale = float(sc.fixed_percent) / 100.0f;
    sc.reduced = sc.fixed_percent < 100;
    sc.edges = sc.fixed_percent >= 100;
  } else {
    set_rung(0);  // automatic: from the full picture
  }
  sc.busy_average = 0.0;
  sc.since_change = 0;
  sc.climb_after = CLIMB_FRAMES;
  sc.stepped_down = false;
  sc.lowest_rung = LOWEST_RUNG;
}

float sdlk_scene_scale() { return (sc.phase == Phase::Scene || sc.phase == Phase::Overlay) ? sc.scale : 1.0f; }
bool sdlk_scene_bound() { return sc.phase == Phase::Scene || sc.phase == Phase::Overlay; }

void sdlk_scene_bind() {
  const glm::ivec2 part = scene_pixels();
  glBindFramebuffer(GL_FRAMEBUFFER, sc.fbo);
  glViewport(0, 0, part.x, part.y);
}

void sdlk_scene_cleared(glm::vec3 colour) {
  sc.phase = Phase::Cleared;
  sc.clear_colour = glm::vec4(colour, 1.0f);
  sc.clear_owed = true;
  sc.drew_3d = false;
}

void sdlk_scene_pay_clear() { pay_clear(); }

bool sdlk_scene_untouched() { return sc.phase == Phase::Cleared; }

void sdlk_begin_2d() {
  sdlk_draw_lines();
  if (sc.phase == Phase::Cleared) {  // a frame that starts in 2D stays at full resolution
    pay_clear();
    sc.phase = Phase::Idle;
  }
  else if (sc.phase == Phase::Scene || sc.phase == Phase::Overlay) resolve();
}

namespace {

// Where the overlay's drawing goes: anywhere, or within `ndc_box` (normalised device coordinates).
void overlay_drawn(const glm::vec4* ndc_box) {
  if (sc.phase != Phase::Overlay) return;
  if (ndc_box == nullptr || !std::isfinite(ndc_box->x) || !std::isfinite(ndc_box->y) || !std::isfinite(ndc_box->z) ||
      !std::isfinite(ndc_box->w)) {
    sc.overlay_anywhere = true;
    return;
  }
  glm::vec4& b = sc.overlay_box;
  const glm::vec4 n = glm::clamp(*ndc_box, glm::vec4(-1.0f), glm::vec4(1.0f));
  if (!(n.z > n.x) || !(n.w > n.y)) return;  // nothing on the screen
  if (!(b.z > b.x) || !(b.w > b.y)) b = n;
  else b = glm::vec4(std::min(b.x, n.x), std::min(b.y, n.y), std::max(b.z, n.z), std::max(b.w, n.w));
}

void begin_3d(const glm::vec4* ndc_box) {
  sdlk_draw_lines();
  sdlk_draw_kept(true);
  sc.drew_3d = true;
  if (sc.scale >= 1.0f) {
    if (sc.phase == Phase::Cleared) {
      pay_clear();
      sc.phase = Phase::Idle;
    }
    return;
  }
  if (sc.phase == Phase::Cleared) {
    if (!scene_ready()) {
      pay_clear();
      sc.phase = Phase::Idle;
      return;
    }
    // The scaled scene will cover the whole frame target (the scale-up writes every pixel, and no 3D drawing of
    // this frame goes there): its own clear would be wasted.
    sc.clear_owed = false;
    sc.phase = Phase::Scene;
    sdlk_pass_start(false);
    sdlk_scene_bind();
    scissor_scene_clear();
    glDepthMask(GL_TRUE);
    glClearColor(sc.clear_colour.r, sc.clear_colour.g, sc.clear_colour.b, sc.clear_colour.a);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    sdlk_pass_done("scene clear");
  } else if (sc.phase == Phase::Resolved) {
    sc.phase = Phase::Overlay;
    sc.overlay_anywhere = false;
    sc.overlay_box = glm::vec4(0.0f);
    sdlk_pass_start(false);
    sdlk_scene_bind();
    glDisable(GL_SCISSOR_TEST);  // a colour-only clear of the whole target costs no more than of its share
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);  // the scene's depth stays, so the overlay is hidden where the scene is nearer
    sdlk_pass_done("overlay clear");
  }
  overlay_drawn(ndc_box);
}

}  // namespace

void sdlk_begin_3d() { begin_3d(nullptr); }
void sdlk_begin_3d_within(const glm::vec4& ndc_box) { begin_3d(&ndc_box); }

void sdlk_scene_finish() {
  sdlk_draw_lines();
  pay_clear();
  if (sc.phase == Phase::Scene || sc.phase == Phase::Overlay) resolve();
}

void sdlk_scene_frame_done(double busy_ms) {
  sc.phase = Phase::Idle;
  if (sc.fixed_percent != 0 || !sc.drew_3d) return;
  sc.busy_average = sc.since_change == 0 ? busy_ms : sc.busy_average * 0.8 + busy_ms * 0.2;
  sc.since_change++;
  if (sc.stepped_down && sc.since_change >= SETTLE_FRAMES) {
    sc.stepped_down = false;
    if (sc.busy_average > sc.busy_before * HELPED) {  // no faster than before: back up, and no lower for now
      set_rung(sc.rung - 1);
      sc.lowest_rung = sc.rung;
      sc.since_change = 0;
      return;
    }
  }
  if (sc.busy_average > LATE_MS && sc.since_change >= SETTLE_FRAMES && sc.rung < sc.lowest_rung) {
    // A climb that made frames late again waits twice as long before the next one.
    if (sc.climbed && sc.since_change < sc.climb_after) sc.climb_after = std::min(sc.climb_after * 2, 16 * CLIMB_FRAMES);
    sc.busy_before = sc.busy_average;
    set_rung(sc.rung + 1);
    sc.since_change = 0;
    sc.climbed = false;
    sc.stepped_down = true;
  } else if (sc.busy_average < ROOM_MS && sc.since_change >= sc.climb_after && sc.rung > 0) {
    set_rung(sc.rung - 1);
    sc.since_change = 0;
    sc.climbed = true;
  } else if (!sc.climbed && sc.since_change > 16 * CLIMB_FRAMES) {
    sc.climb_after = CLIMB_FRAMES;  // long steady: climbing is cheap to try again, and so is a lower step
    sc.lowest_rung = LOWEST_RUNG;
  }
}

float sdlk_scene_current_scale() { return sc.scale; }
bool sdlk_scene_detail_reduced() { return sc.reduced; }
bool sdlk_scene_edges() { return sc.edges; }
