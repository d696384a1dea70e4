// The two bookends of a run: loading everything the game holds, and releasing it.
#pragma once

// Everything the game holds, in its fixed order; called once by the frame loop before its first frame.
void load_game();
// The mirror of load_game; called once by the frame loop after its last frame.
void unload_game();
