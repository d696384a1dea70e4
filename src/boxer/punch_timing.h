// The frames the boxers' rules and their motions share: each punch's launch, queue window and end, the uppercut's
// second blow, and the frame each fall lands the body on the canvas. The rules and the sound cues read them here, and
// the motion generator (tools/assetgen/boxers) shapes the default motions on the same table.
#pragma once
#include <cstdint>

// What a punch does on the frames of its state: when it launches, when its queue window opens, when it ends.
struct PunchTiming {
  int32_t launch;        // state_frame of the (first) blow
  int32_t window_start;  // first state_frame in which a next punch may be queued
  int32_t end;           // state_frame at which the punch gives way (the length of its motion)
};
// Indexed by Action (Jab, Straight, Hook, Uppercut). The uppercut also strikes again one frame after its launch.
inline constexpr PunchTiming PUNCH_TIMING[4] = {
    {3, 32, 40},
    {5, 52, 60},
    {13, 52, 60},
    {5, 92, 100},
};
// The uppercut's second blow, which also leaves it open to a counter.
inline constexpr int32_t UPPERCUT_SECOND_LAUNCH = 6;

// The motion frame on which a knock-down lands the body on the canvas (its thud), by the punch that caused it
// (Jab, Straight, Hook, Uppercut); each fall is as slow as a body falls.
inline constexpr int32_t DOWN_LANDS[4] = {66, 44, 72, 74};
// The same for the long uppercut reaction, which sits the boxer down and brings him up again.
inline constexpr int32_t UPPERCUT_REACTION_LANDS = 57;
