// The boxer record and its sixteen-state machine: punch timings, queueing, reactions and the floor's drift.
#pragma once
#include <cstdint>

#include "base/fields.h"
#include "base/request.h"
#include "boxer/punch_timing.h"

enum BoxerState : int32_t {
  NoState = -1,  // only as "no fallback" or "no such reaction" in a table
  Stance = 0, Jab = 1, Straight = 2, Hook = 3, Uppercut = 4,
  HitByJab = 5, HitByStraight = 6, HitByHook = 7, HitByUppercut = 8, UnusedState9 = 9,
  GuardLight = 10, GuardHeavy = 11,
  DownByJab = 12, DownByStraight = 13, DownByHook = 14, DownByUppercut = 15,
};
enum Defence : int32_t {
  DefenceKept = -1,  // a state change that leaves the defence as it is
  Guard = 0, Exposed = 1, CounterExposed = 2, Recovering = 3, Staggered = 4, Invulnerable = 5,
};
// The names tools and traces print: a state's ("HitByHook", "State9" for the unused one) and a defence's, "?" for a
// value that is neither.
const char* boxer_state_name(int32_t state);
const char* defence_name(int32_t defence);

// Frames at the end of a hit or guard reaction in which a punch may be queued.
inline constexpr int32_t REACTION_QUEUE_FRAMES = 8;

struct Boxer {
  int8_t side;               // 1 Red, 2 Blue
  int32_t hp;                // current hit points
  int32_t start_hp;          // hit points at each round's start (the full gauge), taken at the match's start
  double shown_hp;           // what the gauge shows; trails hp downwards
  BoxerState state;          // current state, also the motion number of the side's model
  int32_t state_frame;       // frames since the state was entered; 0 in the frame of entry
  Action pending_attack;     // launched this frame, ActionNone none
  int32_t stun_frames;       // length of the current reaction state
  Defence defence;           // current defence
  Action queued_action;      // requested in a queue window, ActionNone none
  int32_t knocked_out;       // 1 once hp reached 0 in this round
  int32_t controls_locked;   // 1: the state rules do not run
  int32_t no_damage;         // 1: blows take no hit points
  int32_t reversal_notice;   // 1 while "REVERSAL" is shown
  int32_t reversal_timer;    // frames the REVERSAL notice has been shown
  int32_t critical_notice;   // 1 while "CRITICAL" is shown
  int32_t critical_timer;    // frames the CRITICAL notice has been shown
};
// Boxer's field list: saved, restored, hashed and traced with the rules. A new field goes here too (in its place).
template <class V, class R>
  requires fields::Is<R, Boxer>
constexpr void visit_fields(V&& visit, R& b) {
  visit("side", b.side);
  visit("hp", b.hp);
  visit("start_hp", b.start_hp);
  visit("shown_hp", b.shown_hp);
  visit("state", b.state);
  visit("state_frame", b.state_frame);
  visit("pending_attack", b.pending_attack);
  visit("stun_frames", b.stun_frames);
  visit("defence", b.defence);
  visit("queued_action", b.queued_action);
  visit("knocked_out", b.knocked_out);
  visit("controls_locked", b.controls_locked);
  visit("no_damage", b.no_damage);
  visit("reversal_notice", b.reversal_notice);
  visit("reversal_timer", b.reversal_timer);
  visit("critical_notice", b.critical_notice);
  visit("critical_timer", b.critical_timer);
}
static_assert(fields::lists_every_field<Boxer>(), "a field of Boxer is missing from visit_fields(Boxer)");

// The two boxers by side: [1] Red, [2] Blue ([0] is not used).
extern Boxer boxers[3];

// All three records zeroed, as at start-up.
void reset_boxers();
// A boxer at a round's start with the given starting hit points.
void init_boxer(Boxer& boxer, int side, int32_t start_hp);
// One boxer's frame, given the Action its side requests in this frame (ActionNone for none): the gauge, the notices
// and the state rules. It reads nothing else. Returns the floor scroll the boxer's punch drives in this frame, 0.0
// for none; the match's exchange of blows applies it with drift_ring.
double update_boxer(Boxer& boxer, int32_t action);
void change_state(Boxer& boxer, BoxerState state, Defence defence);
void take_queued_action(Boxer& boxer, BoxerState fallback_state, Defence fallback_defence);
