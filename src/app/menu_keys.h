// The keys screen, opened from the options: each side's four punch keys and the pad's four punch buttons bound anew,
// a key bound twice settled by a swap, the game's own keys refused, a way back to the defaults; kept in player.ini.
#pragma once
#include <cstdint>

#include "base/key_bindings.h"

// The rows after the bindings.
inline constexpr int32_t KEYS_DEFAULT_ROW = BINDING_ROWS;   // every key and button back as they came
inline constexpr int32_t KEYS_BACK_ROW = BINDING_ROWS + 1;  // back to the options

struct KeysScreen {
  int32_t on;        // 1 while the keys screen shows in place of the options
  int32_t cursor;    // the highlighted row: a binding row, KEYS_DEFAULT_ROW or KEYS_BACK_ROW
  int32_t waiting;   // 1 while the highlighted row waits for its new key (or pad button)
  uint32_t mine;     // bit per binding row: the player's file holds it (read from it or changed here)
  char said[160];    // the last line of what a change did, or why it was refused
  int32_t said_bad;  // 1 when `said` tells of a refusal (drawn in red)
  int32_t opening;   // 1 on the frame the screen opened: the key that opened it is not read again
  int32_t bad_rows;  // key rows of the player's file that could not be taken (each kept its key; said on stderr)
};
extern KeysScreen keys_screen;

void reset_keys_screen();
// Reads the player's file's key rows over the defaults; the rows it holds are the player's from then on.
void read_player_bindings(const char* path);
// Opens the screen with its first row highlighted.
void open_keys_screen();
// One frame of the screen: up and down move; Enter (or a pad's Start) on a row waits for the next key (a key row) or
// pad button (a pad row), Backspace while waiting gives up; left and right step a pad row through the buttons (for a
// pad without face buttons, or none plugged in yet). Every change is in effect at once and written to player.ini.
void run_keys_screen();
