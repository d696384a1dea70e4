// Placeholder for the sound bank and music until they are written; deleted by the files that replace it.
#include "audio/sound_bank.h"
#include "audio/music.h"
SoundBank sound_bank;
MusicList music_list;
int32_t percent_to_volume(int32_t percent) { return percent * 256 / 100; }
void load_sound_bank() {}
void release_sound_bank() {}
void play_bank_sound(int32_t) {}
void load_music_list() {}
void play_random_music() {}
void stop_all_music() {}
void release_music_list() {}
void seed_random(uint32_t) {}
uint32_t next_random() { return 0; }
