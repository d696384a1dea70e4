// Fuzz target: an arbitrary model posed with an arbitrary motion. The input is a PMX file and a VMD file (the first
// four bytes give the PMX's length); both go through their readers, then the motion is bound to the model and the
// pose is evaluated at several times, morphed and skinned.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/mmd/pmx.h"
#include "platform/mmd/pose.h"
#include "platform/mmd/vmd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t pmx_size = 0;
  std::memcpy(&pmx_size, data, 4);
  data += 4;
  size -= 4;
  if (pmx_size > size) return 0;
  PmxModel model;
  VmdMotion motion;
  std::string error;
  if (!pmx_read(data, pmx_size, model, error)) return 0;
  if (!vmd_read(data + pmx_size, size - pmx_size, motion, error)) return 0;
  MmdRig rig;
  MmdMesh mesh;
  if (!mmd_rig_build(model, rig, error) || !mmd_mesh_build(model, mesh, error)) return 0;
  MmdBinding binding;
  mmd_bind(rig, motion, binding);
  MmdPose pose;
  mmd_pose_init(rig, pose);
  const size_t n = mesh.position.size();
  std::vector<glm::vec3> pos, out_pos(n), out_nrm(n);
  std::vector<glm::vec2> uv;
  const float last = float(motion.last_frame);
  for (float t : {0.0f, 0.5f, last * 0.5f, last, last + 1.0f}) {
    mmd_pose_evaluate(rig, &motion, &binding, t, pose);
    mmd_morph_vertices(rig, pose, mesh, pos, uv);
    mmd_skin(mesh, pose, pos.data(), out_pos.data(), out_nrm.data());
  }
  return 0;
}
