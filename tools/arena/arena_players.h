// The arena's players: the computer opponent at a level, scripted players, and a player outside on a line protocol.
#pragma once
#include <cstdint>
#include <string>

#include "ai/sight.h"
#include "arena_plans.h"

enum PlayerKind : int32_t {
  PlayerComputer,  // the game's opponent at `level`
  PlayerIdle,      // never presses
  PlayerMasher,    // a random punch on `density` per cent of frames
  PlayerTapper,    // one punch on every other frame (a key tapped as fast as it goes)
  PlayerHolder,    // one pad button held down: the punch on every frame
  PlayerQuick,     // a quick human: reads the screen, answers 12 frames after what it sees
  PlayerOutside,   // a program on standard input and output
  PlayerPlan,      // one of the exploit search's simple strategies
};

struct ArenaPlayer {
  PlayerKind kind;   // how it plays
  int32_t level;     // PlayerComputer: the opponent's level
  int32_t density;   // PlayerMasher: per cent of frames with a press
  int32_t action;    // PlayerTapper, PlayerHolder: the punch (Action)
  std::string name;  // as given on the command line
  const Plan* plan;  // PlayerPlan: the strategy
};

// Reads a player from its name: cpu1..cpu3, idle, mashN (N per cent), jab/straight/hook/uppercut (tapped),
// hold-jab/hold-straight/hold-hook/hold-uppercut, quick, stdio, or an exploit plan's name. False for an unknown name.
bool parse_player(const std::string& name, ArenaPlayer* out);

// A scripted or outside player's state within one match.
struct ScriptState {
  uint64_t random;            // its own generator
  int64_t frame;              // battle frames so far
  Sight seen[32];             // the screen by frame, for the quick human's delay
  int32_t next_attack;        // quick human: its stance frame for its next punch of its own
  int32_t reversal_for;       // quick human: the guard reaction it has decided about (its start frame), -1 none
  int32_t reversal_yes;       // quick human: 1 when it throws a reversal from that reaction
  bool ended;                 // outside: its input has ended
  PlanState plan;             // a plan's state
};

// A match's start for a scripted player.
void start_script(ScriptState& s, uint64_t seed);
// The side's nibble for this frame from a scripted or outside player.
uint8_t script_requests(const ArenaPlayer& p, ScriptState& s, int side, const Sight& now);
// The line the outside player gets each frame (also documented by --help).
std::string describe_sight(const Sight& s, int64_t frame);
