// The default pack's generated sounds: every effect audible, unclipped, near -1 dBFS and of a sensible length,
// punches that crack in the 1 to 4 kHz range and grow in weight, the announcer's shaping, the music's length, its
// quiet and loud sections, its stereo width and its seamless loop, repeatability.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <string>
#include <vector>

#include "sounds_effects.h"
#include "sounds_music.h"
#include "sounds_voice.h"
#include "loudness.h"

namespace {

double rms(const snd::Mono& m) {
  double s = 0;
  for (float v : m) s += double(v) * v;
  return m.empty() ? 0 : std::sqrt(s / double(m.size()));
}

// Energy below `hz` as a share of the whole (a one-pole split): how bassy a sound is.
double low_share(const snd::Mono& m, double hz) {
  snd::LowPass lp(hz);
  double low = 0, all = 0;
  for (float v : m) {
    const float l = lp.run(v);
    low += double(l) * l;
    all += double(v) * v;
  }
  return all > 0 ? low / all : 0;
}

// Share of a stretch's energy between `lo_hz` and `hi_hz`, from its spectrum.
double band_share(const snd::Mono& m, size_t from, size_t to, double lo_hz, double hi_hz) {
  const auto [in, all] = loud::band_energy(m, from, to, lo_hz, hi_hz);
  return all > 0 ? in / all : 0;
}

// Sign changes a second: a rough measure of pitch for a voiced sound.
double crossings_per_second(const snd::Mono& m) {
  size_t n = 0;
  for (size_t i = 1; i < m.size(); i++) n += (m[i - 1] < 0) != (m[i] < 0);
  return double(n) * snd::SAMPLE_RATE / double(m.size());
}

TEST(PackSounds, EffectsAreAudibleUnclippedAndOfTheirLength) {
  struct Case { const char* name; snd::Mono (*make)(); double min_s, max_s; };
  const Case cases[] = {
      {"jab", snd::jab, 0.1, 0.4},       {"straight", snd::straight, 0.3, 0.7}, {"hook", snd::hook, 0.2, 0.6},
      {"uppercut", snd::uppercut, 0.3, 0.8}, {"air", snd::air, 0.2, 0.6},    {"guard", snd::guard, 0.1, 0.4},
      {"swing", snd::swing, 0.05, 0.2},  {"heavy", snd::heavy, 0.3, 1.0},
      {"down", snd::down, 0.5, 1.5},     {"cursor", snd::cursor, 0.03, 0.2},  {"decide", snd::decide, 0.3, 1.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const snd::Mono m = c.make();
    const double seconds = double(m.size()) / snd::SAMPLE_RATE;
    EXPECT_GE(seconds, c.min_s);
    EXPECT_LE(seconds, c.max_s);
    EXPECT_NEAR(snd::peak_of(m), snd::PEAK, 1e-4);  // -1 dBFS, so nothing reaches full scale
    EXPECT_GT(rms(m), 0.05);                          // audible, not a lone spike
    EXPECT_LT(std::fabs(m.front()), 0.01);            // starts and ends at rest: no click
    EXPECT_LT(std::fabs(m.back()), 0.01);
    EXPECT_EQ(m, c.make());                           // the same every time
  }
}

TEST(PackSounds, PunchesCrackUpHighAndGrowHeavierWithTheirDamage) {
  // Jab 140, hook 200, uppercut 240, straight 400 hit points.
  const snd::Mono punches[] = {snd::jab(), snd::hook(), snd::uppercut(), snd::straight()};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    const snd::Mono& m = punches[i];
    // Heard on small speakers: a third of the energy or more above 1 kHz, and an attack (the first 15 ms) that
    // lies mostly between 1 and 4 kHz.
    EXPECT_GE(band_share(m, 0, m.size(), 1000, 30000), 1.0 / 3.0);
    EXPECT_GE(band_share(m, 0, snd::samples(0.015), 1000, 4000), 0.5);
    if (i == 0) continue;
    // Heavier: longer, louder and with more of its energy low down.
    EXPECT_GT(m.size(), punches[i - 1].size());
    EXPECT_GT(rms(m), rms(punches[i - 1]));
    EXPECT_GT(low_share(m, 150), low_share(punches[i - 1], 150));
  }
  // Each punch its own colour: the centre of its attack's spectrum sits in its own place.
  double centre[4];
  for (int i = 0; i < 4; i++) {
    double lo = 0, hi = 20000;
    for (int step = 0; step < 20; step++) {  // the frequency that splits the attack's energy in half
      const double mid = 0.5 * (lo + hi);
      (band_share(punches[i], 0, snd::samples(0.015), 0, mid) < 0.5 ? lo : hi) = mid;
    }
    centre[i] = lo;
    for (int j = 0; j < i; j++) EXPECT_GT(std::fabs(std::log2(centre[i] / centre[j])), 0.15) << i << " and " << j;
  }
  // The guard is a dull block and the fall a thud: most of their energy below 1 kHz.
  EXPECT_GT(low_share(snd::guard(), 600), low_share(snd::jab(), 600));
  const snd::Mono guard = snd::guard(), down = snd::down();
  EXPECT_LT(band_share(guard, 0, guard.size(), 1000, 30000), 0.1);
  EXPECT_LT(band_share(down, 0, down.size(), 1000, 30000), 0.1);
}

TEST(PackSounds, AnnouncerIsDeeperLouderAndRingsOnInTheHall) {
  // A buzzy voice-like test call at 22050 Hz: 140 Hz harmonics, swelling and fading, with silence around it.
  const int rate = 22050;
  snd::Mono call(size_t(rate * 1.0), 0.0f);
  for (size_t i = size_t(rate * 0.2); i < size_t(rate * 0.7); i++) {
    const double t = double(i) / rate;
    double v = 0;
    for (int h = 1; h <= 8; h++) v += std::sin(2 * snd::PI * 140 * h * t) / h;
    call[i] = float(0.2 * v * std::sin(snd::PI * (t - 0.2) / 0.5));
  }
  const snd::Mono out = snd::announcer(call, rate);
  EXPECT_NEAR(snd::peak_of(out), snd::PEAK, 1e-4);
  // The lead-in silence is gone: the voice starts within a few hundredths of a second.
  size_t onset = 0;
  while (onset < out.size() && std::fabs(out[onset]) < 0.05f) onset++;
  EXPECT_LT(double(onset) / snd::SAMPLE_RATE, 0.06);
  // Deeper: a lower rate of sign changes over the voiced part than the plain call's.
  snd::Mono plain(call.begin() + rate / 5, call.begin() + rate * 7 / 10);
  snd::Mono shaped(out.begin() + long(onset), out.begin() + long(onset) + long(0.4 * snd::SAMPLE_RATE));
  EXPECT_LT(crossings_per_second(shaped), 0.9 * crossings_per_second(plain));
  // Louder: more level for the same peak.
  EXPECT_GT(rms(shaped) / snd::peak_of(shaped), 1.2 * rms(plain) / snd::peak_of(plain));
  // The hall: the sound goes on after the voice has stopped, and has died away by the end.
  const size_t voice_end = onset + size_t(0.5 * 1.18 * snd::SAMPLE_RATE);
  const snd::Mono tail(out.begin() + long(voice_end) + 2000, out.begin() + long(voice_end) + 8000);
  EXPECT_GT(rms(tail), 0.005);
  EXPECT_LT(std::fabs(out.back()), 0.001);
}

TEST(PackSounds, ABrokenOrSilentCallGivesNothingRatherThanACrash) {
  EXPECT_TRUE(snd::trim(snd::Mono(1000, 0.0f), 22050, 0.01).empty());
  EXPECT_TRUE(snd::slow_down({}, 22050, 1.18).empty());
  EXPECT_TRUE(snd::slow_down(snd::Mono(100, 0.5f), 0, 1.18).empty());
}

TEST(PackSounds, MusicTracksLastAMinuteAndLoopWithoutAClick) {
  for (const snd::Tune& tune : snd::tunes()) {
    SCOPED_TRACE(tune.name);
    const snd::Stereo s = snd::compose(tune);
    ASSERT_EQ(s.l.size(), s.r.size());
    EXPECT_GE(double(s.l.size()) / snd::SAMPLE_RATE, 60.0);
    EXPECT_NEAR(std::max(snd::peak_of(s.l), snd::peak_of(s.r)), snd::PEAK, 1e-4);
    for (const snd::Mono* ch : {&s.l, &s.r}) {
      // The step from the last sample back to the first is no bigger than the steps inside the track.
      std::vector<float> steps;
      for (size_t i = 1; i < ch->size(); i++) steps.push_back(std::fabs((*ch)[i] - (*ch)[i - 1]));
      std::nth_element(steps.begin(), steps.begin() + long(steps.size() * 99 / 100), steps.end());
      const float typical_large = steps[steps.size() * 99 / 100];
      EXPECT_LE(std::fabs(ch->front() - ch->back()), typical_large);
      // Quiet and loud sections: the loudest two seconds are at least 6 dB above the quietest.
      double loudest = 0, quietest = 1e9;
      for (size_t at = 0; at + 2 * snd::SAMPLE_RATE <= ch->size(); at += snd::SAMPLE_RATE) {
        const double r = rms(snd::Mono(ch->begin() + long(at), ch->begin() + long(at + 2 * snd::SAMPLE_RATE)));
        loudest = std::max(loudest, r);
        quietest = std::min(quietest, r);
      }
      EXPECT_GT(20 * std::log10(loudest / quietest), 6.0);
      // Something plays all the way through: no second of silence anywhere.
      for (size_t at = 0; at + snd::SAMPLE_RATE <= ch->size(); at += snd::SAMPLE_RATE / 2)
        EXPECT_GT(rms(snd::Mono(ch->begin() + long(at), ch->begin() + long(at + snd::SAMPLE_RATE))), 0.02) << at;
    }
  }
}

TEST(PackSounds, MusicIsSpreadAcrossTheStereoField) {
  for (const snd::Tune& tune : snd::tunes()) {
    SCOPED_TRACE(tune.name);
    const snd::Stereo s = snd::compose(tune);
    double mid = 0, side = 0;
    for (size_t i = 0; i < s.l.size(); i++) {
      mid += std::pow(double(s.l[i]) + s.r[i], 2);
      side += std::pow(double(s.l[i]) - s.r[i], 2);
    }
    // What differs between the speakers carries a real share of the sound (a mono mix has none).
    EXPECT_GT(10 * std::log10(side / mid), -15.0);
  }
}

TEST(PackSounds, ANoteRunningPastTheEndOfTheLoopCarriesOnAtItsStart) {
  snd::Stereo loop{snd::Mono(1000, 0.0f), snd::Mono(1000, 0.0f)};
  const snd::Mono note(300, 0.5f);
  snd::place(loop, note, 900.0 / snd::SAMPLE_RATE, 1.0, 0.0);  // centred: both sides at cos(pi/4)
  const float side = float(0.5 * std::cos(snd::PI / 4));
  for (size_t i : {size_t(900), size_t(999), size_t(0), size_t(199)}) EXPECT_NEAR(loop.l[i], side, 1e-6) << i;
  for (size_t i : {size_t(200), size_t(899)}) EXPECT_EQ(loop.r[i], 0.0f) << i;
}

// A volume of the pack's own option.ini ([General] KEY=percent), as a player hears the pack.
int pack_volume(const std::string& key) {
  std::ifstream in(std::string(KDZ_SOURCE_DIR) + "/tools/assetgen/option.ini");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + "=", 0) == 0) return std::stoi(line.substr(key.size() + 1));
  ADD_FAILURE() << key << " is not in the pack's option.ini";
  return 0;
}

TEST(PackSounds, PunchesStandOverTheMusicAndFollowTheirDamage) {
  const double effects = loud::level_of_percent(pack_volume("SE_VOLUME"));
  const double music = loud::level_of_percent(pack_volume("BGM_VOLUME"));
  // The music at its loudest: the highest short-term loudness anywhere in either track.
  double bed = -200;
  for (const snd::Tune& tune : snd::tunes()) {
    const snd::Stereo s = snd::compose(tune);
    for (double l : loud::short_term(s, music, 0, double(s.l.size()) / snd::SAMPLE_RATE)) bed = std::max(bed, l);
  }
  // Over their first 100 ms, at the pack's volumes: each punch 6 dB or more over that, louder with more damage.
  struct Punch { const char* name; snd::Mono sound; int damage; };
  const Punch punches[] = {{"jab", snd::jab(), 140}, {"hook", snd::hook(), 200}, {"uppercut", snd::uppercut(), 240},
                           {"straight", snd::straight(), 400}, {"heavy layer", snd::heavy(), 600}};
  double last = -200;
  for (const Punch& p : punches) {
    const double l = loud::mono_lufs(p.sound, 0.1, effects);
    EXPECT_GE(l - bed, 6.0) << p.name << ": " << l << " LUFS over music at " << bed;
    if (p.damage <= 400) {
      EXPECT_GT(l, last + 0.5) << p.name;
    }
    last = l;
  }
  // The heavy layer is weight, not crack: most of it below 300 Hz.
  EXPECT_GT(loud::band_share(snd::heavy(), 0, 300), 0.5);
  // The swing of a jab or a straight is loudest before the jab lands (3 frames, 48 ms).
  const snd::Mono swing = snd::swing();
  size_t loudest = 0;
  double best = 0;
  for (size_t at = 0; at + 441 <= swing.size(); at += 110) {
    const double r = rms(snd::Mono(swing.begin() + long(at), swing.begin() + long(at + 441)));
    if (r > best) best = r, loudest = at + 441;
  }
  EXPECT_LT(double(loudest) / snd::SAMPLE_RATE, 0.048);
}

TEST(PackSounds, MusicHoldsItsLevelAcrossTheLoopsSeamAndKeepsItsHighs) {
  for (const snd::Tune& tune : snd::tunes()) {
    SCOPED_TRACE(tune.name);
    const snd::Stereo s = snd::compose(tune);
    const double end = double(s.l.size()) / snd::SAMPLE_RATE;
    // Three-second windows from six seconds before the seam to six after it (wrapping round as the loop plays).
    const std::vector<double> around = loud::short_term(s, 1.0, end - 6, end + 3);
    const auto [lo, hi] = std::minmax_element(around.begin(), around.end());
    EXPECT_LE(*hi - *lo, 4.0);
    // The 2 to 6 kHz band (snare, hats, shaker, the lead's edge) within 18 dB of the whole.
    for (const snd::Mono* ch : {&s.l, &s.r}) EXPECT_GT(10 * std::log10(loud::band_share(*ch, 2000, 6000)), -18.0);
  }
}

TEST(PackSounds, TheTwoTracksDiffer) {
  const std::vector<snd::Tune> t = snd::tunes();
  ASSERT_GE(t.size(), 2u);
  EXPECT_NE(t[0].bpm, t[1].bpm);
  EXPECT_STRNE(t[0].name, t[1].name);
}

}  // namespace
