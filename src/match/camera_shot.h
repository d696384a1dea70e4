// The camera director's state and its steps: the side view and the four special shots of heavy blows, stepped with
// the rules (a rollback restores it); view/camera draws from it.
#pragma once
#include <cstdint>

#include "base/fields.h"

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

// The side view, as at start-up and at a match's and each round's start (the picture takes it at its next draw).
void reset_camera_shot();
// One battle frame of the director, after the rules: the running shot moves on and gives this frame's view, then a
// heavy blow that has just landed on either boxer starts its shot for the frames after.
void step_camera();
// Starts the shot a boxer's freshly entered state calls for (with MOVE_CAMERA on).
void trigger_camera_shot(const Boxer& boxer);
