// What the game library may include: its own folders, the kit's headers and the C++ standard library; and a folder
// only its own floor or the floors below.
#pragma once
#include <regex>
#include <set>
#include <string>
#include <utility>

// The game library's folders under src/.
inline constexpr const char* GAME_FOLDERS[] = {"app", "base", "match", "boxer", "view", "replay", "audio", "ai", "net", "training"};

// The headers of the C++ standard library (C++20), the C ones in their <cxxx> form.
inline const std::set<std::string>& standard_headers() {
  static const std::set<std::string> names = {
      "algorithm", "any", "array", "atomic", "barrier", "bit", "bitset", "cassert", "cctype", "cerrno", "cfenv",
      "cfloat", "charconv", "chrono", "cinttypes", "climits", "clocale", "cmath", "codecvt", "compare", "complex",
      "concepts", "condition_variable", "coroutine", "csetjmp", "csignal", "cstdarg", "cstddef", "cstdint", "cstdio",
      "cstdlib", "cstring", "ctime", "cuchar", "cwchar", "cwctype", "deque", "exception", "execution", "expected",
      "filesystem", "format", "forward_list", "fstream", "functional", "future", "initializer_list", "iomanip",
      "ios", "iosfwd", "iostream", "istream", "iterator", "latch", "limits", "list", "locale", "map", "memory",
      "memory_resource", "mutex", "new", "numbers", "numeric", "optional", "ostream", "queue", "random", "ranges",
      "ratio", "regex", "scoped_allocator", "semaphore", "set", "shared_mutex", "source_location", "span",
      "sstream", "stack", "stdexcept", "stop_token", "streambuf", "string", "string_view", "syncstream",
      "system_error", "thread", "tuple", "type_traits", "typeindex", "typeinfo", "unordered_map", "unordered_set",
      "utility", "valarray", "variant", "vector", "version"};
  return names;
}

// Empty when the line includes nothing or something allowed; otherwise the header it includes.
inline std::string disallowed_include(const std::string& line) {
  static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::smatch m;
  if (!std::regex_search(line, m, include)) return {};
  const std::string name = m[2];
  if (m[1] == "<") return standard_headers().count(name) ? std::string{} : name;
  if (name.rfind("platform/kit", 0) == 0 && name.find('/', 9) == std::string::npos) return {};
  for (const char* folder : GAME_FOLDERS)
    if (name.rfind(std::string(folder) + "/", 0) == 0 && name.find("..") == std::string::npos) return {};
  return name;
}

// The floors, lowest first: base; replay and audio; boxer; match; view; ai, net and training; app. A folder's sources include
// the headers of their own floor and the floors below, never above. -1 for a name that is no folder of the game.
inline int floor_of(const std::string& folder) {
  static const std::pair<const char*, int> floors[] = {{"base", 0}, {"replay", 1}, {"audio", 1}, {"boxer", 2},
                                                       {"match", 3}, {"view", 4},   {"ai", 5},    {"net", 5},
                                                       {"training", 5}, {"app", 6}};
  for (const auto& [name, floor] : floors)
    if (folder == name) return floor;
  return -1;
}

// Empty when the line, in a source of `folder`, includes nothing above that folder's floor; otherwise the header.
inline std::string upward_include(const std::string& folder, const std::string& line) {
  static const std::regex include(R"(^\s*#\s*include\s*"([a-z_]+)/[^"]+")");
  std::smatch m;
  if (!std::regex_search(line, m, include)) return {};
  const int to = floor_of(m[1]);
  return to > floor_of(folder) ? line.substr(line.find('"') + 1, line.rfind('"') - line.find('"') - 1) : std::string{};
}

