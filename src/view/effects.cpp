// Hit and guard sparks: two eight-image animations shown as billboards in front of the boxer who takes a blow.
#include "view/effects.h"

#include "base/settings.h"
#include "boxer/boxer.h"
#include "platform/kit.h"

EffectSheets effect_sheets = {nullptr, nullptr};

namespace {

constexpr int32_t IMAGES = 8;           // images per animation, in one row
constexpr int32_t IMAGE_SIZE = 200;      // each image is square, in pixels
constexpr int32_t SPARK_FRAMES = 16;     // the animation runs over the first 16 frames of the state
constexpr float SPARK_WIDTH = 7.5f;      // world units
constexpr float SPARK_Z = 2.0f;          // in front of the receiving boxer, towards the opponent

struct SparkPlace {
  const KitImage* images;  // the animation, or null for no spark
  float height;           // y of the spark's centre
};

SparkPlace spark_for_state(BoxerState state) {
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

KitImage* new_table() {
  KitImage* table = new KitImage[IMAGES];
  for (int32_t k = 0; k < IMAGES; k++) table[k] = NO_IMAGE;
  return table;
}

}  // namespace

void load_effect_sheets() {
  if (effect_sheets.hit_images != nullptr || effect_sheets.guard_images != nullptr) release_effect_sheets();
  effect_sheets.hit_images = new_table();
  effect_sheets.guard_images = new_table();
  kit_load_divided_image("effect/hit.png", IMAGES, IMAGES, 1, IMAGE_SIZE, IMAGE_SIZE, effect_sheets.hit_images, 1);
  kit_load_divided_image("effect/guard.png", IMAGES, IMAGES, 1, IMAGE_SIZE, IMAGE_SIZE, effect_sheets.guard_images,
                         1);
}

void release_effect_sheets() {
  for (int32_t k = 0; k < IMAGES; k++) {
    if (effect_sheets.hit_images != nullptr && effect_sheets.hit_images[k].id != -1)
      kit_delete_image(effect_sheets.hit_images[k]);
    if (effect_sheets.guard_images != nullptr && effect_sheets.guard_images[k].id != -1)
      kit_delete_image(effect_sheets.guard_images[k]);
  }
  reset_effect_sheets();
}

void reset_effect_sheets() {
  delete[] effect_sheets.hit_images;
  delete[] effect_sheets.guard_images;
  effect_sheets.hit_images = nullptr;
  effect_sheets.guard_images = nullptr;
}

void draw_hit_effect(const Boxer& boxer) {
  if (settings.SHOW_EFFECT == 0) return;
  const SparkPlace place = spark_for_state(boxer.state);
  if (place.images == nullptr) return;
  if (boxer.state_frame < 0 || boxer.state_frame >= SPARK_FRAMES) return;
  const KitImage image = place.images[boxer.state_frame * IMAGES / SPARK_FRAMES];  // two frames per image
  if (image.id == -1) return;
  const float z = boxer.side == 1 ? SPARK_Z : -SPARK_Z;
  kit_draw_billboard(KitVec3{0.0f, place.height, z}, 0.5f, 0.5f, SPARK_WIDTH, 0.0f, image, 1, 0);
}
