// The per-frame input snapshot and each side's live punch requests.
#include "base/input.h"

#include <cstring>

#include "base/key_bindings.h"
#include "base/request.h"
#include "platform/kit_core.h"

// Keeps two successive samples of keyboard and pads so that a press can be told from a hold.
// sample_input must run once a frame, since a second call would overwrite the previous sample and
// lose fresh presses. The punch readers go through request, which picks pad or keyboard, and
// live_requests gathers their answers.
InputSnapshot input;

namespace {

// A side plays on its joypad when at least that many pads were found at start-up; its keys then do nothing.
bool uses_pad(int side) { return input.pad_count >= side; }

// A punch of a side as bound: its pad button's two-bit code on a pad, else its key on the frame it goes down.
int32_t request(int side, BoundPunch punch) {
  if (side != 1 && side != 2) return 0;
  if (uses_pad(side)) return read_pad(side, 1 + bindings.button[punch]);
  return key_pressed(bindings.key[side][punch]);
}

}  // namespace

void reset_input() { std::memset(&input, 0, sizeof input); }

void sample_input() {
  // Copied before the new read, or both samples would match and no press would show.
  std::memcpy(input.key_prev, input.key_now, sizeof input.key_now);
  kit_read_keyboard(input.key_now);
  input.pad_prev[0] = input.pad_now[0];
  input.pad_prev[1] = input.pad_now[1];
  input.pad_now[0] = kit_read_joypad(1);
  input.pad_now[1] = kit_read_joypad(2);
  kit_read_joypad_stick(1, &input.pad_x[0], &input.pad_y[0]);
  kit_read_joypad_stick(2, &input.pad_x[1], &input.pad_y[1]);
  uint8_t any = 0;
  for (uint8_t down : input.key_now) any |= down;
  // Last frame's pad bits count too, so a release still gets past the check in live_requests.
  any |= input.pad_now[0] | input.pad_now[1] | input.pad_prev[0] | input.pad_prev[1] ? 1 : 0;
  input.active = any ? 1 : 0;
}

int32_t key_pressed(int32_t key) {
  if (key < 0 || key > 255) return 0;
  return input.key_now[key] + 2 * input.key_prev[key] == 1 ? 1 : 0;
}

int32_t read_pad(int side, int index) {
  if (side != 1 && side != 2) return 0;
  const int pad = side - 1;
  if (index == 0) return input.pad_x[pad];
  if (index == 1) return input.pad_y[pad];
  if (index < 2 || index > 11) return 0;
  const uint32_t bit = 0x10u << (index - 2);
  return 2 * ((input.pad_prev[pad] & bit) != 0 ? 1 : 0) + ((input.pad_now[pad] & bit) != 0 ? 1 : 0);
}

int32_t read_uppercut(int side) { return request(side, BindUppercut); }
int32_t read_hook(int side) { return request(side, BindHook); }
int32_t read_straight(int side) { return request(side, BindStraight); }
int32_t read_jab(int side) { return request(side, BindJab); }

uint8_t live_requests(int side) {
  if (!input.active) return 0;
  uint8_t n = 0;
  if (read_uppercut(side)) n |= REQUEST_UPPERCUT;
  if (read_jab(side)) n |= REQUEST_JAB;
  if (read_straight(side)) n |= REQUEST_STRAIGHT;
  if (read_hook(side)) n |= REQUEST_HOOK;
  return n;
}
