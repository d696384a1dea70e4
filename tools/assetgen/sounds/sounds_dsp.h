// Small sound-making blocks for the default pack: buffers, WAV files, noise, filters, envelopes, levels.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace snd {

constexpr int SAMPLE_RATE = 44100;          // samples per second of everything made here
constexpr double PI = 3.14159265358979323846;
constexpr double PEAK = 0.891250938;  // -1 dBFS: the peak every finished sound is brought to

using Mono = std::vector<float>;

// One stereo buffer: left and right of equal length.
struct Stereo {
  Mono l, r;  // channel samples, -1..1
};

inline size_t samples(double seconds) { return size_t(std::lround(seconds * SAMPLE_RATE)); }

// A repeatable noise source (xorshift), so the same build makes the same sounds.
struct Noise {
  uint32_t s = 0x9E3779B9u;  // state; never 0
  explicit Noise(uint32_t seed) : s(seed ? seed : 1u) {}
  float next() {  // uniform -1..1
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return float(double(s) / 2147483647.5 - 1.0);
  }
};

// One-pole low-pass; `hz` is the corner.
struct LowPass {
  double a = 0, y = 0;  // coefficient and state
  explicit LowPass(double hz) { set(hz); }
  void set(double hz) { a = 1.0 - std::exp(-2.0 * PI * hz / SAMPLE_RATE); }
  float run(float x) { y += a * (x - y); return float(y); }
};
// One-pole high-pass (the input less its low-passed self).
struct HighPass {
  LowPass lp;
  explicit HighPass(double hz) : lp(hz) {}
  float run(float x) { return x - lp.run(x); }
};

// A state-variable filter (Chamberlin, run twice per sample for stability): low, band and high outputs.
struct Svf {
  double f = 0, q = 0, low = 0, band = 0;  // tuning, damping, states
  Svf(double hz, double resonance) { set(hz, resonance); }
  void set(double hz, double resonance) {
    f = 2.0 * std::sin(PI * std::min(hz, SAMPLE_RATE / 6.0) / (2.0 * SAMPLE_RATE));
    q = 1.0 / std::max(resonance, 0.5);
  }
  // Returns the low-pass output; `band_out` and `high_out` take the others when given.
  float run(float x, float* band_out = nullptr, float* high_out = nullptr) {
    double high = 0;
    for (int i = 0; i < 2; i++) {
      low += f * band;
      high = x - low - q * band;
      band += f * high;
    }
    if (band_out) *band_out = float(band);
    if (high_out) *high_out = float(high);
    return float(low);
  }
};

// Exponential decay from 1 with the given time to fall to about -60 dB.
inline double decay(double t, double seconds) { return std::exp(-6.9 * t / seconds); }
// A short linear rise over `attack` seconds, then 1.
inline double rise(double t, double attack) { return attack <= 0 ? 1.0 : std::min(1.0, t / attack); }

inline float peak_of(const Mono& m) {
  float p = 0;
  for (float v : m) p = std::max(p, std::fabs(v));
  return p;
}

// Scales so the loudest sample sits at `peak`.
inline void normalise(Mono& m, double peak = PEAK) {
  const float p = peak_of(m);
  if (p <= 0) return;
  const float g = float(peak / p);
  for (float& v : m) v *= g;
}
inline void normalise(Stereo& s, double peak = PEAK) {
  const float p = std::max(peak_of(s.l), peak_of(s.r));
  if (p <= 0) return;
  const float g = float(peak / p);
  for (float& v : s.l) v *= g;
  for (float& v : s.r) v *= g;
}

// Short fades at both ends so a sound starts and ends at rest.
inline void fade_ends(Mono& m, double in_s, double out_s) {
  const size_t a = std::min(m.size(), samples(in_s)), b = std::min(m.size(), samples(out_s));
  for (size_t i = 0; i < a; i++) m[i] *= float(double(i) / double(a));
  for (size_t i = 0; i < b; i++) m[m.size() - 1 - i] *= float(double(i) / double(b));
}

inline int16_t to_pcm(float v) {
  const double c = std::clamp(double(v), -1.0, 1.0);
  return int16_t(std::lround(c * 32767.0));
}

// Writes 16-bit PCM WAV: mono when `right` is null, else stereo. False when the file cannot be written.
inline bool write_wav(const std::string& path, const Mono& left, const Mono* right = nullptr) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const uint16_t channels = right ? 2 : 1;
  const uint32_t data = uint32_t(left.size() * channels * 2);
  std::vector<uint8_t> bytes;
  bytes.reserve(44 + data);
  ByteWriter w(bytes);
  w.bytes("RIFF", 4); w.u32(36 + data); w.bytes("WAVEfmt ", 8);
  w.u32(16); w.u16(1); w.u16(channels); w.u32(SAMPLE_RATE); w.u32(SAMPLE_RATE * channels * 2u); w.u16(uint16_t(channels * 2)); w.u16(16);
  w.bytes("data", 4); w.u32(data);
  for (size_t i = 0; i < left.size(); i++) {
    w.i16(to_pcm(left[i]));
    if (right) w.i16(to_pcm((*right)[i]));
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// Reads a 16-bit PCM WAV (any rate, mono or stereo, first channel kept). Every chunk size is checked against the
// bytes that remain. False with a message in `error` when the file is not such a WAV.
inline bool read_wav(const std::string& path, Mono& out, int& rate, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) { error = "cannot open " + path; return false; }
  std::vector<uint8_t> b;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && b.size() < (size_t(1) << 28)) b.insert(b.end(), buf, buf + n);
  std::fclose(f);
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" || std::string(b.begin() + 8, b.begin() + 12) != "WAVE") {
    error = path + ": not a RIFF WAVE file"; return false;
  }
  int channels = 0, bits = 0;
  rate = 0;
  ByteReader r(b.data(), b.size());
  r.skip(12);
  while (r.left() >= 8) {
    char id_bytes[4];
    r.bytes(id_bytes, 4);
    const std::string id(id_bytes, 4);
    const size_t size = r.u32();
    if (size > r.left()) {
      // espeak-ng writes its data size as "unknown" when it streams; take what is there.
      if (id != "data") { error = path + ": chunk " + id + " runs past the end"; return false; }
    }
    const size_t have = std::min(size, r.left());
    ByteReader body(r.take(have), have);
    if (id == "fmt " && have >= 16) {
      if (body.u16() != 1) { error = path + ": not PCM"; return false; }
      channels = body.u16(); rate = int(body.u32()); body.skip(6); bits = body.u16();
    } else if (id == "data") {
      if (channels < 1 || bits != 16 || rate <= 0) { error = path + ": needs 16-bit PCM"; return false; }
      const size_t frame = size_t(channels) * 2;
      out.clear();
      while (body.left() >= frame) {
        out.push_back(float(body.i16()) / 32768.0f);
        body.skip(frame - 2);
      }
      return true;
    }
    r.skip(std::min(have & 1, r.left()));
  }
  error = path + ": no data chunk";
  return false;
}

}  // namespace snd
