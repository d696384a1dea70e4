// Placeholder for the SDL kit's sounds and directory search; deleted by the files that replace it.
#include "platform/kit.h"
void kit_set_sound_data_type(int32_t) {}
int32_t kit_load_sound(const char*, int32_t, int32_t) { return -1; }
void kit_set_sound_volume(int32_t, int32_t) {}
int32_t kit_play_sound(int32_t, int32_t, int32_t) { return -1; }
void kit_stop_sound(int32_t) {}
void kit_delete_sound(int32_t) {}
int32_t kit_find_first(const char*, char*, size_t) { return -1; }
int32_t kit_find_next(int32_t, char*, size_t) { return -1; }
void kit_find_close(int32_t) {}
