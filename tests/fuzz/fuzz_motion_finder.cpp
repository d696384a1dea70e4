// Fuzz target: the motions found beside a model in a folder of any names (files, folders, FIFOs, device links). The
// finder must answer the numbers 000, 001, ... in order, each a name of the folder made of the model's name, the
// number, anything, and ".vmd", without regard to case, and stop before a number that has none.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_scratch.h"
#include "platform/mmd/model_files.h"

namespace {

bool same_nocase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = (a[i] >= 'A' && a[i] <= 'Z') ? char(a[i] + 32) : a[i];
    const char y = (b[i] >= 'A' && b[i] <= 'Z') ? char(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// Input: the model's file name, then up to 64 entry names, separated by '\n'; an entry's first byte picks its kind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      if (lines.size() == 65) break;
      lines.emplace_back();
    } else {
      lines.back() += char(data[i]);
    }
  }
  const std::string model_name = fuzz_file_name(lines[0]);
  if (model_name.empty()) return 0;
  const std::string folder = fuzz_empty_folder("motions");
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const std::string name = fuzz_file_name(lines[i].substr(1));
    if (!name.empty()) fuzz_make_entry(folder + "/" + name, uint8_t(lines[i][0]) % 4);
  }
  const std::string model = folder + "/" + model_name;
  const std::string stem = mmd_stem_of(model);
  const std::vector<std::string> found = mmd_find_motions(model);
  if (found.size() > 1000) __builtin_trap();
  for (size_t n = 0; n < found.size(); ++n) {
    const std::string& path = found[n];
    if (path.compare(0, folder.size() + 1, folder + "/") != 0) __builtin_trap();
    const std::string name = path.substr(folder.size() + 1);
    if (name.size() < stem.size() + 7 || !same_nocase(name.substr(0, stem.size()), stem)) __builtin_trap();
    if (!same_nocase(name.substr(name.size() - 4), ".vmd")) __builtin_trap();
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03zu", n);
    if (name.compare(stem.size(), 3, digits) != 0) __builtin_trap();
  }
  return 0;
}
