// The IK solver: cyclic coordinate descent over an IK bone's links, with the single-axis (knee) turn, mirrored and
// clamped Euler limits, the model's loop count and per-step angle, and no work when the target sits on the goal.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/mmd/mmd_bones.h"

namespace {

const glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);
constexpr int32_t MAX_IK_LOOPS = 255;
constexpr float HALF_PI = 1.5707964f;
// The middle Euler angle is kept this far off the poles, where the other two stop being defined.
constexpr float MIDDLE_LIMIT = 88.0f * 3.14159265f / 180.0f;
// Squared distance (units²) under which the target counts as on the goal: no turn is made.
constexpr float ON_GOAL = 1e-8f;
// Squared sine of the angle between the two directions under which a link is left alone.
constexpr float ALIGNED = 1e-8f;

// How a limited link turns: about any axis, or about the one axis its limits leave free, or not at all.
enum class LinkAxis { Any, X, Y, Z, None };
// Which Euler decomposition the limits are checked in (the middle angle is the one kept inside ±88°).
enum class EulerOrder { YXZ, ZYX, XZY };

struct LinkLimits {
  glm::vec3 lo{0.0f}, hi{0.0f};  // per-axis range, lower ≤ upper
  LinkAxis axis = LinkAxis::Any;
  EulerOrder order = EulerOrder::XZY;
};

LinkLimits limits_of(const PmxIkLink& l) {
  LinkLimits r;
  r.lo = glm::min(l.lower, l.upper);
  r.hi = glm::max(l.lower, l.upper);
  if (r.lo.x > -HALF_PI && r.hi.x < HALF_PI) r.order = EulerOrder::YXZ;
  else if (r.lo.y > -HALF_PI && r.hi.y < HALF_PI) r.order = EulerOrder::ZYX;
  else r.order = EulerOrder::XZY;
  const glm::bvec3 zero = glm::equal(r.lo, glm::vec3(0.0f)) && glm::equal(r.hi, glm::vec3(0.0f));
  if (zero.x && zero.y && zero.z) r.axis = LinkAxis::None;
  else if (zero.y && zero.z) r.axis = LinkAxis::X;
  else if (zero.x && zero.z) r.axis = LinkAxis::Y;
  else if (zero.x && zero.y) r.axis = LinkAxis::Z;
  return r;
}

// An angle brought inside [lo, hi]: while `reflect`, an angle past a limit is mirrored back about it when the mirror
// lands inside; otherwise it stops at the limit.
float limit_angle(float a, float lo, float hi, bool reflect) {
  if (a < lo) {
    const float mirrored = 2.0f * lo - a;
    return reflect && mirrored <= hi ? mirrored : lo;
  }
  if (a > hi) {
    const float mirrored = 2.0f * hi - a;
    return reflect && mirrored >= lo ? mirrored : hi;
  }
  return a;
}

glm::quat about(float angle, int axis) {
  glm::vec3 v(0.0f);
  v[axis] = 1.0f;
  return glm::angleAxis(angle, v);
}

// The rotation `whole` limited to the link's Euler ranges.
glm::quat limit_rotation(const LinkLimits& l, const glm::quat& whole, bool reflect) {
  const glm::mat3 m = glm::mat3_cast(whole);  // m[col][row]
  auto at = [&m](int row, int col) { return m[col][row]; };
  float x, y, z;
  switch (l.order) {
    case EulerOrder::YXZ: {  // Ry · Rx · Rz
      x = std::clamp(std::asin(std::clamp(-at(1, 2), -1.0f, 1.0f)), -MIDDLE_LIMIT, MIDDLE_LIMIT);
      const float c = 1.0f / std::cos(x);
      y = std::atan2(at(0, 2) * c, at(2, 2) * c);
      z = std::atan2(at(1, 0) * c, at(1, 1) * c);
      break;
    }
    case EulerOrder::ZYX: {  // Rz · Ry · Rx
      y = std::clamp(std::asin(std::clamp(-at(2, 0), -1.0f, 1.0f)), -MIDDLE_LIMIT, MIDDLE_LIMIT);
      const float c = 1.0f / std::cos(y);
      x = std::atan2(at(2, 1) * c, at(2, 2) * c);
      z = std::atan2(at(1, 0) * c, at(0, 0) * c);
      break;
    }
    default: {  // Rx · Rz · Ry
      z = std::clamp(std::asin(std::clamp(-at(0, 1), -1.0f, 1.0f)), -MIDDLE_LIMIT, MIDDLE_LIMIT);
      const float c = 1.0f / std::cos(z);
      x = std::atan2(at(2, 1) * c, at(1, 1) * c);
      y = std::atan2(at(0, 2) * c, at(0, 0) * c);
      break;
    }
  }
  x = limit_angle(x, l.lo.x, l.hi.x, reflect);
  y = limit_angle(y, l.lo.y, l.hi.y, reflect);
  z = limit_angle(z, l.lo.z, l.hi.z, reflect);
  switch (l.order) {
    case EulerOrder::YXZ: return about(y, 1) * about(x, 0) * about(z, 2);
    case EulerOrder::ZYX: return about(z, 2) * about(y, 1) * about(x, 0);
    default: return about(x, 0) * about(z, 2) * about(y, 1);
  }
}

bool finite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

glm::vec3 origin(const glm::mat4& m) { return glm::vec3(m[3]); }

float distance2(glm::vec3 a, glm::vec3 b) { return glm::dot(a - b, a - b); }

}  // namespace

void MmdBoneEval::solve_ik(int32_t ik_bone) {
  const PmxBone& ik = rig.bones[size_t(ik_bone)];
  const int32_t effector = ik.ik_target;
  if (effector < 0 || ik.ik_links.empty()) return;
  // The chain: the effector's ancestors up to the highest link, top down.
  std::vector<int32_t>& chain = p.chain;
  chain.clear();
  size_t top = 0;
  for (int32_t b = effector; b >= 0 && chain.size() <= rig.bones.size(); b = rig.bones[size_t(b)].parent) {
    chain.push_back(b);
    for (const PmxIkLink& l : ik.ik_links)
      if (l.bone == b) top = chain.size();
  }
  chain.resize(top);
  std::reverse(chain.begin(), chain.end());
  auto refresh = [&] {
    for (int32_t b : chain) update_world(b);
  };
  // Every solve starts from the links' motion pose.
  for (const PmxIkLink& l : ik.ik_links) {
    p.ik_rotation[size_t(l.bone)] = kIdentity;
    p.local_rotation[size_t(l.bone)] = p.append_rotation[size_t(l.bone)];
  }
  refresh();
  const glm::vec3 goal = origin(p.world[size_t(ik_bone)]);
  const int32_t loops = std::min(ik.ik_loops, MAX_IK_LOOPS);
  const bool solve =
      p.ik_enabled[size_t(ik_bone)] && loops > 0 && distance2(origin(p.world[size_t(effector)]), goal) >= ON_GOAL;
  for (int32_t it = 0; solve && it < loops; ++it) {
    // The first half of the loops turns single-axis links about their axis and mirrors overshoots back.
    const bool first_half = it < loops / 2;
    for (size_t j = 0; j < ik.ik_links.size(); ++j) {
      const PmxIkLink& link = ik.ik_links[j];
      const int32_t lb = link.bone;
      const size_t li = size_t(lb);
      if (lb == effector) continue;
      const LinkLimits limits = limits_of(link);
      if (link.has_limit && limits.axis == LinkAxis::None) continue;  // a link limited to no turn at all
      const glm::vec3 at = origin(p.world[li]);
      const glm::vec3 to_effector = origin(p.world[size_t(effector)]) - at, to_goal = goal - at;
      if (glm::dot(to_effector, to_effector) < 1e-12f || glm::dot(to_goal, to_goal) < 1e-12f) continue;
      const glm::vec3 ve = glm::normalize(to_effector), vg = glm::normalize(to_goal);
      const glm::vec3 world_axis = glm::cross(ve, vg);
      // A single-axis link turns about its axis even when the two directions are opposite (a straight knee whose
      // goal lies up the leg); any other link needs the directions apart to know its axis.
      const bool single_axis = link.has_limit && first_half && limits.axis != LinkAxis::Any;
      // With the directions in line and no turn to make, a limited link is still brought inside its limits: a straight
      // knee below its lowest bend so starts to bend, and the links above it then see the goal off their line.
      const bool aligned = glm::dot(world_axis, world_axis) < ALIGNED && !(single_axis && glm::dot(ve, vg) < 0.0f);
      if (aligned && !link.has_limit) continue;
      // The turn is made in the parent's frame, after the link's motion rotation.
      const glm::mat3 parent = glm::mat3(rest_frame(lb));
      glm::vec3 axis(1.0f, 0.0f, 0.0f);
      if (aligned) {
        // no turn
      } else if (single_axis) {
        const int k = limits.axis == LinkAxis::X ? 0 : limits.axis == LinkAxis::Y ? 1 : 2;
        axis = glm::vec3(0.0f);
        axis[k] = glm::dot(world_axis, parent[k]) >= 0.0f ? 1.0f : -1.0f;
      } else {
        axis = glm::normalize(glm::transpose(parent) * world_axis);
      }
      // The angle between the directions from its sine and cosine: acos alone loses small angles in floats.
      const float between = std::atan2(glm::length(world_axis), glm::dot(ve, vg));
      const float angle = aligned ? 0.0f : std::min(ik.ik_limit_angle * float(j + 1), between);
      glm::quat ikr = glm::angleAxis(angle, axis) * p.ik_rotation[li];
      const glm::quat rest = p.append_rotation[li];
      if (link.has_limit) ikr = limit_rotation(limits, ikr * rest, first_half) * glm::inverse(rest);
      if (!finite(ikr)) continue;
      p.ik_rotation[li] = glm::normalize(ikr);
      p.local_rotation[li] = glm::normalize(p.ik_rotation[li] * rest);
      refresh();
    }
    if (distance2(origin(p.world[size_t(effector)]), goal) < ON_GOAL) break;
  }
  // Bones already transformed below a link follow it.
  std::vector<uint8_t>& moved = p.moved;
  moved.assign(rig.bones.size(), 0);
  for (const PmxIkLink& l : ik.ik_links) moved[size_t(l.bone)] = 1;
  for (int32_t b : rig.hierarchy) {
    const size_t i = size_t(b);
    const int32_t parent = rig.bones[i].parent;
    if (parent >= 0 && moved[size_t(parent)]) moved[i] = 1;
    if (moved[i] && p.done[i]) update_world(b);
  }
}
