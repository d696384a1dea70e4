// The title screen, the scenes and the three ways into a battle.
#pragma once
#include <cstdint>

enum Scene : int32_t { NoScene = -1, Title = 0, Battle = 2 };

extern Scene scene;          // the current scene
extern int32_t idle_frames;  // title frames in a row with neither a versus start nor P

// The title scene with no idle frames, as load_game leaves it.
void reset_title();
// One frame of the title: its input, then its drawing.
void run_title_frame();
