// The model runtime: a rig built from a PMX model, a VMD motion bound to it by name, the pose at a motion time
// (bone matrices, morph weights, material colours) and skinning on the CPU or the data a GPU skinning shader needs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include "platform/mmd/pmx.h"
#include "platform/mmd/vmd.h"

// Matrices are glm column-vector matrices in the model's own left-handed space (no axis is flipped).
// Order of one evaluation (mmd_pose_evaluate): motion keys (with the IK switches and visibility), morphs (groups into
// their children, bone morphs into the bones), the bones before physics in deform order (deform layer, index) with
// append and IK each at its bone's turn, physics (when the caller passes a simulation, physics.h: the simulated bodies
// move their bones and what hangs from them; without one those bones keep their motion pose), then the bones after
// physics likewise.

struct MmdRig {
  std::vector<PmxBone> bones;           // copy of the model's bones
  std::vector<int32_t> order;           // bone indices in deform order
  std::vector<int32_t> hierarchy;       // bone indices with every parent before its children
  std::vector<glm::vec3> offset;        // bind position relative to the parent's bind position
  std::vector<std::string> bone_cp932;  // bone names as CP932 bytes (empty when not encodable)
  std::vector<PmxMorph> morphs;         // copy of the model's morphs
  std::vector<std::string> morph_cp932;
  std::vector<PmxMaterial> materials;   // base material values for material morphs
  std::vector<uint8_t> ik_link;         // per bone: 1 if some IK moves it
  size_t after_physics_first = 0;       // index into `order` of the first bone deformed after physics
  size_t vertex_count = 0;              // vertices of the model
};

// Builds the rig. False with a message when the model cannot be posed (an index out of range, a parent cycle, an IK
// with an absurd link count).
bool mmd_rig_build(const PmxModel& model, MmdRig& rig, std::string& error);
int32_t mmd_find_bone(const MmdRig& rig, const std::string& utf8_name);   // -1 if none
int32_t mmd_find_morph(const MmdRig& rig, const std::string& utf8_name);  // -1 if none

// Which track of a motion drives each bone and morph. A VMD name matches a model name when their CP932 bytes are
// equal; a 15-byte VMD name (the field cut it) that equals no name matches the one model name whose CP932 bytes start
// with it, and nothing when several do.
struct MmdBinding {
  std::vector<int32_t> bone_track;   // per bone: index into VmdMotion::bones, -1 none
  std::vector<int32_t> morph_track;  // per morph: index into VmdMotion::morphs, -1 none
  std::vector<int32_t> ik_track;     // per bone: index into VmdMotion::iks (its on/off switch), -1 none
  int32_t unmatched_bone_tracks = 0, unmatched_morph_tracks = 0;  // tracks that drive nothing
  int32_t ambiguous_tracks = 0;      // cut names that several model names start with
};
void mmd_bind(const MmdRig& rig, const VmdMotion& motion, MmdBinding& binding);

// Material values after material morphs: base × multiply + add.
struct MmdMaterialState {
  glm::vec4 diffuse{1.0f};
  glm::vec3 specular{0.0f};
  float specular_power = 0.0f;
  glm::vec3 ambient{0.0f};
  glm::vec4 edge_color{0.0f};
  float edge_size = 0.0f;
  glm::vec4 texture_tint{1.0f}, sphere_tint{1.0f}, toon_tint{1.0f};  // multiply the texture colours
};

struct MmdPose {
  std::vector<glm::mat4> world;        // per bone: bone space to model space
  std::vector<glm::mat4> skin;         // per bone: world × inverse bind (bind pose to posed model space)
  std::vector<glm::quat> world_rotation;  // per bone: rotation part of world (SDEF)
  std::vector<float> morph_weight;     // per morph, groups folded in
  std::vector<MmdMaterialState> material;  // per material
  bool vertex_morphs_active = false;   // some vertex or UV morph has a non-zero weight
  bool visible = true;                 // the motion's visibility switch at this time (the model is drawn)
  // Working state of the evaluation, per bone.
  std::vector<glm::quat> motion_rotation, morph_rotation;  // from the keys and the bone morphs
  std::vector<glm::quat> append_rotation;     // rotation before IK: own motion × morph, times the append amount
  std::vector<glm::quat> ik_rotation;         // the IK's turn, in the parent's frame, applied after the rest
  std::vector<glm::quat> local_rotation;      // ik_rotation × append_rotation
  std::vector<glm::vec3> motion_translation, morph_translation;
  std::vector<glm::vec3> append_translation;  // own motion + morph, plus the append amount
  std::vector<glm::vec3> local_translation;   // offset from the bind position, in the parent's frame
  std::vector<uint8_t> ik_enabled;     // per bone: its IK runs (motion switch, and the caller's switch)
  std::vector<uint8_t> done;           // per bone: already transformed in this evaluation
  std::vector<int32_t> chain;          // scratch for IK
  std::vector<uint8_t> moved;          // scratch for IK
};

// What a caller may change in an evaluation.
struct MmdPhysics;
struct MmdPoseSwitches {
  bool ik = true;                      // false: no IK runs, every chain keeps its motion pose
  MmdPhysics* physics = nullptr;       // the model's simulation (physics.h), null: no physics
  int32_t physics_frames = 1;          // game frames the simulation advances in this evaluation (0: none)
};

// Sizes the pose for the rig and sets the bind pose.
void mmd_pose_init(const MmdRig& rig, MmdPose& pose);
// Evaluates the pose at `time` (motion frames; before the first key the first, after the last key the last).
// `motion` and `binding` may be null for the bind pose (IK still runs). `switches` null: the defaults.
void mmd_pose_evaluate(const MmdRig& rig, const VmdMotion* motion, const MmdBinding* binding, float time, MmdPose& pose,
                       const MmdPoseSwitches* switches = nullptr);

// Per-vertex skinning data, for the CPU and for a GPU shader. Bone slots that are -1 in the file hold bone 0 with
// weight 0; a vertex with no bone at all has four zero weights and stays in its bind position (a GPU shader should
// do the same). QDEF is skinned as BDEF4. SDEF vertices whose C, R0 and R1 coincide are skinned as BDEF2.
struct MmdMesh {
  std::vector<glm::vec3> position, normal;  // bind pose
  std::vector<glm::vec2> uv;
  std::vector<glm::vec4> add_uv[4];          // additional UVs (empty beyond the model's count)
  std::vector<glm::ivec4> bone;              // four bone indices
  std::vector<glm::vec4> weight;             // four weights summing to 1 (BDEF4 sums other than 1 are rescaled)
  std::vector<uint8_t> sdef;                 // 1: skin with SDEF (bones 0 and 1, weights 0 and 1)
  std::vector<glm::vec3> sdef_c, sdef_r0, sdef_r1;  // C and the corrected midpoints (C+R0')/2, (C+R1')/2
};
bool mmd_mesh_build(const PmxModel& model, MmdMesh& mesh, std::string& error);

// Positions and texture coordinates with the pose's vertex and UV morphs added (out arrays sized to the mesh).
void mmd_morph_vertices(const MmdRig& rig, const MmdPose& pose, const MmdMesh& mesh, std::vector<glm::vec3>& position,
                        std::vector<glm::vec2>& uv);
// CPU skinning of `position` (bind pose, perhaps morphed) and the mesh normals into out_* (count = mesh size).
void mmd_skin(const MmdMesh& mesh, const MmdPose& pose, const glm::vec3* position, glm::vec3* out_position,
              glm::vec3* out_normal);
// The same for vertices first .. end - 1 only (end is cut to the mesh size); ranges that do not overlap may be
// skinned on different threads at once.
void mmd_skin_range(const MmdMesh& mesh, const MmdPose& pose, const glm::vec3* position, glm::vec3* out_position,
                    glm::vec3* out_normal, size_t first, size_t end);
