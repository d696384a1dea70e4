// The entry point: settings, kit start-up, the frame loop, kit end.
#pragma once

// The whole program. 0 after a normal end, -1 when the kit cannot start.
int game_main();
// The same with the command line: --host [PORT] or --join HOST[:PORT] plays over the network; any other argument
// is refused with the usage (2).
int game_main(int argc, char** argv);
