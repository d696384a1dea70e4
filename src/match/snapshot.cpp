// The battle's rules as one value: save, restore and hash, each a walk over the one list of records.
#include "match/snapshot.h"

#include <cstring>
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
        if (kind == RuleRecord::Hashed) fields::for_each_leaf(h, live);
      },
      unused);
  return h.value;
}
