// PMX 2.0/2.1 models as plain records, and the reader that fills them from a file's bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// Coordinates are kept as the file holds them: left-handed, +Y up, V of texture coordinates downward.
// Texts are UTF-8 whatever the file's encoding. Indices that may be "none" hold -1.

enum PmxWeightType : uint8_t { PmxBdef1 = 0, PmxBdef2 = 1, PmxBdef4 = 2, PmxSdef = 3, PmxQdef = 4 };

struct PmxVertex {
  glm::vec3 position{0.0f};  // model space
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec2 uv{0.0f};        // V downward
  glm::vec4 add_uv[4]{};     // additional UVs; the first add_uv_count are in the file
  uint8_t weight_type = PmxBdef1;
  int32_t bone[4]{-1, -1, -1, -1};   // BDEF1 uses [0]; BDEF2/SDEF [0..1]; BDEF4/QDEF [0..3]; -1 none
  float weight[4]{1.0f, 0.0f, 0.0f, 0.0f};  // BDEF2/SDEF: weight[1] = 1 - weight[0] after reading
  glm::vec3 sdef_c{0.0f}, sdef_r0{0.0f}, sdef_r1{0.0f};  // SDEF centre and the two reference points
  float edge_scale = 1.0f;
};

enum PmxMaterialFlag : uint8_t {
  PmxDoubleSided = 0x01, PmxGroundShadow = 0x02, PmxCastSelfShadow = 0x04, PmxReceiveSelfShadow = 0x08,
  PmxDrawEdge = 0x10, PmxVertexColour = 0x20, PmxDrawPoints = 0x40, PmxDrawLines = 0x80,
};

struct PmxMaterial {
  std::string name, name_en;
  glm::vec4 diffuse{1.0f};       // RGBA
  glm::vec3 specular{0.0f};
  float specular_power = 0.0f;
  glm::vec3 ambient{0.0f};
  uint8_t flags = 0;             // PmxMaterialFlag bits
  glm::vec4 edge_color{0.0f, 0.0f, 0.0f, 1.0f};
  float edge_size = 1.0f;
  int32_t texture = -1;          // index into PmxModel::textures, -1 none
  int32_t sphere_texture = -1;   // index into PmxModel::textures, -1 none
  uint8_t sphere_mode = 0;       // 0 off, 1 multiply, 2 add, 3 sub-texture
  uint8_t shared_toon = 0;       // 0: toon is a texture index; 1: toon is 0..9 for toon01..toon10.bmp
  int32_t toon = -1;             // see shared_toon
  std::string memo;
  int32_t index_count = 0;       // this material draws the next index_count entries of PmxModel::indices
};

enum PmxBoneFlag : uint16_t {
  PmxTailIsBone = 0x0001, PmxRotatable = 0x0002, PmxMovable = 0x0004, PmxVisible = 0x0008,
  PmxOperable = 0x0010, PmxIk = 0x0020, PmxLocalAppend = 0x0080, PmxAppendRotation = 0x0100,
  PmxAppendTranslation = 0x0200, PmxFixedAxis = 0x0400, PmxLocalAxes = 0x0800,
  PmxAfterPhysics = 0x1000, PmxExternalParent = 0x2000,
};

struct PmxIkLink {
  int32_t bone = -1;              // the link bone
  uint8_t has_limit = 0;          // 1: the rotation is kept between lower and upper
  glm::vec3 lower{0.0f}, upper{0.0f};  // Euler angles about X, Y, Z in radians
};

struct PmxBone {
  std::string name, name_en;
  glm::vec3 position{0.0f};       // model space, bind pose
  int32_t parent = -1;
  int32_t layer = 0;              // deform layer
  uint16_t flags = PmxRotatable | PmxVisible | PmxOperable;  // PmxBoneFlag bits
  int32_t tail_bone = -1;         // with PmxTailIsBone
  glm::vec3 tail_offset{0.0f};    // without PmxTailIsBone
  int32_t append_parent = -1;     // with PmxAppendRotation or PmxAppendTranslation
  float append_ratio = 0.0f;      // may be negative
  glm::vec3 fixed_axis{0.0f};     // with PmxFixedAxis
  glm::vec3 local_x{1.0f, 0.0f, 0.0f}, local_z{0.0f, 0.0f, 1.0f};  // with PmxLocalAxes
  int32_t external_key = 0;       // with PmxExternalParent
  int32_t ik_target = -1;         // with PmxIk: the end effector bone
  int32_t ik_loops = 0;           // with PmxIk: iterations
  float ik_limit_angle = 0.0f;    // with PmxIk: per-step angle limit, radians
  std::vector<PmxIkLink> ik_links;  // with PmxIk: from the effector side towards the root
};

enum PmxMorphType : uint8_t {
  PmxMorphGroup = 0, PmxMorphVertex = 1, PmxMorphBone = 2, PmxMorphUv = 3,
  PmxMorphAddUv1 = 4, PmxMorphAddUv2 = 5, PmxMorphAddUv3 = 6, PmxMorphAddUv4 = 7,
  PmxMorphMaterial = 8, PmxMorphFlip = 9, PmxMorphImpulse = 10,
};

struct PmxGroupOffset { int32_t morph = -1; float ratio = 0.0f; };           // group and flip morphs
struct PmxVertexOffset { int32_t vertex = 0; glm::vec3 offset{0.0f}; };
struct PmxBoneOffset { int32_t bone = -1; glm::vec3 translation{0.0f}; glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f}; };
struct PmxUvOffset { int32_t vertex = 0; glm::vec4 offset{0.0f}; };            // UV and additional-UV morphs
struct PmxMaterialOffset {
  int32_t material = -1;          // -1: every material
  uint8_t operation = 0;          // 0 multiply, 1 add
  glm::vec4 diffuse{0.0f};
  glm::vec3 specular{0.0f};
  float specular_power = 0.0f;
  glm::vec3 ambient{0.0f};
  glm::vec4 edge_color{0.0f};
  float edge_size = 0.0f;
  glm::vec4 texture_tint{0.0f}, sphere_tint{0.0f}, toon_tint{0.0f};
};
struct PmxImpulseOffset { int32_t rigid_body = -1; uint8_t local = 0; glm::vec3 velocity{0.0f}, torque{0.0f}; };

struct PmxMorph {
  std::string name, name_en;
  uint8_t panel = 4;              // 0 system, 1 brow, 2 eye, 3 mouth, 4 other
  uint8_t type = PmxMorphVertex;  // PmxMorphType; only the matching list below is filled
  std::vector<PmxGroupOffset> group;     // group and flip
  std::vector<PmxVertexOffset> vertex;
  std::vector<PmxBoneOffset> bone;
  std::vector<PmxUvOffset> uv;           // UV and additional UV 1..4
  std::vector<PmxMaterialOffset> material;
  std::vector<PmxImpulseOffset> impulse;
};

struct PmxFrameItem { uint8_t is_morph = 0; int32_t index = -1; };  // a bone (0) or a morph (1)
struct PmxDisplayFrame {
  std::string name, name_en;
  uint8_t special = 0;
  std::vector<PmxFrameItem> items;
};

struct PmxRigidBody {
  std::string name, name_en;
  int32_t bone = -1;
  uint8_t group = 0;
  uint16_t no_collide_mask = 0;
  uint8_t shape = 0;              // 0 sphere, 1 box, 2 capsule
  glm::vec3 size{0.0f}, position{0.0f}, rotation{0.0f};
  float mass = 0.0f, linear_damping = 0.0f, angular_damping = 0.0f, restitution = 0.0f, friction = 0.0f;
  uint8_t mode = 0;               // 0 follows its bone, 1 physics, 2 physics with bone position
};

struct PmxJoint {
  std::string name, name_en;
  uint8_t type = 0;               // 0 spring 6DOF
  int32_t rigid_a = -1, rigid_b = -1;
  glm::vec3 position{0.0f}, rotation{0.0f};
  glm::vec3 move_lower{0.0f}, move_upper{0.0f}, rotate_lower{0.0f}, rotate_upper{0.0f};
  glm::vec3 spring_move{0.0f}, spring_rotate{0.0f};
};

struct PmxModel {
  float version = 2.0f;           // 2.0 or 2.1
  uint8_t encoding = 0;           // 0 UTF-16LE, 1 UTF-8 (the reader records it; the writer uses it)
  uint8_t add_uv_count = 0;       // 0..4
  uint8_t vertex_index_size = 4;  // 1, 2 or 4 (unsigned at 1 and 2 bytes)
  uint8_t texture_index_size = 1, material_index_size = 1, bone_index_size = 2, morph_index_size = 2,
          rigid_index_size = 1;   // 1, 2 or 4, signed, -1 none
  std::string name, name_en, comment, comment_en;
  std::vector<PmxVertex> vertices;
  std::vector<uint32_t> indices;  // triangles, three per face
  std::vector<std::string> textures;  // paths relative to the model file, '\\' or '/' separators as stored
  std::vector<PmxMaterial> materials;
  std::vector<PmxBone> bones;
  std::vector<PmxMorph> morphs;
  std::vector<PmxDisplayFrame> frames;
  std::vector<PmxRigidBody> rigid_bodies;
  std::vector<PmxJoint> joints;
};

// Reads a PMX 2.0 or 2.1 file (2.1 soft bodies are skipped). Every count is checked against the bytes that remain and
// every index against its table. On failure answers false with a message in `error`; `out` is then unspecified.
bool pmx_read(const uint8_t* data, size_t size, PmxModel& out, std::string& error);
// Reads the whole file at `path` and then pmx_read. Files above 512 MiB are refused.
bool pmx_read_file(const char* path, PmxModel& out, std::string& error);

// Reads a whole file into `out` (shared by the readers). False with a message on failure or above `max_size` bytes.
bool mmd_read_file_bytes(const char* path, size_t max_size, std::vector<uint8_t>& out, std::string& error);
