// Netplay figures: the cost of restoring a saved frame and stepping 8 frames again (a rollback at the maximum), and
// two sessions playing whole matches over a simulated link with a 100 ms round trip and 5% loss: rollbacks, waits
// and the intervals between stepped frames on each side's clock.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/records.h"
#include "base/request.h"
#include "base/settings.h"
#include "kit_record.h"
#include "match/match.h"
#include "match/snapshot.h"
#include "match/title.h"
#include "net/net_game.h"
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

// Restore the state of 8 frames ago and step the 8 frames again, as a rollback does (a save and a hash per frame).
void bench_rollback() {
  reset_records();
  rec::reset();
  settings.PLAYER_HP[1] = 1000;
  settings.PLAYER_HP[2] = 1000;
  scene = Battle;
  start_match(Versus);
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
  std::printf("restore + re-step 8 frames: median %.1f us, p99 %.1f us, max %.1f us over %zu rollbacks\n",
              percentile(us, 0.5), percentile(us, 0.99), percentile(us, 1.0), us.size());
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

void bench_match(int32_t latency, int32_t jitter, int32_t loss, uint32_t seed) {
  reset_records();
  rec::reset();
  settings.PLAYER_HP[1] = 200;
  settings.PLAYER_HP[2] = 200;
  rec::set_link_conditions(rec::LinkConditions{latency, jitter, loss, 1}, seed);
  const KitLink host = kit_link_host(7655);
  const KitLink join = kit_link_join("127.0.0.1", 7655);
  std::unique_ptr<Peer> peers[2] = {std::make_unique<Peer>(), std::make_unique<Peer>()};
  for (int i = 0; i < 2; i++) {
    Peer& p = *peers[i];
    p.dice = seed + static_cast<uint32_t>(i) * 77u;
    save_rules(p.world);
    const NetConfig config{i + 1, 2, 8, i == 0 ? "replay/a.dat" : "replay/b.dat", nullptr, {0, 200, 200}};
    net_start(p.session, config, rules_net_game(p.slots), i == 0 ? host : join, 0);
  }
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
  std::printf("match over a %d ms round trip, jitter %d ms, %d%% loss: %d frames\n", 2 * latency, jitter, loss,
              peers[0]->session.end_frame + 1);
  for (int i = 0; i < 2; i++) {
    const Peer& p = *peers[i];
    const NetStats& st = p.session.stats;
    std::printf("  %s: end %d, rollbacks %lld (%lld frames re-stepped), waits %lld, frame interval p50 %.0f p90 %.0f "
                "p99 %.0f max %.0f ms, session frame p50 %.0f p99 %.0f us, ping %d ms, loss %d%%\n",
                i == 0 ? "host" : "join", p.session.end, static_cast<long long>(st.rollbacks),
                static_cast<long long>(st.resteps), static_cast<long long>(st.waits), percentile(p.intervals, 0.5),
                percentile(p.intervals, 0.9), percentile(p.intervals, 0.99), percentile(p.intervals, 1.0),
                percentile(p.tick_us, 0.5), percentile(p.tick_us, 0.99), st.ping_ms, st.loss_percent);
  }
}

}  // namespace

int main() {
  bench_rollback();
  bench_match(50, 10, 5, 1);
  bench_match(50, 10, 5, 2);
  bench_match(75, 20, 10, 3);
  return 0;
}
