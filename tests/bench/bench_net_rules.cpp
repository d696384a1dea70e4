// Netplay figures: the cost of restoring a saved frame and stepping 8 frames again (a rollback at the maximum), and
// a table of whole matches between two sessions over simulated links (latency, jitter, loss, duplication,
// reordering), each with and without a hostile sender flooding the host's link: whether the two replays are the
// same, the intervals between stepped frames on each side's clock, rollbacks, waits and the loss figure shown.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "ai/opponent.h"
#include "app/records.h"
#include "base/request.h"
#include "base/settings.h"
#include "kit_record.h"
#include "match/match.h"
#include "match/snapshot.h"
#include "match/title.h"
#include "net/net_game.h"
#include "net/net_packet.h"
#include "net/net_session.h"

namespace {

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

uint8_t busy_byte(uint32_t& seed) {
  uint8_t byte = 0;
  for (int side = 0; side < 2; side++) {
    seed = seed * 1664525u + 1013904223u;
    if ((seed >> 28) < 3) byte |= static_cast<uint8_t>(1u << ((seed >> 8) & 3)) << (4 * side);
  }
  return byte;
}

// Restore the state of 8 frames ago and step the 8 frames again, as a rollback does (a save and a hash per frame);
// with `computer`, the computer plays Blue, so its records are in every hash.
void bench_rollback(bool computer) {
  reset_records();
  rec::reset();
  settings.PLAYER_HP[1] = 1000;
  settings.PLAYER_HP[2] = 1000;
  scene = Battle;
  start_match(Versus);
  if (computer) start_opponent(2, OPPONENT_LEVELS, 5);
  uint32_t seed = 7;
  std::vector<double> us;
  RuleSnapshot states[9];
  for (int round = 0; round < 4000 && scene == Battle; round++) {
    uint8_t bytes[8];
    save_rules(states[8]);
    for (int i = 0; i < 8; i++) {
      bytes[i] = busy_byte(seed);
      step_battle(BattleRequests{bytes[i], 0});
    }
    const auto t0 = Clock::now();
    restore_rules(states[8]);
    for (int i = 0; i < 8; i++) {
      save_rules(states[i]);
      step_battle(BattleRequests{bytes[i], 0});
      (void)hash_rules();
    }
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  std::printf("restore + re-step 8 frames%s: median %.1f us, p99 %.1f us, max %.1f us over %zu rollbacks\n",
              computer ? " (the computer plays Blue)" : "", percentile(us, 0.5), percentile(us, 0.99), percentile(us, 1.0), us.size());
}

struct Peer {
  NetSession session;
  NetRulesSlots slots;
  RuleSnapshot world;
  uint32_t dice;
  int32_t clock_ms;          // this side's own clock: 16 ms a frame plus the slow-down asked for
  int32_t last_step_ms;      // its clock when it last stepped a frame
  std::vector<double> intervals;  // ms between stepped frames
  std::vector<double> tick_us;    // wall time of each session frame
};

// One row of the link table.
struct LinkRow {
  const char* name;
  rec::LinkConditions link;
  int32_t max_rollback;  // 0: sized from the round trip
};

// What a hostile sender puts into the host's link every host frame: garbage, datagrams too large, and well-formed
// datagrams from the joiner's address without the session's token (Bye, Inputs asking to leave, Hello).
void flood(const NetSession& host, uint32_t& dice) {
  for (int k = 0; k < 20; k++) {
    dice = dice * 1664525u + 1013904223u;
    std::vector<uint8_t> bytes;
    switch (k % 5) {
      case 0: bytes.assign(1 + dice % 90, static_cast<uint8_t>(dice >> 8)); break;
      case 1: bytes.assign(LINK_MAX_DATAGRAM + 1 + dice % 5000, 'K'); break;
      default: {
        NetPacket p{};
        p.kind = k % 5 == 2 ? NetBye : k % 5 == 3 ? NetInputs : NetHello;
        p.protocol = NET_PROTOCOL;
        p.hash_frame = -1;
        p.ack_frame = -1;
        p.first_frame = host.remote_known + 1;
        p.count = 4;
        for (int i = 0; i < 4; i++) p.inputs[i] = 0x0F | NET_LEAVE;
        p.present = host.frame;
        p.seq = dice;
        p.token = (static_cast<uint64_t>(dice) << 32) | dice;
        uint8_t out[NET_PACKET_BYTES];
        bytes.assign(out, out + encode_packet(p, out));
      }
    }
    rec::inject_datagram(host.link.id, bytes);
  }
}

void bench_match(const LinkRow& row, bool hostile, uint32_t seed) {
  reset_records();
  rec::reset();
  settings.PLAYER_HP[1] = 200;
  settings.PLAYER_HP[2] = 200;
  rec::set_link_conditions(row.link, seed);
  const KitLink host = kit_link_host(7655);
  const KitLink join = kit_link_join("127.0.0.1", 7655);
  std::unique_ptr<Peer> peers[2] = {std::make_unique<Peer>(), std::make_unique<Peer>()};
  for (int i = 0; i < 2; i++) {
    Peer& p = *peers[i];
    p.dice = seed + static_cast<uint32_t>(i) * 77u;
    save_rules(p.world);
    const NetConfig config{i + 1, 2, row.max_rollback, i == 0 ? "replay/a.dat" : "replay/b.dat", nullptr,
                           {0, 200, 200}};
    net_start(p.session, config, rules_net_game(p.slots), i == 0 ? host : join, 0);
  }
  uint32_t flood_dice = seed;
  // The two sides' clocks run apart (one 0.5% fast) so that the time keeping has something to do; the link runs on
  // the later of the two.
  for (int32_t t = 0; t < 200000; t++) {
    int next = peers[0]->clock_ms <= peers[1]->clock_ms ? 0 : 1;
    Peer& p = *peers[next];
    if (p.session.phase == NetOver) {
      if (peers[1 - next]->session.phase == NetOver) break;
      p.clock_ms += 16;
      continue;
    }
    rec::set_clock(p.clock_ms);
    if (hostile && next == 0 && p.session.phase != NetConnecting) flood(p.session, flood_dice);
    restore_rules(p.world);
    p.dice = p.dice * 1664525u + 1013904223u;
    const uint8_t press = (p.dice >> 24) % 6u == 0 ? static_cast<uint8_t>(1u << ((p.dice >> 16) & 3u)) : 0;
    const int32_t before = p.session.frame;
    const auto t0 = Clock::now();
    const int32_t extra = net_tick(p.session, press, p.clock_ms);
    p.tick_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    save_rules(p.world);
    if (p.session.frame > before && p.session.phase == NetPlaying) {
      if (p.last_step_ms != 0) p.intervals.push_back(p.clock_ms - p.last_step_ms);
      p.last_step_ms = p.clock_ms;
    }
    p.clock_ms += 16 + extra + (next == 0 && t % 200 == 0 ? 1 : 0);
  }
  const bool same = rec::file_bytes("replay/a.dat") == rec::file_bytes("replay/b.dat") &&
                    peers[0]->session.end == EndMatchOver && peers[1]->session.end == EndMatchOver;
  const Peer& h = *peers[0];
  const Peer& j = *peers[1];
  std::printf("| %-28s | %-5s | %s | %5d | %2d/%2d | %3.0f/%3.0f/%3.0f/%3.0f | %3.0f/%3.0f/%3.0f/%3.0f | %4lld/%4lld | "
              "%4lld/%4lld | %2d%%/%2d%% | %6lld | %4.0f |\n",
              row.name, hostile ? "flood" : "-", same ? "same" : "DIFFER", h.session.end_frame + 1, h.session.stats.window,
              j.session.stats.window, percentile(h.intervals, 0.5), percentile(h.intervals, 0.9),
              percentile(h.intervals, 0.99), percentile(h.intervals, 1.0), percentile(j.intervals, 0.5),
              percentile(j.intervals, 0.9), percentile(j.intervals, 0.99), percentile(j.intervals, 1.0),
              static_cast<long long>(h.session.stats.rollbacks), static_cast<long long>(j.session.stats.rollbacks),
              static_cast<long long>(h.session.stats.waits), static_cast<long long>(j.session.stats.waits),
              h.session.stats.loss_percent, j.session.stats.loss_percent,
              static_cast<long long>(h.session.stats.rejected), percentile(h.tick_us, 0.99));
}

}  // namespace

int main() {
  bench_rollback(false);
  bench_rollback(true);
  const LinkRow rows[] = {
      {"LAN (1 ms)", {1, 0, 0, 0, 0}, 0},
      {"100 ms rt, 5% loss", {50, 10, 5, 1, 0}, 0},
      {"100 ms rt, 5% loss, 8 fixed", {50, 10, 5, 1, 0}, 8},
      {"150 ms rt, dup 10%, reorder 20%", {75, 20, 2, 10, 20}, 0},
      {"200 ms rt, 10% loss", {100, 20, 10, 2, 5}, 0},
      {"300 ms rt, jitter 40", {150, 40, 2, 2, 5}, 0},
      {"300 ms rt, jitter 40, 8 fixed", {150, 40, 2, 2, 5}, 8},
      {"300 ms rt, 15% loss, dup, reorder", {150, 40, 15, 5, 10}, 0},
  };
  std::printf("\nwhole matches at 200 hit points on a simulated link; frame intervals in ms on each side's clock\n");
  std::printf("| link | sender | replays | frames | window h/j | host p50/p90/p99/max | join p50/p90/p99/max | "
              "rollbacks h/j | waits h/j | loss shown h/j | rejected (host) | host frame p99 us |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const LinkRow& row : rows) {
    for (const bool hostile : {false, true}) bench_match(row, hostile, 3);
  }
  return 0;
}
