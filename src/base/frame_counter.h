// The frame counter: frames since start-up; the blinking texts of the title and the battle labels follow it.
#pragma once
#include <cstdint>

// Frames since start-up, wrapping from 0xFFFFFFFF to 0.
extern uint32_t frame_counter;

// Advances frame_counter by one, from 0xFFFFFFFF to 0.
void count_frame();
// Back to 0, as at start-up.
void reset_frame_counter();
