// The kit: every operation the game needs of the machine, gathered behind one header.
//
// Handles are 32-bit values, one record per kind (kit_handles.h), -1 for none. Every call given -1 (or a handle that
// failed to load) does nothing and the game goes on. Three implementations exist and are chosen at link time: the SDL
// kit (src/platform/sdl) for the game, the null kit (src/platform/null) for tools that run the rules without a window,
// and the recording kit (tests/record) for the unit tests.
#pragma once
#include "platform/kit_handles.h"
#include "platform/kit_core.h"
#include "platform/kit_draw.h"
#include "platform/kit_sound.h"
#include "platform/kit_model.h"
#include "platform/kit_files.h"
#include "platform/kit_net.h"
#include "platform/kit_portmap.h"
