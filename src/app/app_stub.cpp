// Placeholder for the shell until it is written; deleted by the file that replaces it.
#include "app/game.h"
#include "app/settings.h"
#include "app/frame_loop.h"
#include "app/input.h"
Settings settings;
FontSet fonts = {-1, -1, -1, -1};
FrameClock frame_clock;
uint32_t frame_counter;
InputSnapshot input;
int game_main() { return 0; }
void load_game() {}
void unload_game() {}
void create_fonts() {}
int32_t start_hp(int side) { return side == 1 ? settings.PLAYER_HP[1] : side == 2 ? settings.PLAYER_HP[2] : 0; }
int32_t read_ini_int(const char*, const char*, int32_t fallback, const char*) { return fallback; }
void read_settings(const char*) {}
void run_frame_loop() {}
void run_scene() {}
void measure_frame_rate() {}
void pace_frame() {}
void sample_input() {}
int32_t key_pressed(int32_t) { return 0; }
int32_t read_pad(int, int) { return 0; }
int32_t read_uppercut(const Boxer&) { return 0; }
int32_t read_hook(const Boxer&) { return 0; }
int32_t read_straight(const Boxer&) { return 0; }
int32_t read_jab(const Boxer&) { return 0; }
int32_t read_action(const Boxer&) { return -1; }
