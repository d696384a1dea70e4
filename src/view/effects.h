// Hit and guard sparks: two eight-image animations drawn as billboards in front of the boxer who takes a blow.
#pragma once
#include <cstdint>

struct Boxer;

struct EffectSheets {
  int32_t* hit_images;    // 8 image handles of "effect/hit.png", or null before loading
  int32_t* guard_images;  // 8 image handles of "effect/guard.png", or null before loading
};
extern EffectSheets effect_sheets;

void load_effect_sheets();
void release_effect_sheets();
void draw_hit_effect(const Boxer& boxer);
