// What a player can see of a battle on one frame: both boxers' states, how long they have been in them, hit points,
// the round's timer and the wins. Nothing hidden (queued punches, this frame's requests) is in it.
#pragma once
#include <cstdint>

struct SeenBoxer {
  int32_t state;        // BoxerState on screen (also its motion)
  int32_t state_frame;  // frames it has been in that state
  int32_t hp;           // hit points (the gauge)
};

struct Sight {
  int32_t phase;        // RoundPhase
  int32_t phase_frame;  // frames since the phase began
  int32_t round_timer;  // frames left in the Fight
  int32_t wins[3];      // rounds won by side: [1] Red, [2] Blue
  int32_t start_hp[3];  // starting hit points by side (the full gauge)
  SeenBoxer boxer[3];   // [1] Red, [2] Blue
};

// The battle as the screen shows it now: the rule records after the last step, before this frame's requests.
Sight look_at_battle();

// What the screen tells of a boxer's state, worked out from the attack table and the punch timings.
// Frames a hit or guard reaction lasts (0 for any other state).
int32_t reaction_length(int32_t state);
// The defence a boxer has in `state` at `state_frame`, as its motion shows it (Defence values).
int32_t visible_defence(int32_t state, int32_t state_frame);
