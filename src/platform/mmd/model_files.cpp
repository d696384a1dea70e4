// Finding a model's files on a case-sensitive file system: texture paths as the model stores them, numbered motions.
#include "platform/mmd/model_files.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The motion numbers looked for run 000..999.
constexpr int MAX_MOTIONS = 1000;

// Only ASCII letters change, so the bytes of a UTF-8 name in another script pass through and must
// match exactly.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool equal_nocase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The error_code form keeps fs::exists from throwing: a path that cannot be examined, for instance
// for lack of permission, counts as missing.
bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::path(path), ec) && !ec;
}

// Names of the entries of a folder ("" is the working folder), sorted in byte order; empty if it cannot be read.
std::vector<std::string> list_folder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // An empty path cannot be opened as a folder, so "" becomes ".". An error here or in increment
  // ends the loop instead of throwing.
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) names.push_back(it->path().filename().string());
  // Directory order is unspecified. Both callers take the first match they meet, so this sort
  // makes their choice repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// The slash stays on so that callers can append a file name directly: "models/a/b.pmx" gives
// "models/a/".
std::string mmd_folder_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string mmd_stem_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  // A dot in first place belongs to the name, so ".pmx" stays whole, while "a.b.pmx" gives "a.b".
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string mmd_find_path_nocase(const std::string& folder, const std::string& relative) {
  std::vector<std::string> parts;
  std::string part;
  // The added "/" flushes the last part. Empty parts are dropped, so "tex//Skin.png" gives "tex"
  // and "Skin.png", and a leading separator still resolves under the folder.
  for (char c : relative + "/") {
    if (c == '/' || c == '\\') {
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (parts.empty()) return {};
  std::string at = folder;
  if (!at.empty() && at.back() != '/') at += '/';
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& want = parts[i];
    std::string next;
    if (want == "..") {
      next = at + "../";
    } else if (exists(at + want)) {
      next = at + want;
    } else {
      for (const std::string& name : list_folder(at))
        if (equal_nocase(name, want)) { next = at + name; break; }
      if (next.empty()) return {};
    }
    at = next;
    // The last part gets no slash, so the result can name a file.
    if (i + 1 < parts.size() && at.back() != '/') at += '/';
  }
  return at;
}

std::string mmd_find_file_nocase(const std::string& folder, const std::string& relative) {
  const std::string at = mmd_find_path_nocase(folder, relative);
  std::error_code ec;
  return !at.empty() && fs::is_regular_file(fs::path(at), ec) ? at : std::string();
}

std::vector<std::string> mmd_find_motions(const std::string& model_path) {
  const std::string folder = mmd_folder_of(model_path);
  const std::string stem = mmd_stem_of(model_path);
  // The first file in byte order for each number.
  std::map<int, std::string> by_number;
  for (const std::string& name : list_folder(folder)) {
    // Three digits and ".vmd" must fit after the stem without overlapping, which also keeps d[0]
    // to d[2] inside the name. For the stem "miku" the shortest match is "miku000.vmd", 11
    // characters.
    if (name.size() < stem.size() + 3 + 4) continue;
    if (!equal_nocase(name.substr(0, stem.size()), stem)) continue;
    if (!equal_nocase(name.substr(name.size() - 4), ".vmd")) continue;
    const char* d = name.c_str() + stem.size();
    if (d[0] < '0' || d[0] > '9' || d[1] < '0' || d[1] > '9' || d[2] < '0' || d[2] > '9') continue;
    // Whatever stands between the digits and the extension is ignored: "miku012_wave.vmd" is
    // number 12.
    int number = (d[0] - '0') * 100 + (d[1] - '0') * 10 + (d[2] - '0');
    by_number.emplace(number, name);  // names come sorted, so the first kept is the smallest
  }
  std::vector<std::string> paths;
  for (int n = 0; n < MAX_MOTIONS; ++n) {
    auto it = by_number.find(n);
    // A gap ends the list: with 000, 001 and 003 present, only the first two are returned.
    if (it == by_number.end()) break;
    paths.push_back(folder + it->second);
  }
  return paths;
}
