// Hit and guard sparks: two eight-image animations drawn as billboards in front of the boxer who takes a blow.
#pragma once
#include <cstdint>

#include "platform/kit_handles.h"

struct Boxer;

struct EffectSheets {
  KitImage* hit_images;    // 8 image handles of "effect/hit.png", or null before loading
  KitImage* guard_images;  // 8 image handles of "effect/guard.png", or null before loading
};
extern EffectSheets effect_sheets;

// No tables, as at start-up (the tables' memory is freed; the kit releases its images when it ends).
void reset_effect_sheets();
void load_effect_sheets();
void release_effect_sheets();
void draw_hit_effect(const Boxer& boxer);
