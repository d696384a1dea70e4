// The camera director: the side view and the four special shots of heavy blows.
#pragma once
#include <cstdint>

struct Boxer;

enum CameraShotKind : int32_t { SideView = 0, UppercutShot = 1, StraightShot = 2, StraightDownShot = 3, HookDownShot = 4 };

struct CameraShot {
  int32_t shot;        // the running CameraShotKind
  int32_t shot_frame;  // frames since the shot started
};
extern CameraShot camera_shot;

void reset_camera();
void update_camera();
void trigger_camera_shot(const Boxer& boxer);
