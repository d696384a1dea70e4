// The announcer's voice: a plain synthesised call made deeper, fuller and louder, and set in a short hall.
#pragma once
#include "sounds_dsp.h"

namespace snd {

// The spoken calls: file stem and the words.
struct Call { const char* stem; const char* words; };
inline constexpr Call CALLS[] = {
    {"round1", "Round one!"},   {"round2", "Round two!"},     {"round3", "Round three!"},
    {"round4", "Round four!"},  {"round5", "Round five!"},    {"round6", "Round six!"},
    {"round7", "Round seven!"}, {"round8", "Round eight!"},   {"finalround", "Final round!"},
    {"fight", "Fight!"},        {"KO", "K. O.!"},             {"doubleKO", "Double K. O.!"},
    {"perfect", "Perfect!"},    {"timeup", "Time up!"},       {"redwin", "Red wins!"},
    {"bluewin", "Blue wins!"},
};

// Reads `in` at `rate` samples a second and plays it back `factor` times slower (so deeper by the same ratio),
// giving SAMPLE_RATE samples a second. Empty for empty input or a rate or factor of 0 or below.
Mono slow_down(const Mono& in, int rate, double factor);
// A short hall around `dry`: `tail_seconds` of ringing added at the end, `wet` the level of the reverberation.
Mono hall(const Mono& dry, double tail_seconds, double wet);
// Cuts the quiet lead-in and trail of a spoken call (below 1% of its peak), keeping `margin` seconds either side.
Mono trim(const Mono& in, int rate, double margin);
// The announcer's shaping of a plain spoken call at `rate` samples a second.
Mono announcer(const Mono& spoken, int rate);

}  // namespace snd
