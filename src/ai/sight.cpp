// What a player can see of a battle on one frame, and what the screen tells of a boxer's defence.
#include "ai/sight.h"

#include "base/settings.h"
#include "boxer/blows.h"
#include "boxer/boxer.h"
#include "match/match.h"

// Snapshots the battle into a Sight that the opponent keeps per frame, while the two functions
// below turn a state into its reaction length and its openness to a blow.
Sight look_at_battle() {
  Sight s{};
  s.phase = match.phase;
  s.phase_frame = match.phase_frame;
  s.round_timer = match.round_timer;
  s.wins[1] = match.red_wins;
  s.wins[2] = match.blue_wins;
  for (int side = 1; side <= 2; side++) {
    s.start_hp[side] = boxers[side].start_hp;
    s.boxer[side] = SeenBoxer{boxers[side].state, boxers[side].state_frame, boxers[side].hp};
  }
  return s;
}

// Zero doubles as "not a reaction": opponent_is_reaction, opponent_end and opponent_window all
// rest on it, so a new reaction state needs a case here.
int32_t reaction_length(int32_t state) {
  switch (state) {
    case HitByJab: return AttackTable[ActionJab].stun_on_hit;
    case HitByStraight: return AttackTable[ActionStraight].stun_on_hit;
    case HitByHook: return AttackTable[ActionHook].stun_on_hit;
    case HitByUppercut: return AttackTable[ActionUppercut].stun_on_hit;
    case GuardLight: return AttackTable[ActionJab].stun_on_guard;
    case GuardHeavy: return AttackTable[ActionStraight].stun_on_guard;
    default: return 0;
  }
}

// The launch frame itself already counts as after the blow: a jab with launch 5 would be Exposed
// at f 4 and Recovering at f 5.
int32_t visible_defence(int32_t state, int32_t f) {
  switch (state) {
    case Stance: return Guard;
    case Jab: return f < PUNCH_TIMING[ActionJab].launch ? Exposed : Recovering;
    case Straight: return f < PUNCH_TIMING[ActionStraight].launch ? CounterExposed : Recovering;
    case Hook: return f < PUNCH_TIMING[ActionHook].launch ? Exposed : Recovering;
    // Closed between its two blows as well; opening() skips its last-launch test for the uppercut
    // and relies on this.
    case Uppercut: return f < UPPERCUT_SECOND_LAUNCH ? Invulnerable : CounterExposed;
    case HitByJab: case HitByStraight: case HitByHook: return Staggered;
    default: return Invulnerable;
  }
}
