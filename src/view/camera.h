// The camera director: the side view and the four special shots of heavy blows.
#pragma once
#include <cstdint>

#include "base/fields.h"
#include "platform/kit_draw.h"

struct Boxer;

enum CameraShotKind : int32_t { SideView = 0, UppercutShot = 1, StraightShot = 2, StraightDownShot = 3, HookDownShot = 4 };

struct CameraShot {
  CameraShotKind shot;  // the running shot
  int32_t shot_frame;   // frames since the shot started
  double eye_x;         // the view the next battle picture shows: the eye at (eye_x, eye_y, 0) ...
  double eye_y;
  double target_y;      // ... looking at (0, target_y, 0)
};
template <class V, class R>
  requires fields::Is<R, CameraShot>
constexpr void visit_fields(V&& visit, R& c) {
  visit("shot", c.shot);
  visit("shot_frame", c.shot_frame);
  visit("eye_x", c.eye_x);
  visit("eye_y", c.eye_y);
  visit("target_y", c.target_y);
}
static_assert(fields::lists_every_field<CameraShot>(), "a field of CameraShot is missing from its visit_fields");
extern CameraShot camera_shot;

// The side view, as at start-up, without a kit call.
void reset_camera_shot();
// The side view, at a match's and each round's start; the kit's camera is set at once.
void reset_camera();
// One battle frame of the director, after the rules: the running shot moves on and gives this frame's view, then a
// heavy blow that has just landed on either boxer starts its shot for the frames after.
void step_camera();
// Sets the kit's camera to the view of the frame (the first thing a battle picture draws), eye and target pushed by
// `shake` (world units; the impact of a blow).
void show_camera(KitVec3 shake = KitVec3{0.0f, 0.0f, 0.0f});
// Starts the shot a boxer's freshly entered state calls for (with MOVE_CAMERA on).
void trigger_camera_shot(const Boxer& boxer);
