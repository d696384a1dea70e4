// One boxer's frame: the gauge, the notices, the floor's drift and the rules of its sixteen states.
#include "boxer/boxer.h"

#include <cstring>

#include "base/settings.h"
#include "boxer/boxer_model.h"

Boxer boxers[3];

namespace {

// Frames a notice stays on screen.
constexpr int32_t NOTICE_FRAMES = 90;
// Floor scroll per frame of a forward punch: 0.02 and 0.04 as the game has always stored them, in single precision.
constexpr double DRIFT_SMALL = static_cast<double>(0.02f);
constexpr double DRIFT_LARGE = static_cast<double>(0.04f);

// State and defence a punch starts with, indexed by Action.
struct PunchEntry {
  BoxerState state;
  Defence defence;
};
constexpr PunchEntry PUNCH_ENTRY[4] = {
    {Jab, Exposed},
    {Straight, CounterExposed},
    {Hook, Exposed},
    {Uppercut, Invulnerable},
};

bool is_action(int32_t action) { return action >= ActionJab && action <= ActionUppercut; }

// A request made now replaces whatever was queued; no request leaves the queue alone.
void queue_request(Boxer& boxer, int32_t action) {
  if (is_action(action)) boxer.queued_action = static_cast<Action>(action);
}

void advance_notice(int32_t& notice, int32_t& timer) {
  if (!notice) return;
  timer += 1;
  if (timer >= NOTICE_FRAMES) {
    notice = 0;
    timer = 0;
  }
}

// The floor scroll of the boxer's state in this frame, 0.0 for none.
double drift_for_state(const Boxer& boxer) {
  double amount = 0.0;
  if (boxer.state == Jab) amount = DRIFT_SMALL;
  else if (boxer.state == Straight) amount = DRIFT_LARGE;
  else if (boxer.state == Uppercut && boxer.state_frame < 60) amount = DRIFT_LARGE;
  else return 0.0;
  // Red drives towards Blue and Blue towards Red, so their punches scroll the floor opposite ways.
  return boxer.side == 1 ? amount : -amount;
}

void stance_rule(Boxer& boxer, int32_t action) {
  if (is_action(action)) change_state(boxer, PUNCH_ENTRY[action].state, PUNCH_ENTRY[action].defence);
}

void punch_rule(Boxer& boxer, int32_t request) {
  const Action action = static_cast<Action>(boxer.state - Jab);
  const PunchTiming& t = PUNCH_TIMING[action];
  const int32_t f = boxer.state_frame;
  if (f == t.launch) {
    boxer.pending_attack = action;
    // The uppercut stays untouchable through its first blow; the others are caught recovering.
    if (boxer.state != Uppercut) boxer.defence = Recovering;
  } else if (boxer.state == Uppercut && f == UPPERCUT_SECOND_LAUNCH) {
    boxer.pending_attack = action;
    boxer.defence = CounterExposed;
  }
  if (f >= t.window_start) queue_request(boxer, request);
  if (f >= t.end) take_queued_action(boxer, Stance, Guard);
}

// Hit and guard reactions: the last eight frames and the end frame take a queued punch.
void stun_rule(Boxer& boxer, int32_t request) {
  const int32_t s = boxer.stun_frames;
  if (boxer.state_frame >= s - REACTION_QUEUE_FRAMES) queue_request(boxer, request);
  if (boxer.state_frame >= s) {
    boxer.stun_frames = 0;
    take_queued_action(boxer, Stance, Guard);
  }
}

bool is_reaction(int32_t state) {
  return (state >= HitByJab && state <= HitByUppercut) || state == GuardLight || state == GuardHeavy;
}

}  // namespace

void reset_boxers() { std::memset(static_cast<void*>(boxers), 0, sizeof boxers); }

void init_boxer(Boxer& boxer, int side, int32_t start_hp) {
  boxer.side = static_cast<int8_t>(side);
  boxer.hp = start_hp;
  boxer.start_hp = start_hp;
  boxer.shown_hp = static_cast<double>(boxer.hp);
  change_state(boxer, Stance, Guard);
  boxer.state_frame = -1;
  boxer.pending_attack = ActionNone;
  boxer.stun_frames = 0;
  boxer.queued_action = ActionNone;
  boxer.knocked_out = 0;
  boxer.controls_locked = 1;
  boxer.no_damage = 1;
  boxer.reversal_notice = 0;
  boxer.reversal_timer = 0;
  boxer.critical_notice = 0;
  boxer.critical_timer = 0;
}

double update_boxer(Boxer& boxer, int32_t action) {
  boxer.state_frame += 1;

  // The gauge slides down by a 180th of the side's starting hit points a frame and never shows less than hp.
  if (boxer.shown_hp > boxer.hp) boxer.shown_hp -= boxer.start_hp / 180.0;
  if (boxer.hp > boxer.shown_hp) boxer.shown_hp = boxer.hp;

  advance_notice(boxer.reversal_notice, boxer.reversal_timer);
  advance_notice(boxer.critical_notice, boxer.critical_timer);

  const double drift = drift_for_state(boxer);

  if (boxer.controls_locked) return drift;

  if (boxer.state == Stance) stance_rule(boxer, action);
  else if (boxer.state >= Jab && boxer.state <= Uppercut) punch_rule(boxer, action);
  else if (boxer.state >= HitByJab && boxer.state <= GuardHeavy) stun_rule(boxer, action);
  // Knocked down: no rule; the boxer stays down until the next round.
  return drift;
}

void change_state(Boxer& boxer, BoxerState state, Defence defence) {
  boxer.state = state;
  if (defence != DefenceKept) boxer.defence = defence;
  boxer.state_frame = 0;
  attach_state_motion(boxer.side, state);
}

void take_queued_action(Boxer& boxer, BoxerState fallback_state, Defence fallback_defence) {
  // A punch thrown straight out of a hit or guard reaction is a REVERSAL.
  if (boxer.queued_action != ActionNone && is_reaction(boxer.state)) {
    boxer.reversal_notice = 1;
    boxer.reversal_timer = 0;
  }
  if (is_action(boxer.queued_action)) {
    const PunchEntry& e = PUNCH_ENTRY[boxer.queued_action];
    change_state(boxer, e.state, e.defence);
  } else if (fallback_state != NoState) {
    change_state(boxer, fallback_state, fallback_defence);
  }
  boxer.queued_action = ActionNone;
}


const char* boxer_state_name(int32_t state) {
  static const char* const NAMES[] = {"Stance",        "Jab",           "Straight",     "Hook",
                                      "Uppercut",      "HitByJab",      "HitByStraight", "HitByHook",
                                      "HitByUppercut", "State9",        "GuardLight",   "GuardHeavy",
                                      "DownByJab",     "DownByStraight", "DownByHook",  "DownByUppercut"};
  static_assert(sizeof NAMES / sizeof NAMES[0] == DownByUppercut + 1, "a state without a name");
  return state >= 0 && state <= DownByUppercut ? NAMES[state] : "?";
}

const char* defence_name(int32_t defence) {
  static const char* const NAMES[] = {"Guard", "Exposed", "CounterExposed", "Recovering", "Staggered", "Invulnerable"};
  static_assert(sizeof NAMES / sizeof NAMES[0] == Invulnerable + 1, "a defence without a name");
  return defence >= 0 && defence <= Invulnerable ? NAMES[defence] : "?";
}
