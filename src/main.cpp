// The program's entry point: the command line is passed on only for a network match (--host, --join).
#include "app/game.h"

int main(int argc, char** argv) { return game_main(argc, argv); }
