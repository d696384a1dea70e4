// The kit's directory search (the regular files of one folder whose names match a wildcard, in byte order), the
// deletion of a file and the replacement of one file by another.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/kit.h"

namespace {

// One search in progress: every match, sorted, and the next to hand out.
struct Search {
  std::vector<std::string> names;  // file names without their folder, in byte order
  size_t next = 0;                 // index of the next name kit_find_next gives
};
std::map<int32_t, Search> searches;
int32_t next_search = 0;

char fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Wildcard match: '*' any run of characters, '?' one character; letters compare without regard to ASCII case.
bool matches(const char* glob, const char* name) {
  const char* star = nullptr;  // the last '*' seen, and where its run ended in `name`
  const char* resume = nullptr;
  while (*name) {
    if (*glob == '*') {
      star = glob++;
      resume = name;
    } else if (*glob == '?' || (*glob != '\0' && fold(*glob) == fold(*name))) {
      glob++;
      name++;
    } else if (star) {
      glob = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*glob == '*') glob++;
  return *glob == '\0';
}

bool give(const std::string& from, char* name, size_t capacity) {
  if (from.size() + 1 > capacity) return false;
  std::memcpy(name, from.c_str(), from.size() + 1);
  return true;
}

}  // namespace

KitSearch kit_find_first(const char* pattern, char* name, size_t capacity) {
  if (pattern == nullptr || name == nullptr || capacity == 0) return NO_SEARCH;
  const std::string p = pattern;
  const size_t slash = p.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  const std::string glob = slash == std::string::npos ? p : p.substr(slash + 1);

  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return NO_SEARCH;
  Search s;
  while (const dirent* e = readdir(dir)) {
    const size_t length = std::strlen(e->d_name);
    if (length + 1 > capacity || !matches(glob.c_str(), e->d_name)) continue;
    struct stat st;
    const std::string full = folder + "/" + e->d_name;
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;  // folders and broken links are left out
    s.names.emplace_back(e->d_name);
  }
  closedir(dir);
  if (s.names.empty()) return NO_SEARCH;
  std::sort(s.names.begin(), s.names.end());  // std::string compares as unsigned bytes
  give(s.names[0], name, capacity);
  s.next = 1;
  const int32_t handle = next_search++;
  searches.emplace(handle, std::move(s));
  return KitSearch{handle};
}

int32_t kit_find_next(KitSearch search, char* name, size_t capacity) {
  auto it = searches.find(search.id);
  if (it == searches.end() || name == nullptr) return -1;
  Search& s = it->second;
  while (s.next < s.names.size())
    if (give(s.names[s.next++], name, capacity)) return 0;
  return -1;
}

void kit_find_close(KitSearch search) { searches.erase(search.id); }

int32_t kit_remove_file(const char* path) {
  struct stat st;
  if (path == nullptr || lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return std::remove(path) == 0 ? 0 : -1;
}

int32_t kit_replace_file(const char* from, const char* to) {
  struct stat st;
  if (from == nullptr || to == nullptr || lstat(from, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  // A folder or anything but a regular file or a link at `to` is left alone; a link there is replaced itself, never
  // written through.
  if (lstat(to, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return -1;
  return std::rename(from, to) == 0 ? 0 : -1;
}
