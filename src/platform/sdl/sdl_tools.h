// For tools built on the SDL kit (not the game): drawing a model in a pose the tool evaluated itself.
#pragma once
#include <cstdint>

#include "platform/kit_handles.h"
#include "platform/mmd/pose.h"

// Draws `model` (from kit_load_model) in `pose`, which the tool evaluated with the model runtime for the same
// PMX file (its bone and material counts must match the model's). False, drawing nothing, when the handle is not live
// or the pose does not fit. The model's own motion poses it again at its next kit_draw_model.
bool sdlk_draw_model_pose(KitModel model, const MmdPose& pose);
