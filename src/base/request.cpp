// A battle frame's punch requests: the byte's layout and the Action a side's bits ask for.
#include "base/request.h"

// Packs two sides' four-bit requests into one byte and splits them again: red 0x02 with blue 0x08
// gives 0x82. request_bit and read_action convert between bits and an Action, but read_action
// keeps just one of several set bits.
uint8_t pack_requests(uint8_t red, uint8_t blue) {
  return static_cast<uint8_t>((red & 0x0Fu) | ((blue & 0x0Fu) << 4));
}

uint8_t side_requests(uint8_t byte, int side) {
  if (side == 1) return static_cast<uint8_t>(byte & 0x0Fu);
  if (side == 2) return static_cast<uint8_t>((byte >> 4) & 0x0Fu);
  return 0;
}

uint8_t request_bit(int32_t action) {
  switch (action) {
    case ActionJab: return REQUEST_JAB;
    case ActionStraight: return REQUEST_STRAIGHT;
    case ActionHook: return REQUEST_HOOK;
    case ActionUppercut: return REQUEST_UPPERCUT;
    default: return 0;
  }
}

int32_t read_action(uint8_t nibble) {
  // The order of tests is the priority: 0x03, uppercut with jab, gives ActionUppercut.
  if (nibble & REQUEST_UPPERCUT) return ActionUppercut;
  if (nibble & REQUEST_HOOK) return ActionHook;
  if (nibble & REQUEST_STRAIGHT) return ActionStraight;
  if (nibble & REQUEST_JAB) return ActionJab;
  return ActionNone;
}
