// The boxers' models: placing them, following each state with its motion, drawing them and their sound cues.
#pragma once
#include <cstdint>

#include "base/fields.h"
#include "platform/kit_handles.h"

struct Boxer;

// Motion numbers a boxer model has, one per BoxerState (0 to 15).
inline constexpr int32_t BOXER_MOTIONS = 16;

// A side's model in the kit: what is loaded and attached. Only loading and the draw touch it.
struct BoxerModel {
  KitModel model_handle;               // the loaded model, -1 if loading failed
  KitMotion attach_index;              // the motion the kit has attached, -1 none
  int32_t kit_motion;                  // the motion number (BoxerState) behind attach_index, -1 none
  uint32_t kit_attaches;               // the BoxerMotion::attaches the kit's attachment answers
  float motion_length[BOXER_MOTIONS];  // each motion's length as the kit gave it at loading, -1 for one it lacks
};
// By side: [1] Red, [2] Blue.
extern BoxerModel boxer_models[3];

// A side's motion as the battle step leaves it: what the picture should show (the kit's attachment follows it at the
// next draw; the step itself calls no kit). Saved and restored with the rules.
struct BoxerMotion {
  int32_t motion;      // the motion number the rules asked for last, -1 none
  double anim_time;    // motion time of the next battle frame
  double anim_total;   // total time of that motion (its length read at loading), -1 without it
  double shown_time;   // motion time the next draw shows
  uint32_t attaches;   // motions started from their beginning since loading (wraps): the draw attaches anew on a change
};
template <class V, class R>
  requires fields::Is<R, BoxerMotion>
constexpr void visit_fields(V&& visit, R& m) {
  visit("motion", m.motion);
  visit("anim_time", m.anim_time);
  visit("anim_total", m.anim_total);
  visit("shown_time", m.shown_time);
  visit("attaches", m.attaches);
}
static_assert(fields::lists_every_field<BoxerMotion>(), "a field of BoxerMotion is missing from its visit_fields");
// By side: [1] Red, [2] Blue.
extern BoxerMotion boxer_motions[3];

// No model loaded and no motion attached or asked for, as at start-up.
void reset_boxer_models();
// Loads both models, places them and reads the length of each of their motions (the steps need them, not the kit).
void load_boxer_models();
// The side's motion becomes that of `state` from its start (called whenever a boxer changes state). No kit call: the
// next draw attaches it.
void attach_state_motion(int side, int32_t state);
// Moves the side's motion on by the battle frame just stepped: the time it shows, then the next (a standing boxer's
// motion loops; a knocked-out boxer's runs on past its end, where the kit holds the last pose).
void step_boxer_motion(const Boxer& boxer);
// Draws the side's model at the motion time the rules left, less `lag` frames (the picture's hold after a blow; never
// before the motion's start), attaching first the motion the rules started since the last draw (or that a restore of
// the rules brought back), then plays the boxer's sound cues (on the rules' frames, whatever the lag).
void draw_boxer(const Boxer& boxer, double lag = 0.0);
void play_boxer_cues(const Boxer& boxer);
