// The SDL kit's images: files cut into equal images (one GL texture each) and camera-facing billboards.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "platform/kit_draw.h"
#include "platform/sdl/sdl_image_file.h"
#include "platform/sdl/sdl_internal.h"

namespace {

// Limits that keep a strange request from asking for absurd amounts of memory.
constexpr int32_t MAX_SIDE = 8192;      // pixels, either side of one cut image
constexpr int32_t MAX_IMAGES = 4096;    // cut images in one call

struct Image {
  GLuint texture = 0;  // 0 for a free slot
  int32_t w = 0;       // pixels
  int32_t h = 0;
  // The texels with any alpha at all lie in columns ink_x0 to ink_x1 - 1 and rows ink_y0 to ink_y1 - 1 (none:
  // ink_x0 == ink_x1); a transparent billboard draws only the pixels that can sample them.
  int32_t ink_x0 = 0, ink_y0 = 0, ink_x1 = 0, ink_y1 = 0;
};
std::vector<Image> images;  // a handle is an index into this table

struct BillboardDraw {
  GLuint program = 0;
  GLint mvp = -1;
  GLint cut_alpha = -1;
  GLint eye = -1;   // uniform: the camera's place in the world
  GLint pull = -1;  // uniform: how far towards the camera the billboard's depth is taken
  GLuint vao = 0;
  GLuint vbo = 0;
};
BillboardDraw bb;

// A billboard is a flat picture standing in a solid scene: an effect placed on a head or a glove would be cut in
// half by it. Each corner is drawn where it is, but with the depth of a point `pull` units nearer the camera (at
// most half the way there), so the picture reads in front of what it sits on and still behind what stands clearly
// between it and the camera.
const char* BILLBOARD_VS = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
uniform mat4 mvp;
uniform vec3 eye;
uniform float pull;
out vec2 frag_uv;
void main() {
  frag_uv = uv;
  vec4 clip = mvp * vec4(position, 1.0);
  vec3 to_eye = eye - position;
  float dist = length(to_eye);
  vec4 nearer = mvp * vec4(position + to_eye * (min(pull, 0.5 * dist) / max(dist, 1e-4)), 1.0);
  clip.z = nearer.z / nearer.w * clip.w;
  gl_Position = clip;
}
)";
constexpr float BILLBOARD_PULL = 2.0f;  // world units: more than a head's and a glove's thickness together
// With transparency, fully transparent texels are left out altogether (no colour, no depth); the rest blend.
const char* BILLBOARD_FS = R"(#version 330 core
uniform sampler2D image;
uniform int cut_alpha;
in vec2 frag_uv;
out vec4 frag;
void main() {
  vec4 c = texture(image, frag_uv);
  if (cut_alpha != 0) {
    if (c.a < 0.004) discard;
    frag = c;
  } else {
    frag = vec4(c.rgb, 1.0);
  }
}
)";

void release_images() {
  for (Image& im : images)
    if (im.texture) glDeleteTextures(1, &im.texture);
  images.clear();
  if (bb.program) glDeleteProgram(bb.program);
  if (bb.vbo) glDeleteBuffers(1, &bb.vbo);
  if (bb.vao) glDeleteVertexArrays(1, &bb.vao);
  bb = BillboardDraw();
}

bool billboard_ready() {
  if (!sdlk_gl_ready()) return false;
  if (bb.program) return true;
  bb.program = sdlk_compile_program("billboard", BILLBOARD_VS, BILLBOARD_FS);
  if (!bb.program) return false;
  bb.mvp = glGetUniformLocation(bb.program, "mvp");
  bb.cut_alpha = glGetUniformLocation(bb.program, "cut_alpha");
  bb.eye = glGetUniformLocation(bb.program, "eye");
  bb.pull = glGetUniformLocation(bb.program, "pull");
  glUseProgram(bb.program);
  glUniform1i(glGetUniformLocation(bb.program, "image"), 0);
  glGenVertexArrays(1, &bb.vao);
  glGenBuffers(1, &bb.vbo);
  glBindVertexArray(bb.vao);
  glBindBuffer(GL_ARRAY_BUFFER, bb.vbo);
  glBufferData(GL_ARRAY_BUFFER, 6 * 5 * sizeof(float), nullptr, GL_STREAM_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  sdlk_on_end(release_images);
  return true;
}

// The rectangle of an image's texels with alpha above 0 (bytes R, G, B, A; rows `pitch` bytes apart).
void find_ink(Image& im, const uint8_t* first, int32_t pitch) {
  im.ink_x0 = im.w, im.ink_y0 = im.h, im.ink_x1 = 0, im.ink_y1 = 0;
  for (int32_t y = 0; y < im.h; y++) {
    const uint8_t* row = first + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    for (int32_t x = 0; x < im.w; x++) {
      if (row[4 * x + 3] == 0) continue;
      im.ink_x0 = std::min(im.ink_x0, x), im.ink_x1 = std::max(im.ink_x1, x + 1);
      im.ink_y0 = std::min(im.ink_y0, y), im.ink_y1 = std::max(im.ink_y1, y + 1);
    }
  }
  if (im.ink_x1 == 0) im.ink_x0 = im.ink_y0 = im.ink_x1 = im.ink_y1 = 0;
}

int32_t new_image(const Image& made) {
  for (size_t i = 0; i < images.size(); i++) {
    if (images[i].texture == 0) {
      images[i] = made;
      return static_cast<int32_t>(i);
    }
  }
  images.push_back(made);
  return static_cast<int32_t>(images.size() - 1);
}

// The screen rectangle around four points of the world seen through `mvp`, in normalised device coordinates (left,
// bottom, right, top); false when one lies behind the camera.
bool screen_box(const glm::vec3 (&points)[4], const glm::mat4& mvp, glm::vec4& box) {
  box = glm::vec4(1e30f, 1e30f, -1e30f, -1e30f);
  for (const glm::vec3& point : points) {
    const glm::vec4 clip = mvp * glm::vec4(point, 1.0f);
    if (!(clip.w > 1e-3f)) return false;
    const float x = clip.x / clip.w, y = clip.y / clip.w;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    box = glm::vec4(std::min(box.x, x), std::min(box.y, y), std::max(box.z, x), std::max(box.w, y));
  }
  return true;
}

// Limits drawing to the pixels of the bound target within `box` (normalised device coordinates), widened by two
// pixels for rounding.
void scissor_to(const glm::vec4& box) {
  GLint vp[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, vp);
  constexpr float MARGIN = 2.0f;  // pixels
  auto at = [](float ndc, GLint from, GLint size) { return float(from) + (ndc * 0.5f + 0.5f) * float(size); };
  const float lx = std::max(float(vp[0]), std::floor(at(box.x, vp[0], vp[2])) - MARGIN);
  const float ly = std::max(float(vp[1]), std::floor(at(box.y, vp[1], vp[3])) - MARGIN);
  const float hx = std::min(float(vp[0] + vp[2]), std::ceil(at(box.z, vp[0], vp[2])) + MARGIN);
  const float hy = std::min(float(vp[1] + vp[3]), std::ceil(at(box.w, vp[1], vp[3])) + MARGIN);
  glEnable(GL_SCISSOR_TEST);
  if (!(hx > lx) || !(hy > ly)) glScissor(vp[0], vp[1], 0, 0);
  else glScissor(GLint(lx), GLint(ly), GLsizei(hx - lx), GLsizei(hy - ly));
}

const Image* image_of(int32_t handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= images.size() || images[handle].texture == 0) return nullptr;
  return &images[handle];
}

}  // namespace

int32_t kit_load_divided_image(const char* path, int32_t total, int32_t across, int32_t down, int32_t width,
                               int32_t height, KitImage* handles, int32_t for_3d) {
  (void)for_3d;  // every image is a GL texture, usable in 2D and 3D alike
  if (path == nullptr || handles == nullptr || !sdlk_gl_ready()) return -1;
  if (total <= 0 || across <= 0 || down <= 0 || width <= 0 || height <= 0) return -1;
  if (width > MAX_SIDE || height > MAX_SIDE || total > MAX_IMAGES || across > MAX_IMAGES || down > MAX_IMAGES)
    return -1;
  if (static_cast<int64_t>(across) * down < total) return -1;

  SDL_Surface* loaded = sdlk_load_image(path);
  if (loaded == nullptr) return -1;
  SDL_Surface* sheet = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(loaded);
  if (sheet == nullptr) return -1;
  // The grid must lie inside the file's picture.
  if (static_cast<int64_t>(width) * across > sheet->w || static_cast<int64_t>(height) * down > sheet->h) {
    SDL_FreeSurface(sheet);
    return -1;
  }

  std::vector<GLuint> textures;
  std::vector<Image> made;
  bool ok = SDL_LockSurface(sheet) == 0;
  for (int32_t k = 0; ok && k < total; k++) {
    const int32_t col = k % across, row = k / across;
    uint8_t* first = static_cast<uint8_t*>(sheet->pixels) + static_cast<size_t>(row) * height * sheet->pitch +
                     static_cast<size_t>(col) * width * 4;
    SDL_Surface* cell =
        SDL_CreateRGBSurfaceWithFormatFrom(first, width, height, 32, sheet->pitch, SDL_PIXELFORMAT_ABGR8888);
    GLuint tex = cell ? sdlk_upload_texture(cell) : 0;
    if (cell) SDL_FreeSurface(cell);
    if (tex == 0) {
      ok = false;
    } else {
      textures.push_back(tex);
      made.push_back(Image{tex, width, height});
      find_ink(made.back(), first, sheet->pitch);
    }
  }
  if (SDL_MUSTLOCK(sheet)) SDL_UnlockSurface(sheet);
  SDL_FreeSurface(sheet);
  if (!ok) {
    if (!textures.empty()) glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    return -1;
  }
  sdlk_on_end(release_images);
  for (int32_t k = 0; k < total; k++) handles[k] = KitImage{new_image(made[size_t(k)])};
  return 0;
}

void kit_delete_image(KitImage image) {
  const Image* im = image_of(image.id);
  if (im == nullptr) return;
  if (sdlk_gl_ready()) glDeleteTextures(1, &im->texture);
  images[size_t(image.id)] = Image{};
}

void kit_draw_billboard(KitVec3 centre, float cx, float cy, float size, float angle, KitImage image,
                        int32_t transparent, int32_t mirror) {
  const Image* im = image_of(image.id);
  if (im == nullptr || !billboard_ready()) return;
  const glm::mat4& view = sdlk_view();
  // The camera's right and up directions in the world: the first two rows of the view's rotation.
  const glm::vec3 right(view[0][0], view[1][0], view[2][0]);
  const glm::vec3 up(view[0][1], view[1][1], view[2][1]);
  const float w = size;
  const float h = size * static_cast<float>(im->h) / static_cast<float>(im->w);
  // Corners relative to the centre, in the picture's own plane (x right, y up); image y runs downwards.
  const float left = -cx * w, rgt = (1.0f - cx) * w;
  const float top = cy * h, bottom = -(1.0f - cy) * h;
  // A positive angle turns the picture clockwise as seen on the screen.
  const float c = std::cos(angle), s = std::sin(angle);
  const glm::vec3 p(centre.x, centre.y, centre.z);
  auto corner = [&](float x, float y) { return p + right * (x * c + y * s) + up * (-x * s + y * c); };
  const float u0 = mirror ? 1.0f : 0.0f, u1 = mirror ? 0.0f : 1.0f;
  const glm::vec3 tl = corner(left, top), tr = corner(rgt, top), br = corner(rgt, bottom), bl = corner(left, bottom);
  const float quad[] = {
      tl.x, tl.y, tl.z, u0, 0.0f, tr.x, tr.y, tr.z, u1, 0.0f, br.x, br.y, br.z, u1, 1.0f,
      tl.x, tl.y, tl.z, u0, 0.0f, br.x, br.y, br.z, u1, 1.0f, bl.x, bl.y, bl.z, u0, 1.0f,
  };
  const glm::mat4 mvp = sdlk_projection() * view;
  // Where it can colour: a transparent picture only where its pixels can sample ink (the ink's rectangle widened by
  // the two texels linear filtering reaches, as shares of the picture across from its left as stored, and down),
  // an opaque one all over.
  glm::vec4 box;
  bool boxed = false;
  if (transparent) {
    constexpr int32_t REACH = 2;
    const float ax = float(std::max(0, im->ink_x0 - REACH)) / float(im->w);
    const float bx = float(std::min(im->w, im->ink_x1 + REACH)) / float(im->w);
    const float ay = float(std::max(0, im->ink_y0 - REACH)) / float(im->h);
    const float by = float(std::min(im->h, im->ink_y1 + REACH)) / float(im->h);
    auto at = [&](float across, float down) {
      return corner(left + (mirror ? 1.0f - across : across) * w, top - down * h);
    };
    const glm::vec3 ink[4] = {at(ax, ay), at(bx, ay), at(bx, by), at(ax, by)};
    boxed = screen_box(ink, mvp, box);
  } else {
    boxed = screen_box({tl, tr, br, bl}, mvp, box);
  }
  if (boxed) sdlk_begin_3d_within(box);
  else sdlk_begin_3d();
  sdlk_pass_start(true);
  if (transparent && boxed) scissor_to(box);  // every other pixel samples only fully transparent texels
  glUseProgram(bb.program);
  glUniformMatrix4fv(bb.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
  glUniform1i(bb.cut_alpha, transparent ? 1 : 0);
  const glm::vec3 eye(glm::inverse(view)[3]);
  glUniform3f(bb.eye, eye.x, eye.y, eye.z);
  glUniform1f(bb.pull, BILLBOARD_PULL);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  if (transparent) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, im->texture);
  glBindVertexArray(bb.vao);
  glBindBuffer(GL_ARRAY_BUFFER, bb.vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  glDisable(GL_SCISSOR_TEST);  // the other drawing runs without it
  sdlk_pass_done("billboard");
}
