// The input history overlay: each side's recent punch requests listed down its edge of the screen during a replay.
#include "replay/history.h"

#include <cstring>

#include "base/fonts.h"
#include "base/request.h"
#include "platform/kit_draw.h"

InputHistory input_history;

namespace {

struct Letter {
  uint8_t bit;      // the request's bit in a history entry
  const char* text; // the letter drawn
  uint32_t colour;
};
// Red's column tests the letters in this order, Blue's in the reverse one, so both read J, S, H, U from the left.
constexpr Letter LETTERS[4] = {
    {REQUEST_JAB, "J", 0xFF4040},
    {REQUEST_STRAIGHT, "S", 0x4040FF},
    {REQUEST_HOOK, "H", 0xFF40FF},
    {REQUEST_UPPERCUT, "U", 0x40FF40},
};
constexpr int32_t ROWS = 16;

void draw_column(const uint8_t* entries, bool red) {
  for (int32_t i = 0; i < ROWS; i++) {
    const int32_t y = 100 + 30 * i;
    if (y >= 580 || entries[i] == 0) break;
    int32_t n = 0;
    for (int32_t l = 0; l < 4; l++) {
      const Letter& letter = LETTERS[red ? l : 3 - l];
      if ((entries[i] & letter.bit) == 0) continue;
      const int32_t x = red ? 15 + 30 * n : 765 - 30 * n;
      kit_draw_text(x, y, letter.colour, fonts.font20, letter.text, 0x000000);
      n++;
    }
  }
}

void push_history(uint8_t (&list)[16], uint8_t nibble) {
  if (nibble == 0) return;
  // Copied out first so both copies are of a fixed size that does not overlap: a few moves in place of a call.
  uint8_t old[16];
  std::memcpy(old, list, sizeof old);
  std::memcpy(list + 1, old, 15);
  list[0] = nibble;
}

}  // namespace

void clear_input_history() { std::memset(&input_history, 0, sizeof input_history); }

void push_input_history(uint8_t byte) {
  push_history(input_history.red, side_requests(byte, 1));
  push_history(input_history.blue, side_requests(byte, 2));
}

void draw_input_history() {
  draw_column(input_history.red, true);
  draw_column(input_history.blue, false);
}
