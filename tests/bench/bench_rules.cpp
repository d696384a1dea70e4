// Battle frames of rules per second: whole matches played back from a generated replay in which both sides punch.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/battle_frame.h"
#include "base/settings.h"
#include "boxer/blows.h"
#include "boxer/boxer.h"
#include "kit_record.h"
#include "match/match.h"
#include "match/title.h"
#include "replay/replay.h"

namespace {

using Clock = std::chrono::steady_clock;

// A record in which each side asks for a punch every few frames, so that the boxers trade blows, guard, queue
// and reverse all the way through. A fixed generator keeps every run the same. The recording kit keeps it in memory.
void write_busy_replay(long frames) {
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(frames));
  uint32_t seed = 2024;
  for (long k = 0; k < frames; k++) {
    uint8_t byte = 0;
    for (int side = 0; side < 2; side++) {
      seed = seed * 1664525u + 1013904223u;
      if ((seed >> 28) < 5) byte |= static_cast<uint8_t>(1u << ((seed >> 8) & 3)) << (4 * side);
    }
    bytes.push_back(byte);
  }
  rec::put_file(REPLAY_PATH, bytes);
}

struct Figures {
  long frames = 0;
  long matches = 0;
  long rounds = 0;
  double seconds = 0;
};

// Plays the record as a demonstration again and again for about `budget` seconds.
Figures play_matches(double budget) {
  Figures out;
  const auto start = Clock::now();
  while (out.seconds < budget) {
    if (open_replay_for_playback() != 0) {
      std::fprintf(stderr, "bench_rules: cannot open the replay\n");
      std::exit(1);
    }
    scene = Battle;
    start_match(Demo);
    while (scene == Battle) {
      update_match(battle_requests());
      out.frames++;
    }
    out.matches++;
    out.rounds += match.round_number;
    rec::clear_log();  // the recording kit notes every motion change; keep its log small
    out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  return out;
}

// The exchange alone, with the boxers kept in the Fight: no replay file, no phase logic.
Figures exchange_only(double budget) {
  Figures out;
  const auto start = Clock::now();
  uint32_t seed = 7;
  while (out.seconds < budget) {
    start_match(Replay);
    for (int side = 1; side <= 2; side++) {
      boxers[side].controls_locked = 0;
      boxers[side].no_damage = 1;  // nobody falls, so the exchange never stops
    }
    for (int k = 0; k < 100000; k++) {
      seed = seed * 1664525u + 1013904223u;
      exchange_blows((seed >> 27) < 4 ? static_cast<uint8_t>(seed >> 8) : 0);
    }
    out.frames += 100000;
    rec::clear_log();
    out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const double budget = argc > 1 ? std::atof(argv[1]) : 2.0;
  rec::reset();
  settings.PLAYER_HP[1] = 1000;
  settings.PLAYER_HP[2] = 1000;
  write_busy_replay(20000);

  const Figures m = play_matches(budget);
  const Figures e = exchange_only(budget);
  release_replay_file();

  std::printf("whole battle frames (replay step, phases, exchange): %.0f frames/s  (%ld frames, %ld matches, "
              "%.1f rounds a match, %.2f s)\n",
              m.frames / m.seconds, m.frames, m.matches, double(m.rounds) / double(m.matches), m.seconds);
  std::printf("exchange of blows alone:                              %.0f frames/s  (%ld frames, %.2f s)\n",
              e.frames / e.seconds, e.frames, e.seconds);
  std::printf("one battle frame: %.1f ns\n", 1e9 * m.seconds / m.frames);
  return 0;
}
