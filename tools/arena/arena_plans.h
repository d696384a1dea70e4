// The arena's simple strategies for the exploit search: one key, turtles that answer, chip leads, openers,
// reversals, baits, jab pressure and players who mix their punches at random, each a few numbers, with human reaction times drawn per change on screen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ai/sight.h"

// A mixing player's odds, in per cent by punch (jab, straight, hook, uppercut); the rest of 100 presses nothing.
struct PlanMix {
  int32_t lead[4];     // from guard, once it has stood wait_min to wait_max frames and sees the other stand
  int32_t follow[4];   // as a punch of its own ends, whatever it met
  int32_t reverse[4];  // as a hit or guard reaction of its own ends
  int32_t wait_min;    // fewest frames stood before a lead
  int32_t wait_max;    // most (drawn each time)
};

// One simple strategy. Actions are ActionJab..ActionUppercut, ActionNone for none.
struct Plan {
  std::string name;      // as the search prints it and the command line takes it
  std::string family;    // the family it belongs to
  int32_t hold;          // pressed on every frame
  int32_t tap;           // pressed on every other frame
  int32_t beat;          // pressed once its boxer has stood beat_min to beat_max frames (drawn each time)
  int32_t beat_min;      // fewest frames stood before the beat's press
  int32_t beat_max;      // most frames stood before the beat's press
  int32_t react_mean;    // frames from a change of the other boxer's motion to seeing it; 0: reacts to nothing
  int32_t react_spread;  // the reaction is drawn evenly from mean - spread to mean + spread
  int32_t answer_hooks;  // 1: an uppercut into a hook seen while it can be met
  int32_t punish;        // 1: a straight into an open uppercut or a recovering punch
  int32_t reversal;      // queued at the end of every hit or guard reaction of its own
  int32_t reversal_pct;  // per cent of reactions it does so
  int32_t chain;         // queued at the end of a punch of its own that met the other boxer
  int32_t chain_pct;     // per cent of such punches it does so
  int32_t opener;        // pressed at the bell
  int32_t lead_only;     // 1: its beat only while it is not ahead (takes a lead and waits)
  int32_t mixes;         // 0: none; 1: plays mix[0]; 2: mix[0] in odd rounds, mix[1] in even ones
  PlanMix mix[2];        // a mixing player's odds (its beat, reversal and chain above are then unused)
};

// A plan's state within one match.
struct PlanState {
  uint64_t random;       // its own generator
  int64_t frame;         // battle frames so far
  Sight seen[32];        // the screen by frame
  int64_t view;          // frame of the screen it has taken in
  int32_t lag;           // its present reaction time
  int32_t beat_at;       // stance frame of its next beat press
  int64_t decided;       // start frame of the reaction or punch whose follow-up it has settled
  int32_t round;         // rounds begun so far (a switching player changes with them)
  int32_t last_phase;    // the phase on the frame before
};

// Every strategy the exploit search tries, family by family.
const std::vector<Plan>& exploit_plans();
// The plan of that name, or nullptr.
const Plan* find_plan(const std::string& name);
void start_plan(PlanState& s, uint64_t seed);
// The side's nibble for this frame.
uint8_t plan_requests(const Plan& p, PlanState& s, int side, const Sight& now);
