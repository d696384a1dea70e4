// Hit and guard sparks: two eight-image animations shown as billboards in front of the boxer who takes a blow.
#include "view/effects.h"

#include "app/settings.h"
#include "boxer/boxer.h"
#include "platform/kit.h"

EffectSheets effect_sheets = {nullptr, nullptr};

namespace {

constexpr int32_t kImages = 8;           // images per animation, in one row
constexpr int32_t kImageSize = 200;      // each image is square, in pixels
constexpr int32_t kSparkFrames = 16;     // the animation runs over the first 16 frames of the state
constexpr float kSparkWidth = 7.5f;      // world units
constexpr float kSparkZ = 2.0f;          // in front of the receiving boxer, towards the opponent

struct SparkPlace {
  const int32_t* images;  // the animation, or null for no spark
  float height;           // y of the spark's centre
};

SparkPlace spark_for_state(int32_t state) {
  switch (state) {
    case HitByJab: case DownByJab:
    case HitByStraight: case DownByStraight:
    case HitByUppercut: case DownByUppercut:
      return {effect_sheets.hit_images, 10.5f};
    case HitByHook: case DownByHook:
      return {effect_sheets.hit_images, 9.5f};
    case GuardLight: case GuardHeavy:
      return {effect_sheets.guard_images, 10.5f};
    default:
      return {nullptr, 0.0f};
  }
}

int32_t* new_table() {
  int32_t* table = new int32_t[kImages];
  for (int32_t k = 0; k < kImages; k++) table[k] = -1;
  return table;
}

}  // namespace

void load_effect_sheets() {
  if (effect_sheets.hit_images != nullptr || effect_sheets.guard_images != nullptr) release_effect_sheets();
  effect_sheets.hit_images = new_table();
  effect_sheets.guard_images = new_table();
  kit_load_divided_image("effect/hit.png", kImages, kImages, 1, kImageSize, kImageSize, effect_sheets.hit_images, 1);
  kit_load_divided_image("effect/guard.png", kImages, kImages, 1, kImageSize, kImageSize, effect_sheets.guard_images,
                         1);
}

void release_effect_sheets() {
  for (int32_t k = 0; k < kImages; k++) {
    if (effect_sheets.hit_images != nullptr && effect_sheets.hit_images[k] != -1)
      kit_delete_image(effect_sheets.hit_images[k]);
    if (effect_sheets.guard_images != nullptr && effect_sheets.guard_images[k] != -1)
      kit_delete_image(effect_sheets.guard_images[k]);
  }
  delete[] effect_sheets.hit_images;
  delete[] effect_sheets.guard_images;
  effect_sheets.hit_images = nullptr;
  effect_sheets.guard_images = nullptr;
}

void draw_hit_effect(const Boxer& boxer) {
  if (settings.SHOW_EFFECT == 0) return;
  const SparkPlace place = spark_for_state(boxer.state);
  if (place.images == nullptr) return;
  if (boxer.state_frame < 0 || boxer.state_frame >= kSparkFrames) return;
  const int32_t image = place.images[boxer.state_frame * kImages / kSparkFrames];  // two frames per image
  if (image == -1) return;
  const float z = boxer.side == 1 ? kSparkZ : -kSparkZ;
  kit_draw_billboard(KitVec3{0.0f, place.height, z}, 0.5f, 0.5f, kSparkWidth, 0.0f, image, 1, 0);
}
