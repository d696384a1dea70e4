// What a player can see of a battle on one frame (the Sight record, match/opponent_state.h), taken from the rules, and
// what the screen tells of a boxer's state.
#pragma once
#include <cstdint>

#include "match/opponent_state.h"

// The battle as the screen shows it now: the rule records after the last step, before this frame's requests.
Sight look_at_battle();

// What the screen tells of a boxer's state, worked out from the attack table and the punch timings.
// Frames a hit or guard reaction lasts (0 for any other state).
int32_t reaction_length(int32_t state);
// The defence a boxer has in `state` at `state_frame`, as its motion shows it (Defence values).
int32_t visible_defence(int32_t state, int32_t state_frame);
