// What every menu screen shares: moving through a list with the keys and pads, picking, and drawing the list.
#include "app/menu_list.h"

#include <algorithm>
#include <cstring>

#include "audio/sound_bank.h"
#include "base/fonts.h"
#include "base/input.h"
#include "platform/kit.h"

namespace {

constexpr uint32_t PAD_DOWN_BIT = 0x01u;      // the pad's direction bits
constexpr uint32_t PAD_UP_BIT = 0x08u;
constexpr uint32_t PAD_UPPERCUT_BIT = 0x10u;  // button 1
constexpr uint32_t PAD_STRAIGHT_BIT = 0x40u;  // button 3

}  // namespace

int32_t pad_went_down(uint32_t bit) {
  for (int pad = 0; pad < 2; pad++)
    if ((input.pad_now[pad] & bit) != 0 && (input.pad_prev[pad] & bit) == 0) return 1;
  return 0;
}

MenuKeys read_menu_keys() {
  MenuKeys keys{};
  const bool up = key_pressed(KEY_W) || key_pressed(KEY_UP) || pad_went_down(PAD_UP_BIT) ||
                  pad_went_down(PAD_UPPERCUT_BIT);
  const bool down = key_pressed(KEY_S) || key_pressed(KEY_DOWN) || pad_went_down(PAD_DOWN_BIT) ||
                    pad_went_down(PAD_STRAIGHT_BIT);
  keys.move = up == down ? 0 : (up ? -1 : 1);
  keys.pick = (key_pressed(KEY_RETURN) || key_pressed(MENU_KEY_SPACE) || pad_went_down(PAD_START_BIT)) ? 1 : 0;
  keys.back = key_pressed(MENU_KEY_BACKSPACE);
  return keys;
}

int32_t move_cursor(int32_t cursor, int32_t move, int32_t count) {
  int32_t moved = cursor + move;
  if (moved < 0) moved = 0;
  if (moved > count - 1) moved = count - 1;
  if (moved != cursor && count > 0) play_bank_sound(SND_CURSOR);
  return count > 0 ? moved : cursor;
}

void draw_menu_entry(int32_t x, int32_t y, const char* text, bool highlighted, uint32_t colour) {
  if (highlighted) kit_draw_format(x - 22, y, 0xFFD040, fonts.font20, ">");
  kit_draw_format(x, y, highlighted ? 0xFFD040 : colour, fonts.font20, "%s", text);
}

int32_t draw_wrapped(int32_t x, int32_t y, uint32_t colour, KitFont font, uint32_t edge_colour, const char* text,
                     int32_t chars, int32_t step, int32_t lines) {
  constexpr size_t MOST = 120;
  const size_t width = std::clamp<size_t>(static_cast<size_t>(std::max(chars, 1)), 1, MOST);
  const size_t n = std::strlen(text);
  size_t at = 0;
  for (int32_t line = 0; line < lines && at < n; line++, y += step) {
    size_t len = std::min(n - at, width);
    if (n - at > width)
      for (size_t k = len; k > len / 2; k--)
        if (text[at + k] == ' ') {
          len = k;
          break;
        }
    char part[MOST + 1];
    std::memcpy(part, text + at, len);
    part[len] = '\0';
    kit_draw_text(x, y, colour, font, part, edge_colour);
    at += len;
    while (at < n && text[at] == ' ') at++;
  }
  return y;
}
