// The battle's rules as one value: saved, restored, hashed and traced through one list of its records, so that a
// frame can be stepped again (rollback, checks of determinism) with the same result.
//
// The value holds every record a battle frame's rules read or write (the match, both boxers, the replay byte, the
// input history, the scene) and what the rules drive on screen that is stepped with them (the camera's shot and both
// boxers' motions). Sparks, sound cues and announcements are not saved: they are drawn afresh from the boxers' states
// and the phase, so a restored battle draws what its records say. Files, music and loaded assets are outside the
// rules and are not saved. The computer opponents (their memory and generators) are saved with the rules, since
// their next requests follow from them, and hashed while the computer plays a side.
#pragma once
#include <cstdint>

#include "boxer/boxer.h"
#include "boxer/boxer_model.h"
#include "match/camera_shot.h"
#include "match/match.h"
#include "match/opponent_state.h"
#include "match/title.h"
#include "replay/history.h"
#include "replay/replay.h"

// The value: one member per program-wide record of the list below.
struct RuleSnapshot {
  MatchState match;             // the rounds
  Boxer boxers[3];              // [1] Red, [2] Blue
  uint8_t replay_byte;          // the last request byte built or read
  InputHistory input_history;   // the replay overlay's lists
  Scene scene;                  // Battle, or Title once the battle has been left
  CameraShot camera_shot;       // the running shot and this frame's view
  BoxerMotion motions[3];       // [1] Red, [2] Blue
  Opponent opponents[3];        // the computer players by side, [0] not used
};

// How a record takes part. Hashed records are the rules themselves: equal on every machine that plays the same
// requests, whatever its settings and assets. Kept records are saved and restored with them but not hashed: the
// camera follows MOVE_CAMERA and the motions' lengths come from the models, both a player's own choice. A computer
// opponent is hashed while it plays its side (its next requests follow from it) and kept otherwise, so a match
// between players hashes as it always has.
enum class RuleRecord { Hashed, Kept };

// The one list of the value's records: visit(kind, name, saved, live) for each, `saved` the snapshot's member and
// `live` the program-wide record. Save, restore, the hash, its test and kdz-replay's trace all go through it.
//
// To add a record: give its type a field list beside its definition (visit_fields with the static_assert, as Boxer
// has), add a member to RuleSnapshot, and add one line here. A record from a floor above the match is added by
// moving this list up to where both can be seen, not by including upwards.
template <class Visit, class S>
  requires fields::Is<S, RuleSnapshot>
void visit_rule_records(Visit&& visit, S& s) {
  using enum RuleRecord;
  visit(Hashed, "match", s.match, match);
  visit(Hashed, "red", s.boxers[1], boxers[1]);
  visit(Hashed, "blue", s.boxers[2], boxers[2]);
  visit(Hashed, "replay_byte", s.replay_byte, replay_byte);
  visit(Kept, "input_history", s.input_history, input_history);
  visit(Kept, "scene", s.scene, scene);
  visit(Kept, "camera_shot", s.camera_shot, camera_shot);
  visit(Kept, "red_motion", s.motions[1], boxer_motions[1]);
  visit(Kept, "blue_motion", s.motions[2], boxer_motions[2]);
  visit(computer_plays(1) ? Hashed : Kept, "red_opponent", s.opponents[1], opponents[1]);
  visit(computer_plays(2) ? Hashed : Kept, "blue_opponent", s.opponents[2], opponents[2]);
}

void save_rules(RuleSnapshot& out);
void restore_rules(const RuleSnapshot& in);
// A 64-bit FNV-1a hash of the hashed records, taken number by number in a fixed byte order, so equal rules give equal
// hashes on every machine that runs the same build.
uint64_t hash_rules();

// Calls leaf(name, value) for every number of the hashed records, named "record.field" ("red.hp", "match.phase").
template <class Leaf>
void for_each_rule_field(Leaf&& leaf) {
  RuleSnapshot unused;
  visit_rule_records(
      [&leaf](RuleRecord kind, const char* name, auto&, auto& live) {
        if (kind == RuleRecord::Hashed) fields::for_each_named_leaf(leaf, name, live);
      },
      unused);
}
