// The battle's rules as one value: save, restore and hash, each a walk over the one list of records.
#include "match/snapshot.h"

#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace {

// FNV-1a over 64 bits, fed number by number in a fixed byte order (least significant byte first).
struct RuleHash {
  uint64_t value = 14695981039346656037ull;  // the FNV offset basis

  void add_byte(uint8_t b) {
    value ^= b;
    value *= 1099511628211ull;  // the FNV prime
  }
  void add(uint64_t v, size_t bytes) {
    for (size_t i = 0; i < bytes; i++) add_byte(static_cast<uint8_t>(v >> (8 * i)));
  }
  void add(int32_t v) { add(static_cast<uint32_t>(v), 4); }
  template <class T>
  void operator()(const T& v) {
    if constexpr (std::is_floating_point_v<T>) {
      static_assert(sizeof(T) == sizeof(uint64_t));
      uint64_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      add(bits, 8);
    } else {
      add(static_cast<uint64_t>(v), sizeof(T));
    }
  }
};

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
  for (int32_t v : {n.watch, n.watch_left, n.hook_answered, n.hook_landed, n.his_punches, n.his_hooks, n.his_hooks_met,
                    n.his_leads, n.lead_wait, n.lead_uppercuts}) h.add(v);
}

}  // namespace

void save_rules(RuleSnapshot& out) {
  visit_rule_records([](RuleRecord, const char*, auto& saved, const auto& live) { saved = live; }, out);
}

void restore_rules(const RuleSnapshot& in) {
  visit_rule_records([](RuleRecord, const char*, const auto& saved, auto& live) { live = saved; }, in);
}

uint64_t hash_rules() {
  RuleHash h;
  RuleSnapshot unused;
  visit_rule_records(
      [&h](RuleRecord kind, const char*, auto&, const auto& live) {
        if constexpr (fields::Walkable<decltype(live)>)
          if (kind == RuleRecord::Hashed) fields::for_each_leaf(h, live);
      },
      unused);
  // Only where the computer plays, so a match between players hashes as it always has.
  for (int side = 1; side <= 2; side++)
    if (computer_plays(side)) add_opponent(h, opponents[side]);
  return h.value;
}
