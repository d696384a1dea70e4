// The effect sounds of the default pack: four punch impacts of growing weight, the uppercut's swing of air, the
// guard's muffled block, a body falling on the canvas, the menu cursor blip and the decide chime.
#pragma once
#include "sounds_dsp.h"

namespace snd {

// How heavy a punch lands: the body thump's pitch and length, the glove's slap and a little crunch.
struct Impact {
  double seconds;     // whole length
  double thump_from;  // body thump's pitch at the start, Hz
  double thump_to;    // ... and where it falls to
  double thump_len;   // thump decay time
  double slap;        // level of the glove's leather slap
  double slap_len;    // slap decay time
  double crunch;      // drive into the soft clipper: more is harsher
  uint32_t seed;      // noise seed
};

inline Mono impact(const Impact& p) {
  Mono out(samples(p.seconds));
  Noise noise(p.seed);
  LowPass body_noise(900), slap_low(5000);
  HighPass slap_high(700);
  double phase = 0;
  for (size_t i = 0; i < out.size(); i++) {
    const double t = double(i) / kRate;
    const double hz = p.thump_to + (p.thump_from - p.thump_to) * std::exp(-t / 0.03);
    phase += 2 * kPi * hz / kRate;
    const double thump = std::sin(phase) * decay(t, p.thump_len) * rise(t, 0.002);
    const float n = noise.next();
    const double thud = body_noise.run(n) * decay(t, p.thump_len * 0.6) * 2.5;
    const double slap = slap_low.run(slap_high.run(n)) * decay(t, p.slap_len) * p.slap;
    const double x = thump + thud + slap;
    out[i] = float(std::tanh(x * p.crunch) / std::tanh(p.crunch));
  }
  fade_ends(out, 0.0005, 0.02);
  normalise(out);
  return out;
}

inline Mono jab() { return impact({0.20, 260, 110, 0.09, 1.1, 0.025, 1.2, 11}); }
inline Mono straight() { return impact({0.28, 220, 85, 0.14, 1.0, 0.035, 1.6, 12}); }
inline Mono hook() { return impact({0.36, 190, 70, 0.20, 0.9, 0.045, 2.0, 13}); }
inline Mono uppercut() { return impact({0.50, 170, 52, 0.30, 0.9, 0.06, 2.6, 14}); }

// A fist sweeping up through the air: band-passed noise whose centre rises and falls, swelling and fading.
inline Mono air() {
  Mono out(samples(0.38));
  Noise noise(21);
  Svf band(800, 2.5);
  for (size_t i = 0; i < out.size(); i++) {
    const double u = double(i) / double(out.size());       // 0..1 through the swing
    const double swell = std::pow(std::sin(kPi * u), 2.0);  // bell-shaped level
    band.set(500 + 2600 * std::sin(kPi * std::pow(u, 0.8)), 2.5);
    float b = 0;
    band.run(noise.next(), &b);
    out[i] = float(b * swell);
  }
  fade_ends(out, 0.005, 0.02);
  normalise(out);
  return out;
}

// Glove on glove: a soft low knock, the slap muffled by the padding.
inline Mono guard() {
  Mono out(samples(0.22));
  Noise noise(31);
  LowPass muffle(450), muffle2(450);
  double phase = 0;
  for (size_t i = 0; i < out.size(); i++) {
    const double t = double(i) / kRate;
    phase += 2 * kPi * (140 + 60 * std::exp(-t / 0.02)) / kRate;
    const double knock = std::sin(phase) * decay(t, 0.10);
    const double pad = muffle2.run(muffle.run(noise.next())) * decay(t, 0.07) * 6.0;
    out[i] = float(std::tanh(1.4 * (knock + pad)));
  }
  fade_ends(out, 0.001, 0.02);
  normalise(out);
  return out;
}

// A body falling on the canvas: the heavy landing, the canvas's slap, a smaller bounce and the ring's rumble.
inline Mono down() {
  Mono out(samples(0.95));
  Noise noise(41);
  LowPass canvas(1800), rumble(120);
  auto hit = [](double t, double from, double to, double len, double& phase) {
    if (t < 0) return 0.0;
    phase += 2 * kPi * (to + (from - to) * std::exp(-t / 0.04)) / kRate;
    return std::sin(phase) * decay(t, len) * rise(t, 0.003);
  };
  double p1 = 0, p2 = 0;
  for (size_t i = 0; i < out.size(); i++) {
    const double t = double(i) / kRate;
    const float n = noise.next();
    const double land = hit(t, 110, 38, 0.45, p1);
    const double bounce = 0.45 * hit(t - 0.16, 95, 45, 0.25, p2);
    const double slap = canvas.run(n) * (decay(t, 0.06) + (t > 0.16 ? 0.5 * decay(t - 0.16, 0.05) : 0.0)) * 1.6;
    const double shake = rumble.run(n) * decay(t, 0.7) * 3.0;
    out[i] = float(std::tanh(1.8 * (land + bounce + slap + shake)));
  }
  fade_ends(out, 0.001, 0.05);
  normalise(out);
  return out;
}

// A short bright blip for moving a menu cursor.
inline Mono cursor() {
  Mono out(samples(0.07));
  LowPass soften(6000);
  for (size_t i = 0; i < out.size(); i++) {
    const double t = double(i) / kRate;
    const double hz = t < 0.025 ? 1320 : 1760;
    const double square = std::sin(2 * kPi * hz * t) >= 0 ? 1.0 : -1.0;
    out[i] = soften.run(float(square * decay(t, 0.08)));
  }
  fade_ends(out, 0.001, 0.01);
  normalise(out);
  return out;
}

// The decide chime: two bell notes a fifth apart, the second ringing on.
inline Mono decide() {
  Mono out(samples(0.75));
  struct Partial { double ratio, level, len; };
  const Partial bell[] = {{1.0, 1.0, 0.6}, {2.0, 0.5, 0.35}, {3.01, 0.25, 0.2}, {4.2, 0.12, 0.12}};
  auto note = [&](double start, double hz, double gain) {
    for (size_t i = samples(start); i < out.size(); i++) {
      const double t = double(i) / kRate - start;
      double v = 0;
      for (const Partial& p : bell) v += p.level * std::sin(2 * kPi * hz * p.ratio * t) * decay(t, p.len);
      out[i] += float(gain * v * rise(t, 0.003));
    }
  };
  note(0.0, 1318.5, 0.8);   // E6
  note(0.09, 1975.5, 1.0);  // B6
  fade_ends(out, 0.001, 0.08);
  normalise(out);
  return out;
}

}  // namespace snd
