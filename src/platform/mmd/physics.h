// Rigid bodies and joints of a PMX model simulated with Bullet: building the world, starting it again from the
// animated pose, and the pose stage that steps it and writes the simulated bones back.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <glm/glm.hpp>

#include "platform/mmd/pmx.h"

struct MmdRig;
struct MmdPose;
struct MmdPhysics;  // one model's simulation (opaque: the Bullet world lives behind it)

struct MmdPhysicsDelete {
  void operator()(MmdPhysics* p) const;
};
using MmdPhysicsPtr = std::unique_ptr<MmdPhysics, MmdPhysicsDelete>;

// The simulation's clock: every evaluation advances whole game frames of 1/60 s, each cut into equal sub-steps.
constexpr float MMD_PHYSICS_FRAME = 1.0f / 60.0f;  // seconds per game frame
constexpr int32_t MMD_PHYSICS_SUBSTEPS = 1;        // sub-steps per game frame
constexpr float MMD_PHYSICS_GRAVITY = 98.0f;       // model units per second squared, downward (-Y)

// Builds the simulation of `model` (the rig built from it). Records that cannot be simulated are skipped, one line
// each in `messages`: a body with an unknown shape or a size, place or angle that is not finite and positive, a joint
// whose bodies are missing, the same, or skipped, or whose values are not finite. A simulated body with a mass that is
// not finite, not positive or absurd follows its bone instead. Null when nothing is left to simulate, or when the
// model has more than 2048 bodies or 4096 joints (one message).
MmdPhysicsPtr mmd_physics_create(const PmxModel& model, const MmdRig& rig, std::string& messages);

// The next evaluation starts the simulation again from the animated pose: bodies placed, velocities zero.
void mmd_physics_reset(MmdPhysics& physics);

// What a test, a tool or a benchmark may look at.
struct MmdPhysicsInfo {
  int32_t bodies = 0;        // bodies simulated or followed (skipped records not counted)
  int32_t dynamic = 0;       // of them, moved by the simulation
  int32_t joints = 0;        // joints built
  int64_t resets = 0;        // times the simulation started again (asked for, a jump of the pose, a runaway value)
  int64_t runaways = 0;      // of the resets, those for a value not finite or a body beyond its bound
  float bound = 0.0f;        // how far a body may stray from its animated place before the simulation starts again
  int32_t level = 0;         // MmdPhysicsLevel: how far the cost ceiling has lightened the simulation
  float step_ms = 0.0f;      // CPU time of a step, the mean of the last window measured against the ceiling
};
MmdPhysicsInfo mmd_physics_info(const MmdPhysics& physics);

// How much of the simulation runs: everything; no collisions for simulated bodies (joints and springs only); also
// fewer solver passes; nothing (the bones keep their motion pose). A model whose bodies overlap in too many pairs that
// may collide starts without collisions (with a message from mmd_physics_create).
enum MmdPhysicsLevel : int32_t {
  MmdPhysicsFull = 0, MmdPhysicsNoCollision = 1, MmdPhysicsLight = 2, MmdPhysicsOff = 3,
};

// Sets a ceiling on the CPU time of one game frame's step (0: none, the default). It is measured at once, with a few
// steps from the bind pose, and then over every window of 30 evaluations; while the mean cost stays above the ceiling
// the simulation steps down a level, with a note (mmd_physics_take_notes). The next evaluation starts again from the
// animated pose. Without a ceiling the simulation never depends on time.
void mmd_physics_set_budget(MmdPhysics& physics, float ms);
// The notes of the levels stepped down since the last call, one line each ("" when none).
std::string mmd_physics_take_notes(MmdPhysics& physics);

// Model-space transform of the body made from PMX rigid body `index` after the last evaluation, and whether it
// exists (false for a skipped record or an index out of range).
bool mmd_physics_body_world(const MmdPhysics& physics, int32_t index, glm::mat4& world);
// Where the body would be if it followed its bone exactly (its animated place) after the last evaluation.
bool mmd_physics_body_target(const MmdPhysics& physics, int32_t index, glm::mat4& world);

// The pose stage (called by mmd_pose_evaluate between the bones before and after physics): places the followed
// bodies, advances `frames` game frames (0: no step, the bodies are only placed), checks the results and moves the
// bones of the simulated bodies, then the bones that hang from them.
void mmd_physics_stage(const MmdRig& rig, MmdPose& pose, MmdPhysics& physics, int32_t frames);
