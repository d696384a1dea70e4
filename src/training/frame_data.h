// Training's frame data: what each boxer's state says of its frames, and the advantage and kind of the last blow,
// all read from the rules' records after a step and never fed back into them.
#pragma once
#include <cstdint>

#include "boxer/boxer.h"

// Frames until free of a boxer that stays down for the rest of the round.
inline constexpr int32_t NEVER_FREE = -1;

// One boxer's frames as its state stands.
struct BoxerFrames {
  int32_t state;       // BoxerState
  int32_t frame;       // frames in that state (state_frame)
  int32_t until_free;  // steps until the state gives way (to guard or to a punch of its own): 0 in guard,
                       // NEVER_FREE when down
};

// How the last blow that met the other boxer was taken.
enum BlowKind : int32_t { BlowNone = 0, BlowHit, BlowGuarded, BlowStaggered, BlowKnockDown };

// The last blow a side threw that met the other boxer.
struct LastBlow {
  int32_t kind;      // BlowKind
  int32_t action;    // the punch (Action), ActionNone none
  int32_t counter;   // 1: it caught the other boxer open to a counter (CRITICAL)
  int32_t reversal;  // 1: the punch came straight out of a hit or guard reaction (a REVERSAL)
  int32_t damage;    // hit points it took
};

// The frame data kept from step to step (saved with the rules for training's rewind, so it rewinds with them).
struct FrameDataTrack {
  int32_t advantage[3];         // by side: frames the side is free before the other after the last blow; [0] unused
  int32_t advantage_known;      // 1 once a blow has met, while neither boxer is down
  LastBlow last[3];             // by side, the last blow it threw that met; [0] unused
  int32_t punch_reversal[3];    // by side: 1 while its punch under way was thrown as a REVERSAL
  int64_t blows;                // blows that met since training began
};

// A boxer's frames from its record alone.
BoxerFrames boxer_frames(const Boxer& boxer);
// Follows one step: `before` and `after` are both boxers ([1] Red, [2] Blue) as the step found and left them.
void track_frame_data(FrameDataTrack& track, const Boxer before[3], const Boxer after[3]);
// A short upper-case name of a state ("GUARD", "JAB", "HIT BY HOOK", "GUARD REACTION" ...).
const char* state_name(int32_t state);
// A short upper-case name of a punch ("JAB" ...), "-" for none.
const char* action_name(int32_t action);
