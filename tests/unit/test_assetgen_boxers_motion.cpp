// The default boxers' motions against the fight's timings: lengths, punches that meet the opponent at their launch
// frames, recoveries, falls that land on time and stay down, feet that stay put, heads below the HUD.
#include <algorithm>
#include <cmath>
#include "boxers_fixture.h"

using namespace boxers_test;

namespace {

glm::vec3 world(int side, glm::vec3 p) { return glm::vec3(placement(side) * glm::vec4(p, 1.0f)); }

// Every bone's model position at `time` of motion `n`.
std::vector<glm::vec3> bones_at(Posed& b, size_t n, float time) {
  b.pose_at(n, time);
  std::vector<glm::vec3> out;
  for (const glm::mat4& m : b.pose.world) out.push_back(glm::vec3(m[3]));
  return out;
}

float largest_gap(const std::vector<glm::vec3>& a, const std::vector<glm::vec3>& b) {
  float gap = 0.0f;
  for (size_t i = 0; i < a.size(); ++i) gap = std::max(gap, glm::length(a[i] - b[i]));
  return gap;
}

}  // namespace

TEST(BoxersMotion, EachMotionLastsAsLongAsItsState) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  struct Case { int state; uint32_t frames; };
  const Case cases[] = {{1, 40}, {2, 60}, {3, 60}, {4, 100}, {5, 38}, {6, 56}, {7, 48}, {8, 96}, {10, 38}, {11, 56}};
  for (const Case& c : cases) EXPECT_EQ(g.side[1].motions[size_t(c.state)].last_frame, c.frames) << c.state;
  // The stance loops, so its length is free; the knock-downs only need to have landed before they end.
  EXPECT_GT(g.side[1].motions[0].last_frame, 10u);
  const Case downs[] = {{12, 66}, {13, 44}, {14, 72}, {15, 74}};
  for (const Case& c : downs) EXPECT_GT(g.side[1].motions[size_t(c.state)].last_frame, c.frames) << c.state;
}

TEST(BoxersMotion, GloveMeetsItsTargetAtEachLaunchFrame) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  for (int side = 1; side <= 2; ++side) {
    // Each punch's target on the receiving side: the spark point (z = -2 when Red hits Blue, +2 when Blue hits Red),
    // or for the hook the side of the head.
    for (const boxers::BlowCheck& blow : boxers::blow_checks) {
      for (int frame : blow.frames) {
        if (frame < 0) continue;
        const char* glove = boxers::bone_names[blow.glove_bone];
        const glm::vec3 target = world(side, blow.target);
        Posed& b = g.side[side];
        b.pose_at(size_t(blow.state), float(frame));
        const glm::vec3 at = world(side, b.bone(glove));
        EXPECT_LT(glm::length(at - target), 1.0f) << "side " << side << " state " << blow.state << " frame " << frame
                                                  << " glove at " << at.x << ", " << at.y << ", " << at.z;
        // The blow travels: at the start of the punch the glove is still well back in the guard ...
        const float reach = b.bone(glove).z;
        b.pose_at(size_t(blow.state), 0.0f);
        EXPECT_GT(glm::length(world(side, b.bone(glove)) - target), 2.5f);
        // ... and the launch frame is the glove's farthest reach towards the opponent (-Z), not a moment on its way.
        float farthest = 0.0f;
        for (uint32_t f = 0; f <= b.motions[size_t(blow.state)].last_frame; ++f) {
          b.pose_at(size_t(blow.state), float(f));
          farthest = std::min(farthest, b.bone(glove).z);
        }
        EXPECT_LT(reach, farthest + 0.1f) << "state " << blow.state << " frame " << frame;
      }
    }
  }
  // The straight lands at the spark point, as every punch but the hook does.
  EXPECT_EQ(boxers::blow_checks[1].target, glm::vec3(0.0f, 10.5f, -6.25f));
}

TEST(BoxersMotion, PunchesAndReactionsEndInTheStanceTheLoopStartsFrom) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  Posed& b = g.side[1];
  const std::vector<glm::vec3> stance = bones_at(b, 0, 0.0f);
  EXPECT_LT(largest_gap(stance, bones_at(b, 0, float(b.motions[0].last_frame))), 1e-3f) << "the stance must loop";
  EXPECT_GT(largest_gap(stance, bones_at(b, 0, 10.0f)), 0.1f) << "the stance bounces";
  for (int state : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11}) {
    const float end = float(b.motions[size_t(state)].last_frame);
    EXPECT_LT(largest_gap(stance, bones_at(b, size_t(state), end)), 1e-3f) << state;
    // Punches and guards start from the stance; a hit reaction from a guard that is down (a blow lands only on a
    // boxer who was not guarding), all four alike.
    if (state < 5 || state > 8) {
      EXPECT_LT(largest_gap(stance, bones_at(b, size_t(state), 0.0f)), 1e-3f) << state;
    } else {
      EXPECT_LT(largest_gap(bones_at(b, 5, 0.0f), bones_at(b, size_t(state), 0.0f)), 1e-3f) << state;
    }
  }
}

TEST(BoxersMotion, FallsLandOnTimeAndStayDown) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  Posed& b = g.side[1];
  struct Case { int state; float lands; bool stays_down; };
  const Case cases[] = {{12, 66, true}, {13, 44, true}, {14, 72, true}, {15, 74, true}, {8, 57, false}};
  for (const Case& c : cases) {
    const size_t n = size_t(c.state);
    b.pose_at(n, c.lands - 6.0f);
    const float chest_before = b.bone("上半身2").y;
    b.pose_at(n, c.lands);
    const float chest = b.bone("上半身2").y, head = b.bone("頭").y;
    EXPECT_LT(chest, 2.0f) << c.state;
    EXPECT_LT(head, 2.0f) << c.state;
    EXPECT_GT(chest_before, chest + 0.8f) << c.state << ": still falling just before it lands";
    const std::vector<glm::vec3> body = b.skinned();
    float low = 1e9f;
    for (const glm::vec3& p : body) low = std::min(low, p.y);
    EXPECT_NEAR(low, 0.0f, 0.3f) << c.state << ": lying on the floor, not in it or above it";
    const float end = float(b.motions[n].last_frame);
    b.pose_at(n, end);
    if (c.stays_down) {
      EXPECT_LT(b.bone("上半身2").y, 2.0f) << c.state;
      EXPECT_LT(b.bone("頭").y, 2.0f) << c.state;
      EXPECT_LT(largest_gap(bones_at(b, n, end - 6.0f), bones_at(b, n, end)), 1e-3f) << c.state << " lies still";
    } else {
      EXPECT_GT(b.bone("頭").y, 10.0f) << c.state << " is up again";
    }
  }
}

TEST(BoxersMotion, FeetStayPutWhileStanding) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  Posed& b = g.side[1];
  for (int state : {0, 1, 2, 3, 4, 5, 6, 7, 10, 11}) {
    const size_t n = size_t(state);
    b.pose_at(n, 0.0f);
    const glm::vec3 left = b.bone("左足首"), right = b.bone("右足首");
    float slide = 0.0f;
    for (uint32_t f = 1; f <= b.motions[n].last_frame; ++f) {
      b.pose_at(n, float(f));
      slide = std::max({slide, glm::length(b.bone("左足首") - left), glm::length(b.bone("右足首") - right)});
    }
    EXPECT_LT(slide, 0.05f) << state;
    EXPECT_NEAR(left.y, 0.8f, 0.05f);
  }
}

TEST(BoxersMotion, HeadsAndGlovesStayBelowTheHud) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  // The side camera; the HUD covers the top 90 of the 600 rows.
  const glm::mat4 vp = glm::perspectiveLH_NO(glm::radians(60.0f), 800.0f / 600.0f, 1.0f, 100.0f) *
                       glm::lookAtLH(glm::vec3(-20, 8.5f, 0), glm::vec3(0, 8.5f, 0), glm::vec3(0, 1, 0));
  for (int side = 1; side <= 2; ++side) {
    Posed& b = g.side[side];
    const glm::mat4 m = vp * placement(side);
    for (size_t n = 0; n < 16; ++n) {
      float top = 600.0f;
      // Every fourth frame: the motions move smoothly and the HUD is far above the head's usual reach.
      const uint32_t last = b.motions[n].last_frame;
      for (uint32_t f = 0; f <= last + 3; f += 4) {
        b.pose_at(n, float(std::min(f, last)));
        for (const glm::vec3& p : b.skinned()) {
          const glm::vec4 c = m * glm::vec4(p, 1.0f);
          top = std::min(top, (0.5f - 0.5f * c.y / c.w) * 600.0f);
        }
      }
      EXPECT_GT(top, 90.0f) << "side " << side << " motion " << n;
    }
  }
}

TEST(BoxersMotion, GlovesMeetHeadsWithoutSinkingIn) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  // The head is an egg about 0.92 deep from its centre (0.8 above the head bone) to the face; the glove a padded
  // ball about 0.62 across its middle. Their centres closer than the two together by more than the padding gives
  // (0.2) is a glove inside a head; the glove has to come within reach of the face, too.
  constexpr float HEAD = 0.92f, kGlove = 0.62f;
  // Punch, launch frame, glove, and the reactions the blow can start on the other side (hit, guard or knock-down).
  struct Case { int state; int launch; const char* glove; std::vector<int> reactions; };
  const Case cases[] = {{1, 3, "左グローブ", {5, 10, 12}}, {2, 5, "右グローブ", {6, 11, 13}},
                        {3, 13, "左グローブ", {7, 14}},      {4, 5, "右グローブ", {8, 11, 15}},
                        {4, 6, "右グローブ", {8, 11, 15}}};
  for (const Case& c : cases) {
    for (int reaction : c.reactions) {
      float nearest = 1e9f;
      // The launch frame and the frames the glove stays out while the other boxer reels.
      for (int k = 0; k <= 4; ++k) {
        Posed& a = g.side[1];
        a.pose_at(size_t(c.state), float(c.launch + k));
        const glm::vec3 glove = world(1, a.bone(c.glove));
        Posed& b = g.side[2];
        b.pose_at(size_t(reaction), float(k));
        const int32_t head = mmd_find_bone(b.rig, "頭");
        ASSERT_GE(head, 0);
        const glm::vec3 centre = world(2, glm::vec3(b.pose.world[size_t(head)] * glm::vec4(0.0f, 0.8f, -0.05f, 1.0f)));
        const float d = glm::length(glove - centre);
        nearest = std::min(nearest, d);
        EXPECT_GT(d, HEAD + kGlove - 0.2f) << "punch " << c.state << " launch " << c.launch << " + " << k
                                            << " into reaction " << reaction;
      }
      if (reaction < 10) {  // a guarded blow meets the gloves
        EXPECT_LT(nearest, HEAD + kGlove + 0.6f) << "punch " << c.state << " stops short of the face";
      }
    }
  }
}
