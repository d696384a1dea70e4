// Pose evaluation: key lookup, the Bézier rows, name binding in CP932, deform order, append, IK, morphs, skinning.
#include <gtest/gtest.h>

#include "mmd_fixture.h"

using namespace mmdfix;

namespace {

// One bone at the origin driven by one track.
PmxModel one_bone(const std::string& name = "センター") {
  PmxModel m;
  m.bones.push_back(bone(name, {0, 0, 0}, -1));
  return m;
}

VmdMotion one_track(const std::string& name, std::vector<VmdBoneKey> keys) {
  VmdMotion v;
  v.bones.push_back(VmdBoneTrack{vmd_track_name(name), std::move(keys)});
  return v;
}

// Round trip through the file format, so that tests see what the reader gives.
VmdMotion reread(const VmdMotion& v) {
  std::vector<uint8_t> b = write(v);
  VmdMotion r;
  std::string error;
  EXPECT_TRUE(vmd_read(b.data(), b.size(), r, error)) << error;
  return r;
}

TEST(MmdPose, KeysAreHeldOutsideAndInterpolatedBetween) {
  VmdMotion v = reread(one_track("センター", {key(20, {10, 0, 0}, rot(90, {0, 1, 0})), key(10, {0, 0, 0}, {})}));
  struct Case { float time, x, angle; };
  const Case cases[] = {{0, 0, 0}, {10, 0, 0}, {15, 5, 45}, {17.5f, 7.5f, 67.5f}, {20, 10, 90}, {500, 10, 90}, {-3, 0, 0}};
  for (const Case& c : cases) {
    Posed p(one_bone(), &v, c.time);
    ASSERT_TRUE(p.ok);
    EXPECT_NEAR(p.pos(0).x, c.x, 1e-4f) << c.time;
    EXPECT_NEAR(twist_degrees(p.pose.local_rotation[0], {0, 1, 0}), c.angle, 1e-3f) << c.time;
  }
}

// Curve k must be read from row k of the block: row 0's bytes 2 and 3 carry the physics switch, and a reader that
// took Z and rotation from row 0 would see 0x63 and 0x0F there.
TEST(MmdPose, EachCurveIsReadFromItsOwnRow) {
  const uint8_t curves[4][4] = {{20, 20, 107, 107}, {127, 0, 127, 0}, {0, 127, 0, 127}, {64, 0, 64, 127}};
  VmdBoneKey a = key(0, {0, 0, 0}, {});
  VmdBoneKey b = key(10, {10, 10, 10}, rot(90, {0, 0, 1}));
  vmd_set_curves(b, curves, true);
  ASSERT_EQ(b.interpolation[2], 0x63);
  ASSERT_EQ(b.interpolation[32], 0);   // Z's x1, in row 2
  ASSERT_EQ(b.interpolation[48], 64);  // rotation's x1, in row 3
  VmdMotion v = reread(one_track("センター", {a, b}));
  Posed p(one_bone(), &v, 5.0f);
  glm::vec3 t = p.pos(0);
  EXPECT_NEAR(t.x, 5.0f, 1e-3f);   // linear
  EXPECT_LT(t.y, 2.0f);            // slow start: (127,0)-(127,0)
  EXPECT_GT(t.z, 8.0f);            // fast start: (0,127)-(0,127)
  // rotation: x1 = x2 = 64/127, y1 = 0, y2 = 1 gives y = 3t^2 - 2t^3 at t = 0.5 where x = 0.5
  EXPECT_NEAR(twist_degrees(p.pose.local_rotation[0], {0, 0, 1}), 45.0f, 1.0f);  // row 0 would give about 62
}

TEST(MmdPose, TheLaterKeysCurveGovernsTheSegment) {
  const uint8_t slow[4][4] = {{127, 0, 127, 0}, {127, 0, 127, 0}, {127, 0, 127, 0}, {127, 0, 127, 0}};
  VmdBoneKey k0 = key(0, {0, 0, 0}, {});
  vmd_set_curves(k0, slow);  // must not matter for 0..10
  VmdBoneKey k1 = key(10, {10, 0, 0}, {});
  VmdBoneKey k2 = key(20, {20, 0, 0}, {});
  vmd_set_curves(k2, slow);
  VmdMotion v = reread(one_track("センター", {k0, k1, k2}));
  Posed at5(one_bone(), &v, 5.0f), at15(one_bone(), &v, 15.0f);
  EXPECT_NEAR(at5.pos(0).x, 5.0f, 1e-3f);
  EXPECT_LT(at15.pos(0).x, 11.0f);
}

TEST(MmdPose, NamesMatchInCp932Bytes) {
  std::string wave;
  ASSERT_TRUE(mmd_utf8_to_cp932("～", wave));
  EXPECT_EQ(wave, "\x81\x60");  // Microsoft's mapping; plain Shift_JIS maps 0x8160 to U+301C
  std::string nec;
  ASSERT_TRUE(mmd_utf8_to_cp932("①", nec));
  EXPECT_EQ(nec, "\x87\x40");

  PmxModel m;
  m.bones.push_back(bone("腕～", {0, 0, 0}, -1));
  m.bones.push_back(bone("左腕捩れ補助先端ボーン", {0, 0, 0}, -1));  // 22 bytes in CP932
  m.bones.push_back(bone("右腕捩れ補助先端ボーンA", {0, 0, 0}, -1));
  m.bones.push_back(bone("右腕捩れ補助先端ボーンB", {0, 0, 0}, -1));
  m.bones.push_back(bone("①", {0, 0, 0}, -1));
  VmdMotion v;
  auto track = [&](std::string bytes) { v.bones.push_back(VmdBoneTrack{bytes, {key(0, {1, 0, 0}, {})}}); };
  track("\x98\x72\x81\x60");                        // 腕～ as MMD writes it
  track(vmd_track_name("左腕捩れ補助先端ボーン"));  // cut to 15 bytes, in the middle of a character
  track(vmd_track_name("右腕捩れ補助先端ボーンA"));  // cut: two model names start with it
  track("\x87\x40");
  track("\x98\x72\x81\x5f");                        // a name the model does not have
  ASSERT_EQ(v.bones[1].name.size(), 15u);
  v = reread(v);
  MmdRig rig;
  std::string error;
  ASSERT_TRUE(mmd_rig_build(m, rig, error)) << error;
  MmdBinding bind;
  mmd_bind(rig, v, bind);
  EXPECT_EQ(bind.bone_track, (std::vector<int32_t>{0, 1, -1, -1, 3}));
  EXPECT_EQ(bind.ambiguous_tracks, 1);
  EXPECT_EQ(bind.unmatched_bone_tracks, 2);
}

TEST(MmdPose, ExactNameWinsOverACutPrefix) {
  PmxModel m;
  std::string long_name = "左腕捩れ補助先端ボーン";
  std::string cut = vmd_track_name(long_name);
  m.bones.push_back(bone(long_name, {0, 0, 0}, -1));
  m.bones.push_back(bone("x", {0, 0, 0}, -1));
  VmdMotion v;
  v.bones.push_back(VmdBoneTrack{cut, {key(0, {1, 0, 0}, {})}});
  MmdRig rig;
  std::string error;
  ASSERT_TRUE(mmd_rig_build(m, rig, error));
  rig.bone_cp932[1] = cut;  // a model name that is exactly the cut bytes
  MmdBinding bind;
  mmd_bind(rig, v, bind);
  EXPECT_EQ(bind.bone_track, (std::vector<int32_t>{-1, 0}));
}

TEST(MmdPose, DeformOrderIsAfterPhysicsThenLayerThenIndex) {
  PmxModel m;
  m.bones.push_back(bone("a", {}, -1, 2));
  m.bones.push_back(bone("b", {}, -1, 0));
  m.bones.push_back(bone("c", {}, -1, 1));
  m.bones.push_back(bone("d", {}, -1, 0));
  m.bones.push_back(bone("e", {}, -1, -1));
  m.bones[1].flags |= PmxAfterPhysics;
  MmdRig rig;
  std::string error;
  ASSERT_TRUE(mmd_rig_build(m, rig, error));
  EXPECT_EQ(rig.order, (std::vector<int32_t>{4, 3, 2, 0, 1}));
}

// A bone that chains off another append bone sees that bone's result of this frame only if it comes first in
// deform order.
TEST(MmdPose, AppendFollowsDeformOrder) {
  struct Case { int32_t middle_layer; float expected; };
  for (Case c : {Case{0, 0.0f}, Case{-1, 40.0f}}) {
    PmxModel m;
    m.bones.push_back(bone("follower", {0, 0, 0}, -1, 0));
    m.bones.push_back(bone("middle", {1, 0, 0}, -1, c.middle_layer));
    m.bones.push_back(bone("source", {2, 0, 0}, -1, -2));
    for (int b = 0; b < 2; ++b) {
      m.bones[size_t(b)].flags |= PmxAppendRotation;
      m.bones[size_t(b)].append_parent = b + 1;
      m.bones[size_t(b)].append_ratio = 1.0f;
    }
    VmdMotion v = one_track("source", {key(0, {}, rot(40, {0, 1, 0}))});
    Posed p(m, &v, 0.0f);
    EXPECT_NEAR(twist_degrees(p.pose.local_rotation[1], {0, 1, 0}), 40.0f, 1e-3f);
    EXPECT_NEAR(twist_degrees(p.pose.local_rotation[0], {0, 1, 0}), c.expected, 1e-3f) << c.middle_layer;
  }
}

TEST(MmdPose, AppendRatiosChainsAndTranslation) {
  struct Case { float ratio; bool local; };
  for (Case c : {Case{1.0f, false}, Case{0.5f, false}, Case{-1.0f, false}, Case{0.5f, true}}) {
    PmxModel m;
    m.bones.push_back(bone("source", {0, 0, 0}, -1));
    m.bones.push_back(bone("first", {1, 0, 0}, -1));
    m.bones.push_back(bone("second", {2, 0, 0}, -1));
    m.bones[1].flags |= PmxAppendRotation | PmxAppendTranslation | (c.local ? PmxLocalAppend : 0);
    m.bones[1].append_parent = 0;
    m.bones[1].append_ratio = c.ratio;
    m.bones[2].flags |= PmxAppendRotation;  // chains off first's append result
    m.bones[2].append_parent = 1;
    m.bones[2].append_ratio = 0.5f;
    VmdMotion v = one_track("source", {key(0, {0, 2, 0}, rot(60, {0, 0, 1}))});
    Posed p(m, &v, 0.0f);
    EXPECT_NEAR(twist_degrees(p.pose.local_rotation[1], {0, 0, 1}), 60.0f * c.ratio, 1e-3f) << c.ratio;
    EXPECT_NEAR(p.pos(1).y, 2.0f * c.ratio, 1e-4f) << c.ratio;
    float chained = c.local ? 60.0f * c.ratio * 0.5f : 30.0f * c.ratio;
    EXPECT_NEAR(twist_degrees(p.pose.local_rotation[2], {0, 0, 1}), chained, 1e-3f) << c.ratio;
  }
}

// A leg: thigh, knee and ankle with a knee that may only bend backwards about X.
PmxModel leg(bool knee_limit) {
  PmxModel m;
  m.bones.push_back(bone("左足", {0, 10, 0}, -1));
  m.bones.push_back(bone("左ひざ", {0, 5, 0}, 0));
  m.bones.push_back(bone("左足首", {0, 0, 0}, 1));
  PmxBone ik = bone("左足ＩＫ", {0, 0, 0}, -1, 1);
  ik.flags |= PmxIk | PmxMovable;
  ik.ik_target = 2;
  ik.ik_loops = 40;
  ik.ik_limit_angle = 2.0f;
  PmxIkLink knee{1, uint8_t(knee_limit ? 1 : 0), {glm::radians(-180.0f), 0, 0}, {glm::radians(-0.5f), 0, 0}};
  ik.ik_links = {knee, PmxIkLink{0, 0, {}, {}}};
  m.bones.push_back(ik);
  return m;
}

TEST(MmdPose, IkReachesTheGoalAndKeepsTheKneeLimit) {
  const glm::vec3 goals[] = {{0, 3, 1}, {0, 2, -2}, {1, 4, 0.5f}, {0, 6, 0}, {-1.5f, 3, -1}};
  for (glm::vec3 goal : goals) {
    VmdMotion v = one_track("左足ＩＫ", {key(0, goal, {})});
    Posed p(leg(true), &v, 0.0f);
    ASSERT_TRUE(p.ok);
    EXPECT_LT(glm::distance(p.pos(2), goal), 0.05f) << goal.x << "," << goal.y << "," << goal.z;
    glm::quat knee = p.pose.local_rotation[1];
    EXPECT_NEAR(glm::length(glm::vec3(knee.x, knee.y, knee.z) - glm::vec3(knee.x, 0, 0)), 0.0f, 1e-4f);
    float bend = twist_degrees(knee, {1, 0, 0});
    EXPECT_LE(bend, -0.5f + 1e-3f) << goal.z;
    EXPECT_GE(bend, -180.0f) << goal.z;
    // the thigh keeps its length to the knee
    EXPECT_NEAR(glm::distance(p.pos(0), p.pos(1)), 5.0f, 1e-3f);
  }
}

TEST(MmdPose, IkGoalOutOfReachStretchesTowardsIt) {
  VmdMotion v = one_track("左足ＩＫ", {key(0, {0, -20, 10}, {})});
  Posed p(leg(true), &v, 0.0f);
  glm::vec3 dir = glm::normalize(glm::vec3(0, -20, 10) - glm::vec3(0, 10, 0));
  glm::vec3 reach = glm::normalize(p.pos(2) - p.pos(0));
  EXPECT_GT(glm::dot(dir, reach), 0.99f);
}

TEST(MmdPose, BoneVertexUvAndMaterialMorphs) {
  PmxModel m = full_model(1, 1);
  m.bones[3].flags &= uint16_t(~PmxIk);
  VmdMotion v;
  v.morphs.push_back(VmdMorphTrack{vmd_track_name("グループ"), {{0, 0.0f}, {10, 1.0f}}});
  v.morphs.push_back(VmdMorphTrack{vmd_track_name("UV"), {{0, 1.0f}}});
  v.morphs.push_back(VmdMorphTrack{vmd_track_name("材質"), {{0, 0.5f}}});
  Posed p(m, &v, 10.0f);
  ASSERT_TRUE(p.ok);
  EXPECT_FLOAT_EQ(p.pose.morph_weight[0], 0.5f);  // vertex morph through the group
  EXPECT_FLOAT_EQ(p.pose.morph_weight[1], 1.0f);  // bone morph through the group
  // bone morph: bone 2 moved by (0,0,1) and turned 0.5 rad about Y
  EXPECT_NEAR(p.pos(2).z, 1.0f, 1e-5f);
  EXPECT_NEAR(twist_degrees(p.pose.local_rotation[2], {0, 1, 0}), glm::degrees(0.5f), 1e-3f);
  // material morph, multiply all by diffuse.r 0.5 at weight 0.5: factor 0.75
  EXPECT_NEAR(p.pose.material[0].diffuse.r, 0.8f * 0.75f, 1e-5f);
  EXPECT_NEAR(p.pose.material[1].diffuse.g, 0.7f, 1e-5f);
  MmdMesh mesh;
  std::string error;
  ASSERT_TRUE(mmd_mesh_build(m, mesh, error)) << error;
  std::vector<glm::vec3> pos;
  std::vector<glm::vec2> uv;
  mmd_morph_vertices(p.rig, p.pose, mesh, pos, uv);
  EXPECT_NEAR(pos[1].y, m.vertices[1].position.y + 0.5f, 1e-5f);
  EXPECT_NEAR(pos[4].z, m.vertices[4].position.z + 1.0f, 1e-5f);
  EXPECT_EQ(pos[0], m.vertices[0].position);
  EXPECT_NEAR(uv[0].x, m.vertices[0].uv.x + 0.5f, 1e-5f);
  Posed half(m, &v, 5.0f);
  EXPECT_FLOAT_EQ(half.pose.morph_weight[0], 0.25f);
}

// A flip morph picks one member by its weight: int((n + 1) * weight) - 1, none below 1 / (n + 1).
TEST(MmdPose, FlipMorphChoosesOneMember) {
  struct Case { float weight; float a, b; };
  for (Case c : {Case{0.2f, 0, 0}, Case{0.4f, 0.8f, 0}, Case{0.7f, 0, 0.6f}, Case{1.0f, 0, 0.6f}}) {
    PmxModel m;
    m.version = 2.1f;
    m.bones.push_back(bone("root", {}, -1));
    PmxMorph a, b, flip;
    a.name = "a";
    b.name = "b";
    a.type = b.type = PmxMorphBone;
    a.bone = b.bone = {PmxBoneOffset{0, {0, 1, 0}, glm::quat(1, 0, 0, 0)}};
    flip.name = "flip";
    flip.type = PmxMorphFlip;
    flip.group = {{0, 0.8f}, {1, 0.6f}};
    m.morphs = {a, b, flip};
    VmdMotion v;
    v.morphs.push_back(VmdMorphTrack{"flip", {{0, c.weight}}});
    Posed p(m, &v, 0.0f);
    EXPECT_FLOAT_EQ(p.pose.morph_weight[0], c.a) << c.weight;
    EXPECT_FLOAT_EQ(p.pose.morph_weight[1], c.b) << c.weight;
    EXPECT_NEAR(p.pos(0).y, c.a + c.b, 1e-5f) << c.weight;
  }
}

// Two bones meeting at (0,10,0); the upper one turned 90 degrees about Z.
struct Arm {
  PmxModel model;
  MmdMesh mesh;
  Posed posed;
  std::vector<glm::vec3> pos, nrm;
  static PmxModel build() {
    PmxModel m;
    m.bones.push_back(bone("root", {0, 0, 0}, -1));
    m.bones.push_back(bone("elbow", {0, 10, 0}, 0));
    auto v = [&](glm::vec3 p, uint8_t type, int32_t b0, int32_t b1, float w0) {
      PmxVertex x = vertex(p, b0);
      x.weight_type = type;
      x.bone[1] = b1;
      x.weight[0] = w0;
      x.weight[1] = 1.0f - w0;
      return x;
    };
    m.vertices.push_back(v({0, 12, 0}, PmxBdef1, 1, -1, 1));
    m.vertices.push_back(v({0, 5, 0}, PmxBdef1, 0, -1, 1));
    m.vertices.push_back(v({1, 10, 0}, PmxBdef2, 0, 1, 0.5f));
    PmxVertex b4 = v({0, 12, 0}, PmxBdef4, 0, 1, 0.5f);
    b4.bone[2] = -1;
    b4.bone[3] = 1;
    b4.weight[1] = 0.25f;
    b4.weight[2] = 0.0f;
    b4.weight[3] = 0.25f;
    m.vertices.push_back(b4);
    PmxVertex s = v({1, 10, 0}, PmxSdef, 0, 1, 0.5f);
    s.sdef_c = {0, 10, 0};
    s.sdef_r0 = {0, 9.9f, 0};
    s.sdef_r1 = {0, 10.1f, 0};
    m.vertices.push_back(s);
    PmxVertex s1 = s;
    s1.position = {0, 12, 0};
    s1.weight[0] = 0.0f;
    s1.weight[1] = 1.0f;
    m.vertices.push_back(s1);
    PmxVertex sd = s;
    sd.sdef_r0 = sd.sdef_r1 = sd.sdef_c;  // degenerate: skinned as BDEF2
    m.vertices.push_back(sd);
    PmxVertex q = b4;
    q.weight_type = PmxQdef;
    m.vertices.push_back(q);
    m.vertices.push_back(vertex({3, 3, 3}, -1));  // carried by no bone
    return m;
  }
  Arm(const VmdMotion& v) : model(build()), posed(model, &v, 0.0f) {
    std::string error;
    EXPECT_TRUE(mmd_mesh_build(model, mesh, error)) << error;
    pos.resize(mesh.position.size());
    nrm.resize(mesh.position.size());
    mmd_skin(mesh, posed.pose, mesh.position.data(), pos.data(), nrm.data());
  }
};

void expect_near(glm::vec3 a, glm::vec3 b, const char* what) {
  EXPECT_LT(glm::distance(a, b), 1e-4f) << what << ": (" << a.x << "," << a.y << "," << a.z << ") vs (" << b.x << ","
                                        << b.y << "," << b.z << ")";
}

TEST(MmdSkin, KnownPoseForEveryWeightType) {
  Arm arm(one_track("elbow", {key(0, {}, rot(90, {0, 0, 1}))}));
  // a 90-degree turn about Z at (0,10,0) takes (0,12,0) to (-2,10,0) and (1,10,0) to (0,11,0)
  expect_near(arm.pos[0], {-2, 10, 0}, "BDEF1 on the turned bone");
  expect_near(arm.pos[1], {0, 5, 0}, "BDEF1 on the still bone");
  expect_near(arm.pos[2], {0.5f, 10.5f, 0}, "BDEF2 half and half");
  expect_near(arm.pos[3], {-1, 11, 0}, "BDEF4 with a -1 slot");
  expect_near(arm.pos[5], {-2, 10, 0}, "SDEF fully on one bone");
  expect_near(arm.pos[6], {0.5f, 10.5f, 0}, "SDEF with C = R0 = R1");
  expect_near(arm.pos[7], arm.pos[3], "QDEF as BDEF4");
  expect_near(arm.pos[8], {3, 3, 3}, "no bone");
  expect_near(arm.nrm[0], {0, 0, -1}, "normal turned about its own axis");
  // SDEF keeps the vertex's distance from the joint where BDEF2 pinches it to about 0.7
  float sdef = glm::distance(arm.pos[4], glm::vec3(0, 10, 0));
  float bdef = glm::distance(arm.pos[2], glm::vec3(0, 10, 0));
  EXPECT_NEAR(bdef, 0.7071f, 1e-3f);
  EXPECT_NEAR(sdef, 1.0f, 0.05f);
  EXPECT_NEAR(glm::length(arm.nrm[4]), 1.0f, 1e-4f);
}

TEST(MmdSkin, BindPoseLeavesVerticesInPlace) {
  Arm arm(VmdMotion{});
  for (size_t i = 0; i < arm.pos.size(); ++i) expect_near(arm.pos[i], arm.model.vertices[i].position, "bind pose");
}

TEST(MmdRig, BrokenRigsAreRefused) {
  struct Case {
    const char* what;
    void (*spoil)(PmxModel&);
  };
  const Case cases[] = {
      {"parent cycle", [](PmxModel& m) { m.bones[0].parent = 1; }},
      {"self parent", [](PmxModel& m) { m.bones[2].parent = 2; }},
      {"missing IK target", [](PmxModel& m) { m.bones[3].ik_target = 9; }},
      {"too many IK links", [](PmxModel& m) { m.bones[3].ik_links.resize(1000, PmxIkLink{0, 0, {}, {}}); }},
  };
  for (const Case& c : cases) {
    PmxModel m = leg(true);
    c.spoil(m);
    MmdRig rig;
    std::string error;
    EXPECT_FALSE(mmd_rig_build(m, rig, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

}  // namespace
