// The benchmarks' stand-in for a community model: it keeps the structure it stands in for through the writer and the
// reader (materials, textures, bones, rigid bodies, vertices bound to bones that exist), and its fitted cloak, hair and
// skirt swing through the guard and the four punches without a runaway, hanging near where they were made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "boxers_gen.h"
#include "physics_fixture.h"
#include "standin_model.h"

using namespace physfix;

namespace {

int32_t bone_named(const PmxModel& m, const std::string& name) {
  for (size_t b = 0; b < m.bones.size(); ++b)
    if (m.bones[b].name == name) return int32_t(b);
  return -1;
}

TEST(StandinModel, KeepsACommunityModelsStructureThroughTheReader) {
  for (int side = 1; side <= 2; ++side) {
    const PmxModel m = read_back(standin::make_model(side));
    ASSERT_FALSE(m.bones.empty()) << "side " << side << " did not read back";
    EXPECT_GE(m.materials.size(), 15u);
    EXPECT_EQ(m.textures.size(), 3u);
    EXPECT_GE(m.bones.size(), 200u);
    EXPECT_GE(m.rigid_bodies.size(), 80u);
    EXPECT_LE(m.rigid_bodies.size(), 90u);
    EXPECT_GE(m.vertices.size(), 27000u);
    EXPECT_LE(m.vertices.size(), 30000u);
    size_t indices = 0, outlined = 0;
    for (const PmxMaterial& mat : m.materials) {
      indices += size_t(mat.index_count);
      if (mat.flags & PmxDrawEdge) ++outlined;
      EXPECT_GE(mat.texture, 0) << mat.name_en;
      EXPECT_LT(mat.texture, int32_t(m.textures.size())) << mat.name_en;
    }
    EXPECT_EQ(indices, m.indices.size());
    EXPECT_GE(outlined, m.materials.size() / 2);
    for (size_t i = 0; i < m.vertices.size(); ++i) {
      const PmxVertex& v = m.vertices[i];
      const int used = v.weight_type == PmxBdef1 ? 1 : v.weight_type == PmxBdef4 ? 4 : 2;
      float total = 0.0f;
      for (int k = 0; k < used; ++k) {
        if (v.bone[k] < 0) continue;
        ASSERT_LT(v.bone[k], int32_t(m.bones.size())) << "vertex " << i;
        total += used == 1 ? 1.0f : v.weight[k];
      }
      ASSERT_NEAR(total, 1.0f, 1e-3f) << "vertex " << i;
    }
    // Every chain has bodies on its bones: the cloak, hair and skirt strands, and their vertices.
    for (const char* chain : {"cloak0_0", "cloak5_4", "hair0_0", "hair5_3", "skirt0_0", "skirt7_2"}) {
      const int32_t b = bone_named(m, chain);
      ASSERT_GE(b, 0) << chain;
      int bodies = 0, vertices = 0;
      for (const PmxRigidBody& r : m.rigid_bodies) bodies += r.bone == b ? 1 : 0;
      for (const PmxVertex& v : m.vertices) vertices += v.bone[0] == b || v.bone[1] == b ? 1 : 0;
      EXPECT_EQ(bodies, 1) << chain;
      EXPECT_GT(vertices, 0) << chain;
    }
  }
}

TEST(StandinModel, SwingsThroughTheGuardAndPunchesAndHangsNearItsPlace) {
  Sim sim(standin::make_model(1));
  ASSERT_TRUE(sim.ok);
  ASSERT_TRUE(sim.physics) << sim.messages;
  const boxers::Proportions p;
  // Each tip's place in its anchor bone's frame, made and after the motions: a fitted body stuck inside a followed one
  // or a joint pulling the wrong way throws the strands far off or sets them spinning. They may swing, fall straight
  // (the cloak is made slanting out) or lie on a shoulder (a hair strand, 2.2 long), not fly up or off.
  struct Tip {
    const char* name;
    int anchor;
  };
  const Tip tips[] = {{"cloak0_tip", boxers::BUpper2}, {"cloak5_tip", boxers::BUpper2},
                      {"hair2_tip", boxers::BHead},    {"skirt0_tip", boxers::BLower},
                      {"skirt4_tip", boxers::BLower}};
  for (int state = 0; state <= 4; ++state) {
    sim.use(boxers::make_motion(state, p));
    for (int f = 0; f < 40; ++f) sim.step(float(f));
  }
  sim.use(boxers::make_motion(0, p));
  for (int f = 0; f < 120; ++f) sim.step(float(f % 40));
  // The cloak is simulated outright: its links keep their lengths (the joints give 0.04 at most).
  for (int strand = 0; strand < 6; ++strand)
    for (int k = 0; k < 5; ++k) {
      const std::string stem = "cloak" + std::to_string(strand) + "_";
      const int32_t a = bone_named(sim.model, stem + std::to_string(k));
      const int32_t b = bone_named(sim.model, k == 4 ? stem + "tip" : stem + std::to_string(k + 1));
      ASSERT_GE(std::min(a, b), 0) << stem << k;
      const float made = glm::length(sim.model.bones[size_t(b)].position - sim.model.bones[size_t(a)].position);
      EXPECT_NEAR(glm::length(sim.bone_at(b) - sim.bone_at(a)), made, 0.1f) << stem << k;
    }
  const MmdPhysicsInfo info = mmd_physics_info(*sim.physics);
  EXPECT_EQ(info.runaways, 0);
  EXPECT_EQ(info.dynamic, 78);
  for (const Tip& t : tips) {
    const int32_t b = bone_named(sim.model, t.name);
    ASSERT_GE(b, 0) << t.name;
    const glm::vec3 made = sim.model.bones[size_t(b)].position - sim.model.bones[size_t(t.anchor)].position;
    const glm::vec3 now = glm::vec3(glm::inverse(sim.pose.world[size_t(t.anchor)]) * glm::vec4(sim.bone_at(b), 1.0f));
    EXPECT_LT(glm::length(now - made), 2.0f) << t.name << " hangs at " << now.x << " " << now.y << " " << now.z;
    EXPECT_LT(now.y, 0.0f) << t.name << " should hang below its anchor";
  }
}

}  // namespace
