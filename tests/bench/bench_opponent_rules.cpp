// The computer opponent's cost: nanoseconds per decision, over whole matches of the strongest level against a
// random presser (the rules run too, but only the decisions are timed).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "ai/opponent.h"
#include "app/records.h"
#include "base/settings.h"
#include "kit_record.h"
#include "match/match.h"
#include "match/title.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

int main() {
  for (int32_t level = 1; level <= OPPONENT_LEVELS; level++) {
    double seconds = 0;
    std::vector<double> each;
    long decisions = 0;
    uint32_t seed = 17;
    for (int m = 0; m < 40; m++) {
      rec::reset();
      reset_records();
      settings.PLAYER_HP[1] = 1000;
      settings.PLAYER_HP[2] = 1000;
      scene = Battle;
      start_match(Versus);
      start_opponent(2, level, static_cast<uint64_t>(m) + 1);
      while (scene == Battle) {
        seed = seed * 1664525u + 1013904223u;
        const uint8_t red = (seed >> 27) < 3 ? static_cast<uint8_t>(1u << ((seed >> 8) & 3u)) : 0;
        const auto t0 = Clock::now();
        const uint8_t blue = opponent_requests(2);
        const double d = std::chrono::duration<double>(Clock::now() - t0).count();
        seconds += d;
        each.push_back(d);
        decisions++;
        step_battle(BattleRequests{pack_requests(red, blue), 0});
      }
      rec::clear_log();
    }
    // The slowest few are the machine taking the processor away, so the 99.9th percentile is shown instead.
    std::sort(each.begin(), each.end());
    std::printf("level %d (%s): %ld decisions, mean %.0f ns, 99.9th percentile %.0f ns a decision (clock reads "
                "included)\n",
                level, OPPONENT_LEVEL[level].name, decisions, 1e9 * seconds / static_cast<double>(decisions),
                1e9 * each[each.size() * 999 / 1000]);
  }
  return 0;
}
