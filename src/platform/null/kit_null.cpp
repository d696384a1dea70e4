// The null kit: every operation does nothing and every load fails; files live in memory (platform/memory). Tools
// that run the rules without a window link it.
#include "platform/kit.h"
#include "platform/memory/memory_files.h"

// Stands in for a platform so that game code links and runs with no window, sound, input or
// network. Calls that return nothing are empty, while the others return a fixed answer such as -1,
// 0 or a NO_ handle. Output buffers are mostly left alone; a few calls blank theirs so the caller
// doesn't read old contents. Only the file calls do real work, passing their arguments to
// memory_files, which holds all the state there is.
void kit_set_log(int32_t) {}
void kit_set_windowed(int32_t) {}
void kit_set_full_screen(int32_t) {}
void kit_set_screen_mode(int32_t, int32_t, int32_t, int32_t) {}
void kit_set_window_text(const char*) {}
int32_t kit_init() { return -1; }
void kit_set_always_run(int32_t) {}
void kit_select_back_buffer() {}
void kit_set_lighting(int32_t) {}
void kit_end() {}
// Time stands still: the difference between two readings is 0, and the waits below return at once,
// so a loop that waits for this clock to advance would not end.
int32_t kit_clock_ms() { return 0; }
void kit_wait_ms(int32_t) {}
void kit_sleep_ms(int32_t) {}
int32_t kit_pump_messages() { return -1; }
// All 256 entries are written on each call, so a key left set in the caller's array reads as up
// afterwards.
void kit_read_keyboard(uint8_t keys[256]) { for (int i = 0; i < 256; i++) keys[i] = 0; }
// With room for at least one byte the text becomes an empty string; a null buffer or a size of 0
// or less is left untouched.
int32_t kit_read_text(char* out, int32_t size) {
  if (out != nullptr && size > 0) out[0] = '\0';
  return 0;
}
int32_t kit_joypad_count() { return 0; }
uint32_t kit_read_joypad(int32_t) { return 0; }
// Both pointers are written without a check, so neither may be null.
void kit_read_joypad_stick(int32_t, int32_t* x, int32_t* y) { *x = 0; *y = 0; }
void kit_message_box(const char*) {}
void kit_clear_screen() {}
void kit_fill_rect(int32_t, int32_t, int32_t, int32_t, uint32_t) {}
void kit_present() {}
void kit_set_scene_scale(int32_t) {}
int32_t kit_add_private_font(const char*) { return 0; }
int32_t kit_remove_private_font(const char*) { return 0; }
KitFont kit_create_font(const char*, int32_t, int32_t, int32_t) { return NO_FONT; }
void kit_draw_text(int32_t, int32_t, uint32_t, KitFont, const char*, uint32_t) {}
void kit_draw_text_default(int32_t, int32_t, uint32_t, const char*) {}
void kit_set_camera(KitVec3, KitVec3) {}
void kit_set_clip_range(float, float) {}
void kit_draw_line3d(KitVec3, KitVec3, uint32_t) {}
// The handle array is not written, so the caller must go by the -1 and not by what the array
// holds.
int32_t kit_load_divided_image(const char*, int32_t, int32_t, int32_t, int32_t, int32_t, KitImage*, int32_t) {
  return -1;
}
void kit_delete_image(KitImage) {}
void kit_draw_billboard(KitVec3, float, float, float, float, KitImage, int32_t, int32_t) {}
KitModel kit_load_model(const char*) { return NO_MODEL; }
void kit_set_model_fit(float) {}
void kit_set_model_reach(const KitReach*, int32_t) {}
void kit_set_model_position(KitModel, KitVec3) {}
void kit_set_model_rotation(KitModel, KitVec3) {}
KitMotion kit_attach_motion(KitModel, int32_t) { return NO_MOTION; }
void kit_detach_motion(KitModel, KitMotion) {}
float kit_motion_total_time(KitModel, KitMotion) { return -1.0f; }
void kit_set_motion_time(KitModel, KitMotion, float) {}
void kit_draw_model(KitModel) {}
void kit_set_model_physics(int32_t) {}
void kit_set_sound_data_type(int32_t) {}
KitSound kit_load_sound(const char*, int32_t, int32_t) { return NO_SOUND; }
void kit_set_sound_volume(int32_t, KitSound) {}
int32_t kit_play_sound(KitSound, int32_t, int32_t) { return -1; }
void kit_stop_sound(KitSound) {}
void kit_delete_sound(KitSound) {}
// The search doesn't look in memory_files, so a file that kit_open_file can reach is still not
// listed here.
KitSearch kit_find_first(const char*, char*, size_t) { return NO_SEARCH; }
int32_t kit_find_next(KitSearch, char*, size_t) { return -1; }
void kit_find_close(KitSearch) {}
KitFile kit_open_file(const char* path, int32_t mode) { return memory_files::open(path, mode); }
int32_t kit_read_file(KitFile file, void* bytes, int32_t size) { return memory_files::read(file, bytes, size); }
int32_t kit_append_file(KitFile file, const void* bytes, int32_t size) {
  return memory_files::append(file, bytes, size);
}
int32_t kit_flush_file(KitFile file) { return memory_files::flush(file); }
void kit_close_file(KitFile file) { memory_files::close(file); }
// The null test comes first so that exists is not asked about a null path; a missing file gives
// -1, not 0.
int32_t kit_remove_file(const char* path) {
  if (path == nullptr || !memory_files::exists(path)) return -1;
  memory_files::remove(path);
  return 0;
}
// The bytes must be put under `to` before `from` is removed, as they are fetched by that name.
// When `from` is missing, -1 comes back before `to` is touched.
int32_t kit_replace_file(const char* from, const char* to) {
  if (from == nullptr || to == nullptr || !memory_files::exists(from)) return -1;
  memory_files::put(to, memory_files::bytes(from));
  memory_files::remove(from);
  return 0;
}
KitLink kit_link_host(int32_t) { return NO_LINK; }
KitLink kit_link_join(const char*, int32_t) { return NO_LINK; }
int32_t kit_link_state(KitLink) { return LINK_CLOSED; }
int32_t kit_link_send(KitLink, const void*, int32_t) { return -1; }
int32_t kit_link_receive(KitLink, void*, int32_t) { return 0; }
void kit_link_drop_peer(KitLink) {}
void kit_link_close(KitLink) {}
// The same value on each call, so two tokens from here can't be told apart.
uint64_t kit_link_token() { return 1; }
void kit_link_allow_watchers(KitLink, int32_t) {}
KitLink kit_link_watch(const char*, int32_t) { return NO_LINK; }
int32_t kit_link_watcher_state(KitLink, int32_t) { return LINK_CLOSED; }
int32_t kit_link_watcher_send(KitLink, int32_t, const void*, int32_t) { return -1; }
int32_t kit_link_watcher_receive(KitLink, int32_t*, void*, int32_t) { return 0; }
void kit_link_drop_watcher(KitLink, int32_t) {}
int32_t kit_port_map_start(int32_t, const KitRouterAsk&) { return -1; }
int32_t kit_port_map_poll(KitPortMap*) { return -1; }
// Fails like the poll above, but first resets `out` to a default KitPortMap, so nothing from an
// earlier call stays in it.
int32_t kit_port_map_open(int32_t, const KitRouterAsk&, KitPortMap* out) {
  if (out != nullptr) *out = KitPortMap{};
  return -1;
}
// Blanks the buffer as kit_read_text does, but returns -1 where that returns 0.
int32_t kit_local_address(char* out, int32_t size) {
  if (out != nullptr && size > 0) out[0] = '\0';
  return -1;
}
void kit_port_map_close() {}
