// The default boxers: skeleton, meshes, key poses and motions, built in memory and written as PMX and VMD files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include "platform/mmd/pmx.h"
#include "platform/mmd/vmd.h"

namespace boxers {

constexpr float PI = 3.14159265358979f;

// Body measurements in model units. The model stands on y = 0 facing -Z with its left side (the 左 bones) at +X,
// legs straight down and arms hanging outwards and down in the usual MMD rest pose.
struct Proportions {
  float ankle_y = 0.8f;        // ankle joint height
  float knee_y = 3.7f;         // knee joint height
  float hip_y = 6.6f;          // thigh joint height
  float hip_x = 0.72f;         // thigh joints' distance from the middle
  float toe_z = -1.35f;        // toe tip, forward of the ankle
  float center_y = 6.9f;       // センター: the body's pivot
  float waist_y = 7.3f;        // 上半身 and 下半身
  float chest_y = 8.7f;        // 上半身2
  float neck_y = 10.65f;       // 首
  float head_y = 11.15f;       // 頭
  float shoulder_x = 0.35f;    // 肩 (collar)
  float shoulder_y = 10.45f;
  float arm_x = 1.45f;         // 腕 (shoulder joint)
  float arm_y = 10.25f;
  float arm_drop_deg = 37.0f;  // the rest arms' angle below the horizontal
  float upper_arm = 2.2f;      // shoulder joint to elbow
  float forearm = 2.05f;       // elbow to wrist
  float glove_reach = 0.7f;    // wrist to the glove's centre
};

// The bones the generator makes, in table order.
enum BoneId : int {
  BRoot, BCenter, BLower, BUpper, BUpper2, BNeck, BHead,
  BShoulderL, BArmL, BElbowL, BWristL, BGloveL,
  BShoulderR, BArmR, BElbowR, BWristR, BGloveR,
  BLegL, BKneeL, BAnkleL, BToeL,
  BLegR, BKneeR, BAnkleR, BToeR,
  BLegIkL, BToeIkL, BLegIkR, BToeIkR,
  BoneCount
};
// Japanese (model and motion) name of each bone.
extern const char* const bone_names[BoneCount];

std::vector<PmxBone> make_skeleton(const Proportions& p);

// The whole model of a side (1 Red, 2 Blue).
PmxModel make_boxer_model(int side, const Proportions& p);

// A pose as the motion stores it: per bone, its rotation and its offset from the bind position, both in the
// parent's space.
struct BonePose {
  glm::quat rot[BoneCount];
  glm::vec3 move[BoneCount];
};
// Model-space placement of every bone for a pose (the generator's own forward kinematics; IK bones just follow).
struct BoneWorld {
  glm::quat rot[BoneCount];
  glm::vec3 pos[BoneCount];
};
void forward_kinematics(const std::vector<PmxBone>& bones, const BonePose& pose, BoneWorld& out);

// The motion of BoxerState `state` (0..15), fitted to these proportions.
VmdMotion make_motion(int state, const Proportions& p);
// Length in frames of each state's motion.
int motion_length(int state);

// The spark point a blow of this state lands on, in the attacker's model space, and the launch frames.
struct BlowCheck {
  int state;              // punch state
  int frames[2];          // launch frames (the second -1 when there is one)
  glm::vec3 target;       // spark point on the opponent, attacker's model space
  int glove_bone;         // BGloveL or BGloveR
};
extern const BlowCheck blow_checks[4];

// Writes player_red.pmx, player_blue.pmx and their sixteen motions each into `dir`. False with a message on failure.
bool write_boxers(const std::string& dir, std::string& error);

}  // namespace boxers
