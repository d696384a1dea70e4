// The null kit: every operation does nothing and every load fails. Tools that run the rules without a window link it.
#include "platform/kit.h"
void kit_set_log(int32_t) {}
void kit_set_windowed(int32_t) {}
void kit_set_screen_mode(int32_t, int32_t, int32_t, int32_t) {}
void kit_set_window_text(const char*) {}
int32_t kit_init() { return -1; }
void kit_set_always_run(int32_t) {}
void kit_select_back_buffer() {}
void kit_set_lighting(int32_t) {}
void kit_end() {}
int32_t kit_clock_ms() { return 0; }
void kit_wait_ms(int32_t) {}
void kit_sleep_ms(int32_t) {}
int32_t kit_pump_messages() { return -1; }
void kit_read_keyboard(uint8_t keys[256]) { for (int i = 0; i < 256; i++) keys[i] = 0; }
int32_t kit_joypad_count() { return 0; }
uint32_t kit_read_joypad(int32_t) { return 0; }
void kit_read_joypad_stick(int32_t, int32_t* x, int32_t* y) { *x = 0; *y = 0; }
void kit_message_box(const char*) {}
void kit_clear_screen() {}
void kit_fill_rect(int32_t, int32_t, int32_t, int32_t, uint32_t) {}
void kit_present() {}
int32_t kit_add_private_font(const char*) { return 0; }
int32_t kit_remove_private_font(const char*) { return 0; }
int32_t kit_create_font(const char*, int32_t, int32_t, int32_t) { return -1; }
void kit_draw_text(int32_t, int32_t, uint32_t, int32_t, const char*, uint32_t) {}
void kit_draw_text_default(int32_t, int32_t, uint32_t, const char*) {}
void kit_set_camera(KitVec3, KitVec3) {}
void kit_set_clip_range(float, float) {}
void kit_draw_line3d(KitVec3, KitVec3, uint32_t) {}
int32_t kit_load_divided_image(const char*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t*, int32_t) { return -1; }
void kit_delete_image(int32_t) {}
void kit_draw_billboard(KitVec3, float, float, float, float, int32_t, int32_t, int32_t) {}
int32_t kit_load_model(const char*) { return -1; }
void kit_set_model_position(int32_t, KitVec3) {}
void kit_set_model_rotation(int32_t, KitVec3) {}
int32_t kit_attach_motion(int32_t, int32_t) { return -1; }
void kit_detach_motion(int32_t, int32_t) {}
float kit_motion_total_time(int32_t, int32_t) { return -1.0f; }
void kit_set_motion_time(int32_t, int32_t, float) {}
void kit_draw_model(int32_t) {}
void kit_set_sound_data_type(int32_t) {}
int32_t kit_load_sound(const char*, int32_t, int32_t) { return -1; }
void kit_set_sound_volume(int32_t, int32_t) {}
int32_t kit_play_sound(int32_t, int32_t, int32_t) { return -1; }
void kit_stop_sound(int32_t) {}
void kit_delete_sound(int32_t) {}
int32_t kit_find_first(const char*, char*, size_t) { return -1; }
int32_t kit_find_next(int32_t, char*, size_t) { return -1; }
void kit_find_close(int32_t) {}
