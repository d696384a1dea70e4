// Helpers for the sound kit tests: test sounds written as WAV bytes, Ogg and MP3 made from them with the encoders,
// and the mixer's output captured by SDL's disk audio driver and read back as 16-bit stereo frames.
#pragma once
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/sdl/sdl_internal.h"

namespace sndtest {

constexpr int RATE = 44100;

// A fresh folder under TMPDIR for one test's files.
inline std::string temp_folder() {
  const char* base = std::getenv("TMPDIR");
  std::string t = std::string(base && *base ? base : "/tmp") + "/kdz-sound.XXXXXX";
  std::vector<char> buf(t.begin(), t.end());
  buf.push_back('\0');
  const char* made = mkdtemp(buf.data());
  return made ? std::string(made) : std::string();
}

// Writes 16-bit stereo frames (left, right interleaved) as a canonical WAV file.
inline void write_wav(const std::string& path, const std::vector<int16_t>& frames, int rate = RATE) {
  auto u32 = [](std::ofstream& f, uint32_t v) { for (int i = 0; i < 4; i++) f.put(char((v >> (8 * i)) & 0xFF)); };
  auto u16 = [](std::ofstream& f, uint16_t v) { f.put(char(v & 0xFF)); f.put(char(v >> 8)); };
  const uint32_t data = uint32_t(frames.size() * 2);
  std::ofstream f(path, std::ios::binary);
  f.write("RIFF", 4); u32(f, 36 + data); f.write("WAVE", 4);
  f.write("fmt ", 4); u32(f, 16); u16(f, 1); u16(f, 2); u32(f, uint32_t(rate)); u32(f, uint32_t(rate) * 4);
  u16(f, 4); u16(f, 16);
  f.write("data", 4); u32(f, data);
  for (int16_t s : frames) u16(f, uint16_t(s));
}

// A block of one constant level in both channels: mixing such blocks shows plainly how many overlap.
inline std::vector<int16_t> level_block(int16_t level, double seconds) {
  return std::vector<int16_t>(size_t(seconds * RATE) * 2, level);
}
// A sine tone in both channels.
inline std::vector<int16_t> tone(double hz, double amplitude, double seconds) {
  std::vector<int16_t> out;
  const size_t n = size_t(seconds * RATE);
  for (size_t i = 0; i < n; i++) {
    const int16_t v = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * double(i) / RATE)));
    out.push_back(v);
    out.push_back(v);
  }
  return out;
}

// Runs an encoder command; false when it is missing or fails.
inline bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Opens the mixer with its output going to `raw` through the disk driver.
inline bool open_capture(const std::string& raw) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  sdlk_sound_open();
  int freq = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&freq, &format, &channels) == 0) return false;
  EXPECT_EQ(freq, RATE);
  EXPECT_EQ(format, AUDIO_S16SYS);
  EXPECT_EQ(channels, 2);
  return freq == RATE && format == AUDIO_S16SYS && channels == 2;
}

// Output frames written so far (the file grows as the mixer runs, at the pace of real time).
inline int64_t frames_out(const std::string& raw) {
  struct stat st;
  return stat(raw.c_str(), &st) == 0 ? int64_t(st.st_size) / 4 : 0;
}

// Waits until the output has grown by `seconds` of sound past `from` frames; gives up after a long while, so a
// stalled mixer fails the test instead of hanging it. Returns the frame count reached.
inline int64_t wait_output(const std::string& raw, int64_t from, double seconds) {
  const int64_t target = from + int64_t(seconds * RATE);
  for (int i = 0; i < 6000 && frames_out(raw) < target; i++) SDL_Delay(5);
  EXPECT_GE(frames_out(raw), target) << "the mixer's output stopped growing";
  return frames_out(raw);
}

// Closes the mixer and reads the whole output: the left channel of every frame.
inline std::vector<int16_t> close_and_read(const std::string& raw) {
  sdlk_sound_close();
  std::vector<int16_t> left;
  std::ifstream f(raw, std::ios::binary);
  char frame[4];
  while (f.read(frame, 4)) left.push_back(int16_t(uint16_t(uint8_t(frame[0])) | (uint16_t(uint8_t(frame[1])) << 8)));
  return left;
}

inline int peak(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
  int p = 0;
  for (size_t i = from; i < s.size() && i < to; i++) p = std::max(p, std::abs(int(s[i])));
  return p;
}

// Frames whose value is exactly `level`.
inline size_t count_level(const std::vector<int16_t>& s, int level) {
  size_t n = 0;
  for (int16_t v : s) n += (v == level);
  return n;
}

// First and one past the last frame louder than `threshold`; {0, 0} for silence.
inline std::pair<size_t, size_t> sounding_span(const std::vector<int16_t>& s, int threshold) {
  size_t first = s.size(), last = 0;
  for (size_t i = 0; i < s.size(); i++)
    if (std::abs(int(s[i])) > threshold) {
      first = std::min(first, i);
      last = i + 1;
    }
  return first < last ? std::make_pair(first, last) : std::make_pair(size_t(0), size_t(0));
}

}  // namespace sndtest
