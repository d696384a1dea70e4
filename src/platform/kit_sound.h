// The kit's sounds: loading into handles, volumes, playing, stopping and deleting.
#pragma once
#include <cstdint>

#include "platform/kit_handles.h"

// Sound data types for kit_set_sound_data_type.
enum KitSoundDataType : int32_t {
  SOUND_DECODED = 0,   // later loads decode the whole file into memory
  SOUND_STREAMED = 3,  // later loads read and decode the file while it plays
};
// Play types for kit_play_sound.
enum KitPlayType : int32_t {
  PLAY_BACK = 1,  // once, in the background; the call returns at once
  PLAY_LOOP = 3,  // looped, in the background, until stopped
};

// Sets how later loads keep their data. Values above 3 are refused and change nothing.
void kit_set_sound_data_type(int32_t type);
// Loads a WAV, Ogg Vorbis or MP3 file into a new handle with `buffers` playback buffers: the same sound can overlap
// itself that many times; each play takes the next buffer in turn and restarts it if it is still sounding.
// `unused` is the kit's optional last argument (-1). A handle (0 or more) or -1.
KitSound kit_load_sound(const char* path, int32_t buffers, int32_t unused);
// Volume on the 0..255 scale for every later play; above 255 is full volume, 0 or below silent.
void kit_set_sound_volume(int32_t volume, KitSound sound);
// Plays a handle with a play type; `from_start` 1 starts at the beginning. 0, or -1 when refused. Only one streamed
// handle sounds at a time: starting one silences the streamed handle that was sounding.
int32_t kit_play_sound(KitSound sound, int32_t play_type, int32_t from_start);
// Silences a handle; a handle that is not playing does nothing.
void kit_stop_sound(KitSound sound);
// Frees a handle and its buffers.
void kit_delete_sound(KitSound sound);
