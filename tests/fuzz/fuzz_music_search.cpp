// Fuzz target: the kit's directory search (kit_find_first / kit_find_next) over a folder of any names (files,
// folders, FIFOs, device links) with any wildcard and any room for the name, against a plain recursive matcher: the
// search must give exactly the regular files whose names match and fit, each once, in byte order.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz_scratch.h"
#include "platform/kit_files.h"

namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// '*' any run, '?' one character, letters without regard to ASCII case.
bool glob_matches(const char* g, const char* s) {
  if (*g == '\0') return *s == '\0';
  if (*g == '*') return glob_matches(g + 1, s) || (*s != '\0' && glob_matches(g, s + 1));
  if (*s == '\0') return false;
  return (*g == '?' || fold(*g) == fold(*s)) && glob_matches(g + 1, s + 1);
}

}  // namespace

// Input: one byte of room for the name, the wildcard, then up to 48 entry names, separated by '\n'; an entry's
// first byte picks its kind (0: regular file, as in fuzz_make_entry).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const size_t capacity = data[0] % 64 + 1;
  std::vector<std::string> lines(1);
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == '\n') {
      if (lines.size() == 49) break;
      lines.emplace_back();
    } else {
      lines.back() += char(data[i]);
    }
  }
  std::string glob = fuzz_file_name(lines[0]);
  // Runs of '*' cost the plain matcher exponential time; they mean the same as one.
  glob.erase(std::unique(glob.begin(), glob.end(), [](char a, char b) { return a == '*' && b == '*'; }), glob.end());
  if (glob.empty() || std::count(glob.begin(), glob.end(), '*') > 6) return 0;
  const std::string folder = fuzz_empty_folder("music");
  std::set<std::string> expected;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const std::string name = fuzz_file_name(lines[i].substr(1));
    if (name.empty()) continue;
    const int kind = uint8_t(lines[i][0]) % 4;
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(folder + "/" + name, ec))) continue;  // taken
    fuzz_make_entry(folder + "/" + name, kind);
    if (kind == 0 && name.size() + 1 <= capacity && glob_matches(glob.c_str(), name.c_str())) expected.insert(name);
  }

  std::vector<std::string> got;
  std::vector<char> name(capacity, '\x7f');
  const std::string pattern = folder + "/" + glob;
  const KitSearch search = kit_find_first(pattern.c_str(), name.data(), capacity);
  if (search.id >= 0) {
    do {
      if (std::find(name.begin(), name.end(), '\0') == name.end()) __builtin_trap();  // not terminated in its room
      got.emplace_back(name.data());
    } while (got.size() <= expected.size() && kit_find_next(search, name.data(), capacity) == 0);
    kit_find_close(search);
  }
  if (got != std::vector<std::string>(expected.begin(), expected.end())) __builtin_trap();
  return 0;
}
