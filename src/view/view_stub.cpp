// Placeholder for the battle picture until it is written; deleted by the files that replace it.
#include "view/camera.h"
#include "view/hud.h"
#include "view/effects.h"
#include "replay/replay.h"
CameraShot camera_shot;
EffectSheets effect_sheets;
void reset_camera() {}
void update_camera() {}
void trigger_camera_shot(const Boxer&) {}
void draw_battle() {}
void load_effect_sheets() {}
void release_effect_sheets() {}
void draw_hit_effect(const Boxer&) {}
void draw_input_history() {}
