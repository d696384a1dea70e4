// Loudness as a listener hears it, for the pack's sound tests: K-weighting and loudness in LUFS after ITU-R BS.1770,
// short-term loudness over a looping track, the share of energy in a band, and the game's volume settings as levels.
#pragma once
#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "sounds_dsp.h"

namespace loud {

// One biquad section (direct form I).
struct Biquad {
  double b0, b1, b2, a1, a2;           // coefficients, a0 = 1
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;  // state
  double run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

// BS.1770's K-weighting at the pack's rate: the head's high shelf (+4 dB above about 1.7 kHz), then the low cut.
inline std::vector<double> k_weighted(const snd::Mono& m) {
  const double fs = snd::SAMPLE_RATE;
  double k = std::tan(snd::PI * 1681.974450955533 / fs), q = 0.7071752369554196;
  const double vh = std::pow(10.0, 3.999843853973347 / 20.0), vb = std::pow(vh, 0.4996667741545416);
  double a0 = 1 + k / q + k * k;
  Biquad shelf{(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
               2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
  k = std::tan(snd::PI * 38.13547087602444 / fs), q = 0.5003270373238773;
  a0 = 1 + k / q + k * k;
  Biquad low_cut{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
  std::vector<double> out(m.size());
  for (size_t i = 0; i < m.size(); i++) out[i] = low_cut.run(shelf.run(m[i]));
  return out;
}

// Loudness (LUFS) of the channels' weighted samples from..to (summed over the channels, as BS.1770 sums them).
inline double lufs(const std::vector<const std::vector<double>*>& channels, size_t from, size_t to, double gain) {
  double power = 0;
  for (const auto* c : channels) {
    double s = 0;
    for (size_t i = from; i < to; i++) {
      const double v = (*c)[i % c->size()] * gain;
      s += v * v;
    }
    power += s / double(std::max<size_t>(1, to - from));
  }
  return power > 0 ? -0.691 + 10.0 * std::log10(power) : -200.0;
}

// A mono sound played to both speakers: its loudness over its first `seconds`, at `gain`.
inline double mono_lufs(const snd::Mono& m, double seconds, double gain) {
  const std::vector<double> w = k_weighted(m);
  return lufs({&w, &w}, 0, std::min(w.size(), snd::samples(seconds)), gain);
}

// The level the mixer gives a volume setting in percent: the kit's 0..255 volume (percent x 256 / 100) on the
// square-law curve of its mixer (255 full, 128 about -12 dB).
inline double level_of_percent(int percent) {
  const double f = std::clamp(double(percent * 256 / 100) / 255.0, 0.0, 1.0);
  return f * f;
}

// Short-term loudness (3 s windows) of a looping stereo track at `gain`, one value per second from `from_s` to
// `to_s` (window starts; a window past the end wraps round to the start, as the loop plays).
inline std::vector<double> short_term(const snd::Stereo& s, double gain, double from_s, double to_s) {
  // The filters settle over the first second; a looping track is weighted from its wrapped state by weighting the
  // loop twice and keeping the second pass.
  snd::Mono l2(s.l), r2(s.r);
  l2.insert(l2.end(), s.l.begin(), s.l.end());
  r2.insert(r2.end(), s.r.begin(), s.r.end());
  std::vector<double> wl = k_weighted(l2), wr = k_weighted(r2);
  wl.erase(wl.begin(), wl.begin() + long(s.l.size()));
  wr.erase(wr.begin(), wr.begin() + long(s.r.size()));
  std::vector<double> out;
  const long n = long(wl.size());
  for (double t = from_s; t <= to_s + 1e-9; t += 1.0) {
    const long start = ((long(std::lround(t * snd::SAMPLE_RATE)) % n) + n) % n;
    out.push_back(lufs({&wl, &wr}, size_t(start), size_t(start) + snd::samples(3.0), gain));
  }
  return out;
}

// Energy of m[from, to) by frequency: (energy between lo_hz and hi_hz, all energy), from a zero-padded radix-2 FFT.
inline std::pair<double, double> band_energy(const snd::Mono& m, size_t from, size_t to, double lo_hz, double hi_hz) {
  size_t n = 1;
  while (n < to - from) n <<= 1;
  std::vector<std::complex<double>> x(n);
  for (size_t i = from; i < to; i++) x[i - from] = m[i];
  for (size_t i = 1, j = 0; i < n; i++) {  // bit-reversed order, then butterflies
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * snd::PI / double(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1;
      for (size_t k = 0; k < len / 2; k++, wk *= w) {
        const std::complex<double> a = x[i + k], b = x[i + k + len / 2] * wk;
        x[i + k] = a + b;
        x[i + k + len / 2] = a - b;
      }
    }
  }
  double in = 0, all = 0;
  for (size_t k = 1; k < n / 2; k++) {
    const double e = std::norm(x[k]), hz = double(k) * snd::SAMPLE_RATE / double(n);
    all += e;
    if (hz >= lo_hz && hz < hi_hz) in += e;
  }
  return {in, all};
}

// The share of a whole sound's energy between lo_hz and hi_hz, taken over blocks of 65536 samples.
inline double band_share(const snd::Mono& m, double lo_hz, double hi_hz) {
  double in = 0, all = 0;
  for (size_t from = 0; from < m.size(); from += 65536) {
    const auto [i, a] = band_energy(m, from, std::min(m.size(), from + 65536), lo_hz, hi_hz);
    in += i;
    all += a;
  }
  return all > 0 ? in / all : 0;
}

}  // namespace loud
