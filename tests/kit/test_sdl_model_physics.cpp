// The SDL kit's model physics: a tail of simulated bodies on the test box swings down, one game frame per presented
// frame (drawing again before the present does not advance it), the switch off shows the motion pose, and on again it
// starts from the animated pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "kit_model_test.h"
#include "platform/kit.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_model_internal.h"

using namespace modeltest;

namespace {

// The box with a tail of three bones sticking out along +X from the top of "body", a body following "body" and a
// simulated sphere on each tail bone, joined in a chain.
PmxModel tailed_box() {
  PmxModel m = box_model(BoxOptions{});
  const int32_t first = int32_t(m.bones.size());
  PmxRigidBody anchor;
  anchor.name = "anchor";
  anchor.bone = 1;
  anchor.shape = 0;
  anchor.size = {0.3f, 0, 0};
  anchor.position = {1, 4, 0};
  anchor.no_collide_mask = 0;
  m.rigid_bodies.push_back(anchor);
  for (int k = 0; k < 3; ++k) {
    PmxBone b;
    b.name = "tail" + std::to_string(k);
    b.position = {1.0f + float(k), 4, 0};
    b.parent = k == 0 ? 1 : first + k - 1;
    m.bones.push_back(b);
    PmxRigidBody r;
    r.name = b.name;
    r.bone = first + k;
    r.shape = 0;
    r.size = {0.3f, 0, 0};
    r.position = {1.5f + float(k), 4, 0};
    r.mass = 1.0f;
    r.linear_damping = r.angular_damping = 0.5f;
    r.mode = 1;
    r.no_collide_mask = 0;
    m.rigid_bodies.push_back(r);
    PmxJoint j;
    j.name = "joint" + std::to_string(k);
    j.rigid_a = int32_t(m.rigid_bodies.size()) - 2;
    j.rigid_b = int32_t(m.rigid_bodies.size()) - 1;
    j.position = b.position;
    j.rotate_lower = {-0.2f, -0.2f, -3.0f};
    j.rotate_upper = {0.2f, 0.2f, 3.0f};
    m.joints.push_back(j);
  }
  return m;
}

class SdlModelPhysics : public KitModelTest {
 protected:
  void SetUp() override {
    KitModelTest::SetUp();
    kit_set_model_physics(1);
  }
  void TearDown() override {
    kit_set_model_physics(1);
    KitModelTest::TearDown();
  }
};

TEST_F(SdlModelPhysics, TailFallsOneFramePerPresentAndTheSwitchShowsTheMotionPose) {
  ASSERT_TRUE(write_model(dir + "/tail.pmx", tailed_box()));
  ASSERT_TRUE(write_motion(dir + "/tail000.vmd", slide_motion({0, 0, 0}, {0, 0, 0}, 100)));
  const KitModel h = kit_load_model((dir + "/tail.pmx").c_str());
  ASSERT_GE(h.id, 0);
  SdlkModel* m = sdlk_model(h.id);
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(m->physics);
  const KitMotion a = kit_attach_motion(h, 0);
  ASSERT_GE(a.id, 0);
  const size_t tip = m->rig.bones.size() - 1;
  auto tip_y = [&] { return m->pose.world[tip][3].y; };
  kit_set_motion_time(h, a, 0.0f);
  kit_draw_model(h);
  kit_present();
  const float start = tip_y();
  EXPECT_NEAR(start, 4.0f, 0.05f);  // starts from the motion pose
  float lowest = start;
  for (int f = 1; f < 30; ++f) {
    kit_set_motion_time(h, a, float(f));
    kit_draw_model(h);
    lowest = std::min(lowest, tip_y());
    if (f == 29) {
      const float once = tip_y();
      kit_draw_model(h);  // drawn again in the same frame: the simulation does not advance
      EXPECT_EQ(tip_y(), once);
    }
    kit_present();
  }
  EXPECT_LT(lowest, start - 1.5f);  // within half a second it swung down through the bottom
  EXPECT_EQ(mmd_physics_info(*m->physics).resets, 1);  // started once, when first drawn
  kit_set_model_physics(0);
  kit_draw_model(h);
  EXPECT_NEAR(tip_y(), 4.0f, 1e-4f);  // off: the motion pose
  kit_present();
  kit_set_model_physics(1);
  kit_set_motion_time(h, a, 31.0f);
  kit_draw_model(h);
  EXPECT_NEAR(tip_y(), 4.0f, 0.05f);  // on again: from the animated pose
  kit_present();
}

}  // namespace
