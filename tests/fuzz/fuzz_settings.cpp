// Fuzzes the option.ini reader: any bytes as the file must read without a crash, and a key whose value is read twice
// gives the same answer; a missing key always gives the fallback it was asked with.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/settings.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

std::string temp_path() {
  static std::string path;
  if (path.empty()) path = "/tmp/kdz-fuzz-settings-" + std::to_string(getpid()) + ".ini";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = temp_path();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  read_settings(path.c_str());
  const char* keys[][2] = {{"General", "FULL_SCREEN"}, {"General", "SHOW_FPS"}, {"Gameplay", "PLAYER1_HP"},
                           {"Gameplay", "SHOW_EFFECT"}};
  for (const auto& k : keys) {
    const int32_t a = read_ini_int(k[0], k[1], 7, path.c_str());
    check(a == read_ini_int(k[0], k[1], 7, path.c_str()));
  }
  check(read_ini_int("General", "NO SUCH KEY\n", -5, path.c_str()) == -5);
  check(settings.PLAYER_HP[0] == 0);
  return 0;
}
