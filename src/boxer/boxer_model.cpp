// The boxers' models: loading and placing them, one motion per state, stepping and drawing it, and the sound cues.
#include "boxer/boxer_model.h"

#include "audio/sound_bank.h"
#include "boxer/boxer.h"
#include "platform/kit.h"

BoxerModel boxer_models[3] = {{-1, -1, 0.0, 0.0}, {-1, -1, 0.0, 0.0}, {-1, -1, 0.0, 0.0}};

namespace {

// Blue is turned half round about Y; the angle is pi as a single-precision number.
constexpr float HALF_TURN = 3.1415927f;

// One sound cue: the boxer in `state` at `state_frame` plays `slot`.
struct BoxerCue {
  int32_t state;        // the BoxerState
  int32_t state_frame;  // the frame of that state at drawing time
  int32_t slot;         // the sound bank slot played
};

// The cue table. A punch sounds for the boxer who takes it, when the reaction begins; only the uppercut's swing sounds
// for the boxer who throws it. "down" comes at a fixed frame of each knock-down (and of the long uppercut reaction).
constexpr BoxerCue CUES[] = {
    {HitByJab, 0, SND_JAB},           {DownByJab, 0, SND_JAB},
    {HitByStraight, 0, SND_STRAIGHT}, {DownByStraight, 0, SND_STRAIGHT},
    {HitByHook, 0, SND_HOOK},         {DownByHook, 0, SND_HOOK},
    {HitByUppercut, 0, SND_UPPERCUT}, {DownByUppercut, 0, SND_UPPERCUT},
    {Uppercut, 0, SND_AIR},
    {GuardLight, 0, SND_GUARD},       {GuardHeavy, 0, SND_GUARD},
    {DownByJab, 50, SND_DOWN},
    {DownByStraight, 15, SND_DOWN},
    {DownByHook, 64, SND_DOWN},
    {HitByUppercut, 57, SND_DOWN},    {DownByUppercut, 57, SND_DOWN},
};

BoxerModel& model_of(int side) { return boxer_models[(side == 2) ? 2 : 1]; }

}  // namespace

void load_boxer_models() {
  BoxerModel& red = boxer_models[1];
  BoxerModel& blue = boxer_models[2];
  red = BoxerModel{kit_load_model("model/player_red.pmx"), -1, 0.0, 0.0};
  blue = BoxerModel{kit_load_model("model/player_blue.pmx"), -1, 0.0, 0.0};
  kit_set_model_position(red.model_handle, KitVec3{0.0f, 0.0f, 4.25f});
  kit_set_model_position(blue.model_handle, KitVec3{0.0f, 0.0f, -4.25f});
  kit_set_model_rotation(blue.model_handle, KitVec3{0.0f, HALF_TURN, 0.0f});
}

void attach_state_motion(int side, int32_t state) {
  BoxerModel& model = model_of(side);
  if (model.attach_index != -1) kit_detach_motion(model.model_handle, model.attach_index);
  model.attach_index = kit_attach_motion(model.model_handle, state);
  model.anim_total = kit_motion_total_time(model.model_handle, model.attach_index);
  model.anim_time = double(boxers[(side == 2) ? 2 : 1].state_frame);
}

void draw_boxer(const Boxer& boxer) {
  BoxerModel& model = model_of(boxer.side);
  kit_set_motion_time(model.model_handle, model.attach_index, float(model.anim_time));
  model.anim_time += 1.0;
  // A standing boxer's motion loops; a knocked-out boxer's runs on past its end, where the kit holds the last pose.
  if (boxer.knocked_out == 0 && model.anim_time >= model.anim_total) model.anim_time = 0.0;
  kit_draw_model(model.model_handle);
  play_boxer_cues(boxer);
}

void play_boxer_cues(const Boxer& boxer) {
  for (const BoxerCue& cue : CUES) {
    if (cue.state == boxer.state && cue.state_frame == boxer.state_frame) {
      play_bank_sound(cue.slot);
      return;
    }
  }
}
