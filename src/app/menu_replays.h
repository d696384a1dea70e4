// The replay list: the library's matches on a screen of the title, to watch any of them or mark one to keep; and the
// keeping of every live match a player took part in when it ends.
#pragma once
#include <cstdint>

#include "replay/library.h"

struct ReplayList {
  int32_t on;             // 1 while the list shows in place of the title
  int32_t cursor;         // the highlighted row: 0 BACK, k the library's entry k - 1
  int32_t top;            // the first row shown
  ReplayLibrary library;  // the matches, newest first, as read when the list opened
};
extern ReplayList replay_list;

// The match in play, to keep in the library when it ends.
struct LiveMatch {
  int32_t pending;        // 1 from the start of a match a player takes part in until it is kept
  int32_t side_level[3];  // by side: 0 a player, else the computer's level
};
extern LiveMatch live_match;

void reset_replay_list();
// Opens the list, read afresh from the disk, with BACK highlighted.
void open_replay_list();
// One frame of the list: its keys (up, down, Enter to watch or go back, K to mark or unmark, Backspace back) and its
// drawing.
void run_replay_list();
// A live match begins: kept when it ends, unless the computer plays both sides.
void begin_live_match(int32_t red_level, int32_t blue_level);
// Once the battle is over (back on the title, or the game ending in a battle): the match is kept in the library with
// today's date, its sides and its wins, within REPLAY_KEEP.
void keep_live_match();
