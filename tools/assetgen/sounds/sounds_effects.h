// The effect sounds of the default pack: four punch impacts, each with its own colour and as heavy as its damage,
// the swings of the punches, the deep layer of counters and knock-downs, the guard's dull block, a body falling on
// the canvas, the menu blip and chime.
#pragma once
#include "sounds_dsp.h"

namespace snd {

// How a punch lands: the leather's crack (the sharp attack that carries on small speakers), the glove's knock that
// gives each punch its colour, and the body's thump that gives it weight.
struct Impact {
  double seconds;     // whole length
  double crack_hz;    // centre of the crack's band of noise, Hz
  double crack_len;   // crack decay time
  double crack;       // crack level
  double knock_hz;    // the knock's ringing pitch, Hz
  double knock_len;   // knock decay time
  double knock;       // knock level
  double thump_from;  // body thump's pitch at the start, Hz
  double thump_to;    // ... and where it falls to
  double thump_len;   // thump decay time
  double thump;       // thump level
  double crunch;      // drive into the soft clipper: more is harsher
  uint32_t seed;      // noise seed
};
Mono impact(const Impact& p);

Mono jab();       // a quick bright snap
Mono straight();  // a harder crack with more body behind it
Mono hook();      // a round, woody smack with a longer thump
Mono uppercut();  // the heaviest: a crunching double crack over a deep thump
Mono air();       // a fist sweeping up through the air (the uppercut's and the hook's swing)
Mono swing();     // a fist cutting the air, short (the jab's and the straight's swing)
Mono heavy();     // the deep layer under a counter or a knock-down
Mono guard();     // glove on glove: a dull padded block
Mono down();      // a body falling on the canvas
Mono cursor();    // a short bright blip
Mono decide();    // two bell notes a fifth apart

}  // namespace snd
