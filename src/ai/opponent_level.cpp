// The computer opponent's level table, its generator and the state facts its two halves share.
#include "ai/opponent_level.h"

#include "ai/sight.h"
#include "boxer/boxer.h"
#include "boxer/punch_timing.h"

// name, reaction floor and spread, count error, miss, punish, attack, temper, exchange temper, learns, learns hooks,
// blunder, blind hooks
const OpponentLevel OPPONENT_LEVEL[OPPONENT_LEVELS + 1] = {
    {"none", 10, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0},
    // Slow to see, forgets openings, swings blind hooks and uppercuts, never learns.
    {"beginner", 16, 6, 4, 300, 350, 35, 200, 200, 0, 0, 300, 500},
    // Sees late, takes some openings, learns slowly what you do.
    {"novice", 14, 5, 3, 150, 600, 30, 100, 100, 1, 1, 50, 500},
    // A club boxer: meets few hooks (more once you hook a lot), takes most openings, careful in the exchanges, but
    // loves its hook: throws it now and then from guard and keeps it even when you meet it.
    {"middle", 12, 4, 2, 80, 800, 25, 80, 15, 1, 0, 120, 1000},
    // Quick and patient: meets some hooks, every clear opening, punishes habits.
    {"skilled", 11, 3, 1, 40, 930, 22, 25, 15, 1, 1, 0, 0},
    // Human-fast (13 frames on average, never under 10), misses almost nothing, reads you and mixes.
    {"champion", 10, 2, 1, 15, 1000, 20, 15, 15, 1, 1, 0, 0},
};

bool opponent_is_punch(int32_t state) { return state >= Jab && state <= Uppercut; }
bool opponent_is_reaction(int32_t state) { return reaction_length(state) > 0; }

int32_t opponent_end(int32_t state) {
  return opponent_is_punch(state) ? PUNCH_TIMING[state - Jab].end : reaction_length(state);
}

int32_t opponent_window(int32_t state) {
  if (opponent_is_punch(state)) return PUNCH_TIMING[state - Jab].window_start;
  const int32_t length = reaction_length(state);
  return length > 0 ? length - REACTION_QUEUE_FRAMES : -1;
}

uint32_t opponent_random(Opponent& o) {
  // SplitMix64: small, fast and fully determined by the seed.
  uint64_t z = (o.random += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

bool opponent_chance(Opponent& o, int32_t per_mille) {
  return static_cast<int32_t>(opponent_random(o) % 1000u) < per_mille;
}

int32_t draw_reaction(Opponent& o, int32_t level, int32_t watch) {
  const OpponentLevel& L = OPPONENT_LEVEL[level];
  const int32_t draws = watch >= 3 ? 1 : watch <= 0 ? 3 : 3 - watch;
  const int32_t spread = watch >= 3 ? L.react_spread / 2 : L.react_spread;
  int32_t r = L.react_floor;
  for (int i = 0; i < draws; i++) r += static_cast<int32_t>(opponent_random(o) % static_cast<uint32_t>(spread + 1));
  return r;
}

int32_t opponent_level_from_setting(int32_t value) {
  if (value <= 0) return OPPONENT_MIDDLE_LEVEL;
  return value > OPPONENT_LEVELS ? OPPONENT_LEVELS : value;
}
