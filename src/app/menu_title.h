// The title menu: the ways into the game as a list over the title, and who plays each side of the match it starts.
#pragma once
#include <cstdint>

#include "match/title.h"

// What an entry of the title menu does when picked.
enum TitleEntry : int32_t {
  EntryVersus = 0,             // two players
  EntryRedVsComputer,          // Red plays the computer
  EntryComputerVsBlue,         // Blue plays the computer
  EntryComputerVsComputer,     // the computer against itself
  EntryLevel,                  // the computer's level, one up each pick (back to 1 after the last)
  EntryWatchLast,              // the last match played back
  EntryReplays,                // the replay library's list
  EntryTraining,               // training against a dummy, with frame data
  EntryOptions,                // the options screen
  EntryNetwork,                // hosting, joining or watching a network match
  EntryQuit,                   // ends the game
  TITLE_ENTRIES,
};

struct TitleMenu {
  int32_t cursor;    // the highlighted entry (TitleEntry)
  int32_t level;     // the computer's level the menu set; 0: CPU_LEVEL's
  int32_t on_title;  // 1 while the title runs; 0 after a battle, so the cursor starts on VERSUS again
  int32_t quit;      // 1 once QUIT was picked: the frame loop ends after this frame
};
extern TitleMenu title_menu;

// Cursor on VERSUS, the level from the settings, no quit.
void reset_title_menu();
// The computer's level for a match started now: the menu's, else CPU_LEVEL's.
int32_t computer_level();
// One title frame with its menu: the list's keys, the title's own frame (its keys keep their meaning; Enter picks the
// highlighted entry, VERSUS unless the cursor moved), the computer started on its sides, the list drawn over it.
void run_title_screen();
// The computer set on the sides a title start gives it (none for a replay or two players), from this frame's count.
void start_players(TitleStart started);
