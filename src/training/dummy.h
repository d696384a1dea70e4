// Training's dummy: the other side's requests, from a plan the player sets up (stand and guard, punch on a beat,
// answer with a reversal, or loop a sequence the player recorded on its side). It never draws.
#pragma once
#include <cstdint>

#include "boxer/boxer.h"

enum DummyPlan : int32_t {
  DummyGuard = 0,  // stands still, so it guards
  DummyBeat,       // presses its punch every `every` frames
  DummyReversal,   // guards, and answers every hit or guard reaction with its punch as a REVERSAL
  DummyRecord,     // the player's own controls drive it, recorded from their first press
  DummyPlayback,   // loops what was recorded
  DUMMY_PLANS,
};

// Frames a recording holds at most (about five seconds).
inline constexpr int32_t DUMMY_RECORD_FRAMES = 312;
// The beat's range and step, in frames.
inline constexpr int32_t DUMMY_EVERY_MIN = 10;
inline constexpr int32_t DUMMY_EVERY_MAX = 240;
inline constexpr int32_t DUMMY_EVERY_STEP = 10;

// What the player chose, and the recording: kept through a rewind.
struct DummySetup {
  int32_t plan;                              // DummyPlan
  int32_t punch;                             // Action it throws on a beat or as a reversal
  int32_t every;                             // frames from one beat to the next
  uint8_t record[DUMMY_RECORD_FRAMES];       // the recorded nibbles, one a frame
  int32_t recorded;                          // frames of `record` in use
};

// Where the dummy is in its plan: rewound with the rules.
struct DummyClock {
  int64_t frame;  // frames the plan has run since it was chosen (the beat and the loop count from it)
};

// Guard, a jab every 60 frames, nothing recorded.
DummySetup default_dummy_setup();
// The dummy's nibble for this frame. `self` is its boxer as the frame finds it; `player` is the player's own nibble,
// which drives the dummy while recording. Advances the clock; a recording ends itself when full (plan becomes
// DummyPlayback).
uint8_t dummy_requests(DummySetup& setup, DummyClock& clock, const Boxer& self, uint8_t player);
// The plan changed to `plan`: the clock starts again; choosing DummyRecord empties the recording.
void choose_dummy_plan(DummySetup& setup, DummyClock& clock, int32_t plan);
