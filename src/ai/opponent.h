// The computer opponent: plays one side through the same four requests a player has. Each frame it looks at the
// screen (ai/sight.h) and answers only what it saw at least its level's reaction delay ago; its choices depend on
// what it has seen, its own presses and its own random generator, seeded when the match starts.
#pragma once
#include <cstdint>

#include "ai/sight.h"

// How one strength plays.
struct OpponentLevel {
  const char* name;        // shown in tools
  int32_t delay;           // frames from something on screen to the first press that can answer it (>= 10)
  int32_t miss;            // per mille: a chance it lets an answer it knows go by
  int32_t answers_hooks;   // 1: meets a hook it sees starting with an uppercut
  int32_t punish;          // per mille: takes an opening the attack table leaves (a recovering punch)
  int32_t attack_rate;     // per mille a free frame: starts a punch of its own
  int32_t mix[4];          // weights of jab, straight, hook, uppercut in its own punches
  int32_t reversal;        // per mille: queues an uppercut at the end of a guard reaction, when not reading
  int32_t reads;           // 1: learns the other side's rhythm and habits and plays on them, and on the clock
};
inline constexpr int32_t OPPONENT_LEVELS = 3;
inline constexpr int32_t OPPONENT_MIDDLE_LEVEL = 2;
// Levels 1 (beginner) to OPPONENT_LEVELS (strongest); [0] is not used.
extern const OpponentLevel OPPONENT_LEVEL[OPPONENT_LEVELS + 1];

// Frames of screen and of own presses the opponent remembers (more than the longest delay).
inline constexpr int32_t OPPONENT_MEMORY = 64;

// A boxer's course as the opponent works it out: state, frame in it, and the punch it has queued.
struct OpponentPose {
  int32_t state;        // BoxerState
  int32_t state_frame;  // frames in it
  int32_t queued;       // Action queued, ActionNone none
};

// What it has learnt of the other side within the match.
struct OpponentNotes {
  int32_t kinds[4];         // the other side's punches seen, by Action
  int32_t dwell[6];         // frames the other side stood in guard before its last free punches, newest first
  int32_t dwell_count;      // entries of dwell filled
  int32_t dwell_kind[6];    // the punch each dwell ended with
  int32_t chain_yes;        // times it punched right as a guard reaction of ours ended
  int32_t chain_chances;    // guard reactions of ours that ended
  int32_t hook_answered;    // hooks of ours met by an uppercut
  int32_t hook_landed;      // hooks of ours that launched
};

struct Opponent {
  int32_t side;                       // 1 Red, 2 Blue; 0 when the computer plays no side
  int32_t level;                      // index into OPPONENT_LEVEL
  uint64_t random;                    // its own generator's state
  int64_t frame;                      // battle frames played since the match began
  Sight seen[OPPONENT_MEMORY];        // the screen by frame (frame % OPPONENT_MEMORY)
  uint8_t pressed[OPPONENT_MEMORY];   // its own nibble by frame
  OpponentNotes notes;                // what it has learnt
  int32_t guard_end_watch;            // frames left to watch the other side after a guard reaction of ours ended
  int32_t jitter;                     // its own timing offset for the next read, drawn afresh each time
};
// The opponents by side: [1] Red, [2] Blue ([0] is not used).
extern Opponent opponents[3];

// No side played by the computer.
void reset_opponents();
// The computer plays `side` at `level` (clamped to 1..OPPONENT_LEVELS) from the match's start; `seed` starts its
// generator. Level 0 gives the side back to its player.
void start_opponent(int side, int32_t level, uint64_t seed);
// 1 when the computer plays the side.
bool computer_plays(int side);
// The side's nibble for this battle frame: looks at the battle (look_at_battle) and decides.
uint8_t opponent_requests(int side);
// The decision itself, for a sight given from outside (tools, tests): remembers it and returns the nibble.
uint8_t opponent_decide(Opponent& o, const Sight& now);
// A boxer's course one frame on with a request, as the state rules run it when no blow lands (ActionNone none).
void step_pose(OpponentPose& pose, int32_t action);
// The level a settings value asks for: OPPONENT_MIDDLE_LEVEL for 0 or less, at most OPPONENT_LEVELS.
int32_t opponent_level_from_setting(int32_t value);
