// The computer opponent's choice of a request, given what it has taken in; used by ai/opponent.cpp alone.
#pragma once
#include <cstdint>

#include "ai/opponent_level.h"
#include "ai/sight.h"
#include "match/opponent_state.h"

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
