// The game's settings, read once at start-up from option.ini, and the shared fonts.
#pragma once
#include <cstdint>

// The nine integers of option.ini; every one is 0 unless the file gives it.
struct Settings {
  int32_t FULL_SCREEN;   // [General] 0: a window; anything else: full screen
  int32_t BGM_VOLUME;    // [General] music volume, percent
  int32_t SE_VOLUME;     // [General] punch, guard, knock-down and menu sounds, percent
  int32_t VOICE_VOLUME;  // [General] announcer's voices, percent
  int32_t SHOW_FPS;      // [General] non-zero: the frame-rate overlay is drawn
  int32_t PLAYER_HP[3];  // [Gameplay] starting hit points by side: [1] PLAYER1_HP (Red), [2] PLAYER2_HP (Blue)
  int32_t MOVE_CAMERA;   // [Gameplay] non-zero: heavy blows start the special camera shots
  int32_t SHOW_EFFECT;   // [Gameplay] non-zero: hit and guard sparks are drawn
};
extern Settings settings;

// Reads one integer: the value of `key` in `[section]` of the INI file at `path`, or `fallback` when the file,
// section or key is missing or the value does not start with a decimal number (rules in settings.cpp).
int32_t read_ini_int(const char* section, const char* key, int32_t fallback, const char* path);
// Fills `settings` from the file, keys in their fixed order.
void read_settings(const char* path);
// Starting (and maximum) hit points of a side (1 Red, 2 Blue); 0 for any other side.
int32_t start_hp(int side);

// The four outlined fonts of the face "FAMania"; -1 where creation failed.
struct FontSet {
  int32_t font16;  // size 16, outline 1: the REVERSAL and CRITICAL notices
  int32_t font20;  // size 20, outline 2: version text, stars, time-up shares, input history
  int32_t font40;  // size 40, outline 2: title lines, round timer, replay labels
  int32_t font80;  // size 80, outline 4: round announcements and results
};
extern FontSet fonts;

inline constexpr const char* FONT_PATH = "font/FAMania/FAMania2.6.TTF";
inline constexpr const char* FONT_FACE = "FAMania";
