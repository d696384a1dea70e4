// Key poses of the boxers' motions, described by body angles, glove targets and feet, and solved into bone rotations.
#pragma once
#include <vector>
#include "boxers_gen.h"

namespace boxers {

// Angles in degrees: `fwd` leans the part's top forward (towards -Z), `twist` turns the left side forward,
// `tilt` leans the top towards the model's right (-X).
struct Lean {
  float fwd = 0, twist = 0, tilt = 0;
};
glm::quat lean_rotation(const Lean& l);

enum class ArmMode { Chest, Model };
struct ArmSpec {
  ArmMode mode = ArmMode::Chest;
  glm::vec3 target{0.0f};  // the glove's centre: Chest: in bind-pose coordinates carried by the chest; Model: model space
  glm::vec3 pole{0.0f, -1.0f, 0.0f};  // where the elbow points (same space as the target)
};

struct LegSpec {
  bool planted = true;      // planted: the foot stands flat on the floor; else the leg is bent by the angles below
  glm::vec3 step{0.0f};     // planted: the ankle's offset from its bind place (x, lift, z)
  float yaw = 0.0f;         // planted: the foot turned about Y, degrees (positive turns the toes to -X)
  Lean thigh;               // not planted: the thigh's angles
  float knee = 0.0f;        // not planted: the knee's bend, degrees (positive bends the shin back)
};

enum Curve : int { CurveSmooth, CurveSnap, CurveFall, CurveLinear, CurveDrop };

struct KeyPose {
  int frame = 0;
  int curve = CurveSmooth;        // how the motion reaches this key from the one before
  glm::vec3 center{0.0f};         // センター offset
  Lean body;                      // センター rotation (the whole body)
  Lean lower, upper, upper2, neck, head;
  ArmSpec arm[2];                 // [0] left, [1] right
  LegSpec leg[2];                 // [0] left, [1] right
  bool grounded = false;          // lower or raise the whole body so that its lowest point rests on the floor
};

// Solves a key pose into bone rotations and offsets. `mesh` (bind pose vertices with their weights) is needed for
// grounded keys only.
void solve_pose(const std::vector<PmxBone>& bones, const Proportions& p, const KeyPose& key, const PmxModel* mesh,
                BonePose& out);

// The key poses of each state's motion.
std::vector<KeyPose> motion_keys(int state);

}  // namespace boxers
