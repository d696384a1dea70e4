// A network match against a hostile or broken peer, or an outsider on the peer's address: each hostile sequence, then
// the end, the time it took or the figure it leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "net_fixture.h"
#include "replay/replay.h"

namespace {

constexpr int32_t FREEZE_AT = 200;  // the tick at which the hostile peer stops playing

// A peer that keeps sending valid datagrams with the session's token but never moves on is left after NET_STALL_MS
// with its own end; R pressed while waiting for it leaves after NET_LEAVE_WAIT_MS. Both tell the peer.
TEST_F(NetSessionTest, APeerThatSendsButNeverMovesOnIsLeft) {
  struct Case {
    const char* name;
    int32_t press_r_at;  // tick R is pressed on the host, -1 never
    NetEnd end;
    int32_t within_ms;   // after the freeze (or the press)
  };
  const Case cases[] = {
      {"waits, then stalled", -1, EndPeerStalled, NET_STALL_MS},
      {"R while waiting", FREEZE_AT + 30, EndLeftWaiting, NET_LEAVE_WAIT_MS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec::reset();
    reset_records();
    pair = Pair{};
    start({30, 0, 0, 0}, 7);
    const uint64_t token = s(0).token;
    int32_t ended_at = -1;
    for (; pair.ticks < FREEZE_AT + 2000 && !over(0); pair.ticks++) {
      if (pair.ticks == FREEZE_AT) pair.peer[1]->frozen = true;
      if (pair.ticks >= FREEZE_AT) inject(0, idle_inputs(0, token));
      tick(0, c.press_r_at != -1 && pair.ticks >= c.press_r_at ? NET_LEAVE : 0);
      tick(1);
      rec::advance_clock(FRAME_MS);
      if (over(0)) ended_at = pair.ticks;
    }
    ASSERT_TRUE(over(0));
    EXPECT_EQ(s(0).end, c.end);
    const int32_t from = c.press_r_at != -1 ? c.press_r_at : FREEZE_AT;
    EXPECT_LE((ended_at - from) * FRAME_MS, c.within_ms + 20 * FRAME_MS);
    EXPECT_GE((ended_at - from) * FRAME_MS, c.within_ms - 20 * FRAME_MS);
    // The peer is told: unfrozen, it reads the Bye behind the datagrams that piled up meanwhile.
    pair.peer[1]->frozen = false;
    for (int k = 0; k < 4; k++) {
      tick(1);
      rec::advance_clock(FRAME_MS);
    }
    EXPECT_EQ(s(1).end, EndPeerLeft);
  }
}

// A peer hash for a frame far beyond ours (or just beyond what we have sent) is not kept: the desync that follows is
// still found, on both sides at the same frame.
TEST_F(NetSessionTest, AHashFromTheFutureDoesNotSwitchOffDesyncDetection) {
  for (const int32_t ahead : {1, 1000, NET_MAX_FRAME / 2}) {
    SCOPED_TRACE(ahead);
    rec::reset();
    reset_records();
    pair = Pair{};
    start({20, 5, 0, 0}, 21);
    run([&](int32_t t) {
      if (t == 100) {
        NetPacket p = idle_inputs(0, s(0).token);
        p.hash_frame = s(0).local_known + ahead;
        p.hash = 0xDEADBEEF;
        inject(0, p);
      }
      if (t == 300) pair.peer[1]->world.boxers[1].hp -= 1;
    });
    EXPECT_EQ(s(0).end, EndDesync);
    EXPECT_EQ(s(1).end, EndDesync);
    EXPECT_EQ(s(0).end_frame, s(1).end_frame);
    EXPECT_LE(s(0).end_frame, 300 + NET_MAX_ROLLBACK + 10);
  }
}

// Datagrams from the peer's address without the session's token (a Bye, an Inputs with other requests, a keep-alive)
// change nothing: the match ends the same on both sides, and a peer that has really gone is still found silent.
TEST_F(NetSessionTest, SpoofedDatagramsWithoutTheTokenAreIgnored) {
  struct Case {
    const char* name;
    bool peer_goes;  // the real peer stops at FREEZE_AT
    NetEnd end;
  };
  const Case cases[] = {
      {"spoofed Bye and requests", false, EndMatchOver},
      {"spoofed keep-alives after the peer has gone", true, EndPeerSilent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec::reset();
    reset_records();
    pair = Pair{};
    start({25, 5, 1, 1}, 5);
    int32_t frozen_at = -1;
    run([&](int32_t t) {
      if (c.peer_goes && t == FREEZE_AT) {
        pair.peer[1]->frozen = true;
        frozen_at = t;
      }
      if (t < 50) return;
      for (int i = 0; i < 2; i++) {
        const uint64_t wrong = t % 2 == 0 ? 0 : s(i).token ^ (1ull << (t % 64));
        NetPacket bye{};
        bye.kind = NetBye;
        bye.reason = t % 3 == 0 ? ByeDesync : ByeLeft;
        bye.hash_frame = -1;
        bye.token = wrong;
        inject(i, bye);
        NetPacket inputs = idle_inputs(i, wrong);
        inputs.count = 4;
        for (int k = 0; k < 4; k++) inputs.inputs[k] = 0x0F | NET_LEAVE;
        inject(i, inputs);
      }
    });
    EXPECT_EQ(s(0).end, c.end);
    EXPECT_GT(s(0).stats.rejected, 100);
    if (!c.peer_goes) {
      EXPECT_EQ(s(1).end, EndMatchOver);
      EXPECT_EQ(rec::file_bytes("replay/host.dat"), rec::file_bytes("replay/join.dat"));
    } else {
      EXPECT_LE((pair.ticks - frozen_at) * FRAME_MS, NET_SILENCE_MS + 20 * FRAME_MS);
    }
  }
}

// A joiner that connects and says nothing is let go after NET_HELLO_MS and the host waits again: the real joiner
// then plays the match. A third player trying a host that has its player is told it is busy.
TEST_F(NetSessionTest, ASilentJoinerIsDroppedAndTheNextOneIsTold) {
  const KitLink host = kit_link_host(PORT);
  const KitLink silent = kit_link_join("198.51.100.9", PORT);
  ASSERT_EQ(kit_link_state(silent), LINK_CONNECTED);
  pair.peer[0] = std::make_unique<Peer>();
  Peer& h = *pair.peer[0];
  settings.PLAYER_HP[1] = settings.PLAYER_HP[2] = 60;
  h.own_settings = settings;
  save_rules(h.world);
  h.dice = 3;
  net_start(h.session, NetConfig{1, 2, 8, "replay/host.dat", "replay/host.txt", {0, 60, 60}}, rules_net_game(h.slots),
            host, rec::clock());
  int32_t t = 0;
  for (; t < 1000 && kit_link_state(host) == LINK_CONNECTED; t++) {
    tick(0);
    rec::advance_clock(FRAME_MS);
  }
  EXPECT_EQ(kit_link_state(host), LINK_CONNECTING);
  EXPECT_EQ(kit_link_state(silent), LINK_CLOSED);
  EXPECT_NEAR(t * FRAME_MS, NET_HELLO_MS, 3 * FRAME_MS);
  EXPECT_EQ(s(0).phase, NetConnecting);

  // The real joiner comes, and a third player after it.
  const KitLink join = kit_link_join("127.0.0.1", PORT);
  ASSERT_EQ(kit_link_state(join), LINK_CONNECTED);
  pair.peer[1] = std::make_unique<Peer>();
  Peer& j = *pair.peer[1];
  j.own_settings = settings;
  save_rules(j.world);
  j.dice = 5;
  net_start(j.session, NetConfig{2, 2, 8, "replay/join.dat", "replay/join.txt", {}}, rules_net_game(j.slots), join,
            rec::clock());
  NetSession third;
  NetRulesSlots third_slots;
  net_start(third, NetConfig{2, 2, 8, "replay/third.dat", nullptr, {}}, rules_net_game(third_slots),
            kit_link_join("127.0.0.1", PORT), rec::clock());
  net_tick(third, 0, rec::clock());
  EXPECT_EQ(third.end, EndHostBusy);
  run();
  EXPECT_EQ(s(0).end, EndMatchOver);
  EXPECT_EQ(s(1).end, EndMatchOver);
  EXPECT_EQ(rec::file_bytes("replay/host.dat"), rec::file_bytes("replay/join.dat"));
}

// A join that gets no answer gives up NET_JOIN_MS after its first frame, however long loading took before it.
TEST_F(NetSessionTest, TheJoinDeadlineCountsFromTheFirstDatagram) {
  kit_link_host(PORT);  // a host that never answers (no session behind it)
  NetSession join;
  NetRulesSlots slots;
  net_start(join, NetConfig{2, 2, 8, "replay/join.dat", nullptr, {}}, rules_net_game(slots),
            kit_link_join("127.0.0.1", PORT), rec::clock());
  rec::advance_clock(8000);  // loading, before the first frame
  const int32_t first = rec::clock();
  while (join.phase != NetOver && rec::clock() - first < 3 * NET_JOIN_MS) {
    net_tick(join, 0, rec::clock());
    rec::advance_clock(FRAME_MS);
  }
  EXPECT_EQ(join.end, EndNoConnection);
  EXPECT_NEAR(rec::clock() - first, NET_JOIN_MS, 3 * FRAME_MS);
}

// Both sides write the host's starting hit points and the rules version beside their records, whatever the joiner's
// own settings say, so either replay file plays back the match that was played.
TEST_F(NetSessionTest, BothRecordsNameTheHostsHitPoints) {
  start({20, 0, 0, 0}, 3, 60, 900);
  run();
  EXPECT_EQ(s(1).end, EndMatchOver);
  ReplayRecord host{};
  ReplayRecord join{};
  rec::put_file("replay/check.txt", rec::file_bytes("replay/join.txt"));
  ASSERT_TRUE(read_replay_record("replay/check.txt", &join));
  rec::put_file("replay/check.txt", rec::file_bytes("replay/host.txt"));
  ASSERT_TRUE(read_replay_record("replay/check.txt", &host));
  EXPECT_EQ(join.rules, RULES_VERSION);
  EXPECT_EQ(join.hp[1], 60);
  EXPECT_EQ(join.hp[2], 60);
  EXPECT_EQ(rec::file_bytes("replay/host.txt"), rec::file_bytes("replay/join.txt"));
}

// The loss figure counts datagrams that never came: doubled and reordered ones are neither lost nor counted twice.
TEST_F(NetSessionTest, TheLossFigureIsTheRealLoss) {
  struct Case {
    const char* name;
    rec::LinkConditions link;
    int32_t low, high;  // the mean of the figures shown over the match, percent
  };
  const Case cases[] = {
      {"doubled and reordered, none lost", {50, 10, 0, 20, 20}, 0, 0},
      {"5% lost, doubled and reordered", {50, 10, 5, 10, 20}, 3, 7},
      {"15% lost", {50, 30, 15, 0, 5}, 12, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec::reset();
    reset_records();
    pair = Pair{};
    start(c.link, 13, 300, 300);
    std::vector<int32_t> shown;
    run([&](int32_t t) {
      if (t > 300 && t % 64 == 0 && !over(0)) shown.push_back(s(0).stats.loss_percent);
    });
    ASSERT_GT(shown.size(), 10u);
    const double mean = std::accumulate(shown.begin(), shown.end(), 0.0) / static_cast<double>(shown.size());
    EXPECT_GE(mean, c.low);
    EXPECT_LE(mean, c.high);
    EXPECT_EQ(rec::file_bytes("replay/host.dat"), rec::file_bytes("replay/join.dat"));
  }
}

// At a 300 ms round trip, a window sized from the round trip (MAX_ROLLBACK missing) waits far less than the fixed
// 8 frames, and the match is the same on both sides.
TEST_F(NetSessionTest, TheWindowIsSizedFromTheRoundTrip) {
  int64_t waits[2] = {};
  for (int sized = 0; sized < 2; sized++) {
    rec::reset();
    reset_records();
    pair = Pair{};
    max_rollback = sized != 0 ? 0 : 8;
    start({150, 20, 2, 0}, 29, 300, 300);
    run();
    EXPECT_EQ(s(0).end, EndMatchOver);
    EXPECT_EQ(rec::file_bytes("replay/host.dat"), rec::file_bytes("replay/join.dat"));
    waits[sized] = s(0).stats.waits + s(1).stats.waits;
    if (sized != 0) {
      EXPECT_GE(s(0).stats.window, 12);
    }
  }
  std::printf("waits at a 300 ms round trip: fixed 8 frames %lld, sized %lld\n", static_cast<long long>(waits[0]),
              static_cast<long long>(waits[1]));
  EXPECT_LT(waits[1] * 4, waits[0]);
}

}  // namespace
