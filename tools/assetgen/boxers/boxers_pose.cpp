// Solving key poses: body angles as given, gloves placed by a two-bone arm solver, feet by a two-bone leg solver.
#include "boxers_pose.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace boxers {

namespace {

constexpr float DEG = 3.14159265358979f / 180.0f;
const glm::vec3 kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

// The shortest rotation taking unit vector a onto unit vector b.
glm::quat rotation_between(glm::vec3 a, glm::vec3 b) {
  const float d = glm::dot(a, b);
  if (d > 0.999999f) return glm::quat(1, 0, 0, 0);
  if (d < -0.999999f) {
    glm::vec3 axis = glm::cross(a, kX);
    if (glm::length(axis) < 1e-3f) axis = glm::cross(a, kY);
    return glm::angleAxis(3.14159265358979f, glm::normalize(axis));
  }
  const glm::vec3 c = glm::cross(a, b);
  return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

// The rotation taking the orthonormal frame (a0, k0) onto (a1, k1).
glm::quat frame_rotation(glm::vec3 a0, glm::vec3 k0, glm::vec3 a1, glm::vec3 k1) {
  const glm::mat3 from(a0, k0, glm::cross(a0, k0));
  const glm::mat3 to(a1, k1, glm::cross(a1, k1));
  return glm::normalize(glm::quat_cast(to * glm::transpose(from)));
}

// The part of v at right angles to the unit vector axis, normalised; `fallback` when v runs along the axis.
glm::vec3 perpendicular(glm::vec3 v, glm::vec3 axis, glm::vec3 fallback) {
  glm::vec3 p = v - axis * glm::dot(v, axis);
  if (glm::length(p) < 1e-4f) p = fallback - axis * glm::dot(fallback, axis);
  return glm::normalize(p);
}

// Places one arm so that its glove centre reaches `target` with the elbow bent towards `pole` (model space).
void solve_arm(const std::vector<PmxBone>& bones, int side, glm::vec3 target, glm::vec3 pole, BonePose& pose) {
  const int o = side == 0 ? 0 : BShoulderR - BShoulderL;
  BoneWorld w;
  forward_kinematics(bones, pose, w);
  const glm::vec3 a = w.pos[BArmL + o];
  const glm::quat parent = w.rot[BShoulderL + o];
  const glm::vec3 rest_arm = bones[size_t(BArmL + o)].position;
  const glm::vec3 rest_elbow = bones[size_t(BElbowL + o)].position;
  const glm::vec3 rest_glove = bones[size_t(BGloveL + o)].position;
  const float l1 = glm::length(rest_elbow - rest_arm);
  const float l2 = glm::length(rest_glove - rest_elbow);
  const glm::vec3 dir0 = glm::normalize(rest_elbow - rest_arm);

  glm::vec3 to = target - a;
  float d = glm::length(to);
  const glm::vec3 u = d > 1e-5f ? to / d : glm::vec3(0, 0, -1);
  d = std::clamp(d, std::fabs(l1 - l2) + 0.05f, (l1 + l2) * 0.9995f);
  const float cos_a = std::clamp((l1 * l1 + d * d - l2 * l2) / (2.0f * l1 * d), -1.0f, 1.0f);
  const float sin_a = std::sqrt(std::max(0.0f, 1.0f - cos_a * cos_a));
  const glm::vec3 v = perpendicular(pole, u, -kY);
  const glm::vec3 elbow = a + l1 * (cos_a * u + sin_a * v);
  const glm::vec3 glove = a + u * d;

  const glm::quat upper = rotation_between(glm::normalize(parent * dir0), glm::normalize(elbow - a)) * parent;
  const glm::quat fore = rotation_between(glm::normalize(upper * dir0), glm::normalize(glove - elbow)) * upper;
  pose.rot[BArmL + o] = glm::normalize(glm::inverse(parent) * upper);
  pose.rot[BElbowL + o] = glm::normalize(glm::inverse(upper) * fore);
}

// Plants one foot flat on the floor at its bind place plus `step`, the knee bending forward.
void solve_planted_leg(const std::vector<PmxBone>& bones, int side, const LegSpec& leg, BonePose& pose) {
  const int l = side == 0 ? 0 : BLegR - BLegL;
  BoneWorld w;
  forward_kinematics(bones, pose, w);
  const glm::vec3 hip = w.pos[BLegL + l];
  const glm::quat parent = w.rot[BLower];
  const float lt = bones[size_t(BLegL + l)].position.y - bones[size_t(BKneeL + l)].position.y;
  const float ls = bones[size_t(BKneeL + l)].position.y - bones[size_t(BAnkleL + l)].position.y;
  const glm::vec3 target = bones[size_t(BAnkleL + l)].position + leg.step;
  const glm::quat foot = glm::angleAxis(leg.yaw * DEG, kY);

  float d = glm::length(target - hip);
  d = std::clamp(d, std::fabs(lt - ls) + 0.05f, (lt + ls) * 0.9995f);
  const float cos_b = std::clamp((d * d - lt * lt - ls * ls) / (2.0f * lt * ls), -1.0f, 1.0f);
  const float bend = std::max(std::acos(cos_b), 1.0f * DEG);
  const glm::vec3 a0 = glm::normalize(glm::vec3(0, -lt - ls * std::cos(bend), ls * std::sin(bend)));
  const glm::vec3 k0 = perpendicular(-kZ, a0, -kZ);
  const glm::vec3 a1 = glm::normalize(target - hip);
  const float sx = side == 0 ? 1.0f : -1.0f;
  const glm::vec3 k1 = perpendicular(foot * glm::vec3(0, 0, -1) + glm::vec3(sx * 0.15f, 0, 0), a1, -kZ);
  const glm::quat thigh = frame_rotation(a0, k0, a1, k1);
  const glm::quat knee = glm::angleAxis(-bend, kX);
  pose.rot[BLegL + l] = glm::normalize(glm::inverse(parent) * thigh);
  pose.rot[BKneeL + l] = knee;
  pose.rot[BAnkleL + l] = glm::normalize(glm::inverse(thigh * knee) * foot);
}

// The lowest point of the skinned mesh.
float lowest_point(const std::vector<PmxBone>& bones, const BoneWorld& w, const PmxModel& mesh) {
  float low = std::numeric_limits<float>::max();
  for (const PmxVertex& v : mesh.vertices) {
    const int n = v.weight_type == PmxBdef1 ? 1 : v.weight_type == PmxBdef2 ? 2 : 4;
    glm::vec3 p(0.0f);
    for (int i = 0; i < n; ++i) {
      const int b = v.bone[i];
      if (b < 0 || b >= BoneCount || v.weight[i] == 0.0f) continue;
      p += v.weight[i] * (w.pos[b] + w.rot[b] * (v.position - bones[size_t(b)].position));
    }
    low = std::min(low, p.y);
  }
  return low;
}

}  // namespace

glm::quat lean_rotation(const Lean& l) {
  return glm::normalize(glm::angleAxis(l.twist * DEG, kY) * glm::angleAxis(-l.fwd * DEG, kX) *
                        glm::angleAxis(l.tilt * DEG, kZ));
}

void solve_pose(const std::vector<PmxBone>& bones, const Proportions& p, const KeyPose& key, const PmxModel* mesh,
                BonePose& out) {
  (void)p;
  for (int i = 0; i < BoneCount; ++i) {
    out.rot[i] = glm::quat(1, 0, 0, 0);
    out.move[i] = glm::vec3(0.0f);
  }
  out.move[BCenter] = key.center;
  out.rot[BCenter] = lean_rotation(key.body);
  out.rot[BLower] = lean_rotation(key.lower);
  out.rot[BUpper] = lean_rotation(key.upper);
  out.rot[BUpper2] = lean_rotation(key.upper2);
  out.rot[BNeck] = lean_rotation(key.neck);
  out.rot[BHead] = lean_rotation(key.head);

  for (int s = 0; s < 2; ++s) {
    const LegSpec& leg = key.leg[s];
    const int l = s == 0 ? 0 : BLegR - BLegL;
    if (!leg.planted) {
      out.rot[BLegL + l] = lean_rotation(leg.thigh);
      out.rot[BKneeL + l] = glm::angleAxis(-leg.knee * DEG, kX);
    }
  }
  BoneWorld w;
  for (int s = 0; s < 2; ++s)
    if (key.leg[s].planted) solve_planted_leg(bones, s, key.leg[s], out);

  forward_kinematics(bones, out, w);
  for (int s = 0; s < 2; ++s) {
    const ArmSpec& arm = key.arm[s];
    glm::vec3 target = arm.target, pole = arm.pole;
    if (arm.mode == ArmMode::Chest) {
      target = w.pos[BUpper2] + w.rot[BUpper2] * (arm.target - bones[BUpper2].position);
      pole = w.rot[BUpper2] * arm.pole;
    }
    solve_arm(bones, s, target, pole, out);
  }

  // A grounded pose moves as a whole (the gloves are placed relative to the chest) until it rests on the floor.
  if (key.grounded && mesh) {
    forward_kinematics(bones, out, w);
    out.move[BCenter].y -= lowest_point(bones, w, *mesh);
  }

  // The leg IK bones go where the ankles are, turned as the feet are; the toe IKs ride along with them.
  forward_kinematics(bones, out, w);
  for (int s = 0; s < 2; ++s) {
    const int l = s == 0 ? 0 : BLegR - BLegL;
    const int k = s == 0 ? 0 : BLegIkR - BLegIkL;
    out.move[BLegIkL + k] = w.pos[BAnkleL + l] - bones[size_t(BAnkleL + l)].position;
    out.rot[BLegIkL + k] = w.rot[BAnkleL + l];
  }
}

}  // namespace boxers
