// The battle's rules as one block: save, restore and hash.
#include "match/snapshot.h"

#include <cstring>
#include <initializer_list>

#include "boxer/boxer_model.h"
#include "replay/replay.h"

namespace {

// FNV-1a over 64 bits, fed value by value in a fixed byte order (least significant byte first).
struct RuleHash {
  uint64_t value = 14695981039346656037ull;  // the FNV offset basis

  void add_byte(uint8_t b) {
    value ^= b;
    value *= 1099511628211ull;  // the FNV prime
  }
  void add(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; i++) add_byte(static_cast<uint8_t>(v >> (8 * i)));
  }
  void add(int32_t v) { add(static_cast<uint32_t>(v), 4); }
  void add(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    add(bits, 8);
  }
};

void add_boxer(RuleHash& h, const Boxer& b) {
  h.add(int32_t{b.side});
  h.add(b.hp);
  h.add(b.shown_hp);
  h.add(int32_t{b.state});
  h.add(b.state_frame);
  h.add(int32_t{b.pending_attack});
  h.add(b.stun_frames);
  h.add(int32_t{b.defence});
  h.add(int32_t{b.queued_action});
  h.add(b.knocked_out);
  h.add(b.controls_locked);
  h.add(b.no_damage);
  h.add(b.reversal_notice);
  h.add(b.reversal_timer);
  h.add(b.critical_notice);
  h.add(b.critical_timer);
}

void add_sight(RuleHash& h, const Sight& s) {
  for (int32_t v : {s.phase, s.phase_frame, s.round_timer, s.wins[1], s.wins[2], s.start_hp[1], s.start_hp[2]}) h.add(v);
  for (int side = 1; side <= 2; side++)
    for (int32_t v : {s.boxer[side].state, s.boxer[side].state_frame, s.boxer[side].hp}) h.add(v);
}

// Everything the opponent's next requests follow from.
void add_opponent(RuleHash& h, const Opponent& o) {
  h.add(o.side);
  h.add(o.level);
  h.add(o.random, 8);
  h.add(static_cast<uint64_t>(o.frame), 8);
  for (int i = 0; i < OPPONENT_MEMORY; i++) {
    add_sight(h, o.seen[i]);
    h.add(uint64_t{o.pressed[i]}, 1);
  }
  h.add(o.pending_count);
  for (int i = 0; i < o.pending_count && i < OPPONENT_PENDING; i++) {
    h.add(o.pending[i].state);
    h.add(static_cast<uint64_t>(o.pending[i].began), 8);
    h.add(static_cast<uint64_t>(o.pending[i].noticed), 8);
  }
  for (int32_t v : {o.view.state, o.view.error, o.view.id, o.changes, o.decided_view, o.decided_free, o.hook_guess}) h.add(v);
  h.add(static_cast<uint64_t>(o.view.began), 8);
  h.add(static_cast<uint64_t>(o.decided_turn), 8);
  const OpponentNotes& n = o.notes;
  for (int i = 0; i < OPPONENT_CHOICES; i++) {
    h.add(n.reply[i]);
    h.add(n.follow[i]);
  }
  for (int32_t v : {n.watch, n.watch_left, n.hook_answered, n.hook_landed, n.his_punches, n.his_hooks, n.his_hooks_met}) h.add(v);
}

}  // namespace

void save_rules(RuleSnapshot& out) {
  out.match = match;
  for (int side = 0; side < 3; side++) out.boxers[side] = boxers[side];
  out.replay_byte = replay_byte;
  out.input_history = input_history;
  out.scene = scene;
  out.camera_shot = camera_shot;
  for (int side = 0; side < 3; side++) {
    const BoxerModel& m = boxer_models[side];
    out.motions[side] = MotionSnapshot{m.motion, m.anim_time, m.anim_total, m.shown_time};
  }
  for (int side = 0; side < 3; side++) out.opponents[side] = opponents[side];
}

void restore_rules(const RuleSnapshot& in) {
  match = in.match;
  for (int side = 0; side < 3; side++) boxers[side] = in.boxers[side];
  replay_byte = in.replay_byte;
  input_history = in.input_history;
  scene = in.scene;
  camera_shot = in.camera_shot;
  for (int side = 0; side < 3; side++) {
    BoxerModel& m = boxer_models[side];
    m.motion = in.motions[side].motion;
    m.anim_time = in.motions[side].anim_time;
    m.anim_total = in.motions[side].anim_total;
    m.shown_time = in.motions[side].shown_time;
  }
  for (int side = 0; side < 3; side++) opponents[side] = in.opponents[side];
}

uint64_t hash_rules() {
  RuleHash h;
  h.add(int32_t{match.phase});
  h.add(match.phase_frame);
  h.add(match.round_number);
  h.add(match.red_wins);
  h.add(match.blue_wins);
  h.add(match.round_timer);
  h.add(match.ring_drift);
  h.add(int32_t{match.play_mode});
  add_boxer(h, boxers[1]);
  add_boxer(h, boxers[2]);
  h.add(uint64_t{replay_byte}, 1);
  // Only where the computer plays, so a match between players hashes as it always has.
  for (int side = 1; side <= 2; side++)
    if (computer_plays(side)) add_opponent(h, opponents[side]);
  return h.value;
}
