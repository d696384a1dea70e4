// The SDL kit's model records, shared by the loading and the drawing files of the kit's models.
#pragma once
#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>
#include <glm/glm.hpp>

#include "platform/mmd/physics.h"
#include "platform/mmd/pose.h"

// One motion found beside a model, bound to the model's bones and morphs by name.
struct SdlkMotion {
  std::string path;       // where it was read from
  bool ok = false;        // false: the file could not be read; attaching it fails
  VmdMotion motion;       // its keys
  MmdBinding binding;     // its tracks against this model
};

// One attachment of a motion to a model.
struct SdlkAttachment {
  int32_t motion = -1;    // index into SdlkModel::motions, -1: the slot is free
  float time = 0.0f;      // motion frames, kept between 0 and the motion's last key frame
  uint64_t order = 0;     // when it was attached; the latest live attachment poses the model
};

// The GL side of a material: its textures (0 none) and its share of the index buffer.
struct SdlkGpuMaterial {
  GLuint texture = 0;     // diffuse texture, 0 when the model has none or its file is missing
  bool texture_opaque = true;  // the texture has no texel with alpha below 255 (or there is none)
  GLuint sphere = 0;      // sphere map, 0 when none
  int32_t first = 0;      // first index
  int32_t count = 0;      // index count
  int32_t reduced_first = 0;  // the same surface with fewer triangles (simplified at loading): first index
  int32_t reduced_count = 0;  // and its index count; drawn while the scene runs at reduced detail
  uint32_t lowest = 0, highest = 0;  // the GL vertices its indices span
  uint32_t reduced_lowest = 0, reduced_highest = 0;  // and those its reduced indices span
};

// A loaded model: its file contents, the rig and mesh of the runtime, its motions, placement, pose and GL objects.
struct SdlkModel {
  std::string path;                     // the path it was loaded from
  PmxModel pmx;                         // the file as read
  MmdRig rig;                           // bones and morphs for posing
  MmdMesh mesh;                         // per-vertex skinning data
  std::vector<SdlkMotion> motions;      // motion numbers 0, 1, 2 ...
  std::vector<SdlkAttachment> attachments;  // attach indices
  uint64_t attach_counter = 0;          // counts attachments, for SdlkAttachment::order
  glm::vec3 position{0.0f};             // where it stands
  glm::vec3 rotation{0.0f};             // angles about x, y, z in radians
  MmdPose pose;                         // the current pose
  bool pose_dirty = true;               // the pose must be evaluated again before drawing
  MmdPhysicsPtr physics;                // its rigid bodies and joints, null when it has nothing to simulate
  int64_t physics_frame = -1;           // frames presented when the simulation last advanced, -1: never
  uint64_t physics_order = 0;           // the posing attachment then (SdlkAttachment::order)
  float physics_time = 0.0f;            // and its motion time
  bool skin_dirty = true;               // the pose changed since the vertices were last skinned
  bool morphed_last = false;            // the texture coordinate buffer holds morphed coordinates
  // GL objects: edge scales then material numbers (static), texture coordinates, skinned positions then normals,
  // indices (into the GL vertices)
  GLuint vao = 0, static_vbo = 0, uv_vbo = 0, dynamic_vbo = 0, ibo = 0;
  // The GL vertices: one copy of a model vertex for each material that uses it, so each copy carries its material's
  // number and the material pass takes its colour from a table by that number. Empty: the GL vertices are the
  // model's own (no vertex is shared between materials).
  std::vector<uint32_t> gl_source;      // per GL vertex past the model's own, the model vertex it copies
  std::vector<glm::vec3> gl_staging;    // those copies' skinned positions then normals, for their upload
  std::vector<glm::vec2> gl_uv_staging; // those copies' morphed texture coordinates
  std::vector<GLuint> textures;         // per texture of the file, 0 when missing (shared between models)
  std::vector<SdlkGpuMaterial> materials;
  std::vector<glm::vec3> morph_position; // scratch for vertex morphs
  std::vector<glm::vec2> morph_uv;
  std::vector<glm::vec3> skinned_position, skinned_normal;  // the last skinned vertices (model space)
};

// The model of a handle, or null for -1 or a handle that is not live.
SdlkModel* sdlk_model(int32_t handle);
// The attachment whose motion poses the model now, or null.
const SdlkAttachment* sdlk_posing_attachment(const SdlkModel& model);
// Evaluates the pose if anything changed since the last evaluation.
void sdlk_update_pose(SdlkModel& model);
// The model-to-world matrix from its position and rotation.
glm::mat4 sdlk_model_matrix(const SdlkModel& model);

// Morphs and skins the current pose into skinned_position and skinned_normal (sdl_model_skin.cpp).
void sdlk_skin_model(SdlkModel& model);

// Simplifies every material's triangles over the model's own vertices and appends their indices to `indices`,
// setting each material's reduced_first and reduced_count (sdl_model_detail.cpp). The materials' first and count
// must be set and every index checked against the vertices.
void sdlk_build_reduced_detail(SdlkModel& model, std::vector<uint32_t>& indices);

// The most materials one draw of the material pass covers (the length of its programs' table of colours).
constexpr int SDLK_MODEL_DRAW_MATERIALS = 64;

// A model program and its uniform locations (sdl_model_shaders.cpp); -1 for a uniform the program does not use.
struct SdlkModelProgram {
  GLuint id = 0;                          // 0: not compiled
  GLint mvp = -1, model_view = -1, half_screen = -1;  // placing the vertices
  GLint edge_px = -1, edge_color = -1;    // the edges' width and colour
  GLint diffuse = -1, first_material = -1;  // the materials' diffuse colours, and the number of the first of them
  GLint texture_tint = -1, sphere_tint = -1;  // a material's tints
  uint64_t placed = 0;                    // the model draw that last set its placing uniforms
};
// Compiles (once) the opaque and translucent programs for one kind of draw: a material's (textured or not, its sphere
// mode: 1 multiply, 2 add, anything else none) or the edges'; false when GL fails.
bool sdlk_model_programs_ready(bool edge, bool textured, int sphere_mode);
// The program for a kind of draw, or null when it was not made ready.
SdlkModelProgram* sdlk_model_program(bool edge, bool textured, int sphere_mode, bool translucent);

// GL side (sdl_model_gpu.cpp). Creates the buffers and textures; false when GL fails.
bool sdlk_model_upload(SdlkModel& model);
// Releases the GL objects of a model.
void sdlk_model_release_gpu(SdlkModel& model);
// Draws with the current camera.
void sdlk_model_draw(SdlkModel& model);
