// The paced frame loop and its scene dispatch (the pacing and the frame-rate measurement are in frame_clock).
#pragma once
#include <cstdint>

#include "app/frame_clock.h"

struct NetplayRequest;

// load_game, the frames, unload_game; returns when the game is to end. With a netplay request (--host, --join) the
// link is opened after loading and netplay owns the frames until its match has ended. 0, or -1 when the link could
// not be opened.
int32_t run_frame_loop(const NetplayRequest* request = nullptr);
// One frame of the current scene, the frame-rate overlay and the presentation.
void run_scene();
