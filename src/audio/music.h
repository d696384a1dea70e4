// Background music chosen at random, and the program's one random generator.
#pragma once
#include <cstdint>

#include "platform/kit_handles.h"

inline constexpr int MUSIC_MAX = 50;

struct MusicList {
  KitSound* handles;  // MUSIC_MAX kit sound handles in the order found, -1 where not filled; null before loading
  int32_t count;     // entries filled, 0..50 (a failed load fills its entry with -1)
};
extern MusicList music_list;

// No list, and the random generator back at its default seed, as at start-up (the kit releases its sounds when
// it ends).
void reset_music();
void load_music_list();
void play_random_music();
// Stops every track (and lifts a duck, so the next track starts at its full volume).
void stop_all_music();
// 1: every track's volume steps down under the announcer's calls; 0: back to BGM_VOLUME. Only a change calls the kit.
void duck_music(int32_t on);
// Sets the tracks' volume from BGM_VOLUME again (after it changed), ducked or not as they stand.
void set_music_volume();
void release_music_list();
void seed_random(uint32_t seed);
uint32_t next_random();
