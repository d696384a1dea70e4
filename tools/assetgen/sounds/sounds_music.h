// The default pack's music: two driving tracks (drums, bass line, lead, pads) composed here, each rendered as one
// seamless loop with quiet and loud sections and the instruments spread across the stereo field: every note's tail
// that runs past the end wraps round to the start, so the last sample leads straight into the first.
#pragma once
#include <vector>
#include "sounds_dsp.h"

namespace snd {

// Adds `note` at `start` seconds, panned (-1 left .. 1 right), wrapping past the end round to the start.
void place(Stereo& mix, const Mono& note, double start, double gain, double pan);

// One note of a written line, in sixteenths of a bar.
struct Step { int at, len, degree; };  // start, length, scale degree above the chord's root

// One track: tempo, key, chords, form and its lines.
struct Tune {
  const char* name;            // file stem
  double bpm;                  // beats a minute, four beats a bar
  int bars;                    // bars in the loop
  int key;                     // MIDI note of the key's root (natural minor)
  int chords[4];               // scale degree of each bar's chord root, repeating every four bars
  bool four_on_floor;          // kick on every beat, or a rock beat
  std::vector<Step> motif_a;   // the lead's first line, two bars (steps 0..31)
  std::vector<Step> motif_b;   // its second line, two bars
  uint32_t seed;               // for the noise of the drums
};

// The parts that play in a bar, by where it falls in the form, and how loud the bar is.
struct Section {
  bool kick, snare, hats, bass, lead_a, lead_b, pads, roll;  // which parts play
  double level;                                              // the bar's loudness, 0..1, before the final level
};
Section section_of(int bar, int bars);

// The whole loop of a track, 44.1 kHz stereo, its loudest sample at -1 dBFS.
Stereo compose(const Tune& tune);
// The tracks of the default pack.
std::vector<Tune> tunes();

}  // namespace snd
