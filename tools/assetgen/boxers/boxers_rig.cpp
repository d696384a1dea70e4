// The boxers' skeleton on the standard MMD bone names, and the generator's forward kinematics.
#include <cmath>
#include "boxers_gen.h"

namespace boxers {

// Builds the boxers' bind-pose skeleton and turns a pose of local rotations and offsets into
// model-space bone transforms. The skeleton is one flat table indexed by bone id, and the two name
// tables share that index, so the ids and both name lists must keep the same order. make_skeleton
// fills the table from the body proportions, mirroring arms and legs from one loop.
// forward_kinematics then walks it from the root down, and the pose solver calls it again after
// changing rotations, since earlier results no longer match.
const char* const bone_names[BoneCount] = {
    "全ての親", "センター", "下半身", "上半身", "上半身2", "首", "頭",
    "左肩", "左腕", "左ひじ", "左手首", "左グローブ",
    "右肩", "右腕", "右ひじ", "右手首", "右グローブ",
    "左足", "左ひざ", "左足首", "左つま先",
    "右足", "右ひざ", "右足首", "右つま先",
    "左足ＩＫ", "左つま先ＩＫ", "右足ＩＫ", "右つま先ＩＫ",
};

namespace {

const char* const bone_names_en[BoneCount] = {
    "master", "center", "lower body", "upper body", "upper body2", "neck", "head",
    "shoulder_L", "arm_L", "elbow_L", "wrist_L", "glove_L",
    "shoulder_R", "arm_R", "elbow_R", "wrist_R", "glove_R",
    "leg_L", "knee_L", "ankle_L", "toe_L",
    "leg_R", "knee_R", "ankle_R", "toe_R",
    "leg IK_L", "toe IK_L", "leg IK_R", "toe IK_R",
};



// The position is in model space, not relative to the parent; forward_kinematics subtracts the
// parent's position itself. Tails are left for the caller to set afterwards.
PmxBone bone(int id, int parent, glm::vec3 pos, uint16_t flags) {
  PmxBone b;
  b.name = bone_names[id];
  b.name_en = bone_names_en[id];
  b.parent = parent;
  b.position = pos;
  b.flags = flags;
  return b;
}

}  // namespace

// The table is sized first and filled by id, so the order of assignments is free, but a parent's
// id must be lower than its child's.
std::vector<PmxBone> make_skeleton(const Proportions& p) {
  const uint16_t shown = PmxRotatable | PmxVisible | PmxOperable;
  const uint16_t movable = shown | PmxMovable;
  std::vector<PmxBone> b(BoneCount);
  b[BRoot] = bone(BRoot, -1, {0, 0, 0}, movable);
  b[BCenter] = bone(BCenter, BRoot, {0, p.center_y, 0}, movable);
  b[BLower] = bone(BLower, BCenter, {0, p.waist_y, 0}, shown);
  b[BUpper] = bone(BUpper, BCenter, {0, p.waist_y, 0}, shown);
  b[BUpper2] = bone(BUpper2, BUpper, {0, p.chest_y, 0}, shown);
  b[BNeck] = bone(BNeck, BUpper2, {0, p.neck_y, 0}, shown);
  b[BHead] = bone(BHead, BNeck, {0, p.head_y, 0}, shown);

  const float drop = p.arm_drop_deg * PI / 180.0f;
  for (int s = 0; s < 2; ++s) {
    const float sx = s == 0 ? 1.0f : -1.0f;  // left at +X
    // Distance from a left arm bone to its right twin, 5 by the name table. It works only while
    // both sides list their bones in the same order.
    const int o = s == 0 ? 0 : BShoulderR - BShoulderL;
    // With a drop of 30 degrees the left arm points along (0.866, -0.5, 0) and the right along
    // (-0.866, -0.5, 0).
    const glm::vec3 dir(sx * std::cos(drop), -std::sin(drop), 0.0f);
    const glm::vec3 arm(sx * p.arm_x, p.arm_y, 0.0f);
    // Elbow, wrist and glove lie on one straight line from the arm bone. solve_arm relies on this,
    // using a single rest direction for both upper arm and forearm.
    const glm::vec3 elbow = arm + dir * p.upper_arm;
    const glm::vec3 wrist = elbow + dir * p.forearm;
    b[BShoulderL + o] = bone(BShoulderL + o, BUpper2, {sx * p.shoulder_x, p.shoulder_y, 0}, shown);
    b[BArmL + o] = bone(BArmL + o, BShoulderL + o, arm, shown);
    b[BElbowL + o] = bone(BElbowL + o, BArmL + o, elbow, shown);
    b[BWristL + o] = bone(BWristL + o, BElbowL + o, wrist, shown);
    // The glove's centre: a marker that follows the wrist, so that where a punch lands can be read off the pose.
    b[BGloveL + o] = bone(BGloveL + o, BWristL + o, wrist + dir * p.glove_reach, PmxRotatable);
    b[BShoulderL + o].flags |= PmxTailIsBone;
    b[BShoulderL + o].tail_bone = BArmL + o;
    b[BArmL + o].flags |= PmxTailIsBone;
    b[BArmL + o].tail_bone = BElbowL + o;
    b[BElbowL + o].flags |= PmxTailIsBone;
    b[BElbowL + o].tail_bone = BWristL + o;
    b[BWristL + o].tail_offset = dir * p.glove_reach;

    const int l = s == 0 ? 0 : BLegR - BLegL;
    const glm::vec3 hip(sx * p.hip_x, p.hip_y, 0.0f);
    // Hip, knee and ankle differ only in height, which lets solve_planted_leg take thigh and shin
    // lengths from y alone.
    const glm::vec3 knee(sx * p.hip_x, p.knee_y, 0.0f);
    const glm::vec3 ankle(sx * p.hip_x, p.ankle_y, 0.0f);
    const glm::vec3 toe(sx * p.hip_x, 0.0f, p.toe_z);
    b[BLegL + l] = bone(BLegL + l, BLower, hip, shown);
    b[BKneeL + l] = bone(BKneeL + l, BLegL + l, knee, shown);
    b[BAnkleL + l] = bone(BAnkleL + l, BKneeL + l, ankle, shown);
    b[BToeL + l] = bone(BToeL + l, BAnkleL + l, toe, PmxRotatable);
    b[BLegL + l].flags |= PmxTailIsBone;
    b[BLegL + l].tail_bone = BKneeL + l;
    b[BKneeL + l].flags |= PmxTailIsBone;
    b[BKneeL + l].tail_bone = BAnkleL + l;
    b[BAnkleL + l].flags |= PmxTailIsBone;
    b[BAnkleL + l].tail_bone = BToeL + l;

    // Leg IK: the ankle reaches the IK bone with the knee bending one way only, and the foot points at the toe IK.
    const int k = s == 0 ? 0 : BLegIkR - BLegIkL;
    PmxBone& ik = b[BLegIkL + k];
    // Hangs from the root rather than the leg, so moving the centre does not drag the foot target
    // along. It starts at the ankle's bind place, so its offset equals the ankle's displacement
    // while the root stays at rest.
    ik = bone(BLegIkL + k, BRoot, ankle, movable | PmxIk);
    ik.tail_offset = {0.0f, 0.0f, 1.0f};
    ik.ik_target = BAnkleL + l;
    ik.ik_loops = 40;
    ik.ik_limit_angle = 2.0f;
    PmxIkLink knee_link;
    knee_link.bone = BKneeL + l;
    knee_link.has_limit = 1;
    knee_link.lower = {-PI, 0.0f, 0.0f};
    // The upper limit of -0.5 degrees keeps the knee from straightening fully or bending the wrong
    // way. The solver's own bend is also a negative turn about X, of at least 1 degree.
    knee_link.upper = {-0.5f * PI / 180.0f, 0.0f, 0.0f};
    PmxIkLink thigh_link;
    thigh_link.bone = BLegL + l;
    ik.ik_links = {knee_link, thigh_link};

    PmxBone& toe_ik = b[BToeIkL + k];
    toe_ik = bone(BToeIkL + k, BLegIkL + k, toe, movable | PmxIk);
    toe_ik.tail_offset = {0.0f, -1.0f, 0.0f};
    toe_ik.ik_target = BToeL + l;
    toe_ik.ik_loops = 3;
    toe_ik.ik_limit_angle = 4.0f;
    PmxIkLink ankle_link;
    ankle_link.bone = BAnkleL + l;
    toe_ik.ik_links = {ankle_link};
  }
  b[BRoot].tail_offset = {0, 1, 0};
  b[BCenter].tail_offset = {0, -1, 0};
  b[BLower].tail_offset = {0, -1.0f, 0};
  b[BUpper].flags |= PmxTailIsBone;
  b[BUpper].tail_bone = BUpper2;
  b[BUpper2].flags |= PmxTailIsBone;
  b[BUpper2].tail_bone = BNeck;
  b[BNeck].flags |= PmxTailIsBone;
  b[BNeck].tail_bone = BHead;
  b[BHead].tail_offset = {0, 1.2f, 0};
  return b;
}

void forward_kinematics(const std::vector<PmxBone>& bones, const BonePose& pose, BoneWorld& out) {
  // Every parent comes before its children in the table.
  for (int i = 0; i < BoneCount; ++i) {
    const int parent = bones[size_t(i)].parent;
    if (parent < 0) {
      out.rot[i] = pose.rot[i];
      out.pos[i] = bones[size_t(i)].position + pose.move[i];
    } else {
      // The offset is measured in the parent's frame. A parent at (0, 10, 0) turned 90 degrees
      // about Z carries a child bound at (0, 12, 0), with no move, to (-2, 10, 0).
      const glm::vec3 offset = bones[size_t(i)].position - bones[size_t(parent)].position + pose.move[i];
      out.rot[i] = glm::normalize(out.rot[parent] * pose.rot[i]);
      out.pos[i] = out.pos[parent] + out.rot[parent] * offset;
    }
  }
}

}  // namespace boxers
