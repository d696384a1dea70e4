// Placeholder for the SDL kit's images and billboards; deleted by the file that replaces it.
#include "platform/kit.h"
int32_t kit_load_divided_image(const char*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t*, int32_t) { return -1; }
void kit_delete_image(int32_t) {}
void kit_draw_billboard(KitVec3, float, float, float, float, int32_t, int32_t, int32_t) {}
