// The frame counter.
#include "base/frame_counter.h"

// Counts frames in one global, zero even before any reset.
uint32_t frame_counter;

void count_frame() { frame_counter = frame_counter == 0xFFFFFFFFu ? 0u : frame_counter + 1u; }

void reset_frame_counter() { frame_counter = 0; }
