// A figure unlike the boxers (many materials, IK legs with a knee limit, an append bone, SDEF and BDEF2 vertices, a
// vertex morph) posed by a motion: the GPU-skinned render puts every part where the CPU runtime says it goes.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "kit_start.h"
#include "model_fixture.h"
#include "platform/kit.h"
#include "platform/mmd/pose.h"
#include "platform/sdl/sdl_internal.h"

using namespace modeltest;

namespace {

// A box of 24 vertices (flat faces, clockwise from outside) in material `material`, skinned by `v` as a template.
void add_box(PmxModel& m, glm::vec3 centre, glm::vec3 half, const PmxVertex& skin) {
  const glm::vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  const glm::vec3 ups[6] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}};
  for (int f = 0; f < 6; ++f) {
    const glm::vec3 n = normals[f], up = ups[f], right = glm::cross(up, -n);
    const glm::vec3 r = right * glm::dot(glm::abs(right), half), u = up * glm::dot(glm::abs(up), half);
    const glm::vec3 c = centre + n * glm::dot(glm::abs(n), half);
    const glm::vec3 corner[4] = {c - r - u, c - r + u, c + r + u, c + r - u};
    const uint32_t base = uint32_t(m.vertices.size());
    for (const glm::vec3& p : corner) {
      PmxVertex v = skin;
      v.position = p;
      v.normal = n;
      m.vertices.push_back(v);
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
  }
}

PmxVertex bdef1(int32_t bone) {
  PmxVertex v;
  v.weight_type = PmxBdef1;
  v.bone[0] = bone;
  return v;
}

PmxBone bone(const char* name, glm::vec3 at, int32_t parent) {
  PmxBone b;
  b.name = name;
  b.position = at;
  b.parent = parent;
  b.flags |= PmxMovable;
  return b;
}

// The figure: each part its own material colour. Faces -Z.
struct Part {
  const char* name;
  glm::vec3 centre, half;
  PmxVertex skin;
  uint32_t colour;
};

PmxModel figure(std::vector<Part>& parts) {
  PmxModel m;
  m.encoding = 0;  // UTF-16 names, Japanese bone names as real models have
  m.name = "figure";
  m.bones = {bone("センター", {0, 8, 0}, -1),  bone("上半身", {0, 10, 0}, 0),   bone("左足", {1, 8, 0}, 0),
             bone("左ひざ", {1, 4, 0}, 2),      bone("左足首", {1, 0.5f, 0}, 3), bone("左足ＩＫ", {1, 0.5f, 0}, -1),
             bone("右腕", {-2, 12, 0}, 1),      bone("右ひじ", {-4, 12, 0}, 6),   bone("右腕捩", {-3, 12, 0}, 6)};
  PmxBone& ik = m.bones[5];
  ik.flags |= PmxIk;
  ik.ik_target = 4;
  ik.ik_loops = 40;
  ik.ik_limit_angle = 2.0f;
  PmxIkLink knee;
  knee.bone = 3;
  knee.has_limit = 1;
  knee.lower = {-3.14f, 0, 0};
  knee.upper = {-0.01f, 0, 0};
  PmxIkLink hip;
  hip.bone = 2;
  ik.ik_links = {knee, hip};
  PmxBone& twist = m.bones[8];
  twist.flags |= PmxAppendRotation;
  twist.append_parent = 6;
  twist.append_ratio = 0.5f;

  PmxVertex elbow;  // SDEF between upper arm and forearm
  elbow.weight_type = PmxSdef;
  elbow.bone[0] = 6;
  elbow.bone[1] = 7;
  elbow.weight[0] = 0.5f;
  elbow.weight[1] = 0.5f;
  elbow.sdef_c = {-4, 12, 0};
  elbow.sdef_r0 = {-3.5f, 12, 0};
  elbow.sdef_r1 = {-4.5f, 12, 0};
  PmxVertex waist;  // BDEF2 between body and centre
  waist.weight_type = PmxBdef2;
  waist.bone[0] = 1;
  waist.bone[1] = 0;
  waist.weight[0] = 0.5f;
  waist.weight[1] = 0.5f;
  parts = {
      {"torso", {0, 10.5f, 0}, {1.2f, 1.5f, 0.5f}, bdef1(1), 0xFF0000},
      {"waist", {0, 8.5f, 0}, {1.0f, 0.4f, 0.45f}, waist, 0x804000},
      {"thigh", {1, 6, 0}, {0.4f, 1.6f, 0.4f}, bdef1(2), 0x00FF00},
      {"shin", {1, 2.3f, 0}, {0.35f, 1.5f, 0.35f}, bdef1(3), 0x0000FF},
      {"arm", {-2.9f, 12, 0}, {0.8f, 0.3f, 0.3f}, bdef1(6), 0x00FFFF},
      {"twist", {-3.7f, 12, 0}, {0.15f, 0.32f, 0.32f}, bdef1(8), 0x808080},
      {"elbow", {-4.1f, 12, 0}, {0.2f, 0.3f, 0.3f}, elbow, 0xFF8000},
      {"forearm", {-5.2f, 12, 0}, {0.9f, 0.28f, 0.28f}, bdef1(7), 0xFF00FF},
      {"head", {0, 13, 0}, {0.6f, 0.6f, 0.6f}, bdef1(1), 0xFFFF00},
  };
  for (const Part& p : parts) {
    const size_t first = m.indices.size();
    add_box(m, p.centre, p.half, p.skin);
    PmxMaterial mt;
    mt.name = p.name;
    mt.diffuse = glm::vec4(float(p.colour >> 16 & 255) / 255.0f, float(p.colour >> 8 & 255) / 255.0f,
                           float(p.colour & 255) / 255.0f, 1.0f);
    mt.index_count = int32_t(m.indices.size() - first);
    m.materials.push_back(mt);
  }
  // "あ" lifts the head (the last 24 vertices) by 1.
  PmxMorph lift;
  lift.name = "あ";
  lift.type = PmxMorphVertex;
  for (int i = 0; i < 24; ++i) lift.vertex.push_back({int32_t(m.vertices.size()) - 24 + i, glm::vec3(0, 1, 0)});
  m.morphs.push_back(lift);
  return m;
}

// Frame 10: the left foot's IK goes forward and up, the arm swings down at the shoulder, the elbow bends, "あ" is on.
VmdMotion figure_motion() {
  VmdMotion v;
  auto track = [&v](const char* name, glm::vec3 t, glm::quat q) {
    VmdBoneTrack tr;
    tr.name = vmd_track_name(name);
    VmdBoneKey a, b;
    b.frame = 10;
    b.translation = t;
    b.rotation = q;
    vmd_set_linear(a);
    vmd_set_linear(b);
    tr.keys = {a, b};
    v.bones.push_back(tr);
  };
  track("左足ＩＫ", {0, 2.0f, -2.0f}, glm::quat(1, 0, 0, 0));
  track("右腕", {0, 0, 0}, glm::angleAxis(0.6f, glm::vec3(0, 0, 1)));
  track("右ひじ", {0, 0, 0}, glm::angleAxis(0.8f, glm::vec3(0, 1, 0)));
  VmdMorphTrack mt;
  mt.name = vmd_track_name("あ");
  mt.keys = {{0, 0.0f}, {10, 1.0f}};
  v.morphs.push_back(mt);
  v.last_frame = 10;
  return v;
}

class SdlModelRig : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kit_start_once(); }
};

TEST_F(SdlModelRig, EveryPartIsDrawnWhereTheRuntimePosesIt) {
  ASSERT_TRUE(sdlk_gl_ready());
  const char* keep = std::getenv("KDZ_MODEL_SHOTS");
  const std::string dir = keep ? std::string(keep) : temp_folder();
  std::vector<Part> parts;
  const PmxModel m = figure(parts);
  ASSERT_TRUE(write_model(dir + "/figure.pmx", m));
  ASSERT_TRUE(write_motion(dir + "/figure000.vmd", figure_motion()));
  const KitModel handle = kit_load_model((dir + "/figure.pmx").c_str());
  ASSERT_GE(handle.id, 0);

  // The runtime's pose at frame 10, skinned on the CPU.
  MmdRig rig;
  MmdMesh mesh;
  MmdPose pose;
  MmdBinding binding;
  std::string error;
  ASSERT_TRUE(mmd_rig_build(m, rig, error) && mmd_mesh_build(m, mesh, error)) << error;
  const VmdMotion motion = figure_motion();
  mmd_bind(rig, motion, binding);
  mmd_pose_init(rig, pose);
  mmd_pose_evaluate(rig, &motion, &binding, 10.0f, pose);
  std::vector<glm::vec3> morphed, skinned(mesh.position.size()), normals(mesh.position.size());
  std::vector<glm::vec2> uv;
  mmd_morph_vertices(rig, pose, mesh, morphed, uv);
  mmd_skin(mesh, pose, morphed.data(), skinned.data(), normals.data());

  kit_select_back_buffer();
  kit_set_clip_range(0.5f, 1000.0f);
  kit_clear_screen();
  kit_fill_rect(0, 0, 800, 600, 0xFFFFFF);
  const KitVec3 eye{0, 8, -30}, target{0, 8, 0};
  kit_set_camera(eye, target);
  const KitMotion a = kit_attach_motion(handle, 0);
  kit_set_motion_time(handle, a, 10.0f);
  kit_draw_model(handle);
  save_shot("figure_frame10", sdlk_read_pixels);

  // Each part's front face centre (its first four vertices), posed on the CPU, projected like the kit does.
  const glm::mat4 vp = sdlk_projection() * sdlk_view();
  for (size_t i = 0; i < parts.size(); ++i) {
    glm::vec3 c(0.0f);
    for (size_t k = 0; k < 4; ++k) c += skinned[i * 24 + k] * 0.25f;
    const glm::vec4 clip = vp * glm::vec4(c, 1.0f);
    const int x = int(std::lround((clip.x / clip.w * 0.5f + 0.5f) * 800.0f));
    const int y = int(std::lround((0.5f - clip.y / clip.w * 0.5f) * 600.0f));
    uint8_t p[4] = {0, 0, 0, 0};
    ASSERT_TRUE(sdlk_read_pixels(x, y, 1, 1, p));
    const uint32_t want = parts[i].colour;
    EXPECT_NEAR(p[0], int(want >> 16 & 255), 3) << parts[i].name << " at " << x << "," << y;
    EXPECT_NEAR(p[1], int(want >> 8 & 255), 3) << parts[i].name << " at " << x << "," << y;
    EXPECT_NEAR(p[2], int(want & 255), 3) << parts[i].name << " at " << x << "," << y;
  }
  // The pose really moved things: the head is lifted by the morph, the shin left its bind place.
  EXPECT_NEAR(skinned[8 * 24].y - m.vertices[8 * 24].position.y, 1.0f, 1e-3f);
  EXPECT_GT(glm::distance(skinned[3 * 24], m.vertices[3 * 24].position), 1.0f);
  if (!keep) (void)std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
