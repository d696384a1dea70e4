// The blows between the two boxers and the table that prices every punch.
#pragma once
#include <cstdint>

#include "boxer/boxer.h"

// One punch's row of the attack table.
struct AttackRow {
  int32_t unblockable;       // 1: not guarded by a boxer in Guard
  int32_t damage_normal;     // on an Exposed or Recovering boxer, or on Guard when unblockable
  int32_t damage_guarded;    // chip damage on a boxer in Guard
  int32_t damage_counter;    // on a CounterExposed boxer
  int32_t damage_staggered;  // on a Staggered boxer
  int32_t stun_on_hit;       // reaction length of a hit
  int32_t stun_on_guard;     // reaction length of a guarded blow
  BoxerState hit_state;      // entered on a hit
  BoxerState guard_state;    // entered on a guarded blow
  BoxerState down_state;     // entered on a knock-down
  Defence defence_on_hit;    // given with the hit reaction
};
// Indexed by Action: Jab, Straight, Hook, Uppercut.
extern const AttackRow AttackTable[4];

// Each boxer's blow launched in this frame applied to the other side (Blue's to Red first; both are taken before
// either lands). The match's exchange_blows calls it after both boxers' frames.
void land_blows();
void apply_blow(Boxer& defender, int32_t action);
