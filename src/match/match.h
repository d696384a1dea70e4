// The rounds of a match: phases, judging, the next round and the way back to the title.
#pragma once
#include <cstdint>

enum RoundPhase : int32_t { Intro = 0, Fight = 1, KnockOut = 2, DoubleKnockOut = 3, TimeUp = 4, MatchOver = 5 };

struct MatchState {
  int32_t phase;        // current RoundPhase
  int32_t phase_frame;  // frames since the phase began; -1 for a freshly set-up Intro
  int32_t round_number; // 1 for the first round
  int32_t red_wins;     // rounds won by Red
  int32_t blue_wins;    // rounds won by Blue
  int32_t round_timer;  // frames left in the Fight
  double ring_drift;    // the floor's scroll, kept from round to round, within -10..10
  int32_t play_mode;    // PlayMode of the battle
};
extern MatchState match;

// Starts a new match in a play mode.
void start_match(int32_t play_mode);
// One frame of match logic: replay step, phase logic, exit tests.
void update_match();
void judge_round();
void next_round();
void return_to_title();
