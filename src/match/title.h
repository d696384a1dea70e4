// The title screen, the scenes and the three ways into a battle.
#pragma once
#include <cstdint>

enum Scene : int32_t { NoScene = -1, Title = 0, Battle = 2 };

extern Scene scene;          // the current scene
extern int32_t idle_frames;  // title frames in a row with neither a versus start nor P

// The title scene with no idle frames, as load_game leaves it.
void reset_title();
// How a title frame sent the game into a battle.
enum TitleStart : int32_t {
  TitleStay = 0,            // no battle: the title goes on
  TitleVersus,              // two players (a jab or Enter)
  TitleRedVsComputer,       // Red plays, the computer takes Blue (C)
  TitleComputerVsBlue,      // the computer takes Red, Blue plays (V)
  TitleComputerVsComputer,  // the computer on both sides (M)
  TitleWatchLast,           // the last match played back (P)
  TitleDemo,                // the demonstration after the idle frames
};

// One frame of the title: its input, then its drawing. `picked` is a start chosen on the menu, taken as its key would
// be; `enter_starts_versus` false when Enter went to the menu this frame. Returns how a battle began (TitleStay:
// none); the caller then says who plays each side.
TitleStart run_title_frame(TitleStart picked = TitleStay, bool enter_starts_versus = true);
