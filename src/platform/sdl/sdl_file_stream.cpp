// The kit's file streams on POSIX files: only regular files open, so a pipe, a device or a folder in a file's place
// can neither block the game nor feed it without end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "platform/kit_files.h"

namespace {

std::map<int32_t, int> open_files;  // kit handle -> file descriptor
int32_t next_file = 0;

int descriptor(KitFile file) {
  auto it = open_files.find(file.id);
  return it == open_files.end() ? -1 : it->second;
}

}  // namespace

KitFile kit_open_file(const char* path, int32_t mode) {
  if (path == nullptr || path[0] == '\0' || (mode != FILE_READ && mode != FILE_WRITE)) return NO_FILE;
  // Non-blocking, so that opening a pipe never waits for its other end; a regular file ignores the flag. A file is
  // never written through a link standing at its name (a link planted at replay/replay_data.dat would have the
  // record overwrite whatever it points at, outside the working folder); reading follows links.
  const int flags = mode == FILE_READ ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;
  const int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == ELOOP && mode == FILE_WRITE) {
      static std::set<std::string> told_link;
      if (told_link.insert(path).second) std::fprintf(stderr, "kit: %s is a link: not written through\n", path);
    }
    return NO_FILE;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    // Said once a path: a file that is there but cannot be read (option.ini a FIFO) is not the same as none at all.
    static std::set<std::string> told;
    if (told.insert(path).second)
      std::fprintf(stderr, "kit: %s is not a regular file (%s): not read\n", path,
                   S_ISDIR(st.st_mode) ? "a folder" : "a FIFO, a socket or a device");
    return NO_FILE;
  }
  const int32_t handle = next_file++;
  open_files.emplace(handle, fd);
  return KitFile{handle};
}

int32_t kit_read_file(KitFile file, void* bytes, int32_t size) {
  const int fd = descriptor(file);
  if (fd < 0 || bytes == nullptr || size < 0) return -1;
  for (;;) {
    const ssize_t n = read(fd, bytes, static_cast<size_t>(size));
    if (n >= 0) return static_cast<int32_t>(n);
    if (errno != EINTR) return -1;
  }
}

int32_t kit_append_file(KitFile file, const void* bytes, int32_t size) {
  const int fd = descriptor(file);
  if (fd < 0 || bytes == nullptr || size < 0) return -1;
  const char* at = static_cast<const char*>(bytes);
  int32_t left = size;
  while (left > 0) {
    const ssize_t n = write(fd, at, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    at += n;
    left -= static_cast<int32_t>(n);
  }
  return 0;
}

// Every append is written straight to the system, so there is nothing held back to hand over.
int32_t kit_flush_file(KitFile file) { return descriptor(file) < 0 ? -1 : 0; }

void kit_close_file(KitFile file) {
  auto it = open_files.find(file.id);
  if (it == open_files.end()) return;
  close(it->second);
  open_files.erase(it);
}
