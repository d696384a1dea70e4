// The camera of a battle picture: the kit's camera set to the view the director (match/camera_shot) left.
#include "view/camera.h"

#include "platform/kit.h"

void show_camera(KitVec3 shake) {
  kit_set_camera(KitVec3{static_cast<float>(camera_shot.eye_x) + shake.x,
                         static_cast<float>(camera_shot.eye_y) + shake.y, shake.z},
                 KitVec3{shake.x, static_cast<float>(camera_shot.target_y) + shake.y, shake.z});
}
