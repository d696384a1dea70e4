// kdz-gen-sparks OUTDIR: writes the default spark sheets OUTDIR/hit.png and OUTDIR/guard.png.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <string>

#include "sparks_draw.h"

namespace {

// SDL wraps the sheet's own pixels here without copying them, so `sheet` has to outlive the
// surface. Freeing the surface leaves the pixels with the vector.
bool write_png(const sparks::Sheet& sheet, const std::string& path) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(sheet.data()), sparks::WIDTH,
                                                      sparks::SIZE, 32, sparks::WIDTH * 4,
                                                      SDL_PIXELFORMAT_ABGR8888);  // bytes R, G, B, A
  if (s == nullptr) return false;
  // IMG_SavePNG gives 0 on success. The result is kept so the surface is freed on failure too.
  const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kdz-gen-sparks OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const struct { const char* name; sparks::Sheet sheet; } out[] = {
      {"hit.png", sparks::hit_sheet()},
      {"guard.png", sparks::guard_sheet()},
  };
  // The first failure ends the run with status 1; if guard.png fails, the hit.png written before
  // it stays.
  for (const auto& o : out) {
    const std::string path = dir + "/" + o.name;
    if (!write_png(o.sheet, path)) {
      std::fprintf(stderr, "kdz-gen-sparks: cannot write %s: %s\n", path.c_str(), SDL_GetError());
      return 1;
    }
  }
  return 0;
}
