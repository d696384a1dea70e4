// The default boxers' models: the standard skeleton and leg IK, sound skin weights, outward normals, side colours,
// and joints that bend cleanly.
#include <cmath>
#include "boxers_fixture.h"

using namespace boxers_test;

namespace {

const PmxBone* find(const PmxModel& m, const std::string& name) {
  for (const PmxBone& b : m.bones)
    if (b.name == name) return &b;
  return nullptr;
}

}  // namespace

TEST(BoxersModel, StandardBoneNamesAndHierarchy) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  struct Link { const char* bone; const char* parent; };
  const Link links[] = {
      {"上半身", "センター"}, {"上半身2", "上半身"}, {"首", "上半身2"}, {"頭", "首"}, {"下半身", "センター"},
      {"左肩", "上半身2"}, {"左腕", "左肩"}, {"左ひじ", "左腕"}, {"左手首", "左ひじ"},
      {"右肩", "上半身2"}, {"右腕", "右肩"}, {"右ひじ", "右腕"}, {"右手首", "右ひじ"},
      {"左足", "下半身"}, {"左ひざ", "左足"}, {"左足首", "左ひざ"}, {"右足", "下半身"}, {"右ひざ", "右足"},
      {"右足首", "右ひざ"}, {"左つま先ＩＫ", "左足ＩＫ"}, {"右つま先ＩＫ", "右足ＩＫ"}};
  for (int s = 1; s <= 2; ++s) {
    const PmxModel& m = g.side[s].model;
    for (const Link& l : links) {
      const PmxBone* b = find(m, l.bone);
      ASSERT_NE(b, nullptr) << l.bone;
      ASSERT_GE(b->parent, 0) << l.bone;
      EXPECT_EQ(m.bones[size_t(b->parent)].name, l.parent) << l.bone;
    }
    // Left is +X, the model faces -Z and stands on the floor.
    EXPECT_GT(find(m, "左腕")->position.x, 0.5f);
    EXPECT_LT(find(m, "右腕")->position.x, -0.5f);
    EXPECT_LT(find(m, "左つま先")->position.z, find(m, "左足首")->position.z - 0.5f);
  }
}

TEST(BoxersModel, LegIkReachesTheAnkleWithKneesThatBendOneWay) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  const PmxModel& m = g.side[1].model;
  for (const char* side : {"左", "右"}) {
    const std::string s = side;
    const PmxBone* ik = find(m, s + "足ＩＫ");
    ASSERT_NE(ik, nullptr);
    EXPECT_TRUE(ik->flags & PmxIk);
    EXPECT_EQ(m.bones[size_t(ik->ik_target)].name, s + "足首");
    ASSERT_EQ(ik->ik_links.size(), 2u);
    const PmxIkLink& knee = ik->ik_links[0];
    EXPECT_EQ(m.bones[size_t(knee.bone)].name, s + "ひざ");
    ASSERT_EQ(knee.has_limit, 1);
    EXPECT_NEAR(knee.lower.x, -3.14159f, 1e-3f);
    EXPECT_LT(knee.upper.x, 0.0f);
    EXPECT_EQ(knee.lower.y, 0.0f);
    EXPECT_EQ(knee.upper.z, 0.0f);
    EXPECT_EQ(m.bones[size_t(ik->ik_links[1].bone)].name, s + "足");
    const PmxBone* toe = find(m, s + "つま先ＩＫ");
    ASSERT_NE(toe, nullptr);
    EXPECT_EQ(m.bones[size_t(toe->ik_target)].name, s + "つま先");
  }
}

TEST(BoxersModel, EveryVertexIsWeightedToExistingBonesSummingToOne) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  for (int s = 1; s <= 2; ++s) {
    const PmxModel& m = g.side[s].model;
    size_t bad = 0;
    for (const PmxVertex& v : m.vertices) {
      const int used = v.weight_type == PmxBdef1 ? 1 : v.weight_type == PmxBdef2 ? 2 : 4;
      float sum = 0.0f;
      for (int i = 0; i < used; ++i) {
        if (v.weight[i] < 0.0f || (v.weight[i] > 0.0f && (v.bone[i] < 0 || size_t(v.bone[i]) >= m.bones.size())))
          ++bad;
        sum += v.weight[i];
      }
      if (std::fabs(sum - 1.0f) > 1e-4f) ++bad;
    }
    EXPECT_EQ(bad, 0u);
  }
}

TEST(BoxersModel, NormalsAreUnitAndEveryFaceLooksOutwards) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  const PmxModel& m = g.side[1].model;
  size_t indices = 0;
  for (const PmxMaterial& mat : m.materials) indices += size_t(mat.index_count);
  ASSERT_EQ(indices, m.indices.size());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  for (const PmxVertex& v : m.vertices) ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
  // (p1 - p0) × (p2 - p0) points the way the vertex normals point: out of the body.
  size_t inward = 0;
  for (size_t i = 0; i < m.indices.size(); i += 3) {
    const PmxVertex& a = m.vertices[m.indices[i]];
    const PmxVertex& b = m.vertices[m.indices[i + 1]];
    const PmxVertex& c = m.vertices[m.indices[i + 2]];
    const glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
    if (glm::dot(n, a.normal + b.normal + c.normal) <= 0.0f) ++inward;
  }
  EXPECT_EQ(inward, 0u);
}

TEST(BoxersModel, TrunksAndGlovesInTheSideColourWithOutlines) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  struct Case { int side; int strong; int weak; };  // colour channel that must dominate
  for (const Case c : {Case{1, 0, 2}, Case{2, 2, 0}}) {
    int found = 0;
    for (const PmxMaterial& mat : g.side[c.side].model.materials) {
      if (mat.name_en.rfind("trunks", 0) == 0 || mat.name_en.rfind("gloves", 0) == 0) {
        ++found;
        EXPECT_GT(mat.diffuse[c.strong], 2.0f * mat.diffuse[c.weak]) << mat.name_en;
        EXPECT_TRUE(mat.flags & PmxDrawEdge) << mat.name_en;
        EXPECT_EQ(mat.edge_color, glm::vec4(0, 0, 0, 1));
      }
    }
    EXPECT_GE(found, 4) << "side " << c.side;
  }
}

TEST(BoxersModel, JointsBendWithoutTearingTheSkin) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  Posed& red = g.side[1];
  struct Bend { const char* bone; glm::vec3 axis; float degrees; };
  const Bend bends[] = {{"左ひじ", {0, 1, 0}, 100}, {"右ひじ", {0, 1, 0}, -100}, {"左ひざ", {1, 0, 0}, -110},
                        {"右足", {1, 0, 0}, 80},     {"首", {1, 0, 0}, 40},       {"上半身", {0, 1, 0}, 45},
                        {"左腕", {0, 0, 1}, 60}};
  const std::vector<glm::vec3> rest = [&] {
    std::vector<glm::vec3> p(red.mesh.position.size()), n(p.size());
    MmdPose bind;
    mmd_pose_init(red.rig, bind);
    mmd_pose_evaluate(red.rig, nullptr, nullptr, 0.0f, bind);
    mmd_skin(red.mesh, bind, red.mesh.position.data(), p.data(), n.data());
    return p;
  }();
  for (const Bend& b : bends) {
    VmdMotion m;
    VmdBoneTrack t;
    t.name = vmd_track_name(b.bone);
    VmdBoneKey k;
    k.rotation = glm::angleAxis(glm::radians(b.degrees), b.axis);
    vmd_set_linear(k);
    t.keys.push_back(k);
    m.bones.push_back(t);
    MmdBinding bind;
    mmd_bind(red.rig, m, bind);
    MmdPose pose;
    mmd_pose_init(red.rig, pose);
    mmd_pose_evaluate(red.rig, &m, &bind, 0.0f, pose);
    std::vector<glm::vec3> p(red.mesh.position.size()), n(p.size());
    mmd_skin(red.mesh, pose, red.mesh.position.data(), p.data(), n.data());
    // An edge that stretches to several times its length, or shrinks to almost nothing, is a tear or a pinch.
    size_t torn = 0;
    const std::vector<uint32_t>& ix = red.model.indices;
    for (size_t i = 0; i < ix.size(); i += 3) {
      for (int e = 0; e < 3; ++e) {
        const uint32_t a = ix[i + size_t(e)], c = ix[i + size_t((e + 1) % 3)];
        const float before = glm::length(rest[a] - rest[c]), after = glm::length(p[a] - p[c]);
        if (after > 3.0f * before + 0.05f || after < 0.2f * before - 0.05f) ++torn;
      }
    }
    EXPECT_EQ(torn, 0u) << b.bone;
  }
}
