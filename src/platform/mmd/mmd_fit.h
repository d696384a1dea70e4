// Fitting a model to the game's boxers: its standing height measured from its head bone, and scaling a whole model.
#pragma once
#include "platform/mmd/pmx.h"

// The bind-pose height of the model's head bone (頭) above the floor, or -1 when it has none or it is not above the
// floor (such a model cannot be measured).
float mmd_head_height(const PmxModel& model);

// The scale that brings the model's head bone to `head_height`: exactly 1 when `head_height` is not above 0 (fitting
// off), when the model cannot be measured, or when it already stands within 1% of that height; otherwise kept
// between 1/100 and 100.
float mmd_fit_scale(const PmxModel& model, float head_height);

// Scales everything the model places in space by `s` about the origin: vertices (with their SDEF points), bones and
// their tail offsets, vertex and bone morph offsets, impulse velocities, rigid bodies (positions and sizes) and joints
// (positions and movement limits). Angles, masses, springs, colours, texture coordinates and edge widths (drawn in
// pixels) stay.
void pmx_scale(PmxModel& model, float s);

// mmd_fit_scale, then pmx_scale when the scale is not 1. Answers the scale applied.
float mmd_fit_model(PmxModel& model, float head_height);
