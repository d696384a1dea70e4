// The default boxers measured at the rules' landing frames, both models posed where the game places them: the hook
// curls round the guard onto the side of the head, guarded punches stop on the defender's gloves, knock-downs fall
// no faster than a body falls, and no spark hangs over a boxer already down.
#include <algorithm>
#include <cmath>
#include <vector>
#include "boxers_fixture.h"

using namespace boxers_test;

namespace {

constexpr float HEAD = 0.92f;   // the head's egg, from its centre to the face
constexpr float GLOVE = 0.31f;  // a glove's radius across its middle
// Gravity in model units: our boxers stand 12 units tall for a man of 1.8 m.
constexpr float GRAVITY = 9.81f * 12.0f / 1.8f;
constexpr float FRAME_SECONDS = 0.016f;  // one motion frame per game frame of 16 ms

glm::vec3 world(int side, glm::vec3 p) { return glm::vec3(placement(side) * glm::vec4(p, 1.0f)); }

// The centre of the head's egg, in the world.
glm::vec3 head_centre(const Posed& b, int side) {
  const int32_t head = mmd_find_bone(b.rig, "頭");
  EXPECT_GE(head, 0);
  return world(side, glm::vec3(b.pose.world[size_t(head < 0 ? 0 : head)] * glm::vec4(0.0f, 0.8f, -0.05f, 1.0f)));
}

}  // namespace

TEST(BoxersBlows, TheHookCurlsRoundTheGuardOntoTheSideOfTheHead) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  Posed& red = g.side[1];
  Posed& blue = g.side[2];
  // Red's left hook lands on frame 13 on Blue standing in its hit reaction (or knock-down) from its frame 0.
  for (int reaction : {7, 14}) {
    red.pose_at(3, 13.0f);
    const glm::vec3 glove = world(1, red.bone("左グローブ"));
    blue.pose_at(size_t(reaction), 0.0f);
    const glm::vec3 head = head_centre(blue, 2);
    // Blue's right side of the head faces Red's left hand, which comes from +x.
    const glm::vec3 side = head + glm::vec3(0.75f, 0.0f, 0.0f);
    const float to_side = glm::length(glove - side);
    const float to_guard = std::min(glm::length(glove - world(2, blue.bone("左グローブ"))),
                                    glm::length(glove - world(2, blue.bone("右グローブ"))));
    EXPECT_LT(to_side, 1.0f) << "reaction " << reaction << ": the glove lands at the side of the head";
    EXPECT_LT(to_side, to_guard) << "reaction " << reaction << ": nearer the head's side than any guard glove";
    EXPECT_GT(glm::length(glove - head), HEAD + 2 * GLOVE - 0.3f) << "not inside the head";
  }
  // The mark of a hook from any camera: the arm bent well short of straight, the elbow up level with the shoulder.
  red.pose_at(3, 13.0f);
  const glm::vec3 shoulder = red.bone("左腕"), elbow = red.bone("左ひじ"), wrist = red.bone("左手首");
  const float bend = glm::degrees(std::acos(glm::dot(glm::normalize(shoulder - elbow), glm::normalize(wrist - elbow))));
  EXPECT_LT(bend, 120.0f);
  EXPECT_GT(elbow.y, shoulder.y - 0.35f);
  // The jab, for contrast, lands with its arm out nearly straight.
  red.pose_at(1, 3.0f);
  const glm::vec3 js = red.bone("左腕"), je = red.bone("左ひじ"), jw = red.bone("左手首");
  EXPECT_GT(glm::degrees(std::acos(glm::dot(glm::normalize(js - je), glm::normalize(jw - je)))), 135.0f);
}

TEST(BoxersBlows, GuardedPunchesStopOnTheDefendersGloves) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  Posed& red = g.side[1];
  Posed& blue = g.side[2];
  // Punch, its landing frames, its glove, the guard it meets, and the frames after the landing the glove holds.
  struct Case { int state; int launch; const char* glove; int guard; int holds; };
  const Case cases[] = {{1, 3, "左グローブ", 10, 3}, {2, 5, "右グローブ", 11, 3}, {4, 5, "右グローブ", 11, 1}};
  for (const Case& c : cases) {
    for (int k = 0; k <= c.holds; ++k) {
      red.pose_at(size_t(c.state), float(c.launch + k));
      const glm::vec3 glove = world(1, red.bone(c.glove));
      blue.pose_at(size_t(c.guard), float(k));
      const glm::vec3 head = head_centre(blue, 2);
      const float to_guard = std::min(glm::length(glove - world(2, blue.bone("左グローブ"))),
                                      glm::length(glove - world(2, blue.bone("右グローブ"))));
      EXPECT_GT(glm::length(glove - head), HEAD + GLOVE) << "punch " << c.state << " + " << k << ": outside the head";
      EXPECT_LT(to_guard, 2 * GLOVE + 0.25f) << "punch " << c.state << " + " << k << ": on a guard glove";
    }
  }
}

TEST(BoxersBlows, LandedPunchesMeetTheFaceNotTheGloves) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  Posed& red = g.side[1];
  Posed& blue = g.side[2];
  // Punch, landing frame, glove, and the hit reactions and knock-down it starts (a blow lands only on a boxer who
  // was not guarding, so the reaction opens from a guard that is down).
  struct Case { int state; int launch; const char* glove; std::vector<int> reactions; };
  const Case cases[] = {{1, 3, "左グローブ", {5, 12}}, {2, 5, "右グローブ", {6, 13}}, {4, 5, "右グローブ", {8, 15}}};
  for (const Case& c : cases) {
    for (int reaction : c.reactions) {
      red.pose_at(size_t(c.state), float(c.launch));
      const glm::vec3 glove = world(1, red.bone(c.glove));
      blue.pose_at(size_t(reaction), 0.0f);
      const float to_head = glm::length(glove - head_centre(blue, 2)) - HEAD;
      const float to_guard = std::min(glm::length(glove - world(2, blue.bone("左グローブ"))),
                                      glm::length(glove - world(2, blue.bone("右グローブ")))) - 2 * GLOVE;
      EXPECT_LT(to_head, to_guard) << "punch " << c.state << " into reaction " << reaction;
    }
  }
}

TEST(BoxersBlows, KnockDownsFallNoFasterThanABodyAndLeaveNoSparkAboveThem) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  Posed& b = g.side[1];
  // The knock-downs, with the height of their spark (drawn for their first 16 frames).
  struct Case { int state; float spark_y; };
  const Case cases[] = {{12, 10.5f}, {13, 10.5f}, {14, 9.5f}, {15, 10.5f}};
  for (const Case& c : cases) {
    const uint32_t last = b.motions[size_t(c.state)].last_frame;
    float top = -1e9f, prev = 0.0f, worst = 0.0f;
    int worst_frame = 0;
    for (uint32_t f = 0; f <= last; ++f) {
      b.pose_at(size_t(c.state), float(f));
      const float head = b.bone("頭").y;
      top = std::max(top, head);
      if (f > 0 && prev > head && top - head > 1.0f) {
        // Once the body is falling (its head a unit below its highest point so far): the most a body dropped from
        // standing still at that highest point falls in a frame. Flinches and dips before it are muscle, not a fall.
        // A body toppling from its feet brings its head down at up to 1.22 times that (a falling rod's tip).
        const float free_fall = 1.25f * std::sqrt(2.0f * GRAVITY * (top - head)) * FRAME_SECONDS;
        const float ratio = (prev - head) / (free_fall + 0.02f);
        if (ratio > worst) worst = ratio, worst_frame = int(f);
      }
      // While the spark shows, the head is still up where the spark is: the spark never hangs over a fallen boxer.
      if (f < 16) {
        EXPECT_GT(head, c.spark_y - 3.75f) << "state " << c.state << " frame " << f;
      }
      prev = head;
    }
    EXPECT_LE(worst, 1.0f) << "state " << c.state << " falls faster than a body at frame " << worst_frame;
  }
}
