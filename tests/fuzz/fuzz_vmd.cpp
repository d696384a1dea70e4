// Fuzz target: VMD bytes through the reader, and a motion that reads bound to a small model and posed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/mmd/pose.h"
#include "platform/mmd/vmd.h"

namespace {

// A small rig with the names motions commonly use, a leg IK and an append bone.
const MmdRig& fuzz_rig() {
  static MmdRig rig = [] {
    PmxModel m;
    auto add = [&](const char* name, glm::vec3 pos, int32_t parent) {
      PmxBone b;
      b.name = name;
      b.position = pos;
      b.parent = parent;
      m.bones.push_back(b);
    };
    add("センター", {0, 8, 0}, -1);
    add("左足", {1, 10, 0}, 0);
    add("左ひざ", {1, 5, 0}, 1);
    add("左足首", {1, 0, 0}, 2);
    add("左足ＩＫ", {1, 0, 0}, -1);
    add("右肩C", {-1, 14, 0}, 0);
    m.bones[4].flags |= PmxIk;
    m.bones[4].ik_target = 3;
    m.bones[4].ik_loops = 40;
    m.bones[4].ik_limit_angle = 2.0f;
    m.bones[4].ik_links = {PmxIkLink{2, 1, {-3.14f, 0, 0}, {-0.01f, 0, 0}}, PmxIkLink{1, 0, {}, {}}};
    m.bones[5].flags |= PmxAppendRotation | PmxAppendTranslation;
    m.bones[5].append_parent = 1;
    m.bones[5].append_ratio = -1.0f;
    PmxMorph morph;
    morph.name = "あ";
    morph.type = PmxMorphBone;
    morph.bone = {PmxBoneOffset{1, {0, 1, 0}, glm::quat(1, 0, 0, 0)}};
    m.morphs = {morph};
    MmdRig r;
    std::string error;
    mmd_rig_build(m, r, error);
    return r;
  }();
  return rig;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VmdMotion motion;
  std::string error;
  if (!vmd_read(data, size, motion, error)) return 0;
  const MmdRig& rig = fuzz_rig();
  MmdBinding binding;
  mmd_bind(rig, motion, binding);
  MmdPose pose;
  mmd_pose_init(rig, pose);
  for (float t : {-1.0f, 0.0f, 0.5f, 7.0f, float(motion.last_frame), float(motion.last_frame) + 1.0f})
    mmd_pose_evaluate(rig, &motion, &binding, t, pose);
  return 0;
}
