// The exchange of blows between the two boxers and the table that prices every punch.
#pragma once
#include <cstdint>

struct Boxer;

// One punch's row of the attack table.
struct AttackRow {
  int32_t unblockable;       // 1: not guarded by a boxer in Guard
  int32_t damage_normal;     // on an Exposed or Recovering boxer, or on Guard when unblockable
  int32_t damage_guarded;    // chip damage on a boxer in Guard
  int32_t damage_counter;    // on a CounterExposed boxer
  int32_t damage_staggered;  // on a Staggered boxer
  int32_t stun_on_hit;       // reaction length of a hit
  int32_t stun_on_guard;     // reaction length of a guarded blow
  int32_t hit_state;         // BoxerState entered on a hit
  int32_t guard_state;       // BoxerState entered on a guarded blow
  int32_t down_state;        // BoxerState entered on a knock-down
  int32_t defence_on_hit;    // Defence given with the hit reaction
};
// Indexed by Action: Jab, Straight, Hook, Uppercut.
extern const AttackRow AttackTable[4];

void exchange_blows();
void apply_blow(Boxer& defender, int32_t action);
