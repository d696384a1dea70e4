// The model inspector's parts: printing a model and its motions, posing it at frames, rendering a pose without a screen.
#pragma once
#include <string>
#include <vector>

#include "platform/kit_draw.h"
#include "platform/mmd/pose.h"

// How bone poses are printed.
enum class InspectFormat { Tsv, Json };

// What the command line asked for.
struct InspectOptions {
  std::string model;                  // the PMX file
  std::string motion;                 // "" none; a motion number of the model, or a VMD file
  std::vector<float> frames{0.0f};    // motion times to pose; the render uses the first
  std::string png;                    // "" none: where to save the render
  bool bones = false;                 // print every bone's world position and rotation at each frame
  bool ik = true;                     // false: every IK switched off (chains keep their motion pose)
  bool physics = false;               // simulate the rigid bodies from frame 0, one game frame per motion frame
  bool strip = false;                 // the render holds every asked frame side by side, not only the first
  InspectFormat format = InspectFormat::Tsv;
  bool camera_given = false;          // eye and target came from the command line
  KitVec3 eye{0, 0, 0}, target{0, 0, 0};
};

// Prints the model's contents and the motions found beside it. Answers the exit code.
int inspect_print(const InspectOptions& o);
// Poses the model at the frames; prints bone poses and/or renders the first frame to a PNG. Answers the exit code.
int inspect_pose(const InspectOptions& o);
// Renders the poses of the model to o.png from eye to target (offscreen): the first, or with o.strip all of them in
// tiles of half size, four to a row. Answers the exit code.
int inspect_render(const InspectOptions& o, const std::vector<MmdPose>& poses, KitVec3 eye, KitVec3 target);
