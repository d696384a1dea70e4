// The SDL kit's text: private font registration, outlined fonts (SDL2_ttf, no antialiasing), cached strings.
//
// A font handle holds two TTF_Font objects that never change their settings: the glyphs, and the same face with
// the outline width set (switching the outline on one object would clear its glyph cache every time). A string is
// rendered once into a two-channel image (red: glyph, green: outline) and drawn from the cache afterwards, so the
// text and outline colours of each call cost nothing.
//
// The strings' images share one atlas page (an RG texture; a string taller than a quarter of the page keeps a
// texture of its own, so a few large ones cannot push the page's many small ones out), and consecutive strings are
// drawn as one run: their quads gather in one vertex buffer, each with its colours, and the run is drawn in one call
// when anything else is drawn, read or shown (sdlk_draw_text_run). Quads of one
// call are drawn in their order, so overlapping strings come out as if each were drawn at once. Fragments read their
// texel by its integer address, so no filtering reaches a neighbour's image. When the page is full, the strings
// unused longest give their room back.
#include <SDL.h>
#include <SDL_ttf.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/kit_draw.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_regular_file.h"
#include "platform/sdl/sdl_shell.h"
#include "platform/sdl/sdl_text_atlas.h"

namespace {

// The default face (the frame-rate overlay): the first of these that opens, else the last registered private font.
const char* const DEFAULT_FACES[] = {
  "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
  "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
  "/usr/share/fonts/truetype/dotgothic16/DotGothic16-Regular.ttf",
};
constexpr int32_t DEFAULT_SIZE = 16;
constexpr int32_t MAX_SIZE = 512;         // larger fonts are refused
constexpr int32_t MAX_OUTLINE = 32;
constexpr int32_t MAX_TEXTURE_SIDE = 4096;
constexpr uint64_t MAX_FONT_FILE = uint64_t(64) << 20;  // larger font files are refused unread
constexpr size_t CACHE_LIMIT = 512;       // strings kept per font before the unused ones are dropped
constexpr int64_t CACHE_KEEP_FRAMES = 120;
constexpr int32_t PAGE_SIDE = 1024;  // the atlas page, RG8: 2 MB
constexpr int32_t PAGE_GAP = 1;      // texels left between images on the page
constexpr int32_t PAGE_TALLEST = PAGE_SIDE / 4;  // taller images keep a texture of their own
constexpr size_t RUN_FLOATS = 10;    // a run's vertex: position, texel, text colour, outline colour
constexpr size_t RUN_LIMIT = 4096;   // strings a run holds before it is drawn

struct PrivateFont {
  std::string path;    // as registered
  std::string family;  // the family name the file holds
  std::string stem;    // the file name without its folders
};

// A string's image holds only the rectangle of its rendering that has any glyph or outline pixel in it: the
// empty rows and columns around it were discarded pixel by pixel, and a software renderer pays for every one.
struct CachedText {
  GLuint texture = 0;  // the page's or its own; 0: nothing to draw (empty text, nothing inked, or a failed render)
  bool own = false;    // `texture` is the string's own (too tall for the page)
  AtlasSpot spot;      // its image's place in `texture` (the whole texture when its own)
  int32_t left = 0;    // the image's place in the whole rendering, whose top-left is the text's position
  int32_t top = 0;
  int64_t used = 0;    // sdlk_frames_presented() when last drawn
};

struct Font {
  TTF_Font* glyphs = nullptr;   // shared, owned by Text::opened
  TTF_Font* outline = nullptr;  // null when the outline width is 0
  int32_t outline_width = 0;
  std::unordered_map<std::string, CachedText> cache;
};

struct Text {
  bool ttf_started = false;
  std::vector<PrivateFont> registered;
  std::map<std::tuple<std::string, int32_t, int32_t>, TTF_Font*> opened;  // (file, size, outline) -> font
  std::vector<std::unique_ptr<Font>> fonts;                                // by handle
  std::unique_ptr<Font> default_font;
  bool default_tried = false;
  GLuint program = 0;
  GLint mvp = -1;
  GLuint vao = 0, vbo = 0;
  GLuint page = 0;                          // the atlas page's texture (PAGE_SIDE square, RG8); 0 until first used
  AtlasPacker packer{PAGE_SIDE, PAGE_GAP};  // the page's room
  std::vector<float> run;                   // the run's vertices, RUN_FLOATS each, six a string
  GLuint run_texture = 0;                   // the texture the run's quads read
  uint64_t renders = 0;                     // strings rendered so far
};
Text t;

const char* TEXT_VS = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texel;
layout(location = 2) in vec3 colour;
layout(location = 3) in vec3 edge;
uniform mat4 mvp;
out vec2 v_texel;
flat out vec3 v_colour;
flat out vec3 v_edge;
void main() {
  v_texel = texel;
  v_colour = colour;
  v_edge = edge;
  gl_Position = mvp * vec4(position, 0.0, 1.0);
}
)";
// A pixel's centre lies half a texel into its texel, so truncating finds it exactly.
const char* TEXT_FS = R"(#version 330 core
in vec2 v_texel;
flat in vec3 v_colour;
flat in vec3 v_edge;
uniform sampler2D mask;
out vec4 frag;
void main() {
  vec2 m = texelFetch(mask, ivec2(v_texel), 0).rg;
  if (m.r > 0.5) frag = vec4(v_colour, 1.0);
  else if (m.g > 0.5) frag = vec4(v_edge, 1.0);
  else discard;
}
)";

bool ttf_ready() {
  if (!t.ttf_started) t.ttf_started = TTF_WasInit() > 0 || TTF_Init() == 0;
  return t.ttf_started;
}

bool same_text(const std::string& a, const std::string& b) { return SDL_strcasecmp(a.c_str(), b.c_str()) == 0; }

bool starts_with_text(const std::string& s, const std::string& prefix) {
  return !prefix.empty() && s.size() >= prefix.size() && SDL_strncasecmp(s.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// A font file is only ever a regular file: a FIFO or device in its place would stop the game for good.
TTF_Font* open_font_file(const char* path, int32_t size) {
  SDL_RWops* rw = sdlk_rw_open_regular(path, MAX_FONT_FILE);
  return rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;  // the font owns the stream from here, failed or not
}

bool file_opens(const char* path) {
  SDL_RWops* f = sdlk_rw_open_regular(path, MAX_FONT_FILE);
  if (f == nullptr) return false;
  SDL_RWclose(f);
  return true;
}

std::string default_face_path() {
  for (const char* p : DEFAULT_FACES)
    if (file_opens(p)) return p;
  if (!t.registered.empty()) return t.registered.back().path;
  return {};
}

// A face is found by the family name its file holds, or else by a registered file whose name begins with the
// face (the game's own font file is named after its face). Anything else falls back to the default face.
std::string face_path(const char* face) {
  std::string name = face ? face : "";
  for (auto it = t.registered.rbegin(); it != t.registered.rend(); ++it)
    if (same_text(it->family, name)) return it->path;
  for (auto it = t.registered.rbegin(); it != t.registered.rend(); ++it)
    if (starts_with_text(it->stem, name)) return it->path;
  return default_face_path();
}

TTF_Font* open_font(const std::string& path, int32_t size, int32_t outline) {
  auto key = std::make_tuple(path, size, outline);
  auto it = t.opened.find(key);
  if (it != t.opened.end()) return it->second;
  TTF_Font* f = open_font_file(path.c_str(), size);
  if (f == nullptr) return nullptr;
  TTF_SetFontHinting(f, TTF_HINTING_MONO);
  if (outline > 0) TTF_SetFontOutline(f, outline);
  t.opened[key] = f;
  return f;
}

std::unique_ptr<Font> make_font(const std::string& path, int32_t size, int32_t outline) {
  if (path.empty()) return nullptr;
  auto font = std::make_unique<Font>();
  font->glyphs = open_font(path, size, 0);
  font->outline = outline > 0 ? open_font(path, size, outline) : nullptr;
  font->outline_width = outline;
  if (font->glyphs == nullptr || (outline > 0 && font->outline == nullptr)) return nullptr;
  return font;
}

// Gives a cached string's image back: its own texture deleted, or its room on the page returned.
void drop(CachedText& c) {
  if (c.own) {
    if (c.texture && sdlk_gl_ready()) glDeleteTextures(1, &c.texture);
  } else if (c.texture) {
    t.packer.release(c.spot);
  }
  c.texture = 0;
}

void release_cache(Font& font) {
  for (auto& [text, c] : font.cache) drop(c);
  font.cache.clear();
}

template <typename F>
void each_font(F f) {
  for (auto& font : t.fonts)
    if (font) f(*font);
  if (t.default_font) f(*t.default_font);
}

// Marks pixels of a solid (8-bit, index 0 background) render into one channel of an RG buffer.
void mark(std::vector<uint8_t>& rg, int32_t width, SDL_Surface* s, int32_t dx, int32_t dy, int channel) {
  if (s == nullptr || SDL_LockSurface(s) != 0) return;
  const uint8_t* px = static_cast<const uint8_t*>(s->pixels);
  for (int32_t y = 0; y < s->h; y++)
    for (int32_t x = 0; x < s->w; x++)
      if (px[static_cast<size_t>(y) * s->pitch + x] != 0)
        rg[(static_cast<size_t>(y + dy) * width + (x + dx)) * 2 + channel] = 255;
  SDL_UnlockSurface(s);
}

// The smallest rectangle (right and bottom exclusive) holding every marked pixel of an RG buffer; empty when
// right <= left.
struct Inked {
  int32_t left, top, right, bottom;
};
Inked inked(const std::vector<uint8_t>& rg, int32_t width, int32_t height) {
  Inked box{width, height, 0, 0};
  for (int32_t y = 0; y < height; y++) {
    const uint8_t* row = rg.data() + static_cast<size_t>(y) * width * 2;
    for (int32_t x = 0; x < width; x++) {
      if ((row[2 * x] | row[2 * x + 1]) == 0) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x + 1);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  return box;
}

// A w by h texture of images' two channels, read texel by texel, its texels undefined until uploaded.
GLuint image_texture(int32_t w, int32_t h) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, w, h, 0, GL_RG, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  return texture;
}

// The page's texels start undefined; a quad reads only inside its own string's image, so none of them is ever seen.
bool page_ready() {
  if (t.page) return true;
  t.page = image_texture(PAGE_SIDE, PAGE_SIDE);
  t.packer.clear();
  return t.page != 0;
}

// Room on the page for a w by h image. When there is none, the strings unused longest give theirs back: first those
// not drawn for CACHE_KEEP_FRAMES, then the others not drawn this frame, oldest first, then (once the run has been
// drawn, since its quads read the page) this frame's too.
bool page_room(int32_t w, int32_t h, AtlasSpot* spot) {
  if (!page_ready()) return false;
  if (t.packer.place(w, h, spot)) return true;
  const int64_t now = sdlk_frames_presented();
  each_font([now](Font& font) {
    for (auto i = font.cache.begin(); i != font.cache.end();) {
      if (!i->second.own && i->second.texture && i->second.used + CACHE_KEEP_FRAMES < now) {
        drop(i->second);
        i = font.cache.erase(i);
      } else {
        ++i;
      }
    }
  });
  if (t.packer.place(w, h, spot)) return true;
  struct Held {
    int64_t used;
    Font* font;
    const std::string* text;
  };
  std::vector<Held> held;
  each_font([&held](Font& font) {
    for (auto& [text, c] : font.cache)
      if (!c.own && c.texture) held.push_back(Held{c.used, &font, &text});
  });
  std::stable_sort(held.begin(), held.end(), [](const Held& a, const Held& b) { return a.used < b.used; });
  for (const Held& e : held) {
    if (e.used >= now) sdlk_draw_text_run();  // this frame's strings: only once the run no longer reads them
    auto it = e.font->cache.find(*e.text);
    drop(it->second);
    e.font->cache.erase(it);
    if (t.packer.place(w, h, spot)) return true;
  }
  return false;
}

// Uploads the inked rectangle of an RG buffer into a rectangle of a texture.
void upload(GLuint texture, int32_t x, int32_t y, const std::vector<uint8_t>& rg, int32_t width, const Inked& ink) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
  const uint8_t* corner = rg.data() + (static_cast<size_t>(ink.top) * width + ink.left) * 2;
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, ink.right - ink.left, ink.bottom - ink.top, GL_RG, GL_UNSIGNED_BYTE, corner);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

CachedText render(Font& font, const std::string& text) {
  CachedText c;
  if (text.empty()) return c;
  t.renders++;
  const SDL_Color white = {255, 255, 255, 255};
  SDL_Surface* g = TTF_RenderUTF8_Solid(font.glyphs, text.c_str(), white);
  SDL_Surface* e = font.outline ? TTF_RenderUTF8_Solid(font.outline, text.c_str(), white) : nullptr;
  const int32_t n = font.outline ? font.outline_width : 0;
  if (g != nullptr && g->format->BytesPerPixel == 1 && (e == nullptr || e->format->BytesPerPixel == 1)) {
    int32_t width = std::max(g->w + 2 * n, e ? e->w : 0);
    int32_t height = std::max(g->h + 2 * n, e ? e->h : 0);
    if (width > 0 && height > 0 && width <= MAX_TEXTURE_SIDE && height <= MAX_TEXTURE_SIDE) {
      std::vector<uint8_t> rg(static_cast<size_t>(width) * height * 2, 0);
      mark(rg, width, e, 0, 0, 1);
      mark(rg, width, g, n, n, 0);
      const Inked ink = inked(rg, width, height);
      const int32_t w = ink.right - ink.left, h = ink.bottom - ink.top;
      if (w > 0 && h <= PAGE_TALLEST && page_room(w, h, &c.spot)) {
        c.texture = t.page;
        upload(t.page, c.spot.x, c.spot.y, rg, width, ink);
      } else if (w > 0) {  // too tall for the page (or no room on it): a texture of its own
        c.own = true;
        c.spot.w = w;
        c.spot.h = h;
        c.texture = image_texture(w, h);
        upload(c.texture, 0, 0, rg, width, ink);
      }
      c.left = ink.left;
      c.top = ink.top;
    }
  }
  if (g) SDL_FreeSurface(g);
  if (e) SDL_FreeSurface(e);
  return c;
}

// The string's image, rendered on first use; old strings are dropped when a font's cache grows large.
const CachedText& cached(Font& font, const char* text) {
  const int64_t now = sdlk_frames_presented();
  auto it = font.cache.find(text);
  if (it == font.cache.end()) {
    if (font.cache.size() >= CACHE_LIMIT) {
      for (auto i = font.cache.begin(); i != font.cache.end();) {
        if (i->second.used + CACHE_KEEP_FRAMES < now) {
          drop(i->second);
          i = font.cache.erase(i);
        } else {
          ++i;
        }
      }
      if (font.cache.size() >= CACHE_LIMIT) {
        sdlk_draw_text_run();  // the run reads images about to be given back
        release_cache(font);
      }
    }
    CachedText c = render(font, text);
    it = font.cache.emplace(text, c).first;
  }
  it->second.used = now;
  return it->second;
}

bool program_ready() {
  if (t.program) return true;
  t.program = sdlk_compile_program("text", TEXT_VS, TEXT_FS);
  if (!t.program) return false;
  t.mvp = glGetUniformLocation(t.program, "mvp");
  glUseProgram(t.program);
  glUniform1i(glGetUniformLocation(t.program, "mask"), 0);
  glGenVertexArrays(1, &t.vao);
  glGenBuffers(1, &t.vbo);
  glBindVertexArray(t.vao);
  glBindBuffer(GL_ARRAY_BUFFER, t.vbo);
  glBufferData(GL_ARRAY_BUFFER, 6 * RUN_FLOATS * sizeof(float), nullptr, GL_STREAM_DRAW);
  const GLsizei stride = RUN_FLOATS * sizeof(float);
  const int sizes[] = {2, 2, 3, 3};
  size_t offset = 0;
  for (GLuint i = 0; i < 4; i++) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset * sizeof(float)));
    offset += size_t(sizes[i]);
  }
  return true;
}

void draw_string(Font* font, int32_t x, int32_t y, uint32_t colour, const char* text, uint32_t edge_colour) {
  if (font == nullptr || text == nullptr || text[0] == '\0' || !sdlk_gl_ready() || !program_ready()) return;
  const CachedText& c = cached(*font, text);
  if (c.texture == 0) return;
  if (!t.run.empty() && (t.run_texture != c.texture || t.run.size() >= RUN_LIMIT * 6 * RUN_FLOATS))
    sdlk_draw_text_run();
  if (t.run.empty()) {
    sdlk_begin_2d();  // nothing else is drawn while the run grows, so the target it picks holds for the run
    t.run_texture = c.texture;
  }
  const float l = static_cast<float>(x + c.left), r = static_cast<float>(x + c.left + c.spot.w);
  const float top = static_cast<float>(y + c.top), b = static_cast<float>(y + c.top + c.spot.h);
  const float u0 = static_cast<float>(c.spot.x), u1 = static_cast<float>(c.spot.x + c.spot.w);
  const float v0 = static_cast<float>(c.spot.y), v1 = static_cast<float>(c.spot.y + c.spot.h);
  const glm::vec3 fg = sdlk_rgb(colour), bg = sdlk_rgb(edge_colour);
  const float corners[6][4] = {{l, top, u0, v0}, {r, top, u1, v0}, {r, b, u1, v1},
                               {l, top, u0, v0}, {r, b, u1, v1},   {l, b, u0, v1}};
  for (const auto& p : corners) t.run.insert(t.run.end(), {p[0], p[1], p[2], p[3], fg.r, fg.g, fg.b, bg.r, bg.g, bg.b});
}

}  // namespace

void sdlk_draw_text_run() {
  if (t.run.empty()) return;
  sdlk_pass_start(true);
  glUseProgram(t.program);
  glUniformMatrix4fv(t.mvp, 1, GL_FALSE, glm::value_ptr(sdlk_screen_projection()));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, t.run_texture);
  glBindVertexArray(t.vao);
  glBindBuffer(GL_ARRAY_BUFFER, t.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(t.run.size() * sizeof(float)), t.run.data(), GL_STREAM_DRAW);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(t.run.size() / RUN_FLOATS));
  sdlk_count_draw();
  t.run.clear();
  sdlk_pass_done("text");
}

int32_t sdlk_text_textures() {
  int32_t n = t.page != 0;
  each_font([&n](Font& font) {
    for (auto& [text, c] : font.cache) n += c.own && c.texture;
  });
  return n;
}

uint64_t sdlk_text_renders() { return t.renders; }

void sdlk_text_start() { ttf_ready(); }

void sdlk_text_stop() {
  t.run.clear();
  each_font([](Font& f) { release_cache(f); });
  if (t.page && sdlk_gl_ready()) glDeleteTextures(1, &t.page);
  t.page = 0;
  t.packer.clear();
  t.fonts.clear();
  t.default_font.reset();
  t.default_tried = false;
  for (auto& [key, f] : t.opened) TTF_CloseFont(f);
  t.opened.clear();
  if (t.program && sdlk_gl_ready()) {
    glDeleteProgram(t.program);
    glDeleteBuffers(1, &t.vbo);
    glDeleteVertexArrays(1, &t.vao);
  }
  t.program = t.vao = t.vbo = 0;
  // Registrations are the process's, not the window's: they stay until removed.
  if (t.ttf_started) TTF_Quit();
  t.ttf_started = false;
}

int32_t kit_add_private_font(const char* path) {
  if (path == nullptr || !ttf_ready()) return 0;
  TTF_Font* probe = open_font_file(path, DEFAULT_SIZE);
  if (probe == nullptr) return 0;
  const char* family = TTF_FontFaceFamilyName(probe);
  std::string p = path;
  size_t slash = p.find_last_of("/\\");
  t.registered.push_back({p, family ? family : "", slash == std::string::npos ? p : p.substr(slash + 1)});
  TTF_CloseFont(probe);
  return 1;
}

int32_t kit_remove_private_font(const char* path) {
  if (path == nullptr) return 0;
  for (auto it = t.registered.rbegin(); it != t.registered.rend(); ++it) {
    if (it->path == path) {
      t.registered.erase(std::next(it).base());
      return 1;
    }
  }
  return 0;
}

KitFont kit_create_font(const char* face, int32_t size, int32_t, int32_t outline) {
  if (!sdlk_gl_ready() || !ttf_ready()) return NO_FONT;
  if (size < 0) size = DEFAULT_SIZE;  // the kit's default size
  if (size == 0 || size > MAX_SIZE || outline < 0 || outline > MAX_OUTLINE) return NO_FONT;
  auto font = make_font(face_path(face), size, outline);
  if (!font) return NO_FONT;
  t.fonts.push_back(std::move(font));
  return KitFont{static_cast<int32_t>(t.fonts.size() - 1)};
}

void kit_draw_text(int32_t x, int32_t y, uint32_t colour, KitFont font, const char* text, uint32_t edge_colour) {
  if (font.id < 0 || static_cast<size_t>(font.id) >= t.fonts.size()) return;
  if (!sdlk_keep_text(font.id, x, y, colour, text, edge_colour)) sdlk_draw_text(font.id, x, y, colour, text, edge_colour);
}

void kit_draw_text_default(int32_t x, int32_t y, uint32_t colour, const char* text) {
  if (!sdlk_keep_text(-1, x, y, colour, text, colour)) sdlk_draw_text(-1, x, y, colour, text, colour);
}

void sdlk_draw_text(int32_t font, int32_t x, int32_t y, uint32_t colour, const char* text, uint32_t edge) {
  if (font >= 0) {
    if (static_cast<size_t>(font) < t.fonts.size()) draw_string(t.fonts[size_t(font)].get(), x, y, colour, text, edge);
    return;
  }
  if (!sdlk_gl_ready() || !ttf_ready()) return;
  if (!t.default_font && !t.default_tried) {
    t.default_tried = true;
    t.default_font = make_font(default_face_path(), DEFAULT_SIZE, 0);
    if (!t.default_font) std::fprintf(stderr, "kit: no default font found; default-font text is not drawn\n");
  }
  draw_string(t.default_font.get(), x, y, colour, text, colour);
}
