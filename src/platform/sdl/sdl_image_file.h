// Reading picture files for the kit: the picture's size taken from the file's header and checked before decoding.
#pragma once
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The largest picture the kit decodes. 8192 pixels a side is a texture size every OpenGL 3.3 driver we run on
// accepts (Mesa's software driver and today's GPUs take 16384; older ones stop at 8192); 16 M pixels (4096 by 4096,
// 64 MB once decoded to RGBA, twice that while it is converted) keeps one picture from costing the game gigabytes:
// the largest picture the game needs is a 1600 by 200 spark sheet. A larger picture is refused as a broken file is.
inline constexpr int64_t SDLK_IMAGE_MAX_SIDE = 8192;
inline constexpr int64_t SDLK_IMAGE_MAX_PIXELS = int64_t(4096) * 4096;
// Picture files above this many bytes are refused without being read.
inline constexpr uint64_t SDLK_IMAGE_MAX_FILE = uint64_t(64) << 20;

// What the kit decodes: PNG, JPEG and BMP by their first bytes, TGA (which has no mark of its own) by the name's
// ".tga" ending. SDL_image's name for each, for IMG_LoadTyped_RW.
struct SdlkImageHeader {
  const char* type = nullptr;  // "PNG", "JPG", "BMP" or "TGA"; null: not a picture the kit reads
  int64_t width = 0;           // pixels, as the header states them
  int64_t height = 0;
};

// Reads the format and the picture size from the first bytes of a file named `name`. False when the format is not
// one of the above or the header is cut short or broken.
bool sdlk_image_header(const uint8_t* data, size_t size, const char* name, SdlkImageHeader& out);

// Loads a picture file: a regular file of at most SDLK_IMAGE_MAX_FILE bytes, in a format above, whose header size is
// within the limits above, decoded by SDL_image. Null otherwise; `why`, if given, says why.
SDL_Surface* sdlk_load_image(const char* path, std::string* why = nullptr);
