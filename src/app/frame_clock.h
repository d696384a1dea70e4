// The frame clock: pacing frames at least 16 ms apart and measuring the frame rate.
#pragma once
#include <cstdint>

// What the loop keeps from frame to frame.
struct FrameClock {
  int32_t last_frame_ms;     // clock value taken at the end of the previous frame's pacing
  int32_t fps_frames;        // frames counted in the current measurement window, 0 to 50
  int32_t fps_window_start;  // clock value at the start of the current window
  double fps;                // the last measured frame rate; 0.0 until the first measurement
  int32_t extra_ms;          // milliseconds this frame lasts beyond 16 (a network match's side that runs ahead)
};
extern FrameClock frame_clock;

// All zero, as at start-up.
void reset_frame_clock();

// The frame-rate measurement of one frame (step 5 of a frame).
void measure_frame_rate();
// Waits until at least 16 ms have passed since the previous frame (step 6 of a frame).
void pace_frame();
