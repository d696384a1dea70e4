// Evaluating a pose stage by stage: motion keys with their Bézier curves, morphs, bones in deform order with append
// (the IK solver is in mmd_ik.cpp).
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include <algorithm>
#include <cmath>

#include "platform/mmd/mmd_bones.h"
#include "platform/mmd/physics.h"
#include "platform/mmd/pose.h"

namespace {

// The quaternion constructor takes w first, so this is the "no rotation" value used for resets and
// fallbacks throughout.
const glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

// Rotation q raised to power t (t may be negative): the same axis, t times the angle.
glm::quat quat_pow(glm::quat q, float t) {
  // q and -q are the same rotation, but scaling the angle needs the short form. With w = -0.5 the
  // angle would read as 240 degrees and half of it as 120; negated, it is 120 about the opposite
  // axis and half is 60.
  if (q.w < 0.0f) q = -q;
  // Rounding can push w slightly past 1, which would make acos return NaN.
  float w = std::clamp(q.w, -1.0f, 1.0f);
  float s = std::sqrt(std::max(0.0f, 1.0f - w * w));
  // Since w is not negative here, a tiny sine means an angle near zero. The axis is then undefined
  // and dividing by s would blow up.
  if (s < 1e-7f) return kIdentity;
  float angle = 2.0f * std::acos(w);
  glm::vec3 axis = glm::vec3(q.x, q.y, q.z) / s;
  return glm::angleAxis(angle * t, axis);
}

// The curve's y at x = s, for a cubic Bézier from (0,0) through (x1,y1), (x2,y2) to (1,1); bytes 0..127.
float bezier(uint8_t bx1, uint8_t by1, uint8_t bx2, uint8_t by2, float s) {
  // Bytes above 127 are capped so the control points stay in the unit square; the solver below
  // relies on x(t) rising steadily.
  float x1 = std::min<uint8_t>(bx1, 127) / 127.0f, y1 = std::min<uint8_t>(by1, 127) / 127.0f;
  float x2 = std::min<uint8_t>(bx2, 127) / 127.0f, y2 = std::min<uint8_t>(by2, 127) / 127.0f;
  // With both control points on the diagonal the curve is the line y = x, so there is nothing to
  // solve.
  if (x1 == y1 && x2 == y2) return s;
  auto cubic = [](float a, float b, float t) {
    float u = 1.0f - t;
    return 3.0f * u * u * t * a + 3.0f * u * t * t * b + t * t * t;
  };
  // Newton steps on x(t) = s, kept inside a shrinking bracket; x(t) rises from 0 to 1 for control points in the unit
  // square, so the bracket always holds the root and the loop ends within its fixed count.
  float lo = 0.0f, hi = 1.0f, t = s;
  for (int i = 0; i < 32; ++i) {
    float x = cubic(x1, x2, t) - s;
    if (std::fabs(x) < 1e-6f) break;
    if (x < 0.0f) lo = t; else hi = t;
    float u = 1.0f - t;
    float slope = 3.0f * u * u * x1 + 6.0f * u * t * (x2 - x1) + 3.0f * t * t * (1.0f - x2);
    // On a nearly flat stretch a Newton step would leap far away. The -1 lies outside every
    // bracket, so the next line falls back to halving the bracket.
    float next = slope > 1e-6f ? t - x / slope : -1.0f;
    t = next > lo && next < hi ? next : 0.5f * (lo + hi);
  }
  return cubic(y1, y2, t);
}

// Keys k0, k1 around `time` and the fraction between them (k0 == k1 outside the keys).
template <typename Key>
void find_keys(const std::vector<Key>& keys, float time, size_t& k0, size_t& k1, float& s) {
  // Needs at least one key, which both callers check first, and keys sorted by frame for the
  // binary search. With s left at 0, the early returns give the held key itself.
  s = 0.0f;
  if (time < float(keys.front().frame)) { k0 = k1 = 0; return; }
  // Finds the first key strictly later than time, so a time exactly on a key starts its segment
  // with s = 0. For keys at 0, 10 and 30 and time 15, k1 = 2, k0 = 1 and s = 5 / 20 = 0.25. Of
  // several keys on one frame, k0 is the last, so the divisor below is never zero.
  auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < float(k.frame); });
  if (it == keys.end()) { k0 = k1 = keys.size() - 1; return; }
  k1 = size_t(it - keys.begin());
  k0 = k1 - 1;
  s = (time - float(keys[k0].frame)) / float(keys[k1].frame - keys[k0].frame);
}

// An empty track leaves t and r as the caller set them, which in motion_keys is no movement.
void sample_bone(const VmdBoneTrack& track, float time, glm::vec3& t, glm::quat& r) {
  if (track.keys.empty()) return;
  size_t k0, k1;
  float s;
  find_keys(track.keys, time, k0, k1, s);
  const VmdBoneKey& a = track.keys[k0];
  const VmdBoneKey& b = track.keys[k1];
  // Held keys are copied without normalizing the rotation; motion_keys checks and normalizes it
  // afterwards.
  if (k0 == k1) {
    t = a.translation;
    r = a.rotation;
    return;
  }
  const uint8_t* ip = b.interpolation;  // the later key's curves govern the segment
  // Each axis has its own curve, 16 bytes apart, with x1, y1, x2, y2 every fourth byte. The y axis
  // (c = 1) therefore reads bytes 16, 20, 24 and 28.
  for (int c = 0; c < 3; ++c) {
    float y = bezier(ip[16 * c], ip[16 * c + 4], ip[16 * c + 8], ip[16 * c + 12], s);
    t[c] = a.translation[c] + (b.translation[c] - a.translation[c]) * y;
  }
  // One curve, the fourth, eases the whole rotation: it bends the slerp fraction rather than
  // separate axes.
  float yr = bezier(ip[48], ip[52], ip[56], ip[60], s);
  r = glm::normalize(glm::slerp(glm::normalize(a.rotation), glm::normalize(b.rotation), yr));
}

// Weights blend linearly with no curve. Outside the keys s is 0 and k0 equals k1, so the end key's
// weight holds.
float sample_morph(const VmdMorphTrack& track, float time) {
  if (track.keys.empty()) return 0.0f;
  size_t k0, k1;
  float s;
  find_keys(track.keys, time, k0, k1, s);
  return track.keys[k0].weight + (track.keys[k1].weight - track.keys[k0].weight) * s;
}

bool finite(const glm::quat& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }
bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void mmd_pose_init(const MmdRig& rig, MmdPose& pose) {
  size_t n = rig.bones.size();
  pose.world.assign(n, glm::mat4(1.0f));
  pose.skin.assign(n, glm::mat4(1.0f));
  pose.world_rotation.assign(n, kIdentity);
  pose.morph_weight.assign(rig.morphs.size(), 0.0f);
  pose.material.resize(rig.materials.size());
  for (auto* v : {&pose.motion_rotation, &pose.morph_rotation, &pose.ik_rotation, &pose.append_rotation, &pose.local_rotation})
    v->assign(n, kIdentity);
  for (auto* v : {&pose.motion_translation, &pose.morph_translation, &pose.append_translation, &pose.local_translation})
    v->assign(n, glm::vec3(0.0f));
  pose.done.assign(n, 0);
  pose.ik_enabled.assign(n, 1);
  pose.moved.assign(n, 0);
  pose.visible = true;
  // Must come last: evaluation calls back into this function when its size check fails, so the
  // arrays have to be sized before this call or the two would recurse without end.
  mmd_pose_evaluate(rig, nullptr, nullptr, 0.0f, pose);
}

namespace {

// Morph weights from the motion: flips set their chosen child, groups add to their children.
void evaluate_morphs(const MmdRig& rig, const VmdMotion* motion, const MmdBinding* binding, float time, MmdPose& pose) {
  size_t nm = rig.morphs.size();
  std::vector<float>& w = pose.morph_weight;
  w.assign(nm, 0.0f);
  // A binding whose morph count differs from the rig's is ignored, leaving all weights at zero.
  // This check is separate from the bone one, so morphs can play even when bone tracks do not
  // match.
  if (motion && binding && binding->morph_track.size() == nm) {
    for (size_t m = 0; m < nm; ++m) {
      int32_t t = binding->morph_track[m];
      if (t >= 0 && size_t(t) < motion->morphs.size()) w[m] = sample_morph(motion->morphs[size_t(t)], time);
      if (!std::isfinite(w[m])) w[m] = 0.0f;
    }
  }
  for (size_t m = 0; m < nm; ++m) {
    const PmxMorph& mp = rig.morphs[m];
    if (mp.type != PmxMorphFlip || mp.group.empty()) continue;
    // int((n + 1) * weight) - 1; a full weight picks the last member rather than none
    float chosen = std::min(std::floor(float(mp.group.size() + 1) * w[m]) - 1.0f, float(mp.group.size()) - 1.0f);
    // With three members, weight 0.5 gives floor(4 * 0.5) - 1 = 1, the second member; 0.2 gives
    // -1, so none is chosen; 1.0 gives 3, capped to 2.
    if (chosen >= 0.0f && chosen < float(mp.group.size())) {
      const PmxGroupOffset& g = mp.group[size_t(chosen)];
      // The child's weight is replaced by the ratio, not added to, so its own key is lost while
      // the flip picks it.
      w[size_t(g.morph)] = g.ratio;
    }
  }
  // Taken after the flips, so a flip can switch on a group. Group children that are groups
  // themselves are skipped, so nesting is not followed, and a flip reached through a group gets
  // its weight too late to choose a child.
  std::vector<float> own = w;
  for (size_t m = 0; m < nm; ++m) {
    const PmxMorph& mp = rig.morphs[m];
    if (mp.type != PmxMorphGroup || own[m] == 0.0f) continue;
    for (const PmxGroupOffset& g : mp.group)
      if (rig.morphs[size_t(g.morph)].type != PmxMorphGroup) w[size_t(g.morph)] += own[m] * g.ratio;
  }
}

void evaluate_materials(const MmdRig& rig, MmdPose& pose) {
  size_t n = rig.materials.size();
  pose.material.resize(n);
  struct Acc { MmdMaterialState mul, add; };
  std::vector<Acc> acc(n);
  for (Acc& a : acc) {
    // Products start at one and sums at zero, so a material no morph touches comes out equal to
    // its base. Keeping the two apart makes the result base * mul + add, whatever order
    // multiplying and adding morphs come in.
    a.mul = MmdMaterialState{glm::vec4(1.0f), glm::vec3(1.0f), 1.0f, glm::vec3(1.0f), glm::vec4(1.0f), 1.0f,
                             glm::vec4(1.0f), glm::vec4(1.0f), glm::vec4(1.0f)};
    a.add = MmdMaterialState{glm::vec4(0.0f), glm::vec3(0.0f), 0.0f, glm::vec3(0.0f), glm::vec4(0.0f), 0.0f,
                             glm::vec4(0.0f), glm::vec4(0.0f), glm::vec4(0.0f)};
  }
  for (size_t m = 0; m < rig.morphs.size(); ++m) {
    const PmxMorph& mp = rig.morphs[m];
    float w = pose.morph_weight[m];
    if (mp.type != PmxMorphMaterial || w == 0.0f) continue;
    for (const PmxMaterialOffset& o : mp.material) {
      // A negative index means every material. Otherwise the range holds one entry, and the i < n
      // test below drops an index past the end.
      size_t first = o.material < 0 ? 0 : size_t(o.material), last = o.material < 0 ? n : first + 1;
      for (size_t i = first; i < last && i < n; ++i) {
        Acc& a = acc[i];
        if (o.operation == 0) {
          // Blends the factor from 1 towards v by the weight: v = 0.5 at weight 0.5 multiplies by
          // 0.75, where a plain v * w would darken the material to 0.25.
          auto f = [w](auto v) { return decltype(v)(1.0f) + (v - decltype(v)(1.0f)) * w; };
          a.mul.diffuse *= f(o.diffuse); a.mul.specular *= f(o.specular); a.mul.specular_power *= f(o.specular_power);
          a.mul.ambient *= f(o.ambient); a.mul.edge_color *= f(o.edge_color); a.mul.edge_size *= f(o.edge_size);
          a.mul.texture_tint *= f(o.texture_tint); a.mul.sphere_tint *= f(o.sphere_tint); a.mul.toon_tint *= f(o.toon_tint);
        } else {
          a.add.diffuse += o.diffuse * w; a.add.specular += o.specular * w; a.add.specular_power += o.specular_power * w;
          a.add.ambient += o.ambient * w; a.add.edge_color += o.edge_color * w; a.add.edge_size += o.edge_size * w;
          a.add.texture_tint += o.texture_tint * w; a.add.sphere_tint += o.sphere_tint * w; a.add.toon_tint += o.toon_tint * w;
        }
      }
    }
  }
  for (size_t i = 0; i < n; ++i) {
    const PmxMaterial& b = rig.materials[i];
    const Acc& a = acc[i];
    MmdMaterialState& s = pose.material[i];
    s.diffuse = b.diffuse * a.mul.diffuse + a.add.diffuse;
    s.specular = b.specular * a.mul.specular + a.add.specular;
    s.specular_power = b.specular_power * a.mul.specular_power + a.add.specular_power;
    s.ambient = b.ambient * a.mul.ambient + a.add.ambient;
    s.edge_color = b.edge_color * a.mul.edge_color + a.add.edge_color;
    s.edge_size = b.edge_size * a.mul.edge_size + a.add.edge_size;
    // The tints have no base value in the material, so they start from the neutral 1 of the
    // product.
    s.texture_tint = a.mul.texture_tint + a.add.texture_tint;
    s.sphere_tint = a.mul.sphere_tint + a.add.sphere_tint;
    s.toon_tint = a.mul.toon_tint + a.add.toon_tint;
  }
}

}  // namespace

namespace {

// One evaluation, stage by stage.
struct PoseStages {
  const MmdRig& rig;
  const VmdMotion* motion;       // null: the bind pose
  const MmdBinding* binding;
  float time;
  MmdPose& pose;
  const MmdPoseSwitches& switches;

  // Without one bone_track entry per rig bone the motion is not applied to the bones, which keeps
  // the indexing in motion_keys within range.
  bool bound() const { return motion && binding && binding->bone_track.size() == rig.bones.size(); }

  // Motion keys: each bone's motion rotation and translation, each IK's switch, the model's visibility.
  void motion_keys() {
    const size_t n = rig.bones.size();
    const bool have = bound();
    const bool switched = have && binding->ik_track.size() == n;
    for (size_t i = 0; i < n; ++i) {
      glm::vec3 t(0.0f);
      glm::quat r = kIdentity;
      if (have) {
        int32_t k = binding->bone_track[i];
        if (k >= 0 && size_t(k) < motion->bones.size()) sample_bone(motion->bones[size_t(k)], time, t, r);
        if (!finite(t)) t = glm::vec3(0.0f);
        // A rotation of almost zero length has no direction to normalize, and a bad value here
        // would spread to child bones through the world matrices.
        if (!finite(r) || glm::dot(r, r) < 1e-12f) r = kIdentity;
      }
      pose.motion_translation[i] = t;
      pose.motion_rotation[i] = glm::normalize(r);
      pose.morph_translation[i] = glm::vec3(0.0f);
      pose.morph_rotation[i] = kIdentity;
      pose.ik_rotation[i] = kIdentity;
      // Provisional values: morphs() adds the morph part, and update_local computes the final ones
      // at the bone's turn.
      pose.append_rotation[i] = pose.motion_rotation[i];
      pose.append_translation[i] = t;
      pose.local_rotation[i] = pose.motion_rotation[i];
      pose.local_translation[i] = t;
      pose.done[i] = 0;
      // The caller's switch wins: when it is off, the motion's IK keys are not consulted.
      bool ik_on = switches.ik;
      if (ik_on && switched) {
        int32_t k = binding->ik_track[i];
        if (k >= 0 && size_t(k) < motion->iks.size()) ik_on = vmd_switch_at(motion->iks[size_t(k)].keys, time, true);
      }
      pose.ik_enabled[i] = ik_on ? 1 : 0;
    }
    pose.visible = have ? vmd_switch_at(motion->visible, time, true) : true;
  }

  // Morphs: weights from the keys, bone morphs into the bones, material morphs into the materials.
  void morphs() {
    evaluate_morphs(rig, motion, binding, time, pose);
    pose.vertex_morphs_active = false;
    for (size_t m = 0; m < rig.morphs.size(); ++m) {
      const PmxMorph& mp = rig.morphs[m];
      float w = pose.morph_weight[m];
      if (w == 0.0f) continue;
      if (mp.type == PmxMorphVertex || mp.type == PmxMorphUv) pose.vertex_morphs_active = true;
      if (mp.type != PmxMorphBone) continue;
      for (const PmxBoneOffset& o : mp.bone) {
        size_t b = size_t(o.bone);
        pose.morph_translation[b] += o.translation * w;
        glm::quat q = glm::dot(o.rotation, o.rotation) > 1e-12f ? glm::normalize(o.rotation) : kIdentity;
        // The slerp from identity scales the morph's rotation by its weight. Multiplying on the
        // left applies it after the morphs already gathered.
        pose.morph_rotation[b] = glm::normalize(glm::slerp(kIdentity, q, w) * pose.morph_rotation[b]);
      }
    }
    // Runs once all bone morphs are summed. An append source that comes later in deform order is
    // read before its own turn, and these values, its motion and morph alone, are what the reader
    // then sees.
    for (size_t i = 0; i < rig.bones.size(); ++i) {
      pose.append_rotation[i] = glm::normalize(pose.morph_rotation[i] * pose.motion_rotation[i]);
      pose.append_translation[i] = pose.motion_translation[i] + pose.morph_translation[i];
      pose.local_rotation[i] = pose.append_rotation[i];
      pose.local_translation[i] = pose.append_translation[i];
    }
    evaluate_materials(rig, pose);
  }

  // The bones of deform order [first, last): append and IK each at its bone's turn.
  void bones(size_t first, size_t last) {
    MmdBoneEval e{rig, pose};
    for (size_t k = first; k < last; ++k) {
      const int32_t b = rig.order[k];
      // The world matrix is built from the local transform, so this order matters. The bone's
      // parent must have had its turn already, because its world matrix is read as it stands.
      e.update_local(b);
      e.update_world(b);
      pose.done[size_t(b)] = 1;
      if (rig.bones[size_t(b)].flags & PmxIk) e.solve_ik(b);
    }
  }
  // With ten bones in order and after_physics_first at 7, this covers positions 0 to 6 and the
  // later pass 7 to 9. A start past the end is capped, leaving the later pass empty.
  void bones_before_physics() { bones(0, std::min(rig.after_physics_first, rig.order.size())); }
  // The simulated bodies move their bones and the bones that hang from them.
  void physics() {
    if (switches.physics) mmd_physics_stage(rig, pose, *switches.physics, switches.physics_frames);
  }
  void bones_after_physics() { bones(std::min(rig.after_physics_first, rig.order.size()), rig.order.size()); }

  // Skinning matrices and world rotations from the world matrices.
  void skinning() {
    for (size_t i = 0; i < rig.bones.size(); ++i) {
      // Moves a vertex from its bind position to be relative to the bone's origin, then applies
      // the posed world matrix. A bone that is merely translated to its rest position gets the
      // identity.
      pose.skin[i] = glm::translate(pose.world[i], -rig.bones[i].position);
      pose.world_rotation[i] = glm::normalize(glm::quat_cast(glm::mat3(pose.world[i])));
    }
  }
};

}  // namespace

// The stages run in a fixed order because each builds on fields the earlier ones wrote: keys reset
// the pose, morphs add to it, bones turn it into world matrices, physics may alter those, and
// skinning reads the outcome.
void mmd_pose_evaluate(const MmdRig& rig, const VmdMotion* motion, const MmdBinding* binding, float time, MmdPose& pose,
                       const MmdPoseSwitches* switches) {
  size_t n = rig.bones.size();
  if (pose.world.size() != n || pose.done.size() != n || pose.local_translation.size() != n ||
      pose.ik_enabled.size() != n) {
    mmd_pose_init(rig, pose);  // sizes the pose, then evaluates the bind pose
    // The bind pose just evaluated is already the answer when no motion and no switches were
    // given. Switches force a second run, since the initial one used the defaults.
    if (!motion && !switches) return;
  }
  if (std::isnan(time)) time = 0.0f;  // an infinite time holds the first or last keys like any time outside them
  // PoseStages keeps a reference to the switches, so the defaults need a named object that
  // outlives the stages.
  const MmdPoseSwitches defaults;
  PoseStages stages{rig, motion, binding, time, pose, switches ? *switches : defaults};
  stages.motion_keys();
  stages.morphs();
  stages.bones_before_physics();
  stages.physics();
  stages.bones_after_physics();
  stages.skinning();
}

// ---------------------------------------------------------------- bone transforms

glm::mat4 MmdBoneEval::rest_frame(int32_t b) const {
  // The bone's frame before its own rotation: the parent's world matrix moved by the rest offset
  // plus the local translation. A bone without a parent starts from the model's origin.
  const int32_t parent = rig.bones[size_t(b)].parent;
  const glm::mat4 parent_world = parent >= 0 ? p.world[size_t(parent)] : glm::mat4(1.0f);
  return glm::translate(parent_world, rig.offset[size_t(b)] + p.local_translation[size_t(b)]);
}

void MmdBoneEval::update_world(int32_t b) {
  // The rotation goes on the right, so the bone turns about its own origin and its position stays
  // put.
  p.world[size_t(b)] = rest_frame(b) * glm::mat4_cast(p.local_rotation[size_t(b)]);
}

// Everything is rebuilt from the motion, morph and IK parts and the append source, not from the
// bone's previous result, so calling it again after ik_rotation changes does not accumulate.
void MmdBoneEval::update_local(int32_t b) {
  const size_t i = size_t(b);
  const PmxBone& bone = rig.bones[i];
  // A bone's append amount: its source's append amount when the source appends too, else the source's motion and
  // morph, raised to the ratio; then times the bone's own motion and morph. Local append takes the source's whole
  // local transform instead.
  auto appends = [this](int32_t x, uint16_t flag) {
    const PmxBone& xb = rig.bones[size_t(x)];
    return (xb.flags & flag) && xb.append_parent >= 0 && xb.append_parent != x;
  };
  const glm::quat own_rotation = glm::normalize(p.morph_rotation[i] * p.motion_rotation[i]);
  const glm::vec3 own_translation = p.motion_translation[i] + p.morph_translation[i];
  p.append_rotation[i] = own_rotation;
  p.append_translation[i] = own_translation;
  const int32_t src = bone.append_parent;
  const bool local = (bone.flags & PmxLocalAppend) != 0;
  if (appends(b, PmxAppendRotation)) {
    const size_t s = size_t(src);
    glm::quat q;
    if (local) {
      q = p.local_rotation[s];
    } else {
      q = appends(src, PmxAppendRotation) ? p.append_rotation[s]
                                          : glm::normalize(p.morph_rotation[s] * p.motion_rotation[s]);
      // append_rotation leaves IK out, so for a source in an IK chain it is multiplied in here, on
      // the same side as in the final local rotation.
      if (rig.ik_link[s]) q = p.ik_rotation[s] * q;
    }
    // A ratio of 0.5 on a source turned 60 degrees adds 30; a ratio of -1 adds the opposite turn.
    p.append_rotation[i] = glm::normalize(own_rotation * quat_pow(q, bone.append_ratio));
  }
  if (appends(b, PmxAppendTranslation)) {
    const size_t s = size_t(src);
    glm::vec3 t;
    if (local) {
      t = p.local_translation[s];
    } else {
      t = appends(src, PmxAppendTranslation) ? p.append_translation[s]
                                             : p.motion_translation[s] + p.morph_translation[s];
    }
    p.append_translation[i] = own_translation + t * bone.append_ratio;
  }
  // IK is put on last and kept out of append_rotation, so that field still holds the rotation from
  // motion, morph and append alone.
  p.local_rotation[i] = glm::normalize(p.ik_rotation[i] * p.append_rotation[i]);
  p.local_translation[i] = p.append_translation[i];
}
