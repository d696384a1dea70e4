// What every menu screen shares: moving through a list with the keys and pads, picking, and drawing the list.
#pragma once
#include <cstdint>

#include "platform/kit_handles.h"

// Scan codes the menus read beside the game's own keys.
inline constexpr int32_t MENU_KEY_SPACE = 0x39;      // Space: picks, like Enter
inline constexpr int32_t MENU_KEY_BACKSPACE = 0x0E;  // Backspace: leaves a screen, back to the one before
// A pad's Start button (button 8 of the bit set), the pads' pause and pick button.
inline constexpr uint32_t PAD_START_BIT = 0x10u << 7;

// What a frame's controls ask of a menu.
struct MenuKeys {
  int32_t move;  // -1 up, 1 down, 0 neither
  int32_t pick;  // 1: the highlighted entry is chosen (Enter, Space or a pad's Start)
  int32_t back;  // 1: Backspace
};

// 1 when a pad (either) has `bit` down in this frame and up in the last.
int32_t pad_went_down(uint32_t bit);
// The menu reading of this frame: up with W, the Up arrow, a pad's up or its uppercut button; down with S, the Down
// arrow, a pad's down or its straight button; each on the frame it goes down.
MenuKeys read_menu_keys();
// The cursor moved by `move` over `count` entries, stopping at the first and the last (no wrapping round, so a stray
// up never lands on the list's end); plays the cursor sound when it moves.
int32_t move_cursor(int32_t cursor, int32_t move, int32_t count);
// One entry of a list at (x, y): the highlighted one in yellow behind a marker, the others in `colour`.
void draw_menu_entry(int32_t x, int32_t y, const char* text, bool highlighted, uint32_t colour);
// Draws `text` from (x, y) in lines of at most `chars` characters (up to 120), each broken at a space in its second
// half where there is one, `step` pixels apart, at most `lines` of them. Returns the y of the line after the last.
int32_t draw_wrapped(int32_t x, int32_t y, uint32_t colour, KitFont font, uint32_t edge_colour, const char* text,
                     int32_t chars, int32_t step, int32_t lines);
