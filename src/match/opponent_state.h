// The computer opponent's state, as the rules' value saves, restores and hashes it (match/snapshot) through the
// records' field lists: its memory of the screen and of its own presses, the changes it has seen, what it has learnt
// and its own generator. Only the records are here, beside the rules; how it looks and decides is the computer
// opponent's own (ai/).
#pragma once
#include <cstdint>

#include "base/fields.h"

// What a player can see of a battle on one frame: both boxers' states, how long they have been in them, hit points,
// the round's timer and the wins. Nothing hidden (queued punches, this frame's requests) is in it.
struct SeenBoxer {
  int32_t state;        // BoxerState on screen (also its motion)
  int32_t state_frame;  // frames it has been in that state
  int32_t hp;           // hit points (the gauge)
};
template <class V, class R>
  requires fields::Is<R, SeenBoxer>
constexpr void visit_fields(V&& visit, R& b) {
  visit("state", b.state);
  visit("state_frame", b.state_frame);
  visit("hp", b.hp);
}
static_assert(fields::lists_every_field<SeenBoxer>(), "a field of SeenBoxer is missing from its visit_fields");

struct Sight {
  int32_t phase;        // RoundPhase
  int32_t phase_frame;  // frames since the phase began
  int32_t round_timer;  // frames left in the Fight
  int32_t wins[3];      // rounds won by side: [1] Red, [2] Blue
  int32_t start_hp[3];  // starting hit points by side (the full gauge)
  SeenBoxer boxer[3];   // [1] Red, [2] Blue
};
template <class V, class R>
  requires fields::Is<R, Sight>
constexpr void visit_fields(V&& visit, R& s) {
  visit("phase", s.phase);
  visit("phase_frame", s.phase_frame);
  visit("round_timer", s.round_timer);
  visit("wins", s.wins);
  visit("start_hp", s.start_hp);
  visit("boxer", s.boxer);
}
static_assert(fields::lists_every_field<Sight>(), "a field of Sight is missing from its visit_fields");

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
template <class V, class R>
  requires fields::Is<R, OpponentChange>
constexpr void visit_fields(V&& visit, R& c) {
  visit("state", c.state);
  visit("began", c.began);
  visit("noticed", c.noticed);
}
static_assert(fields::lists_every_field<OpponentChange>(), "a field of OpponentChange is missing from its visit_fields");

// The other boxer as the opponent has taken it in.
struct OpponentView {
  int32_t state;   // BoxerState last noticed, -1 before the first
  int64_t began;   // battle frame of the step that entered it
  int32_t error;   // frames its count of the time since then is off by
  int32_t id;      // number of the change, counted from the match's start
};
template <class V, class R>
  requires fields::Is<R, OpponentView>
constexpr void visit_fields(V&& visit, R& v) {
  visit("state", v.state);
  visit("began", v.began);
  visit("error", v.error);
  visit("id", v.id);
}
static_assert(fields::lists_every_field<OpponentView>(), "a field of OpponentView is missing from its visit_fields");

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
  int32_t lead_uppercuts; // of those punches, uppercuts
};
template <class V, class R>
  requires fields::Is<R, OpponentNotes>
constexpr void visit_fields(V&& visit, R& n) {
  visit("reply", n.reply);
  visit("follow", n.follow);
  visit("watch", n.watch);
  visit("watch_left", n.watch_left);
  visit("hook_answered", n.hook_answered);
  visit("hook_landed", n.hook_landed);
  visit("his_punches", n.his_punches);
  visit("his_hooks", n.his_hooks);
  visit("his_hooks_met", n.his_hooks_met);
  visit("his_leads", n.his_leads);
  visit("lead_wait", n.lead_wait);
  visit("lead_uppercuts", n.lead_uppercuts);
}
static_assert(fields::lists_every_field<OpponentNotes>(), "a field of OpponentNotes is missing from its visit_fields");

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
template <class V, class R>
  requires fields::Is<R, Opponent>
constexpr void visit_fields(V&& visit, R& o) {
  visit("side", o.side);
  visit("level", o.level);
  visit("random", o.random);
  visit("frame", o.frame);
  visit("seen", o.seen);
  visit("pressed", o.pressed);
  visit("pending", o.pending);
  visit("pending_count", o.pending_count);
  visit("view", o.view);
  visit("changes", o.changes);
  visit("decided_view", o.decided_view);
  visit("decided_turn", o.decided_turn);
  visit("decided_free", o.decided_free);
  visit("notes", o.notes);
  visit("hook_guess", o.hook_guess);
}
static_assert(fields::lists_every_field<Opponent>(), "a field of Opponent is missing from its visit_fields");
// The opponents by side: [1] Red, [2] Blue ([0] is not used).
extern Opponent opponents[3];
// 1 when the computer plays the side.
bool computer_plays(int side);
