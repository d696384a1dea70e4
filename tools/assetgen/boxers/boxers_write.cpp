// Writing both boxers and their motions as files.
#include <cstdio>
#include "boxers_gen.h"
#include "platform/mmd/mmd_write.h"

namespace boxers {

bool write_boxers(const std::string& dir, std::string& error) {
  const Proportions p;
  std::vector<uint8_t> bytes;
  // The motions fit both sides alike; each side gets its own copies under its own name.
  std::vector<std::vector<uint8_t>> motions(16);
  for (int state = 0; state < 16; ++state) vmd_write(make_motion(state, p), motions[size_t(state)]);
  for (int side = 1; side <= 2; ++side) {
    const std::string stem = dir + (side == 1 ? "/player_red" : "/player_blue");
    bytes.clear();
    if (!pmx_write(make_boxer_model(side, p), bytes, error)) return false;
    if (!mmd_write_file((stem + ".pmx").c_str(), bytes, error)) return false;
    for (int state = 0; state < 16; ++state) {
      char number[8];
      std::snprintf(number, sizeof number, "%03d", state);
      if (!mmd_write_file((stem + number + ".vmd").c_str(), motions[size_t(state)], error)) return false;
    }
  }
  return true;
}

}  // namespace boxers
