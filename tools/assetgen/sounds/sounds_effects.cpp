// The effect sounds of the default pack, made sample by sample from noise, filters and decaying tones.
#include "sounds_effects.h"

namespace snd {

Mono impact(const Impact& p) {
  Mono out(samples(p.seconds));
  Noise noise(p.seed);
  Svf crack_band(p.crack_hz, 2.0), crack_band2(p.crack_hz, 2.0), crack_top(p.crack_hz * 1.4, 2.0);
  LowPass meat(700);
  double knock_phase = 0, thump_phase = 0;
  for (size_t i = 0; i < out.size(); i++) {
    const double t = double(i) / SAMPLE_RATE;
    const float n = noise.next();
    // The crack: two narrow bands of noise, the upper one dying first, reaching full level within half a millisecond.
    float band = 0, band2 = 0, top = 0;
    crack_band.run(n, &band);
    crack_band2.run(band, &band2);
    crack_top.run(band, &top);
    band = band2;
    const double crack = (band + 0.6 * top * decay(t, p.crack_len * 0.5)) * decay(t, p.crack_len) * rise(t, 0.0005);
    // The knock: a short ringing tone that falls a little in pitch.
    knock_phase += 2 * PI * p.knock_hz * (1.0 + 0.08 * std::exp(-t / 0.01)) / SAMPLE_RATE;
    const double knock = std::sin(knock_phase) * decay(t, p.knock_len) * rise(t, 0.0008);
    // The thump and the meat of the blow: the weight under the crack.
    const double hz = p.thump_to + (p.thump_from - p.thump_to) * std::exp(-t / 0.03);
    thump_phase += 2 * PI * hz / SAMPLE_RATE;
    const double thump = (std::sin(thump_phase) + 0.8 * meat.run(n)) * decay(t, p.thump_len) * rise(t, 0.002);
    const double x = p.crack * 2.5 * crack + p.knock * knock + p.thump * thump;
    out[i] = float(std::tanh(x * p.crunch) / std::tanh(p.crunch));
  }
  fade_ends(out, 0.0003, 0.02);
  normalise(out);
  return out;
}

// The punches, weighted like the damage they deal (jab 140, hook 200, uppercut 240, straight 400): the crack moves
// down from about 3 kHz to 1.3 kHz, the knock drops from a high tick to a woody knock, and the thump grows deeper,
// longer and louder, the straight's the deepest, driven hardest into the clipper. The jab stays a clear snap.
Mono jab() { return impact({0.20, 2900, 0.035, 1.2, 2400, 0.030, 0.40, 260, 140, 0.07, 0.45, 1.6, 11}); }
Mono hook() { return impact({0.30, 1750, 0.060, 1.4, 1150, 0.050, 0.60, 200, 85, 0.14, 0.60, 1.7, 13}); }
Mono uppercut() { return impact({0.40, 1250, 0.070, 1.6, 3600, 0.035, 0.50, 170, 65, 0.20, 0.75, 2.0, 14}); }
Mono straight() { return impact({0.50, 2200, 0.080, 2.0, 1600, 0.050, 0.50, 150, 48, 0.30, 1.10, 3.0, 12}); }

// A fist sweeping up through the air: band-passed noise whose centre rises and falls, swelling and fading.
Mono air() {
  Mono out(samples(0.38));
  Noise noise(21);
  Svf band(800, 2.5);
  for (size_t i = 0; i < out.size(); i++) {
    const double u = double(i) / double(out.size());       // 0..1 through the swing
    const double swell = std::pow(std::sin(PI * u), 2.0);  // bell-shaped level
    band.set(500 + 2600 * std::sin(PI * std::pow(u, 0.8)), 2.5);
    float b = 0;
    band.run(noise.next(), &b);
    out[i] = float(b * swell);
  }
  fade_ends(out, 0.005, 0.02);
  normalise(out);
  return out;
}

// A quick straight punch cutting the air: a short hiss whose band rises as the fist speeds up, loudest about 30 ms in
// (a jab lands 48 ms after it starts), gone by 120 ms.
Mono swing() {
  Mono out(samples(0.12));
  Noise noise(23);
  Svf band(900, 1.8);
  for (size_t i = 0; i < out.size(); i++) {
    const double t = double(i) / SAMPLE_RATE;
    band.set(900 + 2600 * std::min(1.0, t / 0.035), 1.8);
    float b = 0;
    band.run(noise.next(), &b);
    const double swell = t < 0.03 ? std::pow(t / 0.03, 1.5) : decay(t - 0.03, 0.09);
    out[i] = float(b * swell);
  }
  fade_ends(out, 0.002, 0.01);
  normalise(out);
  return out;
}

// The weight under a counter or a knock-down, laid over the punch: a deep boom that drops in pitch and a muffled
// crunch of the body taking it.
Mono heavy() {
  Mono out(samples(0.60));
  Noise noise(51);
  LowPass crunch(900), crunch2(900);
  double phase = 0;
  for (size_t i = 0; i < out.size(); i++) {
    const double t = double(i) / SAMPLE_RATE;
    phase += 2 * PI * (34 + 70 * std::exp(-t / 0.05)) / SAMPLE_RATE;
    const double boom = std::sin(phase) * decay(t, 0.5) * rise(t, 0.002);
    const double body = crunch2.run(crunch.run(noise.next())) * decay(t, 0.12) * 5.0;
    out[i] = float(std::tanh(2.2 * (boom + body)));
  }
  fade_ends(out, 0.001, 0.05);
  normalise(out);
  return out;
}

// Glove on glove: a soft low knock, the slap muffled by the padding.
Mono guard() {
  Mono out(samples(0.22));
  Noise noise(31);
  LowPass muffle(450), muffle2(450);
  double phase = 0;
  for (size_t i = 0; i < out.size(); i++) {
    const double t = double(i) / SAMPLE_RATE;
    phase += 2 * PI * (140 + 60 * std::exp(-t / 0.02)) / SAMPLE_RATE;
    const double knock = std::sin(phase) * decay(t, 0.10);
    const double pad = muffle2.run(muffle.run(noise.next())) * decay(t, 0.07) * 6.0;
    out[i] = float(std::tanh(1.4 * (knock + pad)));
  }
  fade_ends(out, 0.001, 0.02);
  normalise(out);
  return out;
}

// A body falling on the canvas: the heavy landing, the canvas's slap, a smaller bounce and the ring's rumble.
Mono down() {
  Mono out(samples(0.95));
  Noise noise(41);
  LowPass canvas(1800), rumble(120);
  auto hit = [](double t, double from, double to, double len, double& phase) {
    if (t < 0) return 0.0;
    phase += 2 * PI * (to + (from - to) * std::exp(-t / 0.04)) / SAMPLE_RATE;
    return std::sin(phase) * decay(t, len) * rise(t, 0.003);
  };
  double p1 = 0, p2 = 0;
  for (size_t i = 0; i < out.size(); i++) {
    const double t = double(i) / SAMPLE_RATE;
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
Mono cursor() {
  Mono out(samples(0.07));
  LowPass soften(6000);
  for (size_t i = 0; i < out.size(); i++) {
    const double t = double(i) / SAMPLE_RATE;
    const double hz = t < 0.025 ? 1320 : 1760;
    const double square = std::sin(2 * PI * hz * t) >= 0 ? 1.0 : -1.0;
    out[i] = soften.run(float(square * decay(t, 0.08)));
  }
  fade_ends(out, 0.001, 0.01);
  normalise(out);
  return out;
}

// The decide chime: two bell notes a fifth apart, the second ringing on.
Mono decide() {
  Mono out(samples(0.75));
  struct Partial { double ratio, level, len; };
  const Partial bell[] = {{1.0, 1.0, 0.6}, {2.0, 0.5, 0.35}, {3.01, 0.25, 0.2}, {4.2, 0.12, 0.12}};
  auto note = [&](double start, double hz, double gain) {
    for (size_t i = samples(start); i < out.size(); i++) {
      const double t = double(i) / SAMPLE_RATE - start;
      double v = 0;
      for (const Partial& p : bell) v += p.level * std::sin(2 * PI * hz * p.ratio * t) * decay(t, p.len);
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
