// The model inspector's parts: printing a model and its motions, and rendering a pose without a screen.
#pragma once
#include <string>

#include "platform/kit_draw.h"

// What the command line asked for.
struct InspectOptions {
  std::string model;        // the PMX file
  std::string motion;       // "" none; a motion number of the model, or a VMD file
  float frame = 0.0f;       // motion time to pose
  std::string png;          // "" none: where to save the render
  bool bones = false;       // print every bone's world position at the frame
  bool camera_given = false;
  KitVec3 eye{0, 0, 0}, target{0, 0, 0};
};

// Prints the model's contents and the motions found beside it. Answers the exit code.
int inspect_print(const InspectOptions& o);
// Poses the model at the frame; prints bone positions and/or renders to a PNG. Answers the exit code.
int inspect_pose(const InspectOptions& o);
