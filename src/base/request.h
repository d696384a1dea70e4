// A battle frame's punch requests: each side's four request bits, both sides in one byte (the replay file's unit),
// and the Action a side's bits ask for. The only place that knows the byte's layout, in both directions.
#pragma once
#include <cstdint>

// A punch request; Action n starts BoxerState n + 1.
enum Action : int32_t { ActionNone = -1, ActionJab = 0, ActionStraight = 1, ActionHook = 2, ActionUppercut = 3 };

// One side's request bits (a nibble): several may be set in one frame.
inline constexpr uint8_t REQUEST_UPPERCUT = 0x01;
inline constexpr uint8_t REQUEST_JAB = 0x02;
inline constexpr uint8_t REQUEST_STRAIGHT = 0x04;
inline constexpr uint8_t REQUEST_HOOK = 0x08;

// Everything a battle frame's rules are given from outside.
struct BattleRequests {
  uint8_t byte;   // both sides' request bits: Red in the low four bits, Blue in the high four
  uint8_t leave;  // 1: the battle ends this frame and the title comes back (R, or a live jab or Enter in playback)
};

// These run twice a battle frame in every replay, rollback and tool, so they live here, inline.

// Both sides' nibbles as one byte.
inline uint8_t pack_requests(uint8_t red, uint8_t blue) {
  return static_cast<uint8_t>((red & 0x0Fu) | ((blue & 0x0Fu) << 4));
}

// A side's nibble of the byte (side 1 Red, 2 Blue; 0 for any other side).
inline uint8_t side_requests(uint8_t byte, int side) {
  if (side == 1) return static_cast<uint8_t>(byte & 0x0Fu);
  if (side == 2) return static_cast<uint8_t>((byte >> 4) & 0x0Fu);
  return 0;
}

// The request bit of an Action (0 for ActionNone or any other value).
inline uint8_t request_bit(int32_t action) {
  switch (action) {
    case ActionJab: return REQUEST_JAB;
    case ActionStraight: return REQUEST_STRAIGHT;
    case ActionHook: return REQUEST_HOOK;
    case ActionUppercut: return REQUEST_UPPERCUT;
    default: return 0;
  }
}

// The Action a side's nibble asks for: Uppercut before Hook before Straight before Jab, whatever else is set;
// ActionNone for no bit. A table of the sixteen nibbles: the bits of a played record are close to random, and a
// chain of tests on them is mispredicted about once a frame.
inline constexpr int8_t ACTION_OF_NIBBLE[16] = {
    ActionNone,     ActionUppercut, ActionJab,  ActionUppercut,  // 0 to 3
    ActionStraight, ActionUppercut, ActionStraight, ActionUppercut,  // 4 to 7
    ActionHook,     ActionUppercut, ActionHook, ActionUppercut,  // 8 to 11
    ActionHook,     ActionUppercut, ActionHook, ActionUppercut,  // 12 to 15
};
inline int32_t read_action(uint8_t nibble) { return ACTION_OF_NIBBLE[nibble & 0x0Fu]; }
