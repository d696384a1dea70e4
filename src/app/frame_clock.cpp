// The frame clock: pacing and the frame-rate measurement.
#include "app/frame_clock.h"

#include "platform/kit.h"

FrameClock frame_clock;

namespace {

constexpr int32_t FRAME_MS = 16;    // frames start at least this far apart
constexpr int32_t FPS_WINDOW = 50;  // frame intervals in one measurement
constexpr int32_t SPIN_MS = 1;      // the last millisecond of the wait is polled rather than slept

// Milliseconds from `from` to `to` on the 31-bit clock, correct across its wrap from 2^31 - 1 to 0.
int32_t clock_since(int32_t from, int32_t to) {
  return static_cast<int32_t>((static_cast<uint32_t>(to) - static_cast<uint32_t>(from)) & 0x7FFFFFFFu);
}

}  // namespace

void reset_frame_clock() { frame_clock = FrameClock{}; }

void measure_frame_rate() {
  if (frame_clock.fps_frames == 0) frame_clock.fps_window_start = kit_clock_ms();
  if (frame_clock.fps_frames == FPS_WINDOW) {
    int32_t t = kit_clock_ms();
    // Single precision, as the rate has always been shown; the span is taken across the clock's wrap too.
    float span = static_cast<float>(clock_since(frame_clock.fps_window_start, t));
    frame_clock.fps = static_cast<double>(1000.0f / (span / 50.0f));
    frame_clock.fps_frames = 0;
  } else {
    frame_clock.fps_frames++;
  }
}

void pace_frame() {
  // At least 1 ms of waiting in every frame, then until 16 ms have passed since the last frame: asleep for most
  // of it, polling the clock only for the last couple of milliseconds.
  kit_wait_ms(1);
  for (;;) {
    int32_t passed = clock_since(frame_clock.last_frame_ms, kit_clock_ms());
    if (passed >= FRAME_MS + frame_clock.extra_ms) break;
    int32_t left = FRAME_MS + frame_clock.extra_ms - passed;
    if (left > SPIN_MS) kit_sleep_ms(left - SPIN_MS);
    else kit_wait_ms(1);
  }
  frame_clock.last_frame_ms = kit_clock_ms();
}
