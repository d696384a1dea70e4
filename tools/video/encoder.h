// The video file: 800x600 pictures at 62.5 frames a second and a 48 kHz stereo sound track, encoded with FFmpeg
// (MP4: H.264 and AAC; WebM: VP9 and Opus, chosen by the file's extension).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Encoder;

// Opens `path` for writing; null with the reason in `why` (an unknown extension, a missing codec, a file that cannot
// be created).
Encoder* open_encoder(const std::string& path, int32_t width, int32_t height, std::string* why);
// Adds one frame: `rgba` (width * height * 4 bytes, rows top-down) and its sound (SAMPLES_PER_FRAME stereo pairs,
// interleaved floats). False with the reason in `why` when encoding or writing fails.
bool encode_frame(Encoder* encoder, const uint8_t* rgba, const std::vector<float>& sound, std::string* why);
// Flushes the codecs, writes the file's index and closes it. False when the file could not be finished.
bool close_encoder(Encoder* encoder, std::string* why);
// Drops an encoder after a failure (the file stays as far as it got).
void abandon_encoder(Encoder* encoder);
