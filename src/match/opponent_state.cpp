// The computer opponents' records by side, kept with the rules.
#include "match/opponent_state.h"

Opponent opponents[3];

bool computer_plays(int side) { return (side == 1 || side == 2) && opponents[side].side == side; }
