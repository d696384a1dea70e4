// A hanging chain for the physics tests: an anchor bone with a followed body and a chain of simulated bodies joined
// to it, written with the writer and read back, plus motions that move the anchor and a stepper over frames.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "mmd_fixture.h"
#include "platform/mmd/physics.h"

namespace physfix {

using namespace mmdfix;

// Bone 0 "anchor" at (0,10,0); bones 1..links stick out along +X, 2 units apart. Body 0 follows the anchor; body k
// (1..links) is a sphere in the middle of bone k's segment, simulated (mode), joined to body k-1 at bone k's head.
// Joint angles: z within ±z_limit, x and y within ±0.2; no movement. Nothing collides.
inline PmxModel chain(int links = 3, uint8_t mode = 1, float z_limit = 3.0f) {
  PmxModel m;
  m.bones.push_back(bone("anchor", {0, 10, 0}, -1));
  m.bones[0].flags |= PmxMovable;
  for (int k = 1; k <= links; ++k) m.bones.push_back(bone("link" + std::to_string(k), {2.0f * float(k - 1), 10, 0}, k - 1));
  PmxRigidBody a;
  a.name = "anchor";
  a.bone = 0;
  a.shape = 1;
  a.size = {0.5f, 0.5f, 0.5f};
  a.position = {0, 10, 0};
  a.mode = 0;
  a.no_collide_mask = 0;
  m.rigid_bodies.push_back(a);
  for (int k = 1; k <= links; ++k) {
    PmxRigidBody r;
    r.name = "link" + std::to_string(k);
    r.bone = k;
    r.shape = 0;
    r.size = {0.3f, 0, 0};
    r.position = {2.0f * float(k - 1) + 1.0f, 10, 0};
    r.mass = 1.0f;
    r.linear_damping = 0.5f;
    r.angular_damping = 0.5f;
    r.mode = mode;
    r.group = 1;
    r.no_collide_mask = 0;
    m.rigid_bodies.push_back(r);
    PmxJoint j;
    j.name = "joint" + std::to_string(k);
    j.rigid_a = k - 1;
    j.rigid_b = k;
    j.position = {2.0f * float(k - 1), 10, 0};
    j.rotate_lower = {-0.2f, -0.2f, -z_limit};
    j.rotate_upper = {0.2f, 0.2f, z_limit};
    m.joints.push_back(j);
  }
  return m;
}

// The model through the writer and the reader.
inline PmxModel read_back(const PmxModel& m) {
  std::vector<uint8_t> bytes = write(m);
  PmxModel out;
  std::string error;
  if (bytes.empty() || !pmx_read(bytes.data(), bytes.size(), out, error)) return PmxModel{};
  return out;
}

// A motion moving the anchor: (frame, translation, rotation) keys.
inline VmdMotion anchor_motion(const std::vector<VmdBoneKey>& keys) {
  VmdMotion v;
  VmdBoneTrack t;
  t.name = "anchor";
  t.keys = keys;
  v.bones.push_back(t);
  v.last_frame = keys.empty() ? 0 : keys.back().frame;
  return v;
}

// A model posed with physics, one game frame per step.
struct Sim {
  PmxModel model;
  MmdRig rig;
  MmdPose pose;
  MmdPhysicsPtr physics;
  std::string messages;
  VmdMotion motion;
  MmdBinding binding;
  bool ok = false;
  explicit Sim(const PmxModel& m) : model(read_back(m)) {
    std::string error;
    ok = !model.bones.empty() && mmd_rig_build(model, rig, error);
    if (!ok) return;
    mmd_pose_init(rig, pose);
    physics = mmd_physics_create(model, rig, messages);
  }
  void use(const VmdMotion& v) {
    motion = v;
    mmd_bind(rig, motion, binding);
  }
  // One game frame at motion time `time`.
  void step(float time, int32_t frames = 1) {
    MmdPoseSwitches s;
    s.physics = physics.get();
    s.physics_frames = frames;
    mmd_pose_evaluate(rig, &motion, &binding, time, pose, &s);
  }
  glm::vec3 body(int32_t i) const {
    glm::mat4 w(1.0f);
    mmd_physics_body_world(*physics, i, w);
    return glm::vec3(w[3]);
  }
  glm::vec3 bone_at(int32_t b) const { return glm::vec3(pose.world[size_t(b)][3]); }
};

}  // namespace physfix
