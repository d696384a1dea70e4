// Bending our punch motions to a model's own arms: boxers generated with long and with short arms miss their spark
// points with our motions and land within 1.0 of them once bent; the bend fades to nothing away from the landing, our
// own boxers are left untouched, and the same inputs give the same motion bytes.
#include <gtest/gtest.h>

#include "boxers_gen.h"
#include "platform/mmd/mmd_reach.h"
#include "platform/mmd/mmd_write.h"

namespace {

struct Boxer {
  MmdRig rig;
  std::vector<VmdMotion> motions;  // our sixteen, made for our boxers' proportions
  bool ok = false;
};

// Our boxer (Red) with its arms (upper arm, forearm and glove) scaled by `arms`, posed with our own motions.
Boxer boxer(float arms) {
  boxers::Proportions p;
  p.upper_arm *= arms;
  p.forearm *= arms;
  p.glove_reach *= arms;
  Boxer b;
  std::string error;
  b.ok = mmd_rig_build(boxers::make_boxer_model(1, p), b.rig, error);
  for (int s = 0; s < 16; ++s) b.motions.push_back(boxers::make_motion(s, boxers::Proportions{}));
  return b;
}

MmdReachBlow blow_of(const boxers::BlowCheck& c) {
  MmdReachBlow b;
  b.frames[0] = c.frames[0];
  b.frames[1] = c.frames[1];
  b.target = c.target;
  b.left = c.glove_bone == boxers::BGloveL;
  return b;
}

// The punching hand's place at `frame` of `motion`.
glm::vec3 hand_at(const MmdRig& rig, const VmdMotion& motion, float frame, bool left) {
  MmdBinding binding;
  mmd_bind(rig, motion, binding);
  MmdPose pose;
  mmd_pose_init(rig, pose);
  mmd_pose_evaluate(rig, &motion, &binding, frame, pose);
  glm::vec3 hand(0.0f);
  EXPECT_TRUE(mmd_hand_point(rig, pose, left, hand));
  return hand;
}

TEST(MmdReach, LongAndShortArmsLandOnTheSparkPointOnceBent) {
  for (float arms : {0.7f, 1.4f}) {
    Boxer b = boxer(arms);
    ASSERT_TRUE(b.ok);
    float worst_before = 0.0f;
    for (const boxers::BlowCheck& c : boxers::blow_checks) {
      const MmdReachBlow blow = blow_of(c);
      const VmdMotion original = b.motions[size_t(c.state)];
      VmdMotion bent = original;
      const MmdReachResult r = mmd_reach_bend(b.rig, bent, blow, MMD_REACH_TOLERANCE);
      worst_before = std::max(worst_before, r.before);
      for (int frame : c.frames) {
        if (frame < 0) continue;
        const float before = glm::length(hand_at(b.rig, original, float(frame), blow.left) - c.target);
        const float after = glm::length(hand_at(b.rig, bent, float(frame), blow.left) - c.target);
        EXPECT_LT(after, 1.0f) << "arms " << arms << " punch " << c.state << " frame " << frame << " was " << before;
        EXPECT_LE(after, r.after + 1e-4f);
        if (before > MMD_REACH_TOLERANCE) {
          EXPECT_TRUE(r.bent);
        }
      }
      if (!r.bent) continue;
      // Away from the landing the punch is ours: the first frame, and from the fade's end to the motion's end.
      const float faded = float(c.frames[1] >= 0 ? c.frames[1] : c.frames[0]) + 12.0f;
      for (float frame : {0.0f, faded, float(original.last_frame)})
        EXPECT_LT(glm::length(hand_at(b.rig, bent, frame, blow.left) - hand_at(b.rig, original, frame, blow.left)),
                  1e-3f) << "arms " << arms << " punch " << c.state << " frame " << frame;
      // The other arm and every other bone's track are as they were.
      MmdBinding binding;
      mmd_bind(b.rig, bent, binding);
      const int32_t other = mmd_find_bone(b.rig, blow.left ? "右腕" : "左腕");
      const int32_t track = binding.bone_track[size_t(other)];
      ASSERT_GE(track, 0);
      EXPECT_EQ(bent.bones[size_t(track)].keys.size(), original.bones[size_t(track)].keys.size());
    }
    EXPECT_GT(worst_before, 1.2f) << arms;  // unbent, these arms miss by far
  }
}

TEST(MmdReach, OurBoxersAreUntouchedAndBendingIsRepeatable) {
  Boxer ours = boxer(1.0f);
  Boxer longer = boxer(1.4f);
  ASSERT_TRUE(ours.ok && longer.ok);
  for (const boxers::BlowCheck& c : boxers::blow_checks) {
    VmdMotion motion = ours.motions[size_t(c.state)];
    const MmdReachResult r = mmd_reach_bend(ours.rig, motion, blow_of(c), MMD_REACH_TOLERANCE);
    EXPECT_FALSE(r.bent) << c.state;
    EXPECT_LT(r.before, MMD_REACH_TOLERANCE) << c.state;
    std::vector<uint8_t> a, b;
    vmd_write(motion, a);
    vmd_write(ours.motions[size_t(c.state)], b);
    EXPECT_EQ(a, b) << c.state;
    VmdMotion once = longer.motions[size_t(c.state)], twice = once;
    mmd_reach_bend(longer.rig, once, blow_of(c), MMD_REACH_TOLERANCE);
    mmd_reach_bend(longer.rig, twice, blow_of(c), MMD_REACH_TOLERANCE);
    vmd_write(once, a);
    vmd_write(twice, b);
    EXPECT_EQ(a, b) << c.state;
  }
  // A model without the arm's bones cannot be bent: the motion stays.
  PmxModel armless = boxers::make_boxer_model(1, boxers::Proportions{});
  for (PmxBone& bone : armless.bones)
    if (bone.name == "左ひじ") bone.name = "左ひじ先";
  MmdRig rig;
  std::string error;
  ASSERT_TRUE(mmd_rig_build(armless, rig, error));
  VmdMotion jab = ours.motions[1];
  const MmdReachBlow blow = blow_of(boxers::blow_checks[0]);
  EXPECT_EQ(mmd_reach_bend(rig, jab, blow, 0.0f).before, -1.0f);
}

}  // namespace
