// kdz-physcorpus: writes the physics comparison corpus: a hanging chain, a cloth-like grid, a one-body pendulum and
// two links held against joint limits, with a motion that sways the anchor for 90 frames and then holds still, to
// compare runtimes bone by bone.
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/mmd/mmd_write.h"
#include "platform/mmd/pmx.h"
#include "platform/mmd/vmd.h"

namespace {

constexpr float PI = 3.14159265f;
constexpr uint32_t REST_END = 1200;  // the motion's last frame: it holds still from frame 90 to here

// Builds a model bone by bone and body by body.
struct Builder {
  PmxModel m;

  Builder(const char* name) {
    m.name = name;
    m.name_en = name;
    m.encoding = 1;
  }
  int32_t bone(const std::string& name, glm::vec3 at, int32_t parent) {
    PmxBone b;
    b.name = name;
    b.name_en = name;
    b.position = at;
    b.parent = parent;
    b.flags = PmxRotatable | PmxMovable | PmxVisible | PmxOperable;
    m.bones.push_back(b);
    return int32_t(m.bones.size() - 1);
  }
  // Shape 0 sphere (size.x radius), 1 box (half sizes), 2 capsule (radius, height) turned by `rotation`.
  int32_t body(const std::string& name, int32_t bone, glm::vec3 at, uint8_t mode, uint8_t shape, glm::vec3 size,
               glm::vec3 rotation = glm::vec3(0.0f)) {
    PmxRigidBody r;
    r.name = name;
    r.name_en = name;
    r.bone = bone;
    r.position = at;
    r.rotation = rotation;
    r.mode = mode;
    r.shape = shape;
    r.size = size;
    r.mass = 1.0f;
    r.linear_damping = 0.5f;
    r.angular_damping = 0.5f;
    r.friction = 0.5f;
    r.group = mode == 0 ? 0 : 1;
    r.no_collide_mask = mode == 0 ? 0xFFFC : 0xFFFC;  // neither the anchors (0) nor the simulated (1) meet each other
    m.rigid_bodies.push_back(r);
    return int32_t(m.rigid_bodies.size() - 1);
  }
  void joint(int32_t a, int32_t b, glm::vec3 at, float limit, float spring, glm::vec3 move = glm::vec3(0.0f),
             float move_spring = 0.0f) {
    PmxJoint j;
    j.name = "j" + std::to_string(m.joints.size());
    j.name_en = j.name;
    j.rigid_a = a;
    j.rigid_b = b;
    j.position = at;
    j.rotate_lower = glm::vec3(-limit);
    j.rotate_upper = glm::vec3(limit);
    j.move_lower = -move;
    j.move_upper = move;
    j.spring_rotate = glm::vec3(spring);
    j.spring_move = glm::vec3(move_spring);
    m.joints.push_back(j);
  }
  // One triangle per bone so that a loader that wants a mesh has one.
  void mesh() {
    for (size_t b = 0; b < m.bones.size(); ++b) {
      for (int k = 0; k < 3; ++k) {
        PmxVertex v;
        v.position = m.bones[b].position + glm::vec3(k == 1 ? 0.1f : 0.0f, k == 2 ? 0.1f : 0.0f, 0.0f);
        v.normal = {0.0f, 0.0f, -1.0f};
        v.bone[0] = int32_t(b);
        m.vertices.push_back(v);
        m.indices.push_back(uint32_t(m.vertices.size() - 1));
      }
    }
    PmxMaterial mat;
    mat.name = "all";
    mat.index_count = int32_t(m.indices.size());
    m.materials.push_back(mat);
  }
};

// Ten links stretched out sideways from an anchor: gravity swings them down, springs and damping settle them.
PmxModel chain() {
  Builder b("chain");
  const int32_t root = b.bone("root", {0, 10, 0}, -1);
  int32_t previous = b.body("anchor", root, {0, 10, 0}, 0, 0, {0.3f, 0, 0});
  int32_t parent = root;
  glm::vec3 at(0, 10, 0);
  for (int k = 0; k < 10; ++k) {
    const glm::vec3 next = at + glm::vec3(0.7f, -0.1f, 0.0f);
    const int32_t bone = b.bone("c" + std::to_string(k), at, parent);
    const int32_t body = b.body("c" + std::to_string(k), bone, (at + next) * 0.5f, 1, 2, {0.15f, 0.5f, 0.0f},
                                {0.0f, 0.0f, PI / 2.0f});
    b.joint(previous, body, at, 0.5f, 10.0f);
    previous = body;
    parent = bone;
    at = next;
  }
  b.bone("c_tip", at, parent);
  b.mesh();
  return b.m;
}

// A skirt-like sheet: six strands of five links hung from a bar, each strand's bodies simulated with the bone's
// position kept (the usual setting of hair and hems), joined across with a little give in length.
PmxModel grid() {
  Builder b("grid");
  const int32_t root = b.bone("root", {0, 10, 0}, -1);
  const int32_t anchor = b.body("bar", root, {0, 10, 0}, 0, 1, {2.0f, 0.2f, 0.2f});
  int32_t bodies[6][5];
  for (int s = 0; s < 6; ++s) {
    glm::vec3 at(-1.75f + 0.7f * float(s), 10.0f, 0.0f);
    int32_t parent = root, previous = anchor;
    for (int k = 0; k < 5; ++k) {
      const glm::vec3 next = at + glm::vec3(0.0f, -0.8f, 0.25f);
      const std::string name = "g" + std::to_string(s) + "_" + std::to_string(k);
      const int32_t bone = b.bone(name, at, parent);
      const int32_t body = b.body(name, bone, (at + next) * 0.5f, 2, 1, {0.3f, 0.35f, 0.05f});
      b.joint(previous, body, at, 0.6f, 20.0f);
      bodies[s][k] = body;
      previous = body;
      parent = bone;
      at = next;
    }
    b.bone("g" + std::to_string(s) + "_tip", at, parent);
  }
  for (int s = 0; s + 1 < 6; ++s)
    for (int k = 0; k < 5; ++k) {
      const glm::vec3 at = (b.m.rigid_bodies[size_t(bodies[s][k])].position +
                            b.m.rigid_bodies[size_t(bodies[s + 1][k])].position) * 0.5f;
      b.joint(bodies[s][k], bodies[s + 1][k], at, 0.4f, 0.0f, glm::vec3(0.1f), 50.0f);
    }
  b.mesh();
  return b.m;
}

// One simulated body hung from a followed one: the smallest model that can twitch at rest.
PmxModel one() {
  Builder b("one");
  const int32_t root = b.bone("root", {0, 10, 0}, -1);
  const int32_t anchor = b.body("anchor", root, {0, 10, 0}, 0, 0, {0.3f, 0, 0});
  const int32_t bone = b.bone("bob", {0, 10, 0}, root);
  const int32_t body = b.body("bob", bone, {0, 9, 0}, 1, 0, {0.4f, 0, 0});
  b.joint(anchor, body, {0, 10, 0}, 0.8f, 5.0f);
  b.bone("bob_tip", {0, 8, 0}, bone);
  b.mesh();
  return b.m;
}

// Two links sticking out sideways, held up against joint limits of ±0.3 about z (±0.2 about x and y), no springs:
// how far a limit gives under a load.
PmxModel limit() {
  Builder b("limit");
  const int32_t root = b.bone("root", {0, 10, 0}, -1);
  int32_t previous = b.body("anchor", root, {0, 10, 0}, 0, 1, {0.5f, 0.5f, 0.5f});
  int32_t parent = root;
  for (int k = 0; k < 2; ++k) {
    const glm::vec3 at(2.0f * float(k), 10.0f, 0.0f);
    const int32_t bone = b.bone("l" + std::to_string(k), at, parent);
    const int32_t body = b.body("l" + std::to_string(k), bone, at + glm::vec3(1.0f, 0.0f, 0.0f), 1, 0, {0.3f, 0, 0});
    PmxJoint j;
    j.name = "j" + std::to_string(k);
    j.rigid_a = previous;
    j.rigid_b = body;
    j.position = at;
    j.rotate_lower = {-0.2f, -0.2f, -0.3f};
    j.rotate_upper = {0.2f, 0.2f, 0.3f};
    b.m.joints.push_back(j);
    previous = body;
    parent = bone;
  }
  b.bone("l_tip", {4, 10, 0}, parent);
  b.mesh();
  return b.m;
}

// The anchor slides and turns for 90 frames, then holds still to frame 1200: the frames after 90 show the rest.
VmdMotion sway() {
  VmdMotion v;
  VmdBoneTrack t;
  t.name = "root";
  for (uint32_t f = 0; f <= 90; f += 10) {
    VmdBoneKey k;
    k.frame = f;
    const float s = float(f) / 90.0f;
    const float fade = f == 90 ? 0.0f : 1.0f;
    k.translation = fade * glm::vec3(2.0f * std::sin(s * 2.0f * PI), 0.5f * std::sin(s * 4.0f * PI),
                                     1.5f * std::sin(s * 3.0f * PI));
    k.rotation = glm::angleAxis(fade * 0.5f * std::sin(s * 3.0f * PI), glm::normalize(glm::vec3(0.2f, 1.0f, 0.3f)));
    vmd_set_linear(k);
    t.keys.push_back(k);
  }
  VmdBoneKey hold = t.keys.back();  // still to the end, so that runtimes that stop at a motion's end play on
  hold.frame = REST_END;
  t.keys.push_back(hold);
  v.bones.push_back(t);
  v.last_frame = REST_END;
  return v;
}

bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string error;
  if (!mmd_write_file(path.c_str(), bytes, error)) {
    std::fprintf(stderr, "kdz-physcorpus: %s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kdz-physcorpus OUT_DIR\n"
                         "  writes chain.pmx, grid.pmx, one.pmx, limit.pmx and sway.vmd into OUT_DIR (which must exist)\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  const struct {
    const char* name;
    PmxModel model;
  } models[] = {{"chain", chain()}, {"grid", grid()}, {"one", one()}, {"limit", limit()}};
  for (const auto& m : models) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!pmx_write(m.model, bytes, error)) {
      std::fprintf(stderr, "kdz-physcorpus: %s: %s\n", m.name, error.c_str());
      return 1;
    }
    if (!write(dir + m.name + ".pmx", bytes)) return 1;
  }
  std::vector<uint8_t> bytes;
  vmd_write(sway(), bytes);
  return write(dir + "sway.vmd", bytes) ? 0 : 1;
}
