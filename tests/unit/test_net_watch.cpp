// Watching a network match over the simulated link: a watcher early or late gets the players' record byte for byte,
// a stalled watcher never holds the host, a watcher's datagrams never reach the players, and a hostile host or a
// refusing one ends watching with its reason.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "net/net_watch.h"
#include "net/net_watch_host.h"
#include "net_fixture.h"
#include "replay/replay.h"

namespace {

uint64_t hash_of(const RuleSnapshot& world) {
  restore_rules(world);
  return hash_rules();
}

// One watching game: its session and the rule records it plays on.
struct Watcher {
  NetWatch watch;
  NetRulesSlots slots;
  RuleSnapshot world;
  Settings own_settings;
  bool frozen = false;  // stops ticking (a watcher that went silent)
};

class NetWatchTest : public NetSessionTest {
 protected:
  std::unique_ptr<NetWatchHost> host = std::make_unique<NetWatchHost>();
  std::vector<std::unique_ptr<Watcher>> watchers;

  void serve(int32_t allow) {
    net_watch_host_start(*host, s(0).link, allow, s(0).game.rules, s(0).config.hp);
  }

  Watcher& add_watcher(int32_t hp = 999) {
    watchers.push_back(std::make_unique<Watcher>());
    Watcher& w = *watchers.back();
    const int32_t n = static_cast<int32_t>(watchers.size());
    settings.PLAYER_HP[1] = hp;  // the watcher's own option.ini: the host's must govern
    settings.PLAYER_HP[2] = hp;
    w.own_settings = settings;
    save_rules(w.world);
    const std::string record = "replay/watch" + std::to_string(n) + ".dat";
    const std::string info = "replay/watch" + std::to_string(n) + ".txt";
    paths.push_back(record);
    paths.push_back(info);
    net_watch_start(w.watch, rules_net_game(w.slots), kit_link_watch("127.0.0.1", PORT),
                    paths[paths.size() - 2].c_str(), paths.back().c_str(), rec::clock());
    return w;
  }

  void tick_watcher(Watcher& w) {
    if (w.frozen || w.watch.phase == WatchDone) return;
    restore_rules(w.world);
    settings = w.own_settings;
    net_watch_tick(w.watch, rec::clock());
    w.own_settings = settings;
    save_rules(w.world);
  }

  // The players' frames, the host's watchers served after the host's frame as the game does, then each watcher;
  // until the players and every watcher are done (or `ticks` frames).
  template <typename Each>
  void run_all(int32_t ticks, Each each) {
    for (int32_t t = 0; t < ticks && pair.ticks < MAX_TICKS; t++, pair.ticks++) {
      bool done = (over(0) || pair.peer[0]->frozen) && (over(1) || pair.peer[1]->frozen);
      for (auto& w : watchers) done = done && (w->frozen || w->watch.phase == WatchDone);
      if (done) return;
      each(pair.ticks);
      tick(0);
      if (!pair.peer[0]->frozen) net_watch_host_tick(*host, s(0), rec::clock());
      tick(1);
      for (auto& w : watchers) tick_watcher(*w);
      rec::advance_clock(FRAME_MS);
    }
  }
  void run_all(int32_t ticks = MAX_TICKS) {
    run_all(ticks, [](int32_t) {});
  }

  std::vector<std::string> paths;  // the watchers' file names (kept alive for their sessions)
};

struct WatchCase {
  const char* name;
  rec::LinkConditions link;
  int32_t join_at;  // the players' frame the watcher comes at
};

const WatchCase WATCH_CASES[] = {
    {"before the match, perfect link", {0, 0, 0, 0, 0}, 0},
    {"late, perfect link", {0, 0, 0, 0, 0}, 1500},
    {"late, far and lossy", {75, 20, 8, 3, 3}, 900},
    {"late, worst allowed", {150, 40, 10, 5, 5}, 2500},
};

// A watcher that comes before the match or long into it holds every byte from the first frame: its replay file and
// the record beside it (the host's hit points, not its own) are the players', and it watches the match to its end.
TEST_F(NetWatchTest, WatcherEarlyOrLateWritesThePlayersRecord) {
  for (const WatchCase& c : WATCH_CASES) {
    SCOPED_TRACE(c.name);
    rec::reset();
    reset_records();
    pair = Pair{};
    watchers.clear();
    paths.clear();
    paths.reserve(8);
    start(c.link, 23, 60, 200);
    serve(LINK_WATCHERS);
    run_all(MAX_TICKS, [&](int32_t t) {
      if (t == c.join_at) add_watcher();
    });
    ASSERT_EQ(watchers.size(), 1u);
    const NetWatch& w = watchers[0]->watch;
    ASSERT_TRUE(over(0) && over(1));
    EXPECT_EQ(s(0).end, EndMatchOver);
    EXPECT_EQ(w.result, WatchResultOver) << "played " << w.played << " have " << w.have;
    EXPECT_LT(c.join_at, s(0).end_frame) << "the watcher came after the match";
    const std::vector<uint8_t> record = rec::file_bytes("replay/host.dat");
    ASSERT_EQ(static_cast<int32_t>(record.size()), s(0).end_frame + 1);
    EXPECT_EQ(rec::file_bytes("replay/join.dat"), record);
    EXPECT_EQ(rec::file_bytes("replay/watch1.dat"), record);
    EXPECT_EQ(rec::file_bytes("replay/watch1.txt"), rec::file_bytes("replay/host.txt"));
    EXPECT_EQ(w.hp[1], 60);
    // The watcher stepped every frame and ended on the players' state.
    EXPECT_EQ(w.played, s(0).end_frame + 1);
    EXPECT_EQ(hash_of(watchers[0]->world), hash_of(pair.peer[0]->world));
    EXPECT_EQ(host->dropped, 0);
  }
}

// A watcher that stops answering (or never reads) is let go within WATCH_SILENCE_MS, and the players' match is the
// one it would have been without it: the same frames at the same ticks, the same record. (A link without dice, so
// that the watcher's datagrams do not change the players' draws of loss and delay.)
TEST_F(NetWatchTest, StalledWatcherNeverHoldsThePlayers) {
  const rec::LinkConditions link{30, 0, 0, 0, 0};
  start(link, 31);
  serve(LINK_WATCHERS);
  run_all();
  const std::vector<uint8_t> alone = rec::file_bytes("replay/host.dat");
  const int32_t alone_ticks = pair.ticks;
  const int64_t alone_waits = s(0).stats.waits;

  rec::reset();
  reset_records();
  pair = Pair{};
  start(link, 31);
  serve(LINK_WATCHERS);
  add_watcher();
  Watcher& stalled = *watchers[0];
  int32_t let_go_at = -1;
  run_all(MAX_TICKS, [&](int32_t t) {
    if (t == 200) stalled.frozen = true;
    if (let_go_at == -1 && host->dropped == 1) let_go_at = t;
  });
  EXPECT_EQ(rec::file_bytes("replay/host.dat"), alone);
  EXPECT_EQ(pair.ticks, alone_ticks);
  EXPECT_EQ(s(0).stats.waits, alone_waits);
  ASSERT_NE(let_go_at, -1) << "the stalled watcher was never let go";
  EXPECT_LE((let_go_at - 200) * FRAME_MS, WATCH_SILENCE_MS + 200);
  EXPECT_EQ(kit_link_watcher_state(s(0).link, 0), LINK_CLOSED);
}

// Datagrams from a watcher's slot, however they are made (the players' own datagrams with their token, a forged
// goodbye, acknowledgements of frames never sent, garbage), never reach the players' session and never make the host
// let its real watcher go or skip bytes it lacks.
TEST_F(NetWatchTest, WatcherDatagramsNeverReachThePlayers) {
  const rec::LinkConditions link{20, 5, 2, 1, 1};
  start(link, 41);
  serve(LINK_WATCHERS);
  run_all();
  const std::vector<uint8_t> clean = rec::file_bytes("replay/host.dat");
  const int64_t clean_rejected = s(0).stats.rejected;

  rec::reset();
  reset_records();
  pair = Pair{};
  start(link, 41);
  serve(LINK_WATCHERS);
  add_watcher();
  const auto hostile = [&](int32_t t) {
    if (t < 30 || t % 3 != 0) return;
    const uint64_t token = s(0).token;
    std::vector<std::vector<uint8_t>> forged;
    // The joiner's datagrams, token and all: a leave, a Bye, inputs that would change the match.
    NetPacket p = idle_inputs(0, token);
    p.count = 4;
    for (int i = 0; i < 4; i++) p.inputs[i] = NET_LEAVE | 1;
    NetPacket bye{};
    bye.kind = NetBye;
    bye.token = token;
    for (const NetPacket& q : {p, bye}) {
      uint8_t b[NET_PACKET_BYTES];
      forged.emplace_back(b, b + encode_packet(q, b));
    }
    // The watcher's own kinds with a wrong token, or claiming frames never sent.
    NetWatchPacket wb{};
    wb.kind = WatchBye;
    wb.token = host->watchers[0].token + 1;
    NetWatchPacket ack{};
    ack.kind = WatchAck;
    ack.token = host->watchers[0].token;
    ack.have = host->known + 50;
    ack.knows_end = 1;
    NetWatchPacket data{};
    data.kind = WatchData;
    data.count = 3;
    for (const NetWatchPacket& q : {wb, ack, data}) {
      uint8_t b[NET_WATCH_BYTES];
      forged.emplace_back(b, b + encode_watch_packet(q, b));
    }
    forged.push_back({'K', 'W', 5, 1, 2});
    forged.push_back(std::vector<uint8_t>(LINK_MAX_DATAGRAM, 0xEE));
    for (const auto& bytes : forged) rec::inject_watcher_datagram(s(0).link.id, 0, bytes);
  };
  run_all(MAX_TICKS, hostile);
  EXPECT_EQ(s(0).end, EndMatchOver);
  EXPECT_EQ(s(1).end, EndMatchOver);
  EXPECT_EQ(rec::file_bytes("replay/host.dat"), clean);
  EXPECT_EQ(s(0).stats.rejected, clean_rejected) << "a watcher's datagram reached the players' session";
  EXPECT_GT(host->rejected, 100);
  EXPECT_EQ(watchers[0]->watch.result, WatchResultOver);
  EXPECT_EQ(rec::file_bytes("replay/watch1.dat"), clean);
  EXPECT_EQ(host->dropped, 0);
}

// The host's answers a watcher is told in words: no watchers taken, all taken, no host, the host gone mid-match.
TEST_F(NetWatchTest, RefusedFullAndGoneHostsEndWatchingWithTheirReason) {
  start({}, 5);
  serve(0);
  add_watcher();
  run_all(10);
  EXPECT_EQ(watchers[0]->watch.result, WatchResultRefused);

  rec::reset();
  reset_records();
  pair = Pair{};
  watchers.clear();
  start({}, 5);
  serve(1);
  add_watcher();
  add_watcher();
  run_all(600);
  EXPECT_EQ(watchers[0]->watch.phase, WatchPlaying);
  EXPECT_EQ(watchers[1]->watch.result, WatchResultFull);
  // The host's game stops mid-match: the watcher says so once it has heard nothing for NET_SILENCE_MS.
  pair.peer[0]->frozen = true;
  const int32_t frozen_at = rec::clock();
  run_all(1000);
  EXPECT_EQ(watchers[0]->watch.result, WatchResultHostGone);
  EXPECT_LE(rec::clock() - frozen_at, NET_SILENCE_MS + 500);

  rec::reset();
  watchers.clear();
  auto nobody = std::make_unique<NetWatch>();
  net_watch_start(*nobody, rules_net_game(pair.peer[0]->slots), kit_link_watch("127.0.0.1", PORT + 1),
                  "replay/n.dat", nullptr, rec::clock());
  net_watch_tick(*nobody, rec::clock());
  EXPECT_EQ(nobody->result, WatchResultNoHost);
}

// A hostile host (or someone on its address) cannot make the watcher write bytes out of place: runs with another
// token, runs past a told end, an end before frames already held and a gap are all dropped, and the file holds only
// the runs that carry on from what is held.
TEST_F(NetWatchTest, WatcherKeepsOnlyTheHostsRecordInOrder) {
  start({}, 9);
  serve(LINK_WATCHERS);
  Watcher& w = add_watcher();
  run_all(40);
  ASSERT_EQ(w.watch.phase, WatchPlaying);
  const uint64_t token = w.watch.token;
  const int32_t have = w.watch.have;
  ASSERT_GT(have, 10);
  pair.peer[0]->frozen = true;  // only the injected datagrams come now
  struct Run {
    uint64_t token;
    int32_t first, count;
    uint8_t end;
    int32_t end_frame;
    int32_t have_after;  // the newest frame held afterwards
  };
  const Run runs[] = {
      {token + 1, have + 1, 5, WatchGoing, -1, have},       // another token
      {token, have + 3, 5, WatchGoing, -1, have},           // a gap
      {token, have + 1, 3, WatchGoing, -1, have + 3},       // carries on: taken
      {token, 0, 2, WatchOver, have - 5, have + 3},         // an end before frames held: dropped
      {token, have + 4, 2, WatchOver, have + 5, have + 5},  // the end told, with its last frames
      {token, have + 6, 4, WatchOver, have + 9, have + 5},  // past the told end: dropped
  };
  for (const Run& r : runs) {
    NetWatchPacket p{};
    p.kind = WatchData;
    p.token = r.token;
    p.first_frame = r.first;
    p.count = r.count;
    for (int i = 0; i < r.count; i++) p.bytes[i] = static_cast<uint8_t>(0xA0 + i);
    p.end = r.end;
    p.end_frame = r.end_frame;
    uint8_t b[NET_WATCH_BYTES];
    rec::inject_datagram(w.watch.link.id, std::vector<uint8_t>(b, b + encode_watch_packet(p, b)));
    tick_watcher(w);
    EXPECT_EQ(w.watch.have, r.have_after) << "run from " << r.first;
  }
  EXPECT_EQ(w.watch.end_frame, have + 5);
  run_all(100);
  EXPECT_EQ(w.watch.result, WatchResultOver);
  EXPECT_EQ(static_cast<int32_t>(rec::file_bytes("replay/watch1.dat").size()), have + 6);
}

}  // namespace
