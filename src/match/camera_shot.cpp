// The camera director: the fixed side view and the four short shots that heavy blows start, stepped with the rules.
#include "match/camera_shot.h"

#include <cmath>

#include "base/settings.h"
#include "boxer/boxer.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr CameraShot SIDE_VIEW = {SideView, 0, -20.0, 8.5, 8.5};

}  // namespace

CameraShot camera_shot = SIDE_VIEW;

namespace {

// The view of this frame; the kit's camera takes it when the picture is drawn (view/camera).
void set_camera(double eye_x, double eye_y, double target_y) {
  camera_shot.eye_x = eye_x;
  camera_shot.eye_y = eye_y;
  camera_shot.target_y = target_y;
}

void set_side_view() { set_camera(SIDE_VIEW.eye_x, SIDE_VIEW.eye_y, SIDE_VIEW.target_y); }

// The shot a boxer's freshly entered state starts, or -1 for a state that starts none.
int32_t shot_for_state(BoxerState state) {
  switch (state) {
    case HitByUppercut:
    case DownByUppercut: return UppercutShot;
    case HitByStraight: return StraightShot;
    case DownByStraight: return StraightDownShot;
    case DownByHook: return HookDownShot;
    default: return -1;
  }
}

// The running shot's view of this frame; a shot that has run its course gives way to the side view.
void advance_shot() {
  const int32_t f = camera_shot.shot_frame;
  switch (camera_shot.shot) {
    case UppercutShot: {
      // The eye backs off from -15 to -20 while the target rises to 11.5 and sinks back.
      const float back = 5.0f * static_cast<float>(f) / 60.0f;
      set_camera(-15.0 - static_cast<double>(back), 8.5, 10.0 - 1.5 * std::cos(2.0 * PI * f / 60.0));
      camera_shot.shot_frame = f + 1;
      if (f >= 60) reset_camera_shot();
      break;
    }
    case StraightShot:
      set_camera(-12.0, 9.5, 9.5);
      camera_shot.shot_frame = f + 1;
      if (f >= 30) reset_camera_shot();
      break;
    case StraightDownShot:
      if (f < 30) {
        set_camera(-20.0 - 10.0 * std::sin((PI / 2.0) * f / 30.0), 9.5, 9.5);
        camera_shot.shot_frame = f + 1;
      } else {
        set_camera(-30.0, 9.5, 9.5);
      }
      break;
    case HookDownShot:
      if (f < 60) {
        const double c = std::cos((PI / 2.0) * f / 60.0);
        set_camera(3.0 * c - 23.0, 8.5, 4.0 * c + 4.5);
        camera_shot.shot_frame = f + 1;
      } else {
        set_camera(-23.0, 8.5, 4.5);
      }
      break;
    default:  // SideView (and any value no trigger sets)
      set_side_view();
      break;
  }
}

}  // namespace

void reset_camera_shot() { camera_shot = SIDE_VIEW; }

void step_camera() {
  advance_shot();
  trigger_camera_shot(boxers[1]);
  trigger_camera_shot(boxers[2]);
}

void trigger_camera_shot(const Boxer& boxer) {
  if (settings.MOVE_CAMERA == 0 || boxer.state_frame != 0) return;
  const int32_t shot = shot_for_state(boxer.state);
  if (shot < 0) return;
  camera_shot.shot = static_cast<CameraShotKind>(shot);
  camera_shot.shot_frame = 0;
}
