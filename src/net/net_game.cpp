// The game's rules behind the netplay session's callbacks, and the fingerprint both sides compare.
#include "net/net_game.h"

#include "base/request.h"
#include "match/match.h"
#include "match/snapshot.h"
#include "match/title.h"
#include "replay/replay.h"

namespace {

void begin(void*, const int32_t hp[3]) {
  scene = Battle;
  start_match_with_hp(Versus, hp[1], hp[2]);
  // The session writes the record itself, frame by frame as each is confirmed, so nothing predicted reaches it.
  release_replay_file();
}

void save(void* slots, int32_t slot) { save_rules(static_cast<NetRulesSlots*>(slots)->states[slot]); }
void load(void* slots, int32_t slot) { restore_rules(static_cast<NetRulesSlots*>(slots)->states[slot]); }

int32_t advance(void*, uint8_t byte, int32_t leave) {
  step_battle(BattleRequests{byte, static_cast<uint8_t>(leave != 0 ? 1 : 0)});
  return scene != Battle ? 1 : 0;
}

uint64_t hash(void*) { return hash_rules(); }

}  // namespace

uint64_t rules_fingerprint() {
  RuleSnapshot kept;
  save_rules(kept);
  const KitFile kept_file = replay_file;
  replay_file = NO_FILE;
  scene = Battle;
  start_match_with_hp(Versus, 90, 110);
  uint64_t h = 0;
  uint32_t dice = 12345u;
  for (int32_t f = 0; f < 4000 && scene == Battle; f++) {
    dice = dice * 1103515245u + 12345u;
    const uint8_t red = (dice >> 16) % 7u == 0 ? static_cast<uint8_t>(1u << ((dice >> 20) & 3u)) : 0;
    const uint8_t blue = (dice >> 24) % 5u == 0 ? static_cast<uint8_t>(1u << ((dice >> 28) & 3u)) : 0;
    step_battle(BattleRequests{pack_requests(red, blue), 0});
    if (f % 32 == 0) h = h * 31u + hash_rules();
  }
  replay_file = kept_file;
  restore_rules(kept);
  return h;
}

NetGame rules_net_game(NetRulesSlots& slots) {
  // The rules are the build's own, so their fingerprint is worked out once.
  static const uint64_t fingerprint = rules_fingerprint();
  return NetGame{&slots, begin, save, load, advance, hash, fingerprint};
}
