// Reading picture files for the kit: the picture's size taken from the file's header and checked before decoding.
#include "platform/sdl/sdl_image_file.h"

#include <SDL_image.h>

#include <cstring>
#include <vector>

#include "platform/kit_bytes.h"
#include "platform/sdl/sdl_regular_file.h"

namespace {

// A reader of d[0, size) from `at` on: its numbers read 0 where they do not lie wholly inside.
ByteReader from(const uint8_t* d, size_t size, size_t at) {
  ByteReader r(d, size);
  r.skip(at);
  return r;
}

bool ends_with_nocase(const char* name, const char* tail) {
  const size_t n = std::strlen(name), t = std::strlen(tail);
  return n >= t && SDL_strcasecmp(name + n - t, tail) == 0;
}

// The frame size of a JPEG: the first start-of-frame segment, found by walking the segments before the scan.
bool jpeg_size(const uint8_t* d, size_t size, SdlkImageHeader& out) {
  size_t at = 2;
  while (at + 4 <= size) {
    if (d[at] != 0xFF) return false;
    const uint8_t marker = d[at + 1];
    if (marker == 0xFF) {  // fill byte
      at++;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // the end or the scan before any frame
    const size_t length = from(d, size, at + 2).be16();
    if (length < 2) return false;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7 || at + 9 > size) return false;
      ByteReader r = from(d, size, at + 5);
      out.height = r.be16();
      out.width = r.be16();
      return true;
    }
    at += 2 + length;
  }
  return false;
}

}  // namespace

bool sdlk_image_header(const uint8_t* d, size_t size, const char* name, SdlkImageHeader& out) {
  out = SdlkImageHeader{};
  static const uint8_t PNG_MARK[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 24 && std::memcmp(d, PNG_MARK, 8) == 0) {
    if (std::memcmp(d + 12, "IHDR", 4) != 0) return false;
    out.type = "PNG";
    ByteReader r = from(d, size, 16);
    out.width = r.be32();
    out.height = r.be32();
  } else if (size >= 4 && d[0] == 0xFF && d[1] == 0xD8) {
    if (!jpeg_size(d, size, out)) return false;
    out.type = "JPG";
  } else if (size >= 26 && d[0] == 'B' && d[1] == 'M') {
    const uint32_t info = from(d, size, 14).u32();
    if (info == 12) {  // the old OS/2 header: 16-bit sizes
      ByteReader r = from(d, size, 18);
      out.width = r.u16();
      out.height = r.u16();
    } else {
      ByteReader r = from(d, size, 18);
      out.width = r.i32();
      out.height = r.i32();
      if (out.height < 0) out.height = -out.height;  // rows stored top-down
    }
    out.type = "BMP";
  } else if (size >= 18 && name != nullptr && ends_with_nocase(name, ".tga")) {
    out.type = "TGA";
    ByteReader r = from(d, size, 12);
    out.width = r.u16();
    out.height = r.u16();
  } else {
    return false;
  }
  return true;
}

SDL_Surface* sdlk_load_image(const char* path, std::string* why) {
  std::string reason;
  std::vector<uint8_t> bytes;
  SDL_Surface* surface = nullptr;
  SdlkImageHeader h;
  if (!sdlk_read_regular(path, SDLK_IMAGE_MAX_FILE, bytes, &reason)) {
  } else if (!sdlk_image_header(bytes.data(), bytes.size(), path, h)) {
    reason = "not a PNG, JPEG, BMP or TGA picture";
  } else if (h.width <= 0 || h.height <= 0 || h.width > SDLK_IMAGE_MAX_SIDE || h.height > SDLK_IMAGE_MAX_SIDE ||
             h.width * h.height > SDLK_IMAGE_MAX_PIXELS) {
    reason = "a picture of " + std::to_string(h.width) + " by " + std::to_string(h.height) +
             " pixels is larger than the kit takes (8192 a side, 16 M pixels)";
  } else if (SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()))) {
    surface = IMG_LoadTyped_RW(rw, 1, h.type);
    if (surface == nullptr) {
      reason = IMG_GetError();
    } else if (surface->w != h.width || surface->h != h.height) {  // the decoder saw another size than the header
      SDL_FreeSurface(surface);
      surface = nullptr;
      reason = "the picture's size differs from its header";
    }
  } else {
    reason = SDL_GetError();
  }
  if (surface == nullptr && why) *why = reason;
  return surface;
}
