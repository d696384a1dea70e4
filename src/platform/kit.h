// The kit: every operation the game needs of the machine, gathered behind one header.
//
// Handles are int32_t, -1 for none. Every call given -1 (or a handle that failed to load) does nothing and the game
// goes on. Two implementations exist and are chosen at link time: the SDL kit (src/platform/sdl) for the game and the
// recording kit (tests/record) for the unit tests.
#pragma once
#include "platform/kit_core.h"
#include "platform/kit_draw.h"
#include "platform/kit_sound.h"
#include "platform/kit_model.h"
#include "platform/kit_files.h"
