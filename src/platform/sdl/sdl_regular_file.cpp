// Opening the game's data files: only regular files, never more than a bound, never blocking on a FIFO or device.
#include "platform/sdl/sdl_regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int sdlk_open_regular(const char* path, uint64_t max_size, uint64_t* size, std::string* why) {
  auto fail = [why](const std::string& reason) {
    if (why) *why = reason;
    return -1;
  };
  if (path == nullptr || path[0] == '\0') return fail("no path");
  // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int e = errno;
    close(fd);
    return fail(std::strerror(e));
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return fail("not a regular file");
  }
  if (st.st_size < 0 || uint64_t(st.st_size) > max_size) {
    close(fd);
    return fail("larger than " + std::to_string(max_size) + " bytes");
  }
  // Reads of a regular file never wait anyway; clear the flag so the stream behaves as an ordinary one.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (size) *size = uint64_t(st.st_size);
  return fd;
}

bool sdlk_read_regular(const char* path, uint64_t max_size, std::vector<uint8_t>& out, std::string* why) {
  out.clear();
  uint64_t size = 0;
  const int fd = sdlk_open_regular(path, max_size, &size, why);
  if (fd < 0) return false;
  // The size read at open is the bound: a file that grows meanwhile is read only that far.
  out.resize(size_t(size));
  size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (why) *why = std::strerror(errno);
      close(fd);
      out.clear();
      return false;
    }
    if (n == 0) break;  // the file shrank meanwhile
    got += size_t(n);
  }
  close(fd);
  out.resize(got);
  return true;
}

std::FILE* sdlk_fopen_regular(const char* path, uint64_t max_size, std::string* why) {
  const int fd = sdlk_open_regular(path, max_size, nullptr, why);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "rb");
  if (f == nullptr) {
    if (why) *why = std::strerror(errno);
    close(fd);
  }
  return f;
}

SDL_RWops* sdlk_rw_open_regular(const char* path, uint64_t max_size, std::string* why) {
  std::FILE* f = sdlk_fopen_regular(path, max_size, why);
  if (f == nullptr) return nullptr;
  SDL_RWops* rw = SDL_RWFromFP(f, SDL_TRUE);
  if (rw == nullptr) {
    if (why) *why = SDL_GetError();
    std::fclose(f);
  }
  return rw;
}
