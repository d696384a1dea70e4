// Fuzz target: PMX bytes through the reader, and a model that reads through the rig, pose with physics and skinning.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/mmd/physics.h"
#include "platform/mmd/pmx.h"
#include "platform/mmd/pose.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PmxModel model;
  std::string error;
  if (!pmx_read(data, size, model, error)) return 0;
  MmdRig rig;
  MmdMesh mesh;
  if (!mmd_rig_build(model, rig, error) || !mmd_mesh_build(model, mesh, error)) return 0;
  MmdPose pose;
  mmd_pose_init(rig, pose);
  mmd_pose_evaluate(rig, nullptr, nullptr, 0.0f, pose);
  std::string messages;
  MmdPhysicsPtr physics = mmd_physics_create(model, rig, messages);
  if (physics) {
    MmdPoseSwitches switches;
    switches.physics = physics.get();
    for (int f = 0; f < 3; ++f) mmd_pose_evaluate(rig, nullptr, nullptr, 0.0f, pose, &switches);
  }
  std::vector<glm::vec3> pos, out_pos(mesh.position.size()), out_nrm(mesh.position.size());
  std::vector<glm::vec2> uv;
  mmd_morph_vertices(rig, pose, mesh, pos, uv);
  mmd_skin(mesh, pose, pos.data(), out_pos.data(), out_nrm.data());
  return 0;
}
