// Placeholder for the boxer rules until they are written; deleted by the files that replace it.
#include "boxer/boxer.h"
#include "boxer/blows.h"
Boxer boxers[3];
const AttackRow AttackTable[4] = {};
void init_boxer(Boxer&, int) {}
void update_boxer(Boxer&) {}
void change_state(Boxer&, int32_t, int32_t) {}
void take_queued_action(Boxer&, int32_t, int32_t) {}
void drift_ring(double) {}
void exchange_blows() {}
void apply_blow(Boxer&, int32_t) {}
