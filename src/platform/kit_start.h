// The one start-up of the kit, shared by the game, its tools, the kit tests and the benches: the screen mode, the
// window, and for a program that draws the battle, the game's view.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "platform/kit_core.h"
#include "platform/kit_draw.h"

// The drawing area every program of the game's opens.
inline constexpr int32_t KIT_SCREEN_W = 800;
inline constexpr int32_t KIT_SCREEN_H = 600;

// How a program starts the kit.
struct KitStartup {
  const char* title = nullptr;  // the window's title bar text; none set when null
  bool windowed = true;         // a window; false: the whole screen
  bool offscreen = false;       // no window anyone sees (SDL's offscreen driver): tools, kit tests, benches
  bool no_sound_device = false; // no sound device (SDL's dummy audio driver) unless the environment names one
  bool battle_view = false;     // the game's picture: running while unfocused, the side view's camera and clip
                                // range, no lighting
};

// Starts the kit as `how` asks: 0, or -1 when it could not start (and no other kit call may follow).
inline int32_t kit_start(const KitStartup& how) {
  if (how.offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (how.no_sound_device) setenv("SDL_AUDIODRIVER", "dummy", 0);
  kit_set_log(0);
  if (how.windowed) kit_set_windowed(1);
  kit_set_screen_mode(KIT_SCREEN_W, KIT_SCREEN_H, 32, 60);
  if (how.title != nullptr) kit_set_window_text(how.title);
  if (kit_init() == -1) return -1;
  if (how.battle_view) kit_set_always_run(1);
  kit_select_back_buffer();  // resets the camera and clip range, so they come after
  if (how.battle_view) {
    kit_set_clip_range(1.0f, 100.0f);
    kit_set_camera(KitVec3{-20.0f, 8.5f, 0.0f}, KitVec3{0.0f, 8.5f, 0.0f});
    kit_set_lighting(0);
  }
  return 0;
}
