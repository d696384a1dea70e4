// The game's own rules as a netplay session's NetGame: the battle's records saved, loaded, stepped and hashed.
#pragma once
#include <cstdint>

#include "match/snapshot.h"
#include "net/net_session.h"

// The saved states a rules NetGame goes back to: one per session.
struct NetRulesSlots {
  RuleSnapshot states[NET_SAVE_SLOTS];  // the rules before the frames a rollback may go back to
};

// A fingerprint of this build's rules: a fixed scripted match stepped through and hashed. Leaves every record as
// it found it.
uint64_t rules_fingerprint();
// The NetGame that plays on the program's records (the scene, the match, the boxers), saving into `slots`. Its
// `begin` makes the given starting hit points the settings' and starts a versus battle.
NetGame rules_net_game(NetRulesSlots& slots);
