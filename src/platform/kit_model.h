// The kit's models: PMX models with their numbered VMD motions, placed, posed and drawn.
#pragma once
#include <cstdint>
#include "platform/kit_draw.h"
#include "platform/kit_handles.h"

// Loads a PMX model and the motions beside it: "<name>NNN*.vmd" for NNN = 000, 001, ... until the first number with
// no file; the motions found become motion numbers 0, 1, 2, ... A handle, or -1.
KitModel kit_load_model(const char* path);
// Models loaded from now on are scaled to stand with their head bone (頭) at `head_height` when they stand more than
// 1% taller or shorter (motions then move them as they move a model of that size); 0 loads every model at its own size.
void kit_set_model_fit(float head_height);
// One punch of a boxer's motions, for bending it to a fitted model's arms.
struct KitReach {
  int32_t motion;     // the punch's motion number
  int32_t frames[2];  // the motion frames it lands on (-1: unused)
  KitVec3 target;     // where the punching hand's centre should be then, in the model's space after the fit
  int32_t left;       // non-zero: thrown with the left arm, else the right
};
// Models loaded from now on with the fit on (kit_set_model_fit above 0) have these punches bent to their own arms
// where the hand would land more than 0.9 from its target: the upper arm and elbow turned on the landing frames and
// blended over the motion. Our own boxers land within 0.9 and are left as they are; the files are never changed.
// `count` 0 (the default) bends nothing; the table is copied.
void kit_set_model_reach(const KitReach* punches, int32_t count);
// The model is drawn at this position from then on.
void kit_set_model_position(KitModel model, KitVec3 position);
// The model is drawn turned by these angles about x, y and z, in radians.
void kit_set_model_rotation(KitModel model, KitVec3 angles);
// Attaches motion number `motion` of the model itself. An attach index, or -1.
KitMotion kit_attach_motion(KitModel model, int32_t motion);
// The attached motion no longer affects the model.
void kit_detach_motion(KitModel model, KitMotion attach);
// The attached motion's length in its own frames, or -1 on failure.
float kit_motion_total_time(KitModel model, KitMotion attach);
// The pose at `time` is used at the next draw; beyond the length the last pose, below 0 the first.
void kit_set_motion_time(KitModel model, KitMotion attach, float time);
// Draws the model with the current camera, without light calculation.
void kit_draw_model(KitModel model);
// Switches the simulation of every model's rigid bodies and joints on (1, the default) or off (0). It moves only what
// is drawn (hair, cloth, accessories); switched on again, each model starts from its animated pose.
void kit_set_model_physics(int32_t on);
