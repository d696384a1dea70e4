// IK and append as MMD evaluates them: a leg with knee limits against worked geometry, smooth knee paths, chained
// append with motion on the middle bone, and the motion's IK switches and visibility.
#include <gtest/gtest.h>

#include <cstring>

#include "mmd_fixture.h"

using namespace mmdfix;

namespace {

// A leg in the x = 1 plane: thigh, knee a little forward, ankle a little back (as community models build them), an
// IK bone at the ankle whose links are the knee (X only, [-180°, -0.5°]) and the thigh.
struct Leg {
  glm::vec3 hip{1, 10, 0}, knee{1, 5.5f, -0.2f}, ankle{1, 1, 0.1f};
  PmxModel model() const {
    PmxModel m;
    m.bones.push_back(bone("左足", hip, -1));
    m.bones.push_back(bone("左ひざ", knee, 0));
    m.bones.push_back(bone("左足首", ankle, 1));
    PmxBone ik = bone("左足ＩＫ", ankle, -1, 1);
    ik.flags |= PmxIk | PmxMovable;
    ik.ik_target = 2;
    ik.ik_loops = 40;
    ik.ik_limit_angle = 2.0f;
    PmxIkLink knee_link{1, 1, {glm::radians(-180.0f), 0, 0}, {glm::radians(-0.5f), 0, 0}};
    ik.ik_links = {knee_link, PmxIkLink{0, 0, {}, {}}};
    m.bones.push_back(ik);
    return m;
  }
  // Where the knee must be for the ankle to sit on `goal` with the leg in its plane and the knee forward: the triangle
  // hip, knee, goal by the law of cosines.
  glm::vec3 knee_for(glm::vec3 goal) const {
    const float thigh = glm::distance(hip, knee), shin = glm::distance(knee, ankle), d = glm::distance(hip, goal);
    const float beta = std::acos((thigh * thigh + d * d - shin * shin) / (2.0f * thigh * d));
    const glm::vec3 dir = glm::normalize(goal - hip);
    const glm::vec3 forward = glm::normalize(glm::cross(glm::vec3(1, 0, 0), dir));  // -Z for a leg hanging down
    return hip + thigh * (std::cos(beta) * dir + std::sin(beta) * forward);
  }
};

// The same leg solved in its own plane with angles alone: the knee and thigh turn about X, one after the other, each
// by the angle from the ankle's direction to the goal's (the thigh's step capped at twice the model's step limit, the
// knee's at once), for the model's 40 loops. In the first 20 the knee's angle mirrors back inside [-180°, -0.5°] when
// it overshoots; later it stops at the limit. No loop runs once the ankle is within 1e-4 of the goal. This is the
// solve worked by hand for a leg whose every turn is about one axis: it gives where the knee ends after 40 loops even
// when the loops are not enough to reach the goal (a nearly straight leg).
glm::vec3 planar_knee(const Leg& leg, glm::vec3 goal, glm::vec3* ankle_out) {
  const float step = 2.0f, lo = glm::radians(-180.0f), hi = glm::radians(-0.5f);
  auto turn = [](glm::vec3 v, float a) {
    return glm::vec3(v.x, v.y * std::cos(a) - v.z * std::sin(a), v.y * std::sin(a) + v.z * std::cos(a));
  };
  float thigh = 0.0f, knee = 0.0f;
  glm::vec3 k, a;
  auto place = [&] {
    k = leg.hip + turn(leg.knee - leg.hip, thigh);
    a = k + turn(leg.ankle - leg.knee, thigh + knee);
  };
  auto signed_angle = [](glm::vec3 from, glm::vec3 to) {
    return std::atan2(from.y * to.z - from.z * to.y, from.y * to.y + from.z * to.z);
  };
  place();
  for (int it = 0; it < 40 && glm::dot(a - goal, a - goal) >= 1e-8f; ++it) {
    float phi = signed_angle(a - k, goal - k);
    float x = knee + std::copysign(std::min(step, std::fabs(phi)), phi);
    if (x > glm::pi<float>()) x -= glm::two_pi<float>();
    if (x < -glm::pi<float>()) x += glm::two_pi<float>();
    if (x > hi) x = (it < 20 && 2 * hi - x >= lo) ? 2 * hi - x : hi;
    else if (x < lo) x = (it < 20 && 2 * lo - x <= hi) ? 2 * lo - x : lo;
    knee = x;
    place();
    phi = signed_angle(a - leg.hip, goal - leg.hip);
    thigh += std::copysign(std::min(2.0f * step, std::fabs(phi)), phi);
    place();
  }
  if (ankle_out) *ankle_out = a;
  return k;
}

VmdMotion ik_keys(std::vector<VmdBoneKey> keys) {
  VmdMotion v;
  v.bones.push_back(VmdBoneTrack{vmd_track_name("左足ＩＫ"), std::move(keys)});
  return v;
}

// The motion moves the IK bone by an offset from its bind position.
VmdBoneKey goal_key(uint32_t frame, const Leg& leg, glm::vec3 goal) { return key(frame, goal - leg.ankle, {}); }

VmdMotion reread(const VmdMotion& v) {
  std::vector<uint8_t> b = write(v);
  VmdMotion r;
  std::string error;
  EXPECT_TRUE(vmd_read(b.data(), b.size(), r, error)) << error;
  return r;
}

// Deep bends reach the goal, so the knee sits where the triangle hip, knee, goal puts it; shallow bends may stop short
// of the goal after the model's loops, and then the knee and ankle are where the solve in the plane leaves them.
TEST(MmdIk, LegInItsPlaneMatchesTheWorkedSolve) {
  const Leg leg;
  struct Case { const char* what; glm::vec3 goal; bool reaches; };
  const Case cases[] = {
      {"deep bend, goal in front", {1, 6.5f, -0.5f}, true},
      {"deep bend, goal behind", {1, 5.0f, 2.0f}, true},
      {"half bend", {1, 3.0f, 1.0f}, true},
      {"shallow bend", {1, 1.6f, 0.3f}, false},
      {"nearly straight", {1, 1.15f, 0.1f}, false},
  };
  for (const Case& c : cases) {
    VmdMotion v = ik_keys({goal_key(0, leg, c.goal)});
    Posed p(leg.model(), &v, 0.0f);
    ASSERT_TRUE(p.ok);
    glm::vec3 ankle;
    const glm::vec3 knee = planar_knee(leg, c.goal, &ankle);
    EXPECT_LT(glm::distance(p.pos(0), leg.hip), 1e-4f) << c.what;
    EXPECT_LT(glm::distance(p.pos(1), knee), 0.01f) << c.what;
    EXPECT_LT(glm::distance(p.pos(2), ankle), 0.01f) << c.what;
    EXPECT_LT(glm::distance(p.pos(3), c.goal), 1e-4f) << c.what;
    if (c.reaches) {
      EXPECT_LT(glm::distance(p.pos(1), leg.knee_for(c.goal)), 0.01f) << c.what;
      EXPECT_LT(glm::distance(p.pos(2), c.goal), 0.01f) << c.what;
    }
    const float bend = twist_degrees(p.pose.local_rotation[1], {1, 0, 0});
    EXPECT_LE(bend, -0.5f + 1e-3f) << c.what;
  }
}

// On its goal (or within a ten-thousandth of it) the leg keeps its motion pose: the knee is not pushed to its limit.
TEST(MmdIk, LegOnItsGoalIsLeftAlone) {
  const Leg leg;
  for (glm::vec3 offset : {glm::vec3(0.0f), glm::vec3(0, 0.00005f, 0)}) {
    VmdMotion v = ik_keys({key(0, offset, {})});
    Posed p(leg.model(), &v, 0.0f);
    EXPECT_LT(glm::distance(p.pos(1), leg.knee), 1e-5f) << offset.y;
    EXPECT_NEAR(twist_degrees(p.pose.local_rotation[1], {1, 0, 0}), 0.0f, 1e-4f) << offset.y;
  }
}

// A straight leg whose goal lies on its own line (the body lowered) still bends its knee forward.
TEST(MmdIk, StraightLegWithTheGoalOnItsLineBends) {
  Leg leg;
  leg.knee = {1, 5.5f, 0.0f};
  leg.ankle = {1, 1, 0.0f};
  for (float up : {1.0f, 4.0f}) {
    VmdMotion v = ik_keys({key(0, {0, up, 0}, {})});
    Posed p(leg.model(), &v, 0.0f);
    glm::vec3 ankle;
    const glm::vec3 knee = planar_knee(leg, leg.ankle + glm::vec3(0, up, 0), &ankle);
    EXPECT_LT(knee.z, leg.knee.z - 0.5f) << up;
    EXPECT_LT(glm::distance(p.pos(1), knee), 0.01f) << up;
    EXPECT_LT(glm::distance(p.pos(2), ankle), 0.01f) << up;
  }
}

// A goal swept smoothly across the leg's plane and back: the ankle follows, and the knee moves a little each frame,
// never flipping to the other side.
TEST(MmdIk, KneeFollowsASmoothGoalWithoutJumps) {
  const Leg leg;
  const glm::vec3 path[] = {{-1.0f, 3.0f, -1.5f}, {3.0f, 2.5f, 1.5f}, {1.0f, 6.0f, 0.5f}, {-0.5f, 1.4f, 0.2f}};
  VmdMotion v = ik_keys({goal_key(0, leg, path[0]), goal_key(40, leg, path[1]), goal_key(80, leg, path[2]),
                         goal_key(120, leg, path[3])});
  PmxModel model = leg.model();
  Posed p(model, &v, 0.0f);
  glm::vec3 last_knee = p.pos(1), last_goal = p.pos(3);
  for (int f = 1; f <= 240; ++f) {
    const float t = float(f) * 0.5f;
    mmd_pose_evaluate(p.rig, &v, &p.binding, t, p.pose);
    const glm::vec3 goal = p.pos(3), knee = p.pos(1);
    EXPECT_LT(glm::distance(p.pos(2), goal), 0.02f) << t;
    const float step = glm::distance(goal, last_goal);
    EXPECT_LT(glm::distance(knee, last_knee), 0.05f + 3.0f * step) << t;
    // forward of the hip-to-ankle line
    const glm::vec3 line = glm::normalize(goal - leg.hip);
    EXPECT_GT(glm::dot(knee - leg.hip, glm::normalize(glm::cross(glm::cross(line, {0, 0, -1}), line))), 0.0f) << t;
    last_knee = knee;
    last_goal = goal;
  }
}

// Three bones: the middle one appends the first and has its own motion; the last appends the middle. The middle's
// own motion and move reach the last bone (the append amount is the source's, own motion included).
TEST(MmdIk, ChainedAppendCarriesTheMiddleBonesOwnMotion) {
  struct Case { bool middle_moves; float last_deg; glm::vec3 last_move; };
  for (Case c : {Case{false, 15.0f + 10.0f, {0, 0.5f, 0}}, Case{true, 30.0f + 10.0f, {0.5f, 0.5f, 0}}}) {
    PmxModel m;
    m.bones.push_back(bone("source", {0, 0, 0}, -1));
    m.bones.push_back(bone("middle", {1, 0, 0}, -1));
    m.bones.push_back(bone("last", {2, 0, 0}, -1));
    for (int b = 1; b <= 2; ++b) {
      m.bones[size_t(b)].flags |= PmxAppendRotation | PmxAppendTranslation;
      m.bones[size_t(b)].append_parent = b - 1;
      m.bones[size_t(b)].append_ratio = 0.5f;
    }
    VmdMotion v;
    v.bones.push_back(VmdBoneTrack{vmd_track_name("source"), {key(0, {0, 2, 0}, rot(60, {0, 0, 1}))}});
    if (c.middle_moves)
      v.bones.push_back(VmdBoneTrack{vmd_track_name("middle"), {key(0, {1, 0, 0}, rot(30, {0, 0, 1}))}});
    v.bones.push_back(VmdBoneTrack{vmd_track_name("last"), {key(0, {}, rot(10, {0, 0, 1}))}});
    Posed p(m, &v, 0.0f);
    EXPECT_NEAR(twist_degrees(p.pose.local_rotation[1], {0, 0, 1}), c.middle_moves ? 60.0f : 30.0f, 1e-3f);
    EXPECT_NEAR(twist_degrees(p.pose.local_rotation[2], {0, 0, 1}), c.last_deg, 1e-3f) << c.middle_moves;
    EXPECT_LT(glm::distance(p.pos(2), glm::vec3(2, 0, 0) + c.last_move), 1e-4f) << c.middle_moves;
  }
}

// The motion's property keys switch the leg IK off and on again, and hide the model; the caller can switch every IK
// off. A switched-off chain keeps its motion pose.
TEST(MmdIk, IkSwitchesAndVisibilityFollowTheirKeys) {
  const Leg leg;
  const glm::vec3 goal(1, 3.0f, 1.0f);
  VmdMotion v = ik_keys({goal_key(0, leg, goal)});
  v.iks.push_back(VmdIkTrack{vmd_track_name("左足ＩＫ"), {{0, 1}, {10, 0}, {20, 1}}});
  v.iks.push_back(VmdIkTrack{"no such bone", {{0, 0}}});
  v.visible = {{0, 1}, {15, 0}};
  v = reread(v);
  ASSERT_EQ(v.iks.size(), 2u);
  ASSERT_EQ(v.visible.size(), 4u);  // one property key at each keyed frame
  Posed p(leg.model(), &v, 0.0f);
  struct Case { float t; bool solved; bool visible; };
  for (Case c : {Case{0, true, true}, Case{9.5f, true, true}, Case{10, false, true}, Case{16, false, false},
                 Case{25, true, false}}) {
    mmd_pose_evaluate(p.rig, &v, &p.binding, c.t, p.pose);
    const glm::vec3 ankle = c.solved ? goal : leg.ankle;
    EXPECT_LT(glm::distance(p.pos(2), ankle), 0.01f) << c.t;
    EXPECT_EQ(p.pose.visible, c.visible) << c.t;
  }
  MmdPoseSwitches off;
  off.ik = false;
  mmd_pose_evaluate(p.rig, &v, &p.binding, 0.0f, p.pose, &off);
  EXPECT_LT(glm::distance(p.pos(2), leg.ankle), 1e-5f);
  EXPECT_LT(glm::distance(p.pos(3), goal), 1e-5f);
}

// The property keys come after the camera, light and shadow keys, which the reader steps over; a property key cut
// short is refused.
TEST(MmdIk, PropertyKeysAreFoundAfterTheOtherSections) {
  std::vector<uint8_t> b(30 + 20, 0);
  std::memcpy(b.data(), "Vocaloid Motion Data 0002", 25);
  auto u32 = [&b](uint32_t x) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(x >> (8 * i)));
  };
  u32(0);  // bone keys
  u32(0);  // morph keys
  u32(1);
  b.resize(b.size() + 61, 0x7F);  // one camera key
  u32(2);
  b.resize(b.size() + 2 * 28, 0x7F);  // two light keys
  u32(1);
  b.resize(b.size() + 9, 0x7F);  // one shadow key
  u32(1);  // one property key
  u32(12);
  b.push_back(0);  // hidden
  u32(2);
  std::string names[] = {vmd_track_name("左足ＩＫ"), vmd_track_name("右足ＩＫ")};
  for (int k = 0; k < 2; ++k) {
    std::string field = names[k];
    field.resize(20, '\0');
    b.insert(b.end(), field.begin(), field.end());
    b.push_back(uint8_t(k));
  }
  VmdMotion v;
  std::string error;
  ASSERT_TRUE(vmd_read(b.data(), b.size(), v, error)) << error;
  ASSERT_EQ(v.visible.size(), 1u);
  EXPECT_EQ(v.visible[0].frame, 12u);
  EXPECT_EQ(v.visible[0].on, 0);
  ASSERT_EQ(v.iks.size(), 2u);
  EXPECT_EQ(v.iks[0].name, names[0]);
  EXPECT_EQ(v.iks[0].keys[0].on, 0);
  EXPECT_EQ(v.iks[1].keys[0].on, 1);
  EXPECT_EQ(v.last_frame, 0u);
  for (size_t cut : {size_t(1), size_t(10), size_t(30)}) {
    std::vector<uint8_t> shorter(b.begin(), b.end() - std::ptrdiff_t(cut));
    EXPECT_FALSE(vmd_read(shorter.data(), shorter.size(), v, error)) << cut;
  }
}

}  // namespace
