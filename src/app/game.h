// The entry point and the two bookends of the game: loading and releasing everything.
#pragma once

// The whole program: settings, kit start-up, the frame loop, kit end. 0 after a normal end, -1 when the kit cannot
// start.
int game_main();
// Everything the game holds, in its fixed order; called once by the frame loop before its first frame.
void load_game();
// The mirror of load_game; called once by the frame loop after its last frame.
void unload_game();
// Creates the four fonts of the FontSet.
void create_fonts();
