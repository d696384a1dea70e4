// The per-frame input snapshot and each side's live punch requests.
#pragma once
#include <cstdint>

struct InputSnapshot {
  uint8_t key_now[256];   // keyboard of this frame by DirectInput scan code; 1 down, 0 up
  uint8_t key_prev[256];  // key_now of the previous frame
  uint32_t pad_now[2];    // joypad 1 and 2 bit sets of this frame
  uint32_t pad_prev[2];   // pad_now of the previous frame
  int32_t pad_x[2];       // analog X of joypad 1 and 2
  int32_t pad_y[2];       // analog Y of joypad 1 and 2
  int32_t pad_count;      // joypads found at start-up; fixed from then on
  uint8_t active;         // 1 when a key or pad button is down in this frame or the last; 0: every read below but
                          // the sticks answers 0 (so nothing can be pressed in a program that never samples)
};
extern InputSnapshot input;

// Every key up, every pad empty and none counted, as at start-up.
void reset_input();
// Samples the keyboard and both joypads; first thing in every frame.
void sample_input();
// 1 if `key` went down in this frame (down now, up in the previous frame), else 0.
int32_t key_pressed(int32_t key);
// For a side's joypad: index 0 stick X, 1 stick Y, 2..11 the two-bit code of buttons 1..10 (0 up, 1 pressed,
// 2 released, 3 held). 0 for a side other than 1 or 2.
int32_t read_pad(int side, int index);
// Live requests of a side (1 Red, 2 Blue), in every play mode, through the key bindings: non-zero for a request.
int32_t read_uppercut(int side);
int32_t read_hook(int side);
int32_t read_straight(int side);
int32_t read_jab(int side);
// A side's four live requests as its nibble of the request byte.
uint8_t live_requests(int side);
