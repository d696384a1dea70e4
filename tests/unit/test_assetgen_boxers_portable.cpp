// The default motions drive any model on the standard MMD skeleton, and motions made for such a model drive the
// default boxers: checked against a taller skeleton with other proportions, extra bones and no glove markers.
#include <cmath>
#include "boxers_fixture.h"

using namespace boxers_test;

namespace {

// A bone-only model on the standard names: 1.4 times taller, arms 30 degrees below the horizontal, long legs.
PmxModel other_skeleton() {
  PmxModel m;
  auto add = [&](const char* name, const char* parent, glm::vec3 pos) {
    PmxBone b;
    b.name = name;
    b.position = pos;
    for (size_t i = 0; i < m.bones.size(); ++i)
      if (m.bones[i].name == parent) b.parent = int32_t(i);
    m.bones.push_back(b);
    return int32_t(m.bones.size() - 1);
  };
  add("全ての親", "", {0, 0, 0});
  add("センター", "全ての親", {0, 9.8f, 0});
  add("上半身", "センター", {0, 10.6f, 0.1f});
  add("上半身2", "上半身", {0, 12.4f, 0.1f});
  add("首", "上半身2", {0, 15.0f, 0.2f});
  add("頭", "首", {0, 15.7f, 0.1f});
  add("両目", "頭", {0, 16.6f, -0.6f});
  const float c = std::cos(glm::radians(30.0f)), s = std::sin(glm::radians(30.0f));
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? 1.0f : -1.0f;
    const std::string lr = side == 0 ? "左" : "右";
    const glm::vec3 arm(x * 1.9f, 14.4f, 0.3f), dir(x * c, -s, 0.0f);
    add((lr + "肩").c_str(), "上半身2", {x * 0.4f, 14.6f, 0.3f});
    add((lr + "腕").c_str(), (lr + "肩").c_str(), arm);
    add((lr + "ひじ").c_str(), (lr + "腕").c_str(), arm + dir * 2.6f);
    add((lr + "手首").c_str(), (lr + "ひじ").c_str(), arm + dir * 5.0f);
    add((lr + "親指１").c_str(), (lr + "手首").c_str(), arm + dir * 5.4f + glm::vec3(0, 0, -0.3f));
  }
  add("下半身", "センター", {0, 10.6f, 0.1f});
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? 1.0f : -1.0f;
    const std::string lr = side == 0 ? "左" : "右";
    add((lr + "足").c_str(), "下半身", {x * 0.95f, 9.9f, 0.1f});
    const int32_t knee = add((lr + "ひざ").c_str(), (lr + "足").c_str(), {x * 0.95f, 5.4f, 0.0f});
    const int32_t ankle = add((lr + "足首").c_str(), (lr + "ひざ").c_str(), {x * 0.95f, 1.0f, 0.2f});
    const int32_t toe = add((lr + "つま先").c_str(), (lr + "足首").c_str(), {x * 0.95f, 0.0f, -1.6f});
    const int32_t ik = add((lr + "足ＩＫ").c_str(), "全ての親", {x * 0.95f, 1.0f, 0.2f});
    PmxBone& b = m.bones[size_t(ik)];
    b.flags |= PmxIk | PmxMovable;
    b.ik_target = ankle;
    b.ik_loops = 40;
    b.ik_limit_angle = 2.0f;
    PmxIkLink k;
    k.bone = knee;
    k.has_limit = 1;
    k.lower = {glm::radians(-180.0f), 0, 0};
    k.upper = {glm::radians(-0.5f), 0, 0};
    PmxIkLink t;
    t.bone = knee - 1;
    b.ik_links = {k, t};
    const int32_t toe_ik = add((lr + "つま先ＩＫ").c_str(), (lr + "足ＩＫ").c_str(), {x * 0.95f, 0.0f, -1.6f});
    PmxBone& tb = m.bones[size_t(toe_ik)];
    tb.flags |= PmxIk | PmxMovable;
    tb.ik_target = toe;
    tb.ik_loops = 3;
    tb.ik_limit_angle = 4.0f;
    PmxIkLink a;
    a.bone = ankle;
    tb.ik_links = {a};
  }
  return m;
}

glm::vec3 unit(glm::vec3 v) { return glm::normalize(v); }

}  // namespace

TEST(BoxersPortable, DefaultMotionsDriveAnotherStandardSkeleton) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  Posed other;
  std::string error;
  ASSERT_TRUE(other.load_model(other_skeleton(), error)) << error;
  for (const VmdMotion& m : g.side[1].motions) other.add_motion(m);
  for (const MmdBinding& b : other.bindings) EXPECT_EQ(b.unmatched_bone_tracks, 0);

  // At each launch frame the punching arm reaches out at the opponent (-Z) while the other stays bent in the guard.
  struct Punch { int state; float frame; const char* arm; const char* wrist; const char* guard_arm; const char* guard_wrist; };
  const Punch punches[] = {{1, 3, "左腕", "左手首", "右腕", "右手首"},
                           {2, 5, "右腕", "右手首", "左腕", "左手首"}};
  for (const Punch& p : punches) {
    other.pose_at(size_t(p.state), p.frame);
    EXPECT_LT(unit(other.bone(p.wrist) - other.bone(p.arm)).z, -0.8f) << p.state;
    EXPECT_GT(glm::length(other.bone(p.wrist) - other.bone(p.arm)), 0.85f * 5.0f) << p.state;
    EXPECT_LT(glm::length(other.bone(p.guard_wrist) - other.bone(p.guard_arm)), 0.75f * 5.0f) << p.state;
  }
  // The hook comes in from the side, the arm bent.
  other.pose_at(3, 13.0f);
  EXPECT_LT(glm::length(other.bone("左手首") - other.bone("左腕")), 4.9f);
  // The uppercut comes up from below: the arm bent, the forearm rising to the wrist, the glove out in front.
  other.pose_at(4, 6.0f);
  EXPECT_LT(glm::length(other.bone("右手首") - other.bone("右腕")), 4.9f);
  EXPECT_GT(unit(other.bone("右手首") - other.bone("右ひじ")).y, 0.3f);
  EXPECT_LT(unit(other.bone("右手首") - other.bone("右腕")).z, -0.5f);
  // Knocked down, the taller model ends lying on the floor too, its feet where its legs put them.
  for (int state : {12, 13, 14, 15}) {
    other.pose_at(size_t(state), float(other.motions[size_t(state)].last_frame));
    EXPECT_LT(other.bone("頭").y, 0.3f * 15.7f) << state;
    EXPECT_LT(other.bone("上半身2").y, 0.35f * 12.4f) << state;
  }
  // Standing, its feet stay on the floor with the knees bent forward.
  other.pose_at(0, 0.0f);
  for (const char* lr : {"左", "右"}) {
    const std::string s = lr;
    EXPECT_NEAR(other.bone((s + "足首").c_str()).y, 1.0f, 0.1f);
    EXPECT_LT(other.bone((s + "ひざ").c_str()).z, other.bone((s + "足首").c_str()).z);
  }
}

TEST(BoxersPortable, MotionsMadeForAnotherSkeletonDriveTheBoxers) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  // A motion keyed for the other skeleton: lowers the body, lifts its left arm to the horizontal (its arms hang 30
  // degrees down), turns its head, and keys two bones the boxers do not have.
  VmdMotion m;
  auto key = [&](const char* bone, glm::vec3 move, glm::quat rot) {
    VmdBoneTrack t;
    t.name = vmd_track_name(bone);
    VmdBoneKey k;
    k.translation = move;
    k.rotation = rot;
    vmd_set_linear(k);
    t.keys.push_back(k);
    m.bones.push_back(t);
  };
  key("センター", {0, -1.0f, 0}, glm::quat(1, 0, 0, 0));
  key("左腕", {0, 0, 0}, glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1)));
  key("頭", {0, 0, 0}, glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 1, 0)));
  key("両目", {0, 0, 0}, glm::angleAxis(glm::radians(10.0f), glm::vec3(1, 0, 0)));
  key("左親指１", {0, 0, 0}, glm::angleAxis(glm::radians(10.0f), glm::vec3(1, 0, 0)));

  Posed other;
  std::string error;
  ASSERT_TRUE(other.load_model(other_skeleton(), error)) << error;
  other.add_motion(m);
  other.pose_at(0, 0.0f);
  EXPECT_NEAR(other.bone("左手首").y, other.bone("左腕").y, 0.02f) << "the motion is what it claims for its own model";

  Posed boxer;
  ASSERT_TRUE(boxer.load_model(g.side[1].model, error)) << error;
  boxer.add_motion(m);
  EXPECT_EQ(boxer.bindings[0].unmatched_bone_tracks, 2);
  boxer.pose_at(0, 0.0f);
  const boxers::Proportions p;
  EXPECT_NEAR(boxer.bone("センター").y, p.center_y - 1.0f, 1e-3f);
  // The boxer's arms hang a little lower at rest, so the lifted arm ends just below the horizontal, out to the left.
  const glm::vec3 arm = boxer.bone("左腕"), wrist = boxer.bone("左手首");
  EXPECT_LT(wrist.y, arm.y);
  EXPECT_GT(wrist.y, arm.y - 1.0f);
  EXPECT_GT(wrist.x, arm.x + 3.5f);
  // The leg IK keeps the feet on the floor and bends the knees forward as the body drops.
  for (const char* lr : {"左", "右"}) {
    const std::string s = lr;
    EXPECT_NEAR(boxer.bone((s + "足首").c_str()).y, p.ankle_y, 0.05f);
    EXPECT_LT(boxer.bone((s + "ひざ").c_str()).z, boxer.bone((s + "足首").c_str()).z - 0.3f);
  }
}
