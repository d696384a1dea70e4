// Plain program: what a picture far beyond the kit's limits costs. Writes a real 16384 by 16384 PNG (all black, about
// 1 MB on disk, 768 MB of pixels once decoded) and times the kit's picture loader on it, with the process's peak
// memory before and after. Usage: bench_huge_image [SIDE]
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sdl/sdl_image_file.h"

namespace {

void put32(std::string& s, uint32_t v) {
  for (int k = 3; k >= 0; --k) s += char((v >> (8 * k)) & 0xFF);
}

void chunk(std::FILE* f, const char* type, const std::string& data) {
  std::string c;
  put32(c, uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  c += body;
  put32(c, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
  std::fwrite(c.data(), 1, c.size(), f);
}

// A side by side RGB PNG of black rows, compressed row by row so the writer never holds the picture.
bool write_png(const std::string& path, uint32_t side) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fwrite("\x89PNG\r\n\x1a\n", 1, 8, f);
  std::string ihdr;
  put32(ihdr, side);
  put32(ihdr, side);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  chunk(f, "IHDR", ihdr);
  z_stream z{};
  deflateInit(&z, 9);
  std::vector<uint8_t> row(1 + size_t(side) * 3, 0), out(1 << 16);
  std::string idat;
  for (uint32_t y = 0; y < side; ++y) {
    z.next_in = row.data();
    z.avail_in = uInt(row.size());
    const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      deflate(&z, flush);
      idat.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  chunk(f, "IDAT", idat);
  chunk(f, "IEND", "");
  return std::fclose(f) == 0;
}

long peak_mb() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t side = argc > 1 ? uint32_t(std::atoi(argv[1])) : 16384;
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kdz-huge-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return 1;
  close(fd);
  if (!write_png(path, side)) return 1;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  const long bytes = std::ftell(f);
  std::fclose(f);
  const long before = peak_mb();
  const auto t0 = std::chrono::steady_clock::now();
  std::string why;
  SDL_Surface* s = sdlk_load_image(path.c_str(), &why);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%ux%u PNG of %ld bytes: %s in %.2f ms; peak memory %ld MB before, %ld MB after\n", side, side, bytes,
              s ? "decoded" : "refused", ms, before, peak_mb());
  if (!s) std::printf("  reason: %s\n", why.c_str());
  if (s) SDL_FreeSurface(s);
  std::remove(path.c_str());
  return 0;
}
