// Between the pose stages and the IK solver: one evaluation's bone transforms over a rig and its pose.
#pragma once
#include <cstdint>

#include "platform/mmd/pose.h"

struct MmdBoneEval {
  const MmdRig& rig;  // the bones being posed
  MmdPose& p;         // the pose being evaluated

  // The frame the bone rotates in: its parent's world, moved to the bone's posed origin.
  glm::mat4 rest_frame(int32_t b) const;
  // world = rest frame × local rotation.
  void update_world(int32_t b);
  // The bone's local rotation and translation from its motion, morphs, append and IK rotation.
  void update_local(int32_t b);
  // Runs the IK of bone `ik_bone` (when switched on): turns its links so the target reaches the IK bone.
  void solve_ik(int32_t ik_bone);
};
