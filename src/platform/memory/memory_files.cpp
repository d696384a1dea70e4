// Files kept in memory, for the kits that run without touching the disk.
#include "platform/memory/memory_files.h"

#include <cstring>
#include <map>
#include <set>

#include "platform/kit_files.h"

namespace memory_files {
namespace {

// One open stream: the file it reads or writes and where.
struct Stream {
  // Key into `files`, looked up again on each read and append, so the stream holds no pointer to
  // the bytes.
  std::string path;  // the file
  bool writing;      // opened with FILE_WRITE
  size_t at;         // next byte read
};

std::map<std::string, std::vector<uint8_t>> files;
std::set<std::string> folders = {""};
std::map<int32_t, Stream> streams;
// Ids count up and are not reused after a close; only clear() starts them at 0 again.
int32_t next_stream = 0;

// "./x" and "x" are the same file.
std::string plain(std::string path) {
  while (path.rfind("./", 0) == 0) path.erase(0, 2);
  return path;
}

// "a/b/c.txt" gives "a/b"; a path without a slash gives "", the working folder that `folders`
// starts with.
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

Stream* stream_of(KitFile file) {
  auto it = streams.find(file.id);
  return it == streams.end() ? nullptr : &it->second;
}

}  // namespace

void clear() {
  files.clear();
  folders = {""};
  streams.clear();
  next_stream = 0;
}

void put(const std::string& path, const std::vector<uint8_t>& bytes) { files[plain(path)] = bytes; }
void make_folder(const std::string& path) { folders.insert(plain(path)); }
void remove(const std::string& path) {
  files.erase(plain(path));
  folders.erase(plain(path));
}
bool exists(const std::string& path) { return files.count(plain(path)) != 0; }
std::vector<uint8_t> bytes(const std::string& path) {
  auto it = files.find(plain(path));
  return it == files.end() ? std::vector<uint8_t>{} : it->second;
}

KitFile open(const char* path, int32_t mode) {
  if (path == nullptr || path[0] == '\0') return NO_FILE;
  const std::string p = plain(path);
  if (mode == FILE_READ) {
    if (files.count(p) == 0) return NO_FILE;  // a folder is no file either
  } else if (mode == FILE_WRITE) {
    // Only the direct parent must have been made: writing "a/b/x" needs "a/b" in `folders`, not
    // "a".
    if (folders.count(p) != 0 || folders.count(folder_of(p)) == 0) return NO_FILE;
    // Creates the entry or empties the old one, so the file exists before the first append.
    files[p].clear();
  } else {
    return NO_FILE;
  }
  const int32_t handle = next_stream++;
  streams[handle] = Stream{p, mode == FILE_WRITE, 0};
  return KitFile{handle};
}

int32_t read(KitFile file, void* bytes, int32_t size) {
  Stream* s = stream_of(file);
  if (s == nullptr || s->writing || bytes == nullptr || size < 0) return -1;
  const std::vector<uint8_t>& data = files[s->path];
  // With 10 bytes and `at` 8, a read of 4 gives 2 and the next gives 0. Testing `at` first keeps
  // the unsigned subtraction from wrapping if the file was reopened for writing and is now
  // shorter.
  const size_t n = s->at >= data.size() ? 0 : std::min(data.size() - s->at, static_cast<size_t>(size));
  if (n > 0) std::memcpy(bytes, data.data() + s->at, n);
  s->at += n;
  return static_cast<int32_t>(n);
}

int32_t append(KitFile file, const void* bytes, int32_t size) {
  Stream* s = stream_of(file);
  if (s == nullptr || !s->writing || bytes == nullptr || size < 0) return -1;
  const uint8_t* b = static_cast<const uint8_t*>(bytes);
  std::vector<uint8_t>& data = files[s->path];
  // Bytes go to the file's current end; `at` plays no part in writing.
  data.insert(data.end(), b, b + size);
  return 0;
}

// Appended bytes are already in `files`, so this only tells whether the handle is open.
int32_t flush(KitFile file) { return stream_of(file) == nullptr ? -1 : 0; }

// Erasing an unknown id does nothing, so closing NO_FILE or closing twice is harmless.
void close(KitFile file) { streams.erase(file.id); }

int32_t open_count() { return static_cast<int32_t>(streams.size()); }

}  // namespace memory_files
