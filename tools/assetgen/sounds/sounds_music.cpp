// The default pack's music: the instruments, the form of a track with its dynamics, and the stereo mix.
#include "sounds_music.h"

namespace snd {

namespace {

double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// ---- instruments: each makes one note as a mono buffer ----

Mono kick() {
  Mono out(samples(0.32));
  double phase = 0;
  for (size_t i = 0; i < out.size(); i++) {
    const double t = double(i) / SAMPLE_RATE;
    phase += 2 * PI * (45 + 120 * std::exp(-t / 0.035)) / SAMPLE_RATE;
    out[i] = float(std::tanh(2.0 * std::sin(phase) * decay(t, 0.28)) * rise(t, 0.001));
  }
  fade_ends(out, 0, 0.01);
  return out;
}

Mono snare(uint32_t seed) {
  Mono out(samples(0.22));
  Noise noise(seed);
  HighPass hp(1200);
  for (size_t i = 0; i < out.size(); i++) {
    const double t = double(i) / SAMPLE_RATE;
    const double body = std::sin(2 * PI * 185 * t) * decay(t, 0.08);
    out[i] = float(0.6 * body + 0.8 * hp.run(noise.next()) * decay(t, 0.18));
  }
  fade_ends(out, 0.0005, 0.01);
  return out;
}

Mono hat(uint32_t seed, double length) {
  Mono out(samples(length));
  Noise noise(seed);
  HighPass hp(4500), hp2(4500);
  for (size_t i = 0; i < out.size(); i++) {
    const double t = double(i) / SAMPLE_RATE;
    out[i] = float(hp2.run(hp.run(noise.next())) * decay(t, length));
  }
  fade_ends(out, 0.0005, 0.005);
  return out;
}

// A shaker: a short burst of noise in the 3 to 5 kHz band, the grain that keeps the top of the mix alive.
Mono shaker(uint32_t seed) {
  Mono out(samples(0.07));
  Noise noise(seed);
  Svf band(4000, 1.2);
  for (size_t i = 0; i < out.size(); i++) {
    const double t = double(i) / SAMPLE_RATE;
    float b = 0;
    band.run(noise.next(), &b);
    out[i] = float(b * rise(t, 0.006) * decay(t, 0.07));
  }
  fade_ends(out, 0.0005, 0.005);
  return out;
}

// A saw bass whose filter snaps shut after the attack.
Mono bass(double hz, double length) {
  Mono out(samples(length + 0.03));
  Svf filter(1000, 1.8);
  double phase = 0;
  for (size_t i = 0; i < out.size(); i++) {
    const double t = double(i) / SAMPLE_RATE;
    phase += hz / SAMPLE_RATE;
    phase -= std::floor(phase);
    const double saw = 2 * phase - 1;
    filter.set(180 + 1500 * std::exp(-t / 0.06), 1.8);
    const double env = rise(t, 0.004) * (t < length ? 1.0 : std::max(0.0, 1.0 - (t - length) / 0.03));
    out[i] = float(filter.run(float(saw)) * env);
  }
  return out;
}

// A pulse lead with a second voice a little detuned, vibrato growing in after the attack.
Mono lead(double hz, double length) {
  Mono out(samples(length + 0.08));
  LowPass tone(5500), tone2(5500);
  double p1 = 0, p2 = 0;
  for (size_t i = 0; i < out.size(); i++) {
    const double t = double(i) / SAMPLE_RATE;
    const double vib = 1.0 + 0.006 * std::min(1.0, std::max(0.0, (t - 0.12) / 0.2)) * std::sin(2 * PI * 5.5 * t);
    p1 += hz * vib / SAMPLE_RATE;
    p2 += hz * 1.004 * vib / SAMPLE_RATE;
    p1 -= std::floor(p1);
    p2 -= std::floor(p2);
    const double v = (p1 < 0.3 ? 1.0 : -0.43) + 0.7 * (2 * p2 - 1);
    const double env = rise(t, 0.008) * (t < length ? 1.0 - 0.3 * std::min(1.0, t / 0.4)
                                                    : 0.7 * std::max(0.0, 1.0 - (t - length) / 0.08));
    out[i] = tone2.run(tone.run(float(v * env)));
  }
  return out;
}

// A soft chord of detuned saws, swelling in and out over its length.
Mono pad(const std::vector<double>& hz, double length) {
  Mono out(samples(length));
  LowPass tone(2400), tone2(2400);
  std::vector<double> phase(hz.size() * 2, 0.0);
  for (size_t i = 0; i < out.size(); i++) {
    const double u = double(i) / double(out.size());
    double v = 0;
    for (size_t k = 0; k < phase.size(); k++) {
      phase[k] += hz[k / 2] * (k % 2 ? 1.003 : 0.997) / SAMPLE_RATE;
      phase[k] -= std::floor(phase[k]);
      v += 2 * phase[k] - 1;
    }
    const double env = std::min(1.0, u / 0.15) * std::min(1.0, (1.0 - u) / 0.2);
    out[i] = tone2.run(tone.run(float(v * env / double(phase.size()))));
  }
  return out;
}

int scale_note(int key, int degree) {
  static const int minor[7] = {0, 2, 3, 5, 7, 8, 10};
  const int octave = (degree >= 0 ? degree / 7 : (degree - 6) / 7);
  return key + 12 * octave + minor[degree - 7 * octave];
}

}  // namespace

void place(Stereo& mix, const Mono& note, double start, double gain, double pan) {
  const size_t n = mix.l.size();
  if (n == 0) return;
  const double a = (pan + 1) * PI / 4;
  const float gl = float(gain * std::cos(a)), gr = float(gain * std::sin(a));
  size_t p = samples(start) % n;
  for (float v : note) {
    mix.l[p] += v * gl;
    mix.r[p] += v * gr;
    if (++p == n) p = 0;
  }
}

// The loop runs from the build straight back into the intro, so the intro already carries the beat, the bass and the
// pads, and the build rises only a little above it: the level holds across the seam.
Section section_of(int bar, int bars) {
  const int from_end = bars - bar;
  if (bar < 4) return {true, true, true, true, false, false, true, false, 0.8};                // intro: no lead yet
  if (from_end <= 4) {                                                                          // build to the top
    return {true, true, true, true, false, false, false, true, 0.7 + 0.05 * (4 - from_end)};
  }
  if (from_end <= 8) return {false, false, true, true, false, true, true, false, 0.45};         // breakdown
  const int part = ((bar - 4) / 8) % 3;
  if (part == 0) return {true, true, true, true, true, false, false, false, 0.8};               // verse
  if (part == 1) return {true, true, true, true, false, true, true, false, 1.0};                // lift
  return {true, true, true, true, true, false, true, false, 0.9};                               // verse with pads
}

Stereo compose(const Tune& tune) {
  const double beat = 60.0 / tune.bpm, bar_s = 4 * beat, six = beat / 4;
  const size_t length = samples(tune.bars * bar_s);
  Stereo mix{Mono(length, 0.0f), Mono(length, 0.0f)};
  const Mono k = kick(), s1 = snare(tune.seed), s2 = snare(tune.seed + 1);
  const Mono closed = hat(tune.seed + 2, 0.045), open = hat(tune.seed + 3, 0.22), shake = shaker(tune.seed + 4);
  const int bass_line[8] = {0, 0, 12, 0, 0, 12, 0, 7};
  const double haas = 0.013;  // the right-hand double of the lead and pads comes this much later: width, not echo

  for (int bar = 0; bar < tune.bars; bar++) {
    const Section sec = section_of(bar, tune.bars);
    const double g = sec.level;
    const double t0 = bar * bar_s;
    const int chord = tune.chords[bar % 4];
    const int root = scale_note(tune.key - 24, chord);
    for (int b = 0; b < 4; b++) {
      const double t = t0 + b * beat;
      if (sec.kick && (tune.four_on_floor || b == 0 || b == 2)) place(mix, k, t, 0.9 * g, 0);
      if (sec.kick && !tune.four_on_floor && b == 2) place(mix, k, t - 2 * six, 0.7 * g, 0);
      if (sec.snare && (b == 1 || b == 3)) {
        place(mix, b == 1 ? s1 : s2, t, 0.5 * g, 0.15);
        place(mix, b == 1 ? s2 : s1, t + 0.021, 0.2 * g, -1.0);  // the room's first reflection, off to the left
      }
    }
    if (sec.roll) {  // sixteenths rising through the last bars before the top, sweeping from left to right
      const int into = bar - (tune.bars - 4);
      for (int st = 0; st < 16; st++)
        if (into >= 2 || st % 2 == 0)
          place(mix, st % 2 ? s2 : s1, t0 + st * six, (0.2 + 0.08 * into + 0.01 * st) * g, -0.7 + 0.09 * st);
    }
    if (sec.hats) {
      for (int e = 0; e < 8; e++)
        place(mix, e % 2 ? open : closed, t0 + e * 2 * six, (e % 2 ? 0.24 : 0.32) * g, e % 2 ? 0.9 : -0.8);
      for (int st = 0; st < 16; st++)  // the shaker on every sixteenth, accented on the off-beats
        place(mix, shake, t0 + st * six, (st % 4 == 2 ? 0.9 : 0.55) * g, st % 2 ? 0.5 : -0.5);
    }
    if (sec.bass) {
      const bool long_notes = !sec.kick;
      for (int e = 0; e < (long_notes ? 2 : 8); e++) {
        const double len = long_notes ? 2 * beat * 0.95 : 2 * six * 0.8;
        const int note = root + (long_notes ? 0 : bass_line[e]);
        place(mix, bass(midi_hz(note), len), t0 + e * (long_notes ? 2 * beat : 2 * six), 0.55 * g, 0);
      }
    }
    if (sec.pads) {
      // Two pad voices a few cents apart, one each side, so the chord fills the space between the speakers.
      const std::vector<double> hz = {midi_hz(scale_note(tune.key, chord)), midi_hz(scale_note(tune.key, chord + 2)),
                                      midi_hz(scale_note(tune.key, chord + 4))};
      std::vector<double> hz_up = hz;
      for (double& h : hz_up) h *= 1.004;
      place(mix, pad(hz, bar_s), t0, 0.36 * g, -1.0);
      place(mix, pad(hz_up, bar_s), t0 + haas, 0.36 * g, 1.0);
    }
    if (sec.lead_a || sec.lead_b) {
      const std::vector<Step>& motif = sec.lead_a ? tune.motif_a : tune.motif_b;
      const int half = bar % 2;
      const int lift = (sec.lead_a && ((bar - 4) / 8) % 3 == 2) ? 7 : 0;  // the second verse sings an octave up
      for (const Step& st : motif) {
        if (st.at / 16 != half) continue;
        const double t = t0 + (st.at % 16) * six;
        const Mono note = lead(midi_hz(scale_note(tune.key + 12, chord + st.degree + lift)), st.len * six * 0.9);
        place(mix, note, t, 0.24 * g, -0.5);
        place(mix, note, t + haas, 0.2 * g, 0.85);
        place(mix, note, t + 3 * six, 0.11 * g, 0.9);  // echoes a dotted eighth apart, bouncing side to side
        place(mix, note, t + 6 * six, 0.06 * g, -0.9);
        place(mix, note, t + 9 * six, 0.03 * g, 0.9);
      }
    }
  }
  normalise(mix);
  return mix;
}

std::vector<Tune> tunes() {
  return {
      {"ring_fever", 132, 36, 57 /* A */, {0, 5, 2, 6}, true,
       {{0, 3, 0}, {3, 3, 2}, {6, 2, 4}, {8, 4, 4}, {12, 2, 2}, {14, 2, 1},
        {16, 2, 0}, {18, 2, 1}, {20, 4, 2}, {24, 6, 0}, {30, 2, -1}},
       {{0, 6, 4}, {6, 2, 5}, {8, 8, 4}, {16, 4, 2}, {20, 4, 3}, {24, 8, 1}},
       101},
      {"last_round", 148, 40, 50 /* D */, {0, 5, 6, 4}, false,
       {{0, 2, 0}, {2, 2, 0}, {4, 2, 2}, {6, 4, 4}, {10, 2, 3}, {12, 4, 2},
        {16, 2, 4}, {18, 2, 4}, {20, 2, 5}, {22, 4, 7}, {26, 6, 4}},
       {{0, 8, 7}, {8, 4, 6}, {12, 4, 4}, {16, 8, 5}, {24, 8, 4}},
       202},
  };
}

}  // namespace snd
