// Evaluating a pose: motion keys with their Bézier curves, morphs, bones in deform order with append and CCD IK.
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include <algorithm>
#include <cmath>

#include "platform/mmd/pose.h"

namespace {

const glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);
constexpr int32_t kMaxIkLoops = 255;
constexpr float kHalfPi = 1.5707964f;
constexpr float kMiddleLimit = 88.0f * 3.14159265f / 180.0f;

// Rotation q raised to power t (t may be negative): the same axis, t times the angle.
glm::quat quat_pow(glm::quat q, float t) {
  if (q.w < 0.0f) q = -q;
  float w = std::clamp(q.w, -1.0f, 1.0f);
  float s = std::sqrt(std::max(0.0f, 1.0f - w * w));
  if (s < 1e-7f) return kIdentity;
  float angle = 2.0f * std::acos(w);
  glm::vec3 axis = glm::vec3(q.x, q.y, q.z) / s;
  return glm::angleAxis(angle * t, axis);
}

// The curve's y at x = s, for a cubic Bézier from (0,0) through (x1,y1), (x2,y2) to (1,1); bytes 0..127.
float bezier(uint8_t bx1, uint8_t by1, uint8_t bx2, uint8_t by2, float s) {
  float x1 = std::min<uint8_t>(bx1, 127) / 127.0f, y1 = std::min<uint8_t>(by1, 127) / 127.0f;
  float x2 = std::min<uint8_t>(bx2, 127) / 127.0f, y2 = std::min<uint8_t>(by2, 127) / 127.0f;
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
    float next = slope > 1e-6f ? t - x / slope : -1.0f;
    t = next > lo && next < hi ? next : 0.5f * (lo + hi);
  }
  return cubic(y1, y2, t);
}

// Keys k0, k1 around `time` and the fraction between them (k0 == k1 outside the keys).
template <typename Key>
void find_keys(const std::vector<Key>& keys, float time, size_t& k0, size_t& k1, float& s) {
  s = 0.0f;
  if (time < float(keys.front().frame)) { k0 = k1 = 0; return; }
  auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < float(k.frame); });
  if (it == keys.end()) { k0 = k1 = keys.size() - 1; return; }
  k1 = size_t(it - keys.begin());
  k0 = k1 - 1;
  s = (time - float(keys[k0].frame)) / float(keys[k1].frame - keys[k0].frame);
}

void sample_bone(const VmdBoneTrack& track, float time, glm::vec3& t, glm::quat& r) {
  if (track.keys.empty()) return;
  size_t k0, k1;
  float s;
  find_keys(track.keys, time, k0, k1, s);
  const VmdBoneKey& a = track.keys[k0];
  const VmdBoneKey& b = track.keys[k1];
  if (k0 == k1) {
    t = a.translation;
    r = a.rotation;
    return;
  }
  const uint8_t* ip = b.interpolation;  // the later key's curves govern the segment
  for (int c = 0; c < 3; ++c) {
    float y = bezier(ip[16 * c], ip[16 * c + 4], ip[16 * c + 8], ip[16 * c + 12], s);
    t[c] = a.translation[c] + (b.translation[c] - a.translation[c]) * y;
  }
  float yr = bezier(ip[48], ip[52], ip[56], ip[60], s);
  r = glm::normalize(glm::slerp(glm::normalize(a.rotation), glm::normalize(b.rotation), yr));
}

float sample_morph(const VmdMorphTrack& track, float time) {
  if (track.keys.empty()) return 0.0f;
  size_t k0, k1;
  float s;
  find_keys(track.keys, time, k0, k1, s);
  return track.keys[k0].weight + (track.keys[k1].weight - track.keys[k0].weight) * s;
}

bool finite(const glm::quat& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }
bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct Eval {
  const MmdRig& rig;
  MmdPose& p;

  glm::mat4 parent_world(int32_t b) const {
    int32_t parent = rig.bones[size_t(b)].parent;
    return parent >= 0 ? p.world[size_t(parent)] : glm::mat4(1.0f);
  }
  // The frame the bone rotates in: its parent's, moved to the bone's posed origin.
  glm::mat4 rest_frame(int32_t b) const {
    return glm::translate(parent_world(b), rig.offset[size_t(b)] + p.local_translation[size_t(b)]);
  }
  void update_world(int32_t b) {
    p.world[size_t(b)] = rest_frame(b) * glm::mat4_cast(p.local_rotation[size_t(b)]);
  }
  glm::quat pre_ik_rotation(int32_t b) const {
    size_t i = size_t(b);
    return p.morph_rotation[i] * p.motion_rotation[i] * p.append_rotation[i];
  }

  void update_local(int32_t b) {
    size_t i = size_t(b);
    const PmxBone& bone = rig.bones[i];
    int32_t src = bone.append_parent;
    if ((bone.flags & (PmxAppendRotation | PmxAppendTranslation)) && src >= 0 && src != b) {
      size_t s = size_t(src);
      const PmxBone& source = rig.bones[s];
      bool local = (bone.flags & PmxLocalAppend) != 0;
      if (bone.flags & PmxAppendRotation) {
        glm::quat q;
        if (local) {
          q = p.local_rotation[s];
        } else {
          bool chained = (source.flags & PmxAppendRotation) && source.append_parent >= 0;
          q = chained ? p.append_rotation[s] : p.morph_rotation[s] * p.motion_rotation[s];
          if (rig.ik_link[s]) q = p.ik_rotation[s] * q;
        }
        p.append_rotation[i] = quat_pow(q, bone.append_ratio);
      }
      if (bone.flags & PmxAppendTranslation) {
        glm::vec3 t;
        if (local) {
          t = p.local_translation[s];
        } else {
          bool chained = (source.flags & PmxAppendTranslation) && source.append_parent >= 0;
          t = chained ? p.append_translation[s] : p.motion_translation[s] + p.morph_translation[s];
        }
        p.append_translation[i] = t * bone.append_ratio;
      }
    }
    p.local_rotation[i] = glm::normalize(p.ik_rotation[i] * pre_ik_rotation(b));
    p.local_translation[i] = p.append_translation[i] + p.motion_translation[i] + p.morph_translation[i];
  }

  // Limits the link's whole rotation (IK × the rest) to its Euler ranges, and returns the IK part that remains.
  glm::quat limit_rotation(const PmxIkLink& l, const glm::quat& ik, const glm::quat& rest) {
    glm::mat4 m = glm::mat4_cast(glm::normalize(ik * rest));
    glm::vec3 lo = l.lower, hi = l.upper;
    float a, b, c;
    glm::mat4 r;
    if (lo.x > -kHalfPi && hi.x < kHalfPi) {  // Y X Z with the middle angle kept off the poles
      glm::extractEulerAngleYXZ(m, a, b, c);
      b = std::clamp(std::clamp(b, lo.x, hi.x), -kMiddleLimit, kMiddleLimit);
      r = glm::eulerAngleYXZ(std::clamp(a, lo.y, hi.y), b, std::clamp(c, lo.z, hi.z));
    } else if (lo.y > -kHalfPi && hi.y < kHalfPi) {  // Z Y X
      glm::extractEulerAngleZYX(m, a, b, c);
      b = std::clamp(std::clamp(b, lo.y, hi.y), -kMiddleLimit, kMiddleLimit);
      r = glm::eulerAngleZYX(std::clamp(a, lo.z, hi.z), b, std::clamp(c, lo.x, hi.x));
    } else {  // X Z Y
      glm::extractEulerAngleXZY(m, a, b, c);
      b = std::clamp(std::clamp(b, lo.z, hi.z), -kMiddleLimit, kMiddleLimit);
      r = glm::eulerAngleXZY(std::clamp(a, lo.x, hi.x), b, std::clamp(c, lo.y, hi.y));
    }
    return glm::normalize(glm::quat_cast(r) * glm::inverse(rest));
  }

  void solve_ik(int32_t ik_bone) {
    const PmxBone& ik = rig.bones[size_t(ik_bone)];
    int32_t effector = ik.ik_target;
    if (effector < 0 || ik.ik_links.empty() || ik.ik_loops <= 0) return;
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
    auto refresh = [&] { for (int32_t b : chain) update_world(b); };
    for (const PmxIkLink& l : ik.ik_links) {
      p.ik_rotation[size_t(l.bone)] = kIdentity;
      p.local_rotation[size_t(l.bone)] = glm::normalize(pre_ik_rotation(l.bone));
    }
    refresh();
    const glm::vec3 goal = glm::vec3(p.world[size_t(ik_bone)][3]);
    int32_t loops = std::min(ik.ik_loops, kMaxIkLoops);
    for (int32_t it = 0; it < loops; ++it) {
      for (size_t j = 0; j < ik.ik_links.size(); ++j) {
        const PmxIkLink& link = ik.ik_links[j];
        int32_t lb = link.bone;
        if (lb == effector) continue;
        size_t li = size_t(lb);
        glm::mat4 inv = glm::inverse(rest_frame(lb));
        glm::vec3 ve = glm::vec3(inv * glm::vec4(glm::vec3(p.world[size_t(effector)][3]), 1.0f));
        glm::vec3 vg = glm::vec3(inv * glm::vec4(goal, 1.0f));
        if (glm::dot(ve, ve) < 1e-12f || glm::dot(vg, vg) < 1e-12f) continue;
        ve = glm::normalize(ve);
        vg = glm::normalize(vg);
        float step = ik.ik_limit_angle * float(j + 1);
        glm::quat rest = pre_ik_rotation(lb);
        glm::quat ikr = p.ik_rotation[li];
        glm::vec3 range = link.upper - link.lower;
        int single = -1;  // a link free about one axis only (a knee)
        if (link.has_limit) {
          bool fx = link.lower.x == 0.0f && link.upper.x == 0.0f, fy = link.lower.y == 0.0f && link.upper.y == 0.0f,
               fz = link.lower.z == 0.0f && link.upper.z == 0.0f;
          if (fy && fz && range.x != 0.0f) single = 0;
          else if (fx && fz && range.y != 0.0f) single = 1;
          else if (fx && fy && range.z != 0.0f) single = 2;
        }
        if (single >= 0) {
          glm::vec3 axis(0.0f);
          axis[single] = 1.0f;
          glm::vec3 pe = ve - axis * glm::dot(ve, axis), pg = vg - axis * glm::dot(vg, axis);
          if (glm::dot(pe, pe) < 1e-12f || glm::dot(pg, pg) < 1e-12f) continue;
          float delta = std::atan2(glm::dot(glm::cross(pe, pg), axis), glm::dot(pe, pg));
          delta = std::clamp(delta, -step, step);
          glm::quat full = glm::normalize(ikr * rest);
          if (full.w < 0.0f) full = -full;
          float current = 2.0f * std::atan2(glm::dot(glm::vec3(full.x, full.y, full.z), axis), full.w);
          float lo = link.lower[single], hi = link.upper[single];
          float want = current + delta;
          if (it == 0 && (want < lo || want > hi) && -want >= lo && -want <= hi) want = -want;
          want = std::clamp(want, lo, hi);
          ikr = glm::normalize(glm::angleAxis(want, axis) * glm::inverse(rest));
        } else {
          float angle = std::acos(std::clamp(glm::dot(ve, vg), -1.0f, 1.0f));
          angle = std::min(angle, step);
          glm::vec3 axis = glm::cross(ve, vg);
          if (angle < 1e-6f || glm::dot(axis, axis) < 1e-12f) continue;
          ikr = glm::normalize(glm::angleAxis(angle, glm::normalize(axis)) * ikr);
          if (link.has_limit) ikr = limit_rotation(link, ikr, rest);
        }
        if (!finite(ikr)) continue;
        p.ik_rotation[li] = ikr;
        p.local_rotation[li] = glm::normalize(ikr * rest);
        refresh();
      }
      glm::vec3 d = glm::vec3(p.world[size_t(effector)][3]) - goal;
      if (glm::dot(d, d) < 1e-8f) break;
    }
    // Bones already transformed below a link follow it.
    std::vector<uint8_t> moved(rig.bones.size(), 0);
    for (const PmxIkLink& l : ik.ik_links) moved[size_t(l.bone)] = 1;
    for (int32_t b : rig.hierarchy) {
      size_t i = size_t(b);
      int32_t parent = rig.bones[i].parent;
      if (parent >= 0 && moved[size_t(parent)]) moved[i] = 1;
      if (moved[i] && p.done[i]) update_world(b);
    }
  }
};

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
  mmd_pose_evaluate(rig, nullptr, nullptr, 0.0f, pose);
}

namespace {

// Morph weights from the motion: flips set their chosen child, groups add to their children.
void evaluate_morphs(const MmdRig& rig, const VmdMotion* motion, const MmdBinding* binding, float time, MmdPose& pose) {
  size_t nm = rig.morphs.size();
  std::vector<float>& w = pose.morph_weight;
  w.assign(nm, 0.0f);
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
    if (chosen >= 0.0f && chosen < float(mp.group.size())) {
      const PmxGroupOffset& g = mp.group[size_t(chosen)];
      w[size_t(g.morph)] = g.ratio;
    }
  }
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
      size_t first = o.material < 0 ? 0 : size_t(o.material), last = o.material < 0 ? n : first + 1;
      for (size_t i = first; i < last && i < n; ++i) {
        Acc& a = acc[i];
        if (o.operation == 0) {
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
    s.texture_tint = a.mul.texture_tint + a.add.texture_tint;
    s.sphere_tint = a.mul.sphere_tint + a.add.sphere_tint;
    s.toon_tint = a.mul.toon_tint + a.add.toon_tint;
  }
}

}  // namespace

void mmd_pose_evaluate(const MmdRig& rig, const VmdMotion* motion, const MmdBinding* binding, float time, MmdPose& pose) {
  size_t n = rig.bones.size();
  if (pose.world.size() != n || pose.done.size() != n || pose.local_translation.size() != n) {
    mmd_pose_init(rig, pose);  // sizes the pose, then evaluates the bind pose
    if (!motion) return;
  }
  if (std::isnan(time)) time = 0.0f;  // an infinite time holds the first or last keys like any time outside them
  bool bound = motion && binding && binding->bone_track.size() == n;
  for (size_t i = 0; i < n; ++i) {
    glm::vec3 t(0.0f);
    glm::quat r = kIdentity;
    if (bound) {
      int32_t k = binding->bone_track[i];
      if (k >= 0 && size_t(k) < motion->bones.size()) sample_bone(motion->bones[size_t(k)], time, t, r);
      if (!finite(t)) t = glm::vec3(0.0f);
      if (!finite(r) || glm::dot(r, r) < 1e-12f) r = kIdentity;
    }
    pose.motion_translation[i] = t;
    pose.motion_rotation[i] = glm::normalize(r);
    pose.morph_translation[i] = glm::vec3(0.0f);
    pose.morph_rotation[i] = kIdentity;
    pose.ik_rotation[i] = kIdentity;
    pose.append_rotation[i] = kIdentity;
    pose.append_translation[i] = glm::vec3(0.0f);
    pose.local_rotation[i] = pose.motion_rotation[i];
    pose.local_translation[i] = t;
    pose.done[i] = 0;
  }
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
      pose.morph_rotation[b] = glm::normalize(glm::slerp(kIdentity, q, w) * pose.morph_rotation[b]);
    }
  }
  for (size_t i = 0; i < n; ++i) {
    pose.local_rotation[i] = glm::normalize(pose.morph_rotation[i] * pose.motion_rotation[i]);
    pose.local_translation[i] = pose.motion_translation[i] + pose.morph_translation[i];
  }
  evaluate_materials(rig, pose);

  Eval e{rig, pose};
  for (int32_t b : rig.order) {
    e.update_local(b);
    e.update_world(b);
    pose.done[size_t(b)] = 1;
    if (rig.bones[size_t(b)].flags & PmxIk) e.solve_ik(b);
  }
  for (size_t i = 0; i < n; ++i) {
    pose.skin[i] = glm::translate(pose.world[i], -rig.bones[i].position);
    pose.world_rotation[i] = glm::normalize(glm::quat_cast(glm::mat3(pose.world[i])));
  }
}
