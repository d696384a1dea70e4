// The announcer's voice: slowing, trimming, the hall, and the whole shaping of a spoken call.
#include "sounds_voice.h"

namespace snd {

// Reads `in` at `rate` samples a second and plays it back `factor` times slower (so deeper by the same ratio),
// giving SAMPLE_RATE samples a second. Cubic interpolation keeps the voice clean.
Mono slow_down(const Mono& in, int rate, double factor) {
  if (in.empty() || rate <= 0 || factor <= 0) return {};
  const double step = double(rate) / SAMPLE_RATE / factor;
  const size_t n = size_t(double(in.size()) / step);
  Mono out(n);
  auto at = [&](long i) { return i < 0 || size_t(i) >= in.size() ? 0.0f : in[size_t(i)]; };
  for (size_t k = 0; k < n; k++) {
    const double x = double(k) * step;
    const long i = long(x);
    const double f = x - double(i);
    const double y0 = at(i - 1), y1 = at(i), y2 = at(i + 1), y3 = at(i + 2);
    const double a = -0.5 * y0 + 1.5 * y1 - 1.5 * y2 + 0.5 * y3;
    const double b = y0 - 2.5 * y1 + 2 * y2 - 0.5 * y3;
    const double c = -0.5 * y0 + 0.5 * y2;
    out[k] = float(((a * f + b) * f + c) * f + y1);
  }
  return out;
}

// A short hall: pre-delay, four parallel feedback combs with damping, two all-passes in series (Schroeder).
Mono hall(const Mono& dry, double tail_seconds, double wet) {
  Mono out(dry.size() + samples(tail_seconds), 0.0f);
  const size_t pre = samples(0.018);
  const double comb_ms[] = {29.7, 37.1, 41.1, 43.7};
  Mono sum(out.size(), 0.0f);
  for (double ms : comb_ms) {
    const size_t d = samples(ms / 1000.0);
    const double g = std::pow(10.0, -3.0 * (ms / 1000.0) / 0.9);  // about 0.9 s to fall 60 dB
    Mono line(d, 0.0f);
    LowPass damp(3500);
    for (size_t i = 0, p = 0; i < out.size(); i++, p = (p + 1) % d) {
      const float x = i >= pre && i - pre < dry.size() ? dry[i - pre] : 0.0f;
      const float y = line[p];
      line[p] = x + float(g) * damp.run(y);
      sum[i] += y * 0.25f;
    }
  }
  for (double ms : {5.0, 1.7}) {
    const size_t d = samples(ms / 1000.0);
    Mono line(d, 0.0f);
    const float g = 0.7f;
    for (size_t i = 0, p = 0; i < sum.size(); i++, p = (p + 1) % d) {
      const float buffered = line[p];
      const float x = sum[i];
      line[p] = x + g * buffered;
      sum[i] = buffered - g * line[p];
    }
  }
  for (size_t i = 0; i < out.size(); i++) out[i] = (i < dry.size() ? dry[i] : 0.0f) + float(wet) * sum[i];
  return out;
}

// Cuts the quiet lead-in and trail of a spoken call (below 1% of its peak), keeping `margin` seconds either side.
Mono trim(const Mono& in, int rate, double margin) {
  const float limit = 0.01f * peak_of(in);
  size_t first = 0, last = in.size();
  while (first < in.size() && std::fabs(in[first]) <= limit) first++;
  while (last > first && std::fabs(in[last - 1]) <= limit) last--;
  if (first >= last) return {};
  const size_t keep = size_t(margin * rate);
  first = first > keep ? first - keep : 0;
  last = std::min(in.size(), last + keep);
  return Mono(in.begin() + long(first), in.begin() + long(last));
}

// The announcer's shaping of a plain spoken call at `rate` samples a second.
Mono announcer(const Mono& spoken, int rate) {
  // Deeper and a touch slower, like a big voice over the arena speakers.
  Mono v = slow_down(trim(spoken, rate, 0.01), rate, 1.18);
  // Fuller and clear: a little chest below about 250 Hz, a strong lift of the presence above 1.2 kHz where the
  // consonants are (so the call cuts through the music and the blows), the fizz off the very top, no rumble.
  LowPass chest(250), top(9000);
  HighPass rumble(90), presence(1200), presence2(1200);
  for (float& x : v) x = top.run(rumble.run(x + 0.3f * chest.run(x) + 3.4f * presence2.run(presence.run(x))));
  normalise(v, 1.0);
  // Louder: drive into a soft clipper, the way a shouting announcer's mic compresses.
  for (float& x : v) x = float(std::tanh(3.0 * x) / std::tanh(3.0));
  v = hall(v, 0.7, 0.32);
  fade_ends(v, 0.002, 0.15);
  normalise(v);
  return v;
}

}  // namespace snd
