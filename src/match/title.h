// The title screen, the scenes and the three ways into a battle.
#pragma once
#include <cstdint>

enum Scene : int32_t { Title = 0, Battle = 2 };
enum PlayMode : int32_t { Versus = 0, Replay = 1, Demo = 2 };

extern int32_t scene;        // the current Scene
extern int32_t idle_frames;  // title frames in a row with neither a versus start nor P

// One frame of the title: its input, then its drawing.
void run_title_frame();
