// The blows of a frame: each launched punch priced by the attack table and applied to the other side.
#include "boxer/blows.h"

// Columns, left to right:
//   unblockable       1: lands in full on a boxer in Guard
//   damage_normal     on an Exposed or Recovering boxer (and on Guard when unblockable)
//   damage_guarded    chip damage through a guard
//   damage_counter    on a CounterExposed boxer: a counter hit, shown as CRITICAL for the puncher
//   damage_staggered  on a boxer still Staggered from an earlier hit
//   stun_on_hit       frames of the hit reaction
//   stun_on_guard     frames of the guard reaction
//   hit_state         reaction state of a hit
//   guard_state       reaction state of a guarded blow
//   down_state        state of a boxer this blow knocks out
//   defence_on_hit    the defender's Defence through the hit reaction
// The hook cannot be guarded, so its guard columns hold -1 and are never read.
const AttackRow AttackTable[4] = {
    // unbl  norm  guard  ctr  stag  stunH stunG  hit_state      guard_state  down_state      defence_on_hit
    {0, 140, 15, 210, 40, 38, 38, HitByJab, GuardLight, DownByJab, Staggered},            // Jab
    {0, 400, 15, 600, 80, 56, 56, HitByStraight, GuardHeavy, DownByStraight, Staggered},  // Straight
    {1, 200, -1, 300, 40, 48, -1, HitByHook, NoState, DownByHook, Staggered},                  // Hook
    {0, 240, 60, 360, 40, 96, 56, HitByUppercut, GuardHeavy, DownByUppercut, Invulnerable},  // Uppercut
};

void land_blows() {
  // Both blows of the frame are taken before either lands, so punches thrown in the same frame trade.
  const int32_t from_blue = boxers[2].pending_attack;
  boxers[2].pending_attack = ActionNone;
  apply_blow(boxers[1], from_blue);
  const int32_t from_red = boxers[1].pending_attack;
  boxers[1].pending_attack = ActionNone;
  apply_blow(boxers[2], from_red);
}

void apply_blow(Boxer& defender, int32_t action) {
  if (action < 0 || action > 3 || defender.defence == Invulnerable) return;
  const AttackRow& row = AttackTable[action];

  int32_t damage, stun;
  BoxerState reaction;
  Defence defence;
  if (defender.defence == CounterExposed) {
    damage = row.damage_counter;
    stun = row.stun_on_hit;
    reaction = row.hit_state;
    defence = row.defence_on_hit;
    Boxer& attacker = boxers[defender.side == 1 ? 2 : 1];
    attacker.critical_notice = 1;
    attacker.critical_timer = 0;
  } else if (defender.defence == Staggered) {
    damage = row.damage_staggered;
    stun = row.stun_on_hit;
    reaction = row.hit_state;
    defence = row.defence_on_hit;
  } else if (defender.defence == Guard && !row.unblockable) {
    damage = row.damage_guarded;
    stun = row.stun_on_guard;
    reaction = row.guard_state;
    defence = Invulnerable;
  } else {
    damage = row.damage_normal;
    stun = row.stun_on_hit;
    reaction = row.hit_state;
    defence = row.defence_on_hit;
  }

  if (!defender.no_damage) {
    // Worked in 64 bits so that a strange starting value from the settings cannot overflow.
    const int64_t left = static_cast<int64_t>(defender.hp) - damage;
    if (left <= 0) {
      defender.knocked_out = 1;
      defender.hp = 0;
    } else {
      defender.hp = static_cast<int32_t>(left);
    }
  }

  if (defender.knocked_out) {
    change_state(defender, row.down_state, Invulnerable);
  } else {
    defender.stun_frames = stun;
    change_state(defender, reaction, defence);
  }
}
