// Pause: a local match stops on P or a pad's Start and offers to resume or to go back to the title.
#pragma once
#include <cstdint>

// The pause menu's entries.
enum PauseEntry : int32_t { PauseResume = 0, PauseToTitle, PAUSE_ENTRIES };

struct PauseMenu {
  int32_t on;      // 1 while the battle stands paused
  int32_t cursor;  // the highlighted entry (PauseEntry)
};
extern PauseMenu pause_menu;

// Not paused.
void reset_pause_menu();
// 1 when the battle running may be paused: a live match a player takes part in (not a replay, the demonstration or
// the computer against itself; a network match never runs this way).
bool pause_allowed();
// The pause's part of a battle frame: enters the pause on P or a pad's Start, and while paused reads the menu (P or
// Start again resumes, R goes back to the title as in any battle) and draws the battle as it stands with the menu
// over it. True when the frame was a paused one: the rules are not stepped and nothing is recorded.
bool run_pause_frame();
