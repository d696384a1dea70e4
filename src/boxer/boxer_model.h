// The boxers' models: placing them, following each state with its motion, drawing them and their sound cues.
#pragma once
#include <cstdint>

struct Boxer;

struct BoxerModel {
  int32_t model_handle;  // the loaded model, -1 if loading failed
  int32_t attach_index;  // the attached motion, -1 none
  double anim_time;      // motion time shown at the next draw
  double anim_total;     // total time of the attached motion
};
// By side: [1] Red, [2] Blue.
extern BoxerModel boxer_models[3];

void load_boxer_models();
void attach_state_motion(int side, int32_t state);
void draw_boxer(const Boxer& boxer);
void play_boxer_cues(const Boxer& boxer);
