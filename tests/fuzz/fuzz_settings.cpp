// Fuzzes the option.ini reader: any bytes as the file must read without a crash, and a key whose value is read twice
// gives the same answer; a missing key always gives the fallback it was asked with. The same bytes as the player's
// key rows must leave a table in which every row has a key (or button) it may have and no two rows share one.
#include <cstdint>
#include <vector>

#include "base/key_bindings.h"
#include "base/settings.h"
#include "kit_record.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The file is kept in the recording kit's memory, where the reader's file streams find it.
  const char* path = "option.ini";
  rec::reset();
  rec::put_file(path, std::vector<uint8_t>(data, data + size));
  read_settings(path);
  const char* keys[][2] = {{"General", "FULL_SCREEN"}, {"General", "SHOW_FPS"}, {"Gameplay", "PLAYER1_HP"},
                           {"Gameplay", "SHOW_EFFECT"}};
  for (const auto& k : keys) {
    const int32_t a = read_ini_int(k[0], k[1], 7, path);
    check(a == read_ini_int(k[0], k[1], 7, path));
  }
  check(read_ini_int("General", "NO SUCH KEY\n", -5, path) == -5);
  check(settings.PLAYER_HP[0] == 0);
  reset_bindings();
  const uint32_t rows = read_bindings(path, nullptr);
  check(rows < (1u << BINDING_ROWS));
  for (int32_t row = 0; row < BINDING_ROWS; row++) {
    check(binding_refusal(row, binding_of(bindings, row)) == nullptr);
    for (int32_t other = row + 1; other < BINDING_ROWS; other++)
      if (is_pad_row(row) == is_pad_row(other)) check(binding_of(bindings, row) != binding_of(bindings, other));
  }
  check(rec::open_files() == 0);  // every read closes its file
  return 0;
}
