// The computer opponent's state, as the rules' value saves, restores and hashes it (match/snapshot): its memory of the
// screen and of its own presses, the changes it has seen, what it has learnt and its own generator. Only the records
// are here, beside the rules; how it looks and decides is the computer opponent's own (ai/).
#pragma once
#include <cstdint>

// What a player can see of a battle on one frame: both boxers' states, how long they have been in them, hit points,
// the round's timer and the wins. Nothing hidden (queued punches, this frame's requests) is in it.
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

// Frames of screen and of own presses the opponent remembers (more than the longest reaction).
inline constexpr int32_t OPPONENT_MEMORY = 64;
// Changes of the other boxer's motion seen but not yet noticed, at most.
inline constexpr int32_t OPPONENT_PENDING = 8;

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
  int32_t lead_uppercuts;  // of those punches, uppercuts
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
// 1 when the computer plays the side.
bool computer_plays(int side);
