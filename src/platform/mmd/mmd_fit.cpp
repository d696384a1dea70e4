// Fitting a model to the game's boxers: measuring its head bone's height and scaling every position it holds.
#include "platform/mmd/mmd_fit.h"

#include <algorithm>
#include <cmath>

namespace {

// Models within this share of the wanted height are left at their own size.
constexpr float CLOSE_ENOUGH = 0.01f;
// The fit never shrinks or grows a model beyond this factor.
constexpr float MAX_FIT = 100.0f;

}  // namespace

float mmd_head_height(const PmxModel& model) {
  for (const PmxBone& b : model.bones) {
    if (b.name != "頭") continue;
    const float y = b.position.y;
    return (std::isfinite(y) && y > 0.0f) ? y : -1.0f;
  }
  return -1.0f;
}

float mmd_fit_scale(const PmxModel& model, float head_height) {
  if (!(head_height > 0.0f) || !std::isfinite(head_height)) return 1.0f;
  const float own = mmd_head_height(model);
  if (own <= 0.0f) return 1.0f;
  const float s = head_height / own;
  if (std::fabs(s - 1.0f) <= CLOSE_ENOUGH) return 1.0f;
  return std::clamp(s, 1.0f / MAX_FIT, MAX_FIT);
}

void pmx_scale(PmxModel& model, float s) {
  for (PmxVertex& v : model.vertices) {
    v.position *= s;
    v.sdef_c *= s;
    v.sdef_r0 *= s;
    v.sdef_r1 *= s;
  }
  for (PmxBone& b : model.bones) {
    b.position *= s;
    if ((b.flags & PmxTailIsBone) == 0) b.tail_offset *= s;
  }
  for (PmxMorph& m : model.morphs) {
    for (PmxVertexOffset& o : m.vertex) o.offset *= s;
    for (PmxBoneOffset& o : m.bone) o.translation *= s;
    for (PmxImpulseOffset& o : m.impulse) o.velocity *= s;
  }
  for (PmxRigidBody& r : model.rigid_bodies) {
    r.size *= s;
    r.position *= s;
  }
  for (PmxJoint& j : model.joints) {
    j.position *= s;
    j.move_lower *= s;
    j.move_upper *= s;
  }
}

float mmd_fit_model(PmxModel& model, float head_height) {
  const float s = mmd_fit_scale(model, head_height);
  if (s != 1.0f) pmx_scale(model, s);
  return s;
}
