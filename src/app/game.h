// The entry point: settings, kit start-up, the frame loop, kit end.
#pragma once

// The whole program. 0 after a normal end, -1 when the kit cannot start.
int game_main();
