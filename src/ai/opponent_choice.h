// The computer opponent's choice of a request, given what it has taken in; used by ai/opponent.cpp alone.
#pragma once
#include <cstdint>

#include "ai/opponent.h"

// Everything one decision works with.
struct OpponentDecision {
  Opponent& o;
  const OpponentLevel& level;
  int64_t t;          // this battle frame (the step the press goes into)
  const Sight& seen;  // the newest screen it has taken in (hit points, the clock)
  OpponentPose me;    // its own boxer after the last step, as it works it out
  int32_t wait;       // steps from a press now to the punch it starts; -1 when a press now is ignored
};

// The Action it presses this frame, ActionNone for none.
int32_t opponent_choose(OpponentDecision& d);

// Helpers shared with the perception side.
bool opponent_is_punch(int32_t state);
bool opponent_is_reaction(int32_t state);  // a hit or guard reaction, with a queue window at its end
int32_t opponent_end(int32_t state);       // state_frame at which a punch or reaction ends, 0 for others
int32_t opponent_window(int32_t state);    // first state_frame of the queue window, -1 without one
bool opponent_chance(Opponent& o, int32_t per_mille);
