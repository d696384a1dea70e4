// Placeholder for the SDL kit's models; deleted by the file that replaces it.
#include "platform/kit.h"
int32_t kit_load_model(const char*) { return -1; }
void kit_set_model_position(int32_t, KitVec3) {}
void kit_set_model_rotation(int32_t, KitVec3) {}
int32_t kit_attach_motion(int32_t, int32_t) { return -1; }
void kit_detach_motion(int32_t, int32_t) {}
float kit_motion_total_time(int32_t, int32_t) { return -1.0f; }
void kit_set_motion_time(int32_t, int32_t, float) {}
void kit_draw_model(int32_t) {}
