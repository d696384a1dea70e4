// Training's cost per frame beside a plain battle frame's: the step, the frame data, the refill and the frame kept for
// the rewind (a save of the rules and their hash), and a rewind itself. Figures over a few seconds of each.
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "app/records.h"
#include "app/training.h"
#include "audio/sound_bank.h"
#include "base/settings.h"
#include "kit_record.h"
#include "match/match.h"
#include "match/title.h"

namespace {

using Clock = std::chrono::steady_clock;

// The player's punches: one every few frames from a fixed generator, so that blows meet all the time.
uint8_t player_nibble(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return (seed >> 28) < 3 ? static_cast<uint8_t>(1u << ((seed >> 8) & 3)) : 0;
}

void fresh_training() {
  rec::reset();
  reset_records();
  settings.PLAYER_HP[1] = 1000;
  settings.PLAYER_HP[2] = 1000;
  scene = Title;
  start_training();
  choose_dummy_plan(training.dummy, training.clock, DummyReversal);
}

// Nanoseconds a frame over `frames` frames: the battle's step alone, or training's whole step.
double per_frame(bool whole, long frames) {
  fresh_training();
  uint32_t seed = 7;
  const auto start = Clock::now();
  for (long k = 0; k < frames; k++) {
    const uint8_t player = player_nibble(seed);
    if (whole) step_training(player, 0);
    else step_battle(BattleRequests{pack_requests(player, 0), 0});
  }
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / frames;
}

double per_rewind(long rewinds) {
  fresh_training();
  uint32_t seed = 7;
  double total = 0;
  for (long k = 0; k < rewinds; k++) {
    for (int32_t f = 0; f < REWIND_STEP + 1; f++) step_training(player_nibble(seed), 0);
    const auto start = Clock::now();
    rewind_training(REWIND_STEP);
    total += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  }
  return total / rewinds;
}

}  // namespace

int main() {
  const long frames = 400000;
  per_frame(true, 20000);  // warm the caches and the ring's pages
  const double battle = per_frame(false, frames);
  const double whole = per_frame(true, frames);
  const double rewind = per_rewind(2000);
  std::printf("battle step alone:        %8.0f ns a frame (%ld frames)\n", battle, frames);
  std::printf("training step, all of it: %8.0f ns a frame (step, frame data, refill, kept for the rewind)\n", whole);
  std::printf("rewind of %d frames:     %8.0f ns\n", REWIND_STEP, rewind);
  std::printf("rewind ring: %d frames of %zu bytes = %.1f MB\n", REWIND_KEEP, sizeof(TrainingFrame),
              REWIND_KEEP * sizeof(TrainingFrame) / 1e6);
  return 0;
}
