// The options screen: the settings a player changes in the game, in effect at once and kept in the player's own file
// (player.ini beside option.ini, read after it; option.ini is never written).
#pragma once
#include <cstdint>

inline constexpr const char* PLAYER_SETTINGS_PATH = "./player.ini";

struct OptionsScreen {
  int32_t on;      // 1 while the options show in place of the title
  int32_t cursor;  // the highlighted row (the last is BACK)
  uint32_t mine;   // bit per row: the player's file sets it (read from it or changed here), so it is written there
  int32_t unsaved; // 1 when the last change could not be written to the player's file
};
extern OptionsScreen options_screen;

void reset_options_screen();
// Reads the player's file over the settings option.ini gave (and its key bindings over the defaults): only the keys
// it holds change.
void read_player_settings(const char* path);
// Writes the rows the player set, and only those (the key rows too), to the player's file: whole into a scratch file,
// then put in its place, so a full disk or a write that fails leaves the file as it was (`unsaved` says so).
void write_player_settings();
// Opens the screen with its first row highlighted.
void open_options();
// One frame of the screen: up and down move, left and right (arrows, A and D) change the row's value at once and
// write the player's file; Enter on BACK or Backspace goes back to the title.
void run_options();
