// The video's sound track: the game's sounds, as the kit is told to play them, decoded and mixed frame by frame.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit_handles.h"

inline constexpr int32_t MIX_RATE = 48000;        // samples a second of the sound track (both codecs take it)
inline constexpr int32_t SAMPLES_PER_FRAME = 768;  // one battle frame of 16 ms at 48 kHz

// One sound played: which handle started on which battle frame (for the report and the tests).
struct PlayedSound {
  long frame;        // battle frame whose drawing played it (0: before the first battle frame)
  std::string path;  // the file the handle was loaded from
};

// Installs the mixer as the kit's sound listener; call before kit_init. No file is decoded past `frames` battle
// frames of sound (the longest the video can be).
void mix_listen(long frames);
// The battle frame now being drawn: sounds played from here on start at this frame's first sample.
void mix_set_frame(long frame);
// Mixes one battle frame of sound: SAMPLES_PER_FRAME stereo pairs, interleaved floats, into `out`. Sounds go on
// playing (and the limiter runs) on every frame, whether the frame is kept or not.
void mix_frame(std::vector<float>* out);
// Every sound started so far, in order.
const std::vector<PlayedSound>& mix_played();
// Files that could not be decoded (their handles are -1, as in the game).
const std::vector<std::string>& mix_failed();
