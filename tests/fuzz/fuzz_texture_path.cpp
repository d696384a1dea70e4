// Fuzz target: texture paths as a PMX file stores them (UTF-16 or UTF-8, either separator, any letter case, "." and
// ".." parts) resolved against a model folder holding files, folders, a FIFO and a device link. A path resolves to a
// regular file or to nothing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_scratch.h"
#include "platform/mmd/mmd_write.h"
#include "platform/mmd/pmx.h"
#include "platform/mmd/model_files.h"

namespace {

const char* const MARK = "@@fuzz-texture@@";

// A small model with one texture named MARK, written in `encoding`, split around the texture's length and bytes.
struct Template {
  std::vector<uint8_t> before, after;
};

Template make_template(uint8_t encoding) {
  PmxModel m;
  m.encoding = encoding;
  m.textures = {MARK};
  std::vector<uint8_t> bytes;
  std::string error;
  if (!pmx_write(m, bytes, error)) std::abort();
  std::vector<uint8_t> mark;
  for (const char* p = MARK; *p; ++p) {
    mark.push_back(uint8_t(*p));
    if (encoding == 0) mark.push_back(0);
  }
  auto at = std::search(bytes.begin(), bytes.end(), mark.begin(), mark.end());
  if (at == bytes.end() || at - bytes.begin() < 4) std::abort();
  Template t;
  t.before.assign(bytes.begin(), at - 4);
  t.after.assign(at + long(mark.size()), bytes.end());
  return t;
}

// The model folder: model/ with a few textures in folders, a folder named like a picture, a FIFO and a device link.
std::string model_folder() {
  static const std::string folder = [] {
    const std::string root = fuzz_empty_folder("texture");
    const std::string model = root + "/model";
    fuzz_make_entry(model, 1);
    fuzz_make_entry(model + "/tex", 1);
    fuzz_make_entry(model + "/tex/sub", 1);
    fuzz_make_entry(model + "/tex/Face.PNG", 0);
    fuzz_make_entry(model + "/tex/face.png", 0);
    fuzz_make_entry(model + "/tex/sub/Body.bmp", 0);
    fuzz_make_entry(model + "/toon01.bmp", 0);
    fuzz_make_entry(model + "/Dir.png", 1);
    fuzz_make_entry(model + "/pipe.png", 2);
    fuzz_make_entry(model + "/zero.png", 3);
    fuzz_make_entry(root + "/outside.png", 0);
    return model + "/";
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Template templates[2] = {make_template(0), make_template(1)};
  if (size < 1 || size > 4096) return 0;
  const Template& t = templates[data[0] & 1];
  const uint32_t length = uint32_t(size - 1);
  std::vector<uint8_t> bytes(t.before);
  for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(length >> (8 * k)));
  bytes.insert(bytes.end(), data + 1, data + size);
  bytes.insert(bytes.end(), t.after.begin(), t.after.end());

  PmxModel model;
  std::string error;
  if (!pmx_read(bytes.data(), bytes.size(), model, error)) return 0;
  for (const std::string& name : model.textures) {
    const std::string found = mmd_find_file_nocase(model_folder(), name);
    std::error_code ec;
    if (!found.empty() && !std::filesystem::is_regular_file(found, ec)) __builtin_trap();
  }
  return 0;
}
