// The computer opponent: plays one side through the same four requests a player has. It sees the screen (ai/sight.h)
// and notices each change in the other boxer's motion only after a reaction time drawn for that change from its
// level's distribution; how far into a motion the other boxer is, it counts with an error of its own. Its choices
// depend on what it has noticed, its own presses and its own random generator, seeded when the match starts.
#pragma once
#include <cstdint>

#include "ai/opponent_level.h"
#include "ai/sight.h"
#include "match/opponent_state.h"

// No side played by the computer.
void reset_opponents();
// The computer plays `side` at `level` (clamped to 1..OPPONENT_LEVELS) from the match's start; `seed` starts its
// generator. Level 0 gives the side back to its player.
void start_opponent(int side, int32_t level, uint64_t seed);
// The side's nibble for this battle frame: looks at the battle (look_at_battle) and decides.
uint8_t opponent_requests(int side);
// The decision itself, for a sight given from outside (tools, tests): remembers it and returns the nibble.
uint8_t opponent_decide(Opponent& o, const Sight& now);
// A boxer's course one frame on with a request, as the state rules run it when no blow lands (ActionNone none).
void step_pose(OpponentPose& pose, int32_t action);
