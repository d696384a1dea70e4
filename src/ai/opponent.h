// The computer opponent: plays one side through the same four requests a player has. It sees the screen (ai/sight.h)
// and notices each change in the other boxer's motion only after a reaction time drawn for that change from its
// level's distribution; how far into a motion the other boxer is, it counts with an error of its own. Its choices
// depend on what it has noticed, its own presses and its own random generator, seeded when the match starts.
#pragma once
#include <cstdint>

#include "ai/sight.h"

// How one strength plays.
struct OpponentLevel {
  const char* name;       // shown in tools and the README
  int32_t react_floor;    // fewest frames from a change on screen to a press that answers it (>= 10)
  int32_t react_spread;   // a reaction is the floor plus three draws from 0 to this, added
  int32_t count_error;    // frames its count of how far into a motion the other boxer is may be off, either way
  int32_t miss;           // per mille: lets an answer it knows go by
  int32_t punish;         // per mille: takes an opening it has noticed
  int32_t attack;         // per mille a free frame with both boxers in guard: starts a punch of its own
  int32_t temper;         // hit points: how far below the best a choice may be and still be made sometimes
  int32_t learns;         // 1: weighs its choices by what the other side has done in the match
  int32_t blunder;        // per mille of its own punches from guard that are a blind hook or uppercut
};
inline constexpr int32_t OPPONENT_LEVELS = 5;
inline constexpr int32_t OPPONENT_MIDDLE_LEVEL = 3;
// Levels 1 (beginner) to OPPONENT_LEVELS (strongest); [0] is not used.
extern const OpponentLevel OPPONENT_LEVEL[OPPONENT_LEVELS + 1];

// Frames of screen and of own presses the opponent remembers (more than the longest reaction).
inline constexpr int32_t OPPONENT_MEMORY = 64;
// Changes of the other boxer's motion seen but not yet noticed, at most.
inline constexpr int32_t OPPONENT_PENDING = 8;

// A boxer's course as the opponent works it out: state, frame in it, and the punch it has queued.
struct OpponentPose {
  int32_t state;        // BoxerState
  int32_t state_frame;  // frames in it
  int32_t queued;       // Action queued, ActionNone none
};

// A change in the other boxer's motion: what it became and when, and when the opponent takes it in.
struct OpponentChange {
  int32_t state;    // BoxerState it entered
  int64_t began;    // battle frame of the step that entered it
  int64_t noticed;  // battle frame from which the opponent answers it
};

// The other boxer as the opponent has taken it in.
struct OpponentView {
  int32_t state;   // BoxerState last noticed, -1 before the first
  int64_t began;   // battle frame of the step that entered it
  int32_t error;   // frames its count of the time since then is off by
  int32_t id;      // number of the change, counted from the match's start
};

// What it has learnt of the other side within the match. Choices are indexed by Action, with [4] for a punch 1 to 4
// frames after it was free again, [5] for one 5 to 10 frames after, and [6] for none in that time.
inline constexpr int32_t OPPONENT_CHOICES = 7;
struct OpponentNotes {
  int32_t reply[OPPONENT_CHOICES];   // what the other side did as a reaction of its own ended 
  int32_t follow[OPPONENT_CHOICES];  // what it did as its punch ended while we were still reacting to it
  int32_t watch;          // 1 reply, 2 follow: it is free again and its next few frames are being watched; 0 none
  int32_t watch_left;     // frames of that watch left
  int32_t hook_answered;  // hooks of ours stopped by a punch of the other side's
  int32_t hook_landed;    // hooks of ours that landed
  int32_t his_punches;    // punches it threw
  int32_t his_hooks;      // of those, hooks
  int32_t his_hooks_met;  // of those, met by an uppercut of ours
  int32_t his_leads;      // punches it started from guard while we both stood
  int32_t lead_wait;      // frames we had both stood before such a punch, a running mean (recent ones weigh more)
};

struct Opponent {
  int32_t side;                             // 1 Red, 2 Blue; 0 when the computer plays no side
  int32_t level;                            // index into OPPONENT_LEVEL
  uint64_t random;                          // its own generator's state
  int64_t frame;                            // battle frames played since the match began
  Sight seen[OPPONENT_MEMORY];              // the screen by frame (frame % OPPONENT_MEMORY)
  uint8_t pressed[OPPONENT_MEMORY];         // its own nibble by frame
  OpponentChange pending[OPPONENT_PENDING]; // changes seen, oldest first, not yet noticed
  int32_t pending_count;                    // entries of pending in use
  OpponentView view;                        // the other boxer as it has taken it in
  int32_t changes;                          // changes seen so far (the next view's id)
  int32_t decided_view;                     // the view whose answer it has settled (answered or let go), -1 none
  int64_t decided_turn;                     // battle frame its own reaction or punch began that it chose a follow-up for
  int32_t decided_free;                     // the view whose end it timed a punch of its own for, -1 none
  OpponentNotes notes;                      // what it has learnt
  int32_t hook_guess;                       // per mille: its chance of meeting a hook it sees from guard in time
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
// One reaction time drawn for `level` from its distribution (frames; never under its floor).
int32_t draw_reaction(Opponent& o, int32_t level);
// Its next number from its own generator (SplitMix64).
uint32_t opponent_random(Opponent& o);
