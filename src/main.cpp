// The program's entry point: the game takes no arguments.
#include "app/game.h"

int main() { return game_main(); }
