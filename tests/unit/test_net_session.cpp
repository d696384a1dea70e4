// A network match between two sessions over the simulated link: the same record on both sides over every kind of
// link, the host's hit points, refusals, leaving, silence and desync.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "match/match.h"
#include "match/title.h"
#include "net_fixture.h"
#include "replay/replay.h"

namespace {

struct LinkCase {
  const char* name;
  rec::LinkConditions link;
};

const LinkCase LINK_CASES[] = {
    {"perfect", {0, 0, 0, 0}},
    {"near", {10, 5, 1, 1}},
    {"far and lossy", {75, 20, 5, 3}},
    {"worst allowed", {150, 40, 10, 5}},
};

// Both peers play a whole match over every kind of link: the same end, the same record byte for byte, the same
// confirmed hash, and the record played back reaches the same result.
TEST_F(NetSessionTest, BothPeersEndWithTheSameRecordOverEveryLink) {
  for (const LinkCase& c : LINK_CASES) {
    SCOPED_TRACE(c.name);
    rec::reset();
    reset_records();
    pair = Pair{};
    start(c.link, 17);
    run();
    ASSERT_TRUE(over(0) && over(1)) << "ticks " << pair.ticks;
    std::printf("%s: %d frames, rollbacks %lld/%lld, resteps %lld/%lld, waits %lld/%lld\n", c.name, s(0).end_frame + 1,
                static_cast<long long>(s(0).stats.rollbacks), static_cast<long long>(s(1).stats.rollbacks),
                static_cast<long long>(s(0).stats.resteps), static_cast<long long>(s(1).stats.resteps),
                static_cast<long long>(s(0).stats.waits), static_cast<long long>(s(1).stats.waits));
    EXPECT_EQ(s(0).end, EndMatchOver);
    EXPECT_EQ(s(1).end, EndMatchOver);
    ASSERT_EQ(s(0).end_frame, s(1).end_frame);
    const int32_t last = s(0).end_frame;
    EXPECT_EQ(s(0).hashes[last % NET_RING], s(1).hashes[last % NET_RING]);
    EXPECT_GT(s(0).stats.hashes_compared, 0);
    EXPECT_GT(s(1).stats.hashes_compared, 0);
    const std::vector<uint8_t> host_record = rec::file_bytes("replay/host.dat");
    ASSERT_EQ(host_record, rec::file_bytes("replay/join.dat"));
    ASSERT_EQ(static_cast<int32_t>(host_record.size()), last + 1);
    if (c.link.loss_percent > 0) {
      EXPECT_GT(s(0).stats.rollbacks + s(1).stats.rollbacks, 0);
    }

    // The record, played back as P plays it, ends the same way.
    const RuleSnapshot end_state = pair.peer[0]->world;
    rec::put_file(REPLAY_PATH, host_record);
    ASSERT_EQ(open_replay_for_playback(), 0);
    scene = Battle;
    start_match(Replay);
    int32_t frames = 0;
    while (scene == Battle && frames < MAX_TICKS) {
      step_battle(BattleRequests{next_replay_byte(), 0});
      frames++;
    }
    EXPECT_EQ(frames, last + 1);
    EXPECT_EQ(match.red_wins, end_state.match.red_wins);
    EXPECT_EQ(match.blue_wins, end_state.match.blue_wins);
    EXPECT_EQ(boxers[1].hp, end_state.boxers[1].hp);
    EXPECT_EQ(boxers[2].hp, end_state.boxers[2].hp);
  }
}

// A peer that falls behind still reaches the end: the other waits for it rather than leaving first.
TEST_F(NetSessionTest, ASlowPeerIsWaitedFor) {
  start({30, 5, 2, 0}, 41);
  pair.peer[1]->slow = true;
  run();
  EXPECT_EQ(s(0).end, EndMatchOver);
  EXPECT_EQ(s(1).end, EndMatchOver);
  EXPECT_GT(s(0).stats.waits, 0);
  EXPECT_EQ(rec::file_bytes("replay/host.dat"), rec::file_bytes("replay/join.dat"));
}

// The host's starting hit points are the match's, whatever the joiner's settings say.
TEST_F(NetSessionTest, HostHitPointsGovern) {
  start({20, 0, 0, 0}, 3, 60, 900);
  run([&](int32_t t) {
    if (t == 40) {
      // The joiner's boxers start from the host's hit points; its own settings stay its own for the next match.
      EXPECT_EQ(pair.peer[1]->world.boxers[1].start_hp, 60);
      EXPECT_EQ(pair.peer[1]->world.boxers[2].start_hp, 60);
      EXPECT_EQ(pair.peer[1]->own_settings.PLAYER_HP[1], 900);
      EXPECT_EQ(pair.peer[1]->own_settings.PLAYER_HP[2], 900);
    }
  });
  EXPECT_EQ(s(1).end, EndMatchOver);
  EXPECT_EQ(rec::file_bytes("replay/host.dat"), rec::file_bytes("replay/join.dat"));
}

// Different rules are refused on both sides before any frame is played.
TEST_F(NetSessionTest, DifferentRulesAreRefused) {
  start({}, 5);
  s(1).game.rules ^= 1;
  run();
  EXPECT_EQ(s(0).end, EndRulesDiffer);
  EXPECT_EQ(s(1).end, EndRulesDiffer);
  EXPECT_FALSE(rec::has_file("replay/join.dat"));
}

// R on one side ends the match on both at the same frame, and both records agree.
TEST_F(NetSessionTest, LeavingWithRIsPartOfTheRecord) {
  start({40, 10, 3, 2}, 9);
  int32_t pressed_at = -1;
  for (; pair.ticks < 300; pair.ticks++) {
    if (pair.ticks == 250) pressed_at = s(0).frame;
    tick(0, pair.ticks == 250 ? NET_LEAVE : 0);
    tick(1);
    rec::advance_clock(FRAME_MS);
  }
  run();
  EXPECT_EQ(s(0).end, EndLeave);
  EXPECT_EQ(s(1).end, EndLeave);
  EXPECT_EQ(s(0).end_frame, s(1).end_frame);
  EXPECT_EQ(s(0).end_frame, pressed_at + 2);  // stepped after the input delay
  EXPECT_EQ(rec::file_bytes("replay/host.dat"), rec::file_bytes("replay/join.dat"));
}

// Esc on one side, or a peer that falls silent: the other ends with the reason within a few seconds.
TEST_F(NetSessionTest, APeerThatLeavesOrFallsSilentEndsTheOther) {
  start({30, 0, 0, 0}, 11);
  run([&](int32_t t) {
    if (t == 200) net_leave(s(1));
  });
  EXPECT_EQ(s(1).end, EndLocalLeft);
  EXPECT_EQ(s(0).end, EndPeerLeft);

  rec::reset();
  reset_records();
  pair = Pair{};
  start({30, 0, 0, 0}, 12);
  run([&](int32_t t) {
    if (t == 200) pair.peer[1]->frozen = true;
  });
  EXPECT_EQ(s(0).end, EndPeerSilent);
  EXPECT_LE(pair.ticks, 200 + NET_SILENCE_MS / FRAME_MS + 10);
}

// Rules that come apart (here one side's records are tampered with) stop both sides, naming the same frame; the
// records written so far stay.
TEST_F(NetSessionTest, DesyncStopsBothAtTheSameFrame) {
  start({20, 5, 0, 0}, 21);
  run([&](int32_t t) {
    if (t == 300) pair.peer[1]->world.boxers[1].hp -= 1;
  });
  EXPECT_EQ(s(0).end, EndDesync);
  EXPECT_EQ(s(1).end, EndDesync);
  EXPECT_EQ(s(0).end_frame, s(1).end_frame);
  EXPECT_GE(s(0).end_frame, 280);
  EXPECT_FALSE(rec::file_bytes("replay/host.dat").empty());
  EXPECT_FALSE(rec::file_bytes("replay/join.dat").empty());
}

// Garbage, stale copies of real datagrams and oversized ones are dropped: the match still ends the same on both
// sides, and the session's memory is its fixed record.
TEST_F(NetSessionTest, GarbageAndStaleDatagramsChangeNothing) {
  start({30, 10, 2, 5}, 33);
  uint32_t noise = 99;
  run([&](int32_t t) {
    std::vector<uint8_t> junk(static_cast<size_t>(t % 90));
    for (uint8_t& b : junk) b = static_cast<uint8_t>((noise = noise * 1103515245u + 12345u) >> 16);
    if (junk.size() > 2 && t % 3 == 0) junk[0] = 'K', junk[1] = 'Z', junk[2] = static_cast<uint8_t>(1 + t % 5);
    rec::inject_datagram(1 + t % 2, junk);
    if (t % 7 == 0) rec::inject_datagram(1 + t % 2, std::vector<uint8_t>(LINK_MAX_DATAGRAM + 10, 'K'));
    // A valid but stale Inputs datagram claiming the first frames carried different requests.
    NetPacket stale{};
    stale.kind = NetInputs;
    stale.first_frame = 0;
    stale.count = 4;
    stale.inputs[0] = 0x0F;
    stale.ack_frame = -1;
    stale.hash_frame = -1;
    uint8_t bytes[NET_PACKET_BYTES];
    const int32_t size = encode_packet(stale, bytes);
    if (t > 100 && t % 5 == 0) rec::inject_datagram(1 + t % 2, std::vector<uint8_t>(bytes, bytes + size));
  });
  EXPECT_EQ(s(0).end, EndMatchOver);
  EXPECT_EQ(s(1).end, EndMatchOver);
  EXPECT_GT(s(0).stats.rejected + s(1).stats.rejected, 0);
  EXPECT_EQ(rec::file_bytes("replay/host.dat"), rec::file_bytes("replay/join.dat"));
}

}  // namespace
