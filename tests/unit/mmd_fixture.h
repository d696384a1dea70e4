// Small PMX models and VMD motions for the model runtime tests, built in memory and written with the writer.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "platform/mmd/mmd_write.h"
#include "platform/mmd/pmx.h"
#include "platform/mmd/pose.h"
#include "platform/mmd/vmd.h"

namespace mmdfix {

// Builds small PMX models and VMD keys in memory, turns them into file bytes and poses them. The
// bone and vertex helpers fill single records, which full_model joins into one model. Its records
// refer to each other by list index, so the order in which they are added is part of the data. The
// write overloads give the bytes a reader can be tried on, while Posed skips the bytes and takes a
// model straight through rig, binding and evaluation.
inline PmxBone bone(const std::string& name, glm::vec3 pos, int32_t parent, int32_t layer = 0) {
  PmxBone b;
  b.name = name;
  b.name_en = name + "_en";
  b.position = pos;
  b.parent = parent;
  b.layer = layer;
  return b;
}

inline PmxVertex vertex(glm::vec3 pos, int32_t b0) {
  PmxVertex v;
  v.position = pos;
  v.normal = glm::vec3(0.0f, 0.0f, -1.0f);
  v.weight_type = PmxBdef1;
  v.bone[0] = b0;
  return v;
}

// A model that fills every section: three bones in a chain plus an IK bone, one vertex of each weight type,
// two materials, morphs of every type, a display frame, two rigid bodies and a joint.
inline PmxModel full_model(uint8_t encoding = 0, uint8_t add_uv = 2) {
  PmxModel m;
  m.encoding = encoding;
  m.add_uv_count = add_uv;
  m.name = "テストモデル";
  m.name_en = "Test model";
  m.comment = "コメント\nline two";
  m.comment_en = "comment";
  m.bones.push_back(bone("センター", {0, 8, 0}, -1));
  m.bones.push_back(bone("上半身", {0, 10, 0}, 0));
  m.bones.push_back(bone("首", {0, 14, 0}, 1));
  PmxBone ik = bone("左足ＩＫ", {1, 0, 0}, -1, 1);
  // In PMX these flags say which optional bone fields are stored, so the fields set below go with
  // them.
  ik.flags |= PmxIk | PmxMovable | PmxTailIsBone | PmxAppendRotation | PmxFixedAxis | PmxLocalAxes | PmxExternalParent |
              PmxAfterPhysics;
  ik.tail_bone = 2;
  ik.append_parent = 1;
  ik.append_ratio = -1.0f;
  ik.fixed_axis = {0, 1, 0};
  ik.local_x = {1, 0, 0};
  ik.local_z = {0, 0, 1};
  ik.external_key = 7;
  ik.ik_target = 2;
  ik.ik_loops = 40;
  ik.ik_limit_angle = 0.5f;
  // Links run from the target's side towards the root: bone 1, held between -3.0 and -0.01 radians
  // about X, then bone 0 without limits.
  ik.ik_links.push_back(PmxIkLink{1, 1, {-3.0f, 0, 0}, {-0.01f, 0, 0}});
  ik.ik_links.push_back(PmxIkLink{0, 0, {}, {}});
  m.bones.push_back(ik);
  // The tail is an offset here: 10 + 4 puts it at y = 14, the head of bone 2.
  m.bones[1].tail_offset = {0, 4, 0};

  for (int t = 0; t < 5; ++t) {
    PmxVertex v = vertex({float(t), 9.0f, 0.5f * t}, t % 3);
    v.uv = {0.1f * t, 0.2f};
    for (int k = 0; k < 4; ++k) v.add_uv[k] = k < add_uv ? glm::vec4(float(k), 1, 2, 3) : glm::vec4(0.0f);
    // The loop counter doubles as the weight type, so the five vertices cover types 0 to 4.
    v.weight_type = uint8_t(t);
    v.bone[0] = 0;
    v.bone[1] = 1;
    v.bone[2] = t >= 2 ? 2 : -1;
    v.bone[3] = t >= 2 ? -1 : -1;
    v.weight[0] = t == 0 ? 1.0f : 0.25f;
    v.weight[1] = t == 0 ? 0.0f : 0.75f;
    // Four-bone types need their weights to total one as well: 0.25 + 0.5 + 0.25 + 0.
    if (t == 2 || t == 4) { v.weight[1] = 0.5f; v.weight[2] = 0.25f; v.weight[3] = 0.0f; }
    if (t == 3) { v.sdef_c = {0, 10, 0}; v.sdef_r0 = {0, 9, 0}; v.sdef_r1 = {0, 11, 0}; }
    v.edge_scale = 0.5f;
    m.vertices.push_back(v);
  }
  m.indices = {0, 1, 2, 2, 3, 4};
  m.textures = {"tex\\body.png", "sph/face.sph"};
  PmxMaterial a;
  a.name = "体";
  a.name_en = "body";
  a.diffuse = {0.8f, 0.7f, 0.6f, 1.0f};
  a.specular = {0.1f, 0.2f, 0.3f};
  a.specular_power = 5.0f;
  a.ambient = {0.4f, 0.4f, 0.4f};
  a.flags = PmxDoubleSided | PmxDrawEdge;
  a.edge_color = {0, 0, 0, 1};
  a.edge_size = 1.5f;
  a.texture = 0;
  a.sphere_texture = 1;
  a.sphere_mode = 1;
  a.shared_toon = 1;
  a.toon = 3;
  a.memo = "memo";
  // The materials share out the index list in order, so their counts must add up to its six
  // entries: 3 + 3.
  a.index_count = 3;
  PmxMaterial b = a;
  b.name = "顔";
  b.shared_toon = 0;
  b.toon = -1;
  b.texture = -1;
  b.index_count = 3;
  m.materials = {a, b};

  PmxMorph vm;
  vm.name = "あ";
  vm.type = PmxMorphVertex;
  vm.vertex = {{1, {0, 1, 0}}, {4, {0, 0, 2}}};
  PmxMorph bm;
  bm.name = "骨";
  bm.type = PmxMorphBone;
  bm.bone = {{2, {0, 0, 1}, glm::angleAxis(0.5f, glm::vec3(0, 1, 0))}};
  PmxMorph um;
  um.name = "UV";
  um.type = PmxMorphUv;
  um.uv = {{0, {0.5f, 0.25f, 0, 0}}};
  PmxMorph am;
  am.name = "追加UV";
  am.type = PmxMorphAddUv1;
  am.uv = {{3, {1, 2, 3, 4}}};
  PmxMorph mm;
  mm.name = "材質";
  mm.type = PmxMorphMaterial;
  PmxMaterialOffset mo;
  // In PMX, material -1 applies the offset to every material.
  mo.material = -1;
  mo.operation = 0;
  mo.diffuse = {0.5f, 1, 1, 1};
  mm.material = {mo};
  PmxMorph gm;
  gm.name = "グループ";
  gm.type = PmxMorphGroup;
  // Entries are positions in m.morphs: half of vm and all of bm, so reordering that list changes
  // what the group drives.
  gm.group = {{0, 0.5f}, {1, 1.0f}};
  PmxMorph im;
  im.name = "衝撃";
  im.type = PmxMorphImpulse;
  im.impulse = {{1, 1, {1, 2, 3}, {4, 5, 6}}};
  m.morphs = {vm, bm, um, am, mm, gm, im};

  PmxDisplayFrame f;
  f.name = "表情";
  f.special = 1;
  // Each item is a kind, then an index: morph 0, then bone 2.
  f.items = {{1, 0}, {0, 2}};
  m.frames = {f};
  PmxRigidBody r;
  r.name = "頭";
  r.bone = 2;
  r.group = 3;
  r.no_collide_mask = 0xFFF0;
  r.shape = 2;
  r.size = {1, 2, 3};
  r.mass = 1.5f;
  r.mode = 1;
  PmxRigidBody r2 = r;
  r2.name = "胸";
  r2.bone = -1;
  m.rigid_bodies = {r, r2};
  PmxJoint j;
  j.name = "首J";
  j.rigid_a = 0;
  j.rigid_b = 1;
  j.rotate_lower = {-1, -1, -1};
  j.spring_move = {10, 0, 0};
  m.joints = {j};
  return m;
}

inline std::vector<uint8_t> write(const PmxModel& m) {
  std::vector<uint8_t> out;
  std::string error;
  // A failed write leaves no partial bytes; callers recognise failure by the empty result.
  if (!pmx_write(m, out, error)) out.clear();
  return out;
}

inline std::vector<uint8_t> write(const VmdMotion& v) {
  std::vector<uint8_t> out;
  vmd_write(v, out);
  return out;
}

inline VmdBoneKey key(uint32_t frame, glm::vec3 t, glm::quat r) {
  VmdBoneKey k;
  k.frame = frame;
  k.translation = t;
  k.rotation = r;
  vmd_set_linear(k);
  return k;
}

// Any axis length will do except zero, which cannot be normalised.
inline glm::quat rot(float degrees, glm::vec3 axis) { return glm::angleAxis(glm::radians(degrees), glm::normalize(axis)); }

// Angle of q about `axis` (the twist), in degrees.
inline float twist_degrees(glm::quat q, glm::vec3 axis) {
  // q and -q are the same rotation; without the flip, 120 degrees stored with w = -0.5 would come
  // out as -240.
  if (q.w < 0) q = -q;
  return glm::degrees(2.0f * std::atan2(glm::dot(glm::vec3(q.x, q.y, q.z), axis), q.w));
}

// A rig, binding and pose in one place, posed at `time`.
struct Posed {
  MmdRig rig;
  MmdBinding binding;
  MmdPose pose;
  bool ok = false;
  // A null motion is allowed and is evaluated without a binding. If the rig cannot be built, ok
  // stays false and the pose is never set up, so check ok before calling pos.
  Posed(const PmxModel& model, const VmdMotion* motion, float time) {
    std::string error;
    ok = mmd_rig_build(model, rig, error);
    if (!ok) return;
    mmd_pose_init(rig, pose);
    if (motion) mmd_bind(rig, *motion, binding);
    mmd_pose_evaluate(rig, motion, motion ? &binding : nullptr, time, pose);
  }
  // Column 3 of a world matrix is its translation; b is not range-checked.
  glm::vec3 pos(int32_t b) const { return glm::vec3(pose.world[size_t(b)][3]); }
};

}  // namespace mmdfix
