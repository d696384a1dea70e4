// The battle's rules as one block: saved, restored and hashed, so that a frame can be stepped again (rollback,
// checks of determinism) with the same result.
//
// A snapshot holds every record a battle frame's rules read or write (the match, both boxers, the replay byte, the
// input history, the scene) and what the rules drive on screen that is stepped with them (the camera's shot and both
// boxers' motion times). Sparks, sound cues and announcements are not saved: they are drawn afresh from the boxers'
// states and the phase, so a restored battle draws what its records say. Files, music and loaded assets are outside
// the rules and are not saved. The computer opponents (their memory and generators) are saved with the rules, since
// their next requests follow from them, and hashed while the computer plays a side.
#pragma once
#include <cstdint>

#include "ai/opponent.h"
#include "boxer/boxer.h"
#include "match/match.h"
#include "match/title.h"
#include "replay/history.h"
#include "view/camera.h"

// A side's motion as the rules left it (the kit's attachment follows it at the next draw).
struct MotionSnapshot {
  int32_t motion;     // the motion number the rules asked for, -1 none
  double anim_time;   // motion time of the next battle frame
  double anim_total;  // total time of that motion
  double shown_time;  // motion time the next draw shows
};

struct RuleSnapshot {
  MatchState match;             // the rounds
  Boxer boxers[3];              // [1] Red, [2] Blue
  uint8_t replay_byte;          // the last request byte built or read
  InputHistory input_history;   // the replay overlay's lists
  Scene scene;                  // Battle, or Title once the battle has been left
  CameraShot camera_shot;       // the running shot and this frame's view
  MotionSnapshot motions[3];    // [1] Red, [2] Blue
  Opponent opponents[3];        // the computer players by side, [0] not used
};

void save_rules(RuleSnapshot& out);
void restore_rules(const RuleSnapshot& in);
// A 64-bit FNV-1a hash of the rules alone (the match, both boxers and the replay byte, and a computer opponent's
// memory and generator where one plays), taken field by field, so equal rules give equal hashes on every machine that
// runs the same build.
uint64_t hash_rules();
