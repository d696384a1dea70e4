// Training: a battle against a dummy the player sets up, with frame data for both sides, hit points that refill
// when an exchange is over, and a rewind of a few seconds through the rules' snapshot. Nothing is recorded.
#pragma once
#include <cstdint>

#include "match/snapshot.h"
#include "training/dummy.h"
#include "training/frame_data.h"

// Frames the rewind keeps (about five seconds) and frames one press of the rewind key goes back (two seconds).
inline constexpr int32_t REWIND_KEEP = 313;
inline constexpr int32_t REWIND_STEP = 125;
// Frames both boxers stand free before their hit points refill.
inline constexpr int32_t REFILL_AFTER = 30;

// The settings row's fields.
enum TrainingField : int32_t { FieldPlan = 0, FieldPunch, FieldEvery, TRAINING_FIELDS };

// One frame of the rewind: everything a step leaves that the next step reads.
struct TrainingFrame {
  RuleSnapshot rules;     // the rules' records
  DummyClock clock;       // the dummy's place in its plan
  FrameDataTrack track;   // the frame data
  int32_t free_frames;    // Training::free_frames
  int64_t frame;          // Training::frame
  uint64_t hash;          // hash_rules() as the step first left it
};

struct Training {
  int32_t on;              // 1 while the battle is a training one
  DummySetup dummy;        // the dummy's plan and recording (kept for the next session too)
  DummyClock clock;        // the dummy's place in its plan
  FrameDataTrack track;    // frame data of the steps so far
  int32_t free_frames;     // frames in a row both boxers have stood free
  int64_t frame;           // frames stepped since training began (a rewind takes it back)
  int32_t field;           // the settings row's highlighted field (TrainingField)
  int32_t ring_newest;     // rewind ring: index of the newest frame
  int32_t ring_count;      // frames held, 0..REWIND_KEEP
  int32_t rewinds;         // rewinds made in this session
  int64_t rewound_to;      // the frame the last rewind went back to
  uint64_t hash_first;     // its rules hash when it was first stepped
  uint64_t hash_again;     // the rules hash just after the rewind restored it
};
extern Training training;

// No training; the dummy's setup at its defaults.
void reset_training();
// Leaves the title for a training battle: no computer, no replay file, the Intro stepped through unseen.
void start_training();
// One training frame: the pause, the settings row and the rewind keys, the requests (the player on Red, the dummy on
// Blue), the step, the frame data and the refill, the picture with the panels.
void run_training_frame();
// The step's part of a training frame with the player's own nibble (tests drive it so): the requests (the player's
// on Red, or on the dummy while it records), the step, the frame data, the refill, the frame kept for the rewind.
void step_training(uint8_t player, uint8_t leave);
// Goes back up to `frames` steps (as far as the ring holds): false when there is nothing to go back to.
bool rewind_training(int32_t frames);
// The panels over the battle: both sides' frame data, the settings row, the frame and the last rewind.
void draw_training_panels();
