// Starts the SDL kit once for a kit test process: an 800x600 window under the offscreen driver.
#pragma once
#include "platform/kit.h"
#include "platform/kit_start.h"
#include "platform/sdl/sdl_internal.h"

// True when the kit (and its GL context) is up, starting it if it is not yet.
inline bool kit_start_once(const char* title = "kit test") {
  if (sdlk_gl_ready()) return true;
  KitStartup startup;
  startup.title = title;
  return kit_start(startup) == 0;
}
