// The input history: each side's recent punch requests during a replay, and their overlay at the screen's edges.
#pragma once
#include <cstdint>

#include "base/fields.h"

// Each side's last 16 non-empty request nibbles, newest in entry 0 (bit 0 Uppercut, 1 Jab, 2 Straight, 3 Hook).
struct InputHistory {
  uint8_t red[16];
  uint8_t blue[16];
};
template <class V, class R>
  requires fields::Is<R, InputHistory>
constexpr void visit_fields(V&& visit, R& h) {
  visit("red", h.red);
  visit("blue", h.blue);
}
static_assert(fields::lists_every_field<InputHistory>(), "a field of InputHistory is missing from its visit_fields");
extern InputHistory input_history;

// Empties both lists.
void clear_input_history();
// Adds each side's nibble of a frame's request byte to its list; an empty nibble adds nothing.
void push_input_history(uint8_t byte);
// Draws the two lists at the screen's edges (Replay only).
void draw_input_history();
