// Placeholder for the boxer models until they are written; deleted by the file that replaces it.
#include "boxer/boxer_model.h"
BoxerModel boxer_models[3] = {{-1, -1, 0, 0}, {-1, -1, 0, 0}, {-1, -1, 0, 0}};
void load_boxer_models() {}
void attach_state_motion(int, int32_t) {}
void draw_boxer(const Boxer&) {}
void play_boxer_cues(const Boxer&) {}
