// The computer opponent's strengths, and the few facts of the rules and of its generator that both its taking-in
// (ai/opponent.cpp) and its choosing (ai/opponent_choice.cpp) work with.
#pragma once
#include <cstdint>

#include "match/opponent_state.h"

// How one strength plays.
struct OpponentLevel {
  const char* name;       // shown in tools and the README
  int32_t react_floor;    // fewest frames from a change on screen to a press that answers it (>= 10)
  int32_t react_spread;   // a reaction is the floor plus three draws from 0 to this, added (fewer for a hook it
                          // looks out for: see draw_reaction)
  int32_t count_error;    // frames its count of how far into a motion the other boxer is may be off, either way
  int32_t miss;           // per mille: lets an answer it knows go by
  int32_t punish;         // per mille: takes an opening it has noticed
  int32_t attack;         // per mille a free frame with both boxers in guard: starts a punch of its own
  int32_t temper;         // hit points: how far below the best a choice may be and still be made sometimes
  int32_t exchange_temper;  // the same for a reversal or a follow-up, a frame behind or ahead, where a wild guess
                            // costs most
  int32_t learns;         // 1: weighs its choices by what the other side has done in the match
  int32_t learns_hooks;   // 1: also stops hooking once its hooks are met; 0: keeps its favourite punch regardless
  int32_t blunder;        // per mille of its own punches from guard that are a blind hook or uppercut
  int32_t blind_hooks;    // per mille of those blind punches that are hooks (the rest uppercuts)
};
inline constexpr int32_t OPPONENT_LEVELS = 5;
inline constexpr int32_t OPPONENT_MIDDLE_LEVEL = 3;
// Levels 1 (beginner) to OPPONENT_LEVELS (strongest); [0] is not used.
extern const OpponentLevel OPPONENT_LEVEL[OPPONENT_LEVELS + 1];

// A boxer's course as the opponent works it out: state, frame in it, and the punch it has queued.
struct OpponentPose {
  int32_t state;        // BoxerState
  int32_t state_frame;  // frames in it
  int32_t queued;       // Action queued, ActionNone none
};

// The level a settings value asks for: OPPONENT_MIDDLE_LEVEL for 0 or less, at most OPPONENT_LEVELS.
int32_t opponent_level_from_setting(int32_t value);
// One reaction time drawn for `level` from its distribution (frames; never under its floor): the floor plus three
// draws from 0 to its spread. For a change it looks out for (`watch` 1 to 3, how closely) each step of watch takes
// one draw away, and the last also halves the spread.
int32_t draw_reaction(Opponent& o, int32_t level, int32_t watch = 0);
// Its next number from its own generator (SplitMix64).
uint32_t opponent_random(Opponent& o);

// True `per_mille` times in a thousand, by its own generator.
bool opponent_chance(Opponent& o, int32_t per_mille);

// A boxer's state as the opponent reads it.
bool opponent_is_punch(int32_t state);
bool opponent_is_reaction(int32_t state);  // a hit or guard reaction, with a queue window at its end
int32_t opponent_end(int32_t state);       // state_frame at which a punch or reaction ends, 0 for others
int32_t opponent_window(int32_t state);    // first state_frame of the queue window, -1 without one
