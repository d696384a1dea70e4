// The camera of a battle picture, set from the director's state (match/camera_shot).
#pragma once

#include "match/camera_shot.h"
#include "platform/kit_draw.h"

// Sets the kit's camera to the view of the frame (the first thing a battle picture draws), eye and target pushed by
// `shake` (world units; the impact of a blow).
void show_camera(KitVec3 shake = KitVec3{0.0f, 0.0f, 0.0f});
