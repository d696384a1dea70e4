// kdz-ponytail: writes a copy of a PMX model with a ponytail of simulated rigid bodies hung from its head bone, to try
// the model physics with any model in the game or the inspector.
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/mmd/mmd_write.h"
#include "platform/mmd/pmx.h"
#include "tool_common.h"

namespace {

constexpr int LINKS = 6;           // bones and simulated bodies in the tail
constexpr float LINK = 0.9f;       // length of one link
constexpr float HALF_WIDTH = 0.35f;

// A box around the segment from `a` to `b`, skinned to `bone`, added to the model's vertices and indices.
void add_box(PmxModel& m, glm::vec3 a, glm::vec3 b, float half, int32_t bone) {
  const uint32_t first = uint32_t(m.vertices.size());
  for (int k = 0; k < 8; ++k) {
    PmxVertex v;
    const glm::vec3 end = (k & 4) ? b : a;
    v.position = end + glm::vec3((k & 1) ? half : -half, 0.0f, (k & 2) ? half : -half);
    v.normal = glm::normalize(glm::vec3((k & 1) ? 1.0f : -1.0f, 0.0f, (k & 2) ? 1.0f : -1.0f));
    v.weight_type = PmxBdef1;
    v.bone[0] = bone;
    m.vertices.push_back(v);
  }
  const uint32_t faces[12][3] = {{0, 1, 5}, {0, 5, 4}, {1, 3, 7}, {1, 7, 5}, {3, 2, 6}, {3, 6, 7},
                                 {2, 0, 4}, {2, 4, 6}, {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};
  for (const auto& f : faces)
    for (uint32_t i : f) m.indices.push_back(first + i);
}

constexpr const char* USAGE =
    "usage: kdz-ponytail IN.pmx HEAD_BONE OUT.pmx\n"
    "       kdz-ponytail --help | --version\n"
    "  writes IN with a tail of six simulated bodies hanging from HEAD_BONE (a UTF-8 name)\n";

// The command line: -1 to go on, or the exit status (2 for wrong arguments).
int check_args(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] == '-' && argv[i][1] != '\0')
      return tool::wrong_argument("kdz-ponytail", std::string("unknown option '") + argv[i] + "'", USAGE);
  if (argc != 4)
    return tool::wrong_argument("kdz-ponytail", argc < 4 ? "IN.pmx, HEAD_BONE and OUT.pmx are needed"
                                                          : std::string("one argument too many: '") + argv[4] + "'",
                                USAGE);
  return -1;
}

// Gives the model a tail of LINKS simulated links hanging from bone `head`.
void add_ponytail(PmxModel& m, int32_t head) {
  // The tail starts at the back of the head, a little above the head bone, and sticks out backwards (+Z).
  const glm::vec3 start = m.bones[size_t(head)].position + glm::vec3(0.0f, 1.2f, 1.0f);
  const int32_t first_bone = int32_t(m.bones.size());
  const size_t first_index = m.indices.size();
  PmxRigidBody anchor;
  anchor.name = "ponytail anchor";
  anchor.bone = head;
  anchor.shape = 0;
  anchor.size = {0.4f, 0, 0};
  anchor.position = start;
  anchor.mode = 0;
  anchor.group = 0;
  anchor.no_collide_mask = 0;
  const int32_t anchor_body = int32_t(m.rigid_bodies.size());
  m.rigid_bodies.push_back(anchor);
  glm::vec3 at = start;
  for (int k = 0; k < LINKS; ++k) {
    const glm::vec3 next = at + glm::normalize(glm::vec3(0.0f, -0.3f, 1.0f)) * LINK;
    PmxBone b;
    b.name = "ponytail" + std::to_string(k + 1);
    b.name_en = b.name;
    b.position = at;
    b.parent = k == 0 ? head : first_bone + k - 1;
    b.flags |= PmxTailIsBone;
    b.tail_bone = -1;
    m.bones.push_back(b);
    const int32_t bone = first_bone + k;
    add_box(m, at, next, HALF_WIDTH * (1.0f - 0.1f * float(k)), bone);
    PmxRigidBody r;
    r.name = b.name;
    r.bone = bone;
    r.shape = 2;
    r.size = {0.3f, LINK * 0.5f, 0};
    r.position = (at + next) * 0.5f;
    const glm::vec3 d = glm::normalize(next - at);
    r.rotation = {std::atan2(d.z, -d.y) * -1.0f, 0.0f, 0.0f};  // the capsule's Y axis along the link
    r.mass = 0.4f;
    r.linear_damping = 0.6f;
    r.angular_damping = 0.6f;
    r.friction = 0.5f;
    r.mode = 1;
    r.group = 1;
    r.no_collide_mask = 0;
    m.rigid_bodies.push_back(r);
    PmxJoint j;
    j.name = "ponytail joint" + std::to_string(k + 1);
    j.rigid_a = k == 0 ? anchor_body : int32_t(m.rigid_bodies.size()) - 2;
    j.rigid_b = int32_t(m.rigid_bodies.size()) - 1;
    j.position = at;
    j.rotate_lower = {-0.6f, -0.3f, -0.6f};
    j.rotate_upper = {0.6f, 0.3f, 0.6f};
    j.spring_rotate = {20.0f, 20.0f, 20.0f};
    m.joints.push_back(j);
    at = next;
  }
  // The tail's faces join the last material (its colour and texture).
  if (!m.materials.empty()) m.materials.back().index_count += int32_t(m.indices.size() - first_index);
  if (m.vertices.size() > 65535) m.vertex_index_size = 4;
  if (m.bones.size() > 127 && m.bone_index_size < 2) m.bone_index_size = 2;
}

}  // namespace

int main(int argc, char** argv) {
  tool::catch_signals("kdz-ponytail");
  const int asked = tool::standard_args(argc, argv, "kdz-ponytail", USAGE);
  if (asked >= 0) return asked;
  if (const int wrong = check_args(argc, argv); wrong >= 0) return wrong;
  PmxModel m;
  std::string error;
  if (!pmx_read_file(argv[1], m, error)) {
    std::fprintf(stderr, "kdz-ponytail: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  int32_t head = -1;
  for (size_t i = 0; i < m.bones.size(); ++i)
    if (m.bones[i].name == argv[2]) head = int32_t(i);
  if (head < 0) {
    std::fprintf(stderr, "kdz-ponytail: no bone %s\n", argv[2]);
    return 1;
  }
  add_ponytail(m, head);
  std::vector<uint8_t> bytes;
  if (!pmx_write(m, bytes, error) || !tool::write_output(argv[3], bytes, error)) {
    std::fprintf(stderr, "kdz-ponytail: %s: %s\n", argv[3], error.c_str());
    return 1;
  }
  std::printf("%s: %d bones, %d rigid bodies, %d joints\n", argv[3], int(m.bones.size()), int(m.rigid_bodies.size()),
              int(m.joints.size()));
  return 0;
}
