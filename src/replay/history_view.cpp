// The input history overlay: each side's recent punch requests listed down its edge of the screen during a replay.
#include <cstdint>

#include "app/settings.h"
#include "platform/kit.h"
#include "replay/replay.h"

namespace {

struct Letter {
  uint8_t bit;      // the request's bit in a history entry
  const char* text; // the letter drawn
  uint32_t colour;
};
// Red's column tests the letters in this order, Blue's in the reverse one, so both read J, S, H, U from the left.
constexpr Letter kLetters[4] = {
    {0x2, "J", 0xFF4040},  // Jab
    {0x4, "S", 0x4040FF},  // Straight
    {0x8, "H", 0xFF40FF},  // Hook
    {0x1, "U", 0x40FF40},  // Uppercut
};
constexpr int32_t kRows = 16;

void draw_column(const uint8_t* entries, bool red) {
  for (int32_t i = 0; i < kRows; i++) {
    const int32_t y = 100 + 30 * i;
    if (y >= 580 || entries[i] == 0) break;
    int32_t n = 0;
    for (int32_t l = 0; l < 4; l++) {
      const Letter& letter = kLetters[red ? l : 3 - l];
      if ((entries[i] & letter.bit) == 0) continue;
      const int32_t x = red ? 15 + 30 * n : 765 - 30 * n;
      kit_draw_text(x, y, letter.colour, fonts.font20, letter.text, 0x000000);
      n++;
    }
  }
}

}  // namespace

void draw_input_history() {
  draw_column(input_history.red, true);
  draw_column(input_history.blue, false);
}
