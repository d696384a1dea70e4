// Two netplay sessions in one process over the recording kit's simulated link: each peer's rule records are swapped
// in around its frame, so both run the real session code against each other on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/settings.h"
#include "game_fixture.h"
#include "match/snapshot.h"
#include "net/net_game.h"
#include "net/net_packet.h"
#include "net/net_session.h"
#include "platform/kit_net.h"

constexpr int32_t PORT = 7655;
constexpr int32_t FRAME_MS = 16;
constexpr int32_t MAX_TICKS = 40000;  // far more than a match with small hit points needs

// One player: a session, the rule records it plays on, its settings and the dice behind its presses.
struct Peer {
  NetSession session;
  NetRulesSlots slots;
  RuleSnapshot world;
  Settings own_settings;
  uint32_t dice;
  bool frozen = false;  // stops ticking (a peer that went silent)
  bool slow = false;    // misses every third frame (a machine that cannot keep up)
};

struct Pair {
  std::unique_ptr<Peer> peer[2];
  int32_t ticks = 0;
};

// A press of one punch about every sixth frame, from each peer's own dice.
inline uint8_t next_press(Peer& p) {
  p.dice = p.dice * 1664525u + 1013904223u;
  if ((p.dice >> 24) % 6u != 0) return 0;
  return static_cast<uint8_t>(1u << ((p.dice >> 16) & 3u));
}

class NetSessionTest : public GameTest {
 protected:
  Pair pair;
  int32_t max_rollback = 8;  // as option.ini's MAX_ROLLBACK (0: sized from the round trip)

  void start(const rec::LinkConditions& conditions, uint32_t seed, int32_t hp_host = 60, int32_t hp_join = 60) {
    rec::set_link_conditions(conditions, seed);
    const KitLink host = kit_link_host(PORT);
    const KitLink join = kit_link_join("127.0.0.1", PORT);
    ASSERT_NE(host.id, -1);
    ASSERT_EQ(kit_link_state(join), LINK_CONNECTED);
    for (int i = 0; i < 2; i++) {
      pair.peer[i] = std::make_unique<Peer>();
      Peer& p = *pair.peer[i];
      p.dice = seed * 7u + static_cast<uint32_t>(i) * 1000003u + 1u;
      settings.PLAYER_HP[1] = i == 0 ? hp_host : hp_join;
      settings.PLAYER_HP[2] = i == 0 ? hp_host : hp_join;
      p.own_settings = settings;
      save_rules(p.world);
      NetConfig config{i + 1, 2, max_rollback, i == 0 ? "replay/host.dat" : "replay/join.dat",
                       i == 0 ? "replay/host.txt" : "replay/join.txt", {0, start_hp(1), start_hp(2)}};
      net_start(p.session, config, rules_net_game(p.slots), i == 0 ? host : join, rec::clock());
    }
  }

  // One displayed frame of one peer, on its own records.
  void tick(int i, uint8_t extra = 0) {
    Peer& p = *pair.peer[i];
    if (p.frozen || p.session.phase == NetOver) return;
    if (p.slow && pair.ticks % 3 == 0) return;
    restore_rules(p.world);
    settings = p.own_settings;
    net_tick(p.session, static_cast<uint8_t>(next_press(p) | extra), rec::clock());
    p.own_settings = settings;
    save_rules(p.world);
  }

  bool over(int i) const { return pair.peer[i]->session.phase == NetOver; }

  // Frames until both are over (or one is frozen and the other over); `each` runs before every frame.
  template <typename Each>
  void run(Each each) {
    for (; pair.ticks < MAX_TICKS; pair.ticks++) {
      if ((over(0) || pair.peer[0]->frozen) && (over(1) || pair.peer[1]->frozen)) return;
      each(pair.ticks);
      tick(0);
      tick(1);
      rec::advance_clock(FRAME_MS);
    }
  }
  void run() {
    run([](int32_t) {});
  }

  NetSession& s(int i) { return pair.peer[i]->session; }

  // Puts a datagram into peer i's link, as if its peer had sent it.
  void inject(int i, const NetPacket& p) {
    uint8_t bytes[NET_PACKET_BYTES];
    const int32_t size = encode_packet(p, bytes);
    rec::inject_datagram(s(i).link.id, std::vector<uint8_t>(bytes, bytes + size));
  }
  // An Inputs datagram as peer i's opponent would send it now, carrying no new requests.
  NetPacket idle_inputs(int i, uint64_t token) {
    NetPacket p{};
    p.kind = NetInputs;
    p.first_frame = s(i).remote_known + 1;
    p.ack_frame = s(i).local_known;
    p.present = s(i).remote_known + 1;
    p.hash_frame = -1;
    p.seq = 1;
    p.token = token;
    return p;
  }
};

