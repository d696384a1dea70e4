// The boxers' models: loading and placing them, one motion per state, stepping and drawing it, and the sound cues.
#include "boxer/boxer_model.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "audio/sound_bank.h"
#include "base/settings.h"
#include "boxer/boxer.h"
#include "platform/kit.h"

namespace {
constexpr BoxerModel NO_BOXER_MODEL = {NO_MODEL, NO_MOTION, -1, 0, {}};
constexpr BoxerMotion NO_BOXER_MOTION = {-1, 0.0, 0.0, 0.0, 0};
}  // namespace

BoxerModel boxer_models[3] = {NO_BOXER_MODEL, NO_BOXER_MODEL, NO_BOXER_MODEL};
BoxerMotion boxer_motions[3] = {NO_BOXER_MOTION, NO_BOXER_MOTION, NO_BOXER_MOTION};

namespace {

// Blue is turned half round about Y; the angle is pi as a single-precision number.
constexpr float HALF_TURN = 3.1415927f;
// Our boxers' head bone stands this high; a model of another size is fitted to it at loading (ours stay at their size).
constexpr float BOXER_HEAD_HEIGHT = 11.15f;

// Where each punch lands, in the attacker's model space: the opponent stands 8.5 ahead (-Z), the spark point lies
// 2.25 in front of him at height 10.5; the hook comes round onto the right side of his head. A fitted model whose
// hand lands far from it has the punch bent to its arms at loading (kit_set_model_reach).
constexpr float SPARK_AHEAD = -6.25f;
constexpr KitReach PUNCH_REACH[] = {
    {Jab, {PUNCH_TIMING[0].launch, -1}, {0.0f, 10.5f, SPARK_AHEAD}, 1},
    {Straight, {PUNCH_TIMING[1].launch, -1}, {0.0f, 10.5f, SPARK_AHEAD}, 0},
    {Hook, {PUNCH_TIMING[2].launch, -1}, {1.6f, 11.1f, -7.65f}, 1},
    {Uppercut, {PUNCH_TIMING[3].launch, UPPERCUT_SECOND_LAUNCH}, {0.0f, 10.5f, SPARK_AHEAD}, 0},
};

// One sound cue: the boxer in `state` at `state_frame` plays `slot`.
struct BoxerCue {
  BoxerState state;     // the state
  int32_t state_frame;  // the frame of that state at drawing time
  int32_t slot;         // the sound bank slot played
};

// The cue table. A punch sounds for the boxer who takes it, when the reaction begins; only the uppercut's swing sounds
// for the boxer who throws it. "down" comes at a fixed frame of each knock-down (and of the long uppercut reaction):
// the frame the pack's motion lands the body on the canvas, each fall as slow as a body falls.
constexpr BoxerCue CUES[] = {
    {HitByJab, 0, SND_JAB},           {DownByJab, 0, SND_JAB},
    {HitByStraight, 0, SND_STRAIGHT}, {DownByStraight, 0, SND_STRAIGHT},
    {HitByHook, 0, SND_HOOK},         {DownByHook, 0, SND_HOOK},
    {HitByUppercut, 0, SND_UPPERCUT}, {DownByUppercut, 0, SND_UPPERCUT},
    {Uppercut, 0, SND_AIR},
    {GuardLight, 0, SND_GUARD},       {GuardHeavy, 0, SND_GUARD},
    {DownByJab, DOWN_LANDS[0], SND_DOWN},
    {DownByStraight, DOWN_LANDS[1], SND_DOWN},
    {DownByHook, DOWN_LANDS[2], SND_DOWN},
    {HitByUppercut, UPPERCUT_REACTION_LANDS, SND_DOWN},    {DownByUppercut, DOWN_LANDS[3], SND_DOWN},
};

BoxerModel& model_of(int side) { return boxer_models[(side == 2) ? 2 : 1]; }
BoxerMotion& motion_of(int side) { return boxer_motions[(side == 2) ? 2 : 1]; }

// The kit's attachment made to follow the motion the rules asked for.
void attach_motion(BoxerModel& model, const BoxerMotion& motion) {
  model.kit_motion = motion.motion;
  model.kit_attaches = motion.attaches;
  if (model.model_handle.id == -1) {
    // No model (a tool, a benchmark, a model that failed): what the kit answers for -1, without asking it.
    model.attach_index = NO_MOTION;
    return;
  }
  if (model.attach_index.id != -1) kit_detach_motion(model.model_handle, model.attach_index);
  model.attach_index = kit_attach_motion(model.model_handle, motion.motion);
}

// Each motion's length, read once: attached, measured and let go.
void measure_motions(BoxerModel& model) {
  for (int32_t m = 0; m < BOXER_MOTIONS; m++) {
    const KitMotion attach = kit_attach_motion(model.model_handle, m);
    model.motion_length[m] = kit_motion_total_time(model.model_handle, attach);
    if (attach.id != -1) kit_detach_motion(model.model_handle, attach);
  }
}

}  // namespace

void reset_boxer_models() {
  for (BoxerModel& model : boxer_models) model = NO_BOXER_MODEL;
  for (BoxerMotion& motion : boxer_motions) motion = NO_BOXER_MOTION;
}

void load_boxer_models() {
  BoxerModel& red = boxer_models[1];
  BoxerModel& blue = boxer_models[2];
  red = NO_BOXER_MODEL;
  blue = NO_BOXER_MODEL;
  boxer_motions[1] = NO_BOXER_MOTION;
  boxer_motions[2] = NO_BOXER_MOTION;
  kit_set_model_fit(settings.KEEP_MODEL_SIZE != 0 ? 0.0f : BOXER_HEAD_HEIGHT);
  kit_set_model_reach(PUNCH_REACH, settings.KEEP_MODEL_SIZE != 0 ? 0 : int32_t(std::size(PUNCH_REACH)));
  red.model_handle = kit_load_model("model/player_red.pmx");
  blue.model_handle = kit_load_model("model/player_blue.pmx");
  kit_set_model_position(red.model_handle, KitVec3{0.0f, 0.0f, 4.25f});
  kit_set_model_position(blue.model_handle, KitVec3{0.0f, 0.0f, -4.25f});
  kit_set_model_rotation(blue.model_handle, KitVec3{0.0f, HALF_TURN, 0.0f});
  for (BoxerModel* model : {&red, &blue})
    if (model->model_handle.id != -1) measure_motions(*model);
}

void attach_state_motion(int side, int32_t state) {
  const BoxerModel& model = model_of(side);
  BoxerMotion& motion = motion_of(side);
  motion.motion = state;
  motion.attaches += 1;
  const bool known = model.model_handle.id != -1 && state >= 0 && state < BOXER_MOTIONS;
  motion.anim_total = known ? double(model.motion_length[state]) : -1.0;
  motion.anim_time = double(boxers[(side == 2) ? 2 : 1].state_frame);
}

void step_boxer_motion(const Boxer& boxer) {
  BoxerMotion& motion = motion_of(boxer.side);
  motion.shown_time = motion.anim_time;
  motion.anim_time += 1.0;
  if (boxer.knocked_out == 0 && motion.anim_time >= motion.anim_total) motion.anim_time = 0.0;
}

void draw_boxer(const Boxer& boxer, double lag) {
  BoxerModel& model = model_of(boxer.side);
  const BoxerMotion& motion = motion_of(boxer.side);
  // A motion the rules started since the last draw; after a restore of the rules the kit may also hold the motion of
  // a later state.
  if (motion.motion != -1 && (model.kit_motion != motion.motion || model.kit_attaches != motion.attaches))
    attach_motion(model, motion);
  const double shown = lag > 0.0 ? std::max(0.0, motion.shown_time - lag) : motion.shown_time;
  kit_set_motion_time(model.model_handle, model.attach_index, float(shown));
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
