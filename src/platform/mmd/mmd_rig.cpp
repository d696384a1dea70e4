// Building the runtime rig from a PMX model (deform order, hierarchy order, CP932 names) and binding motions by name.
#include <algorithm>
#include <unordered_map>

#include "platform/mmd/pose.h"

namespace {

// Largest link count accepted for one IK: real rigs use a handful, and each link costs work on every frame.
constexpr size_t MAX_IK_LINKS = 64;

}  // namespace

bool mmd_rig_build(const PmxModel& model, MmdRig& rig, std::string& error) {
  rig = MmdRig{};
  const size_t n = model.bones.size();
  if (n > size_t(INT32_MAX)) {
    error = "too many bones";
    return false;
  }
  auto in = [&](int32_t i) { return i >= 0 && size_t(i) < n; };
  for (size_t i = 0; i < n; ++i) {
    const PmxBone& b = model.bones[i];
    if (b.parent != -1 && !in(b.parent)) { error = "bone " + std::to_string(i) + " has a missing parent"; return false; }
    if ((b.flags & (PmxAppendRotation | PmxAppendTranslation)) && b.append_parent != -1 && !in(b.append_parent)) {
      error = "bone " + std::to_string(i) + " appends from a missing bone";
      return false;
    }
    if (b.flags & PmxIk) {
      if (b.ik_links.size() > MAX_IK_LINKS) { error = "bone " + std::to_string(i) + " has too many IK links"; return false; }
      if (b.ik_target != -1 && !in(b.ik_target)) { error = "bone " + std::to_string(i) + " has a missing IK target"; return false; }
      for (const PmxIkLink& l : b.ik_links)
        if (!in(l.bone)) { error = "bone " + std::to_string(i) + " has a missing IK link"; return false; }
    }
  }
  // Depth of each bone; a parent chain longer than the bone count is a cycle.
  std::vector<int32_t> depth(n, -1);
  for (size_t i = 0; i < n; ++i) {
    int32_t d = 0;
    int32_t b = int32_t(i);
    while (model.bones[size_t(b)].parent != -1) {
      b = model.bones[size_t(b)].parent;
      if (depth[size_t(b)] >= 0) { d += depth[size_t(b)] + 1; break; }
      if (++d > int32_t(n)) { error = "bone parents form a cycle"; return false; }
    }
    depth[i] = d;
  }
  for (const PmxMorph& m : model.morphs) {
    for (const PmxBoneOffset& o : m.bone)
      if (!in(o.bone)) { error = "bone morph " + m.name + " refers to a missing bone"; return false; }
    for (const PmxGroupOffset& g : m.group)
      if (g.morph < 0 || size_t(g.morph) >= model.morphs.size()) { error = "group morph " + m.name + " refers to a missing morph"; return false; }
    for (const PmxVertexOffset& v : m.vertex)
      if (v.vertex < 0 || size_t(v.vertex) >= model.vertices.size()) { error = "vertex morph " + m.name + " refers to a missing vertex"; return false; }
    for (const PmxUvOffset& v : m.uv)
      if (v.vertex < 0 || size_t(v.vertex) >= model.vertices.size()) { error = "UV morph " + m.name + " refers to a missing vertex"; return false; }
    for (const PmxMaterialOffset& o : m.material)
      if (o.material < -1 || o.material >= int64_t(model.materials.size())) { error = "material morph " + m.name + " refers to a missing material"; return false; }
  }

  rig.bones = model.bones;
  rig.morphs = model.morphs;
  rig.materials = model.materials;
  rig.vertex_count = model.vertices.size();
  rig.order.resize(n);
  rig.hierarchy.resize(n);
  for (size_t i = 0; i < n; ++i) rig.order[i] = rig.hierarchy[i] = int32_t(i);
  std::stable_sort(rig.order.begin(), rig.order.end(), [&](int32_t a, int32_t b) {
    const PmxBone& ba = rig.bones[size_t(a)];
    const PmxBone& bb = rig.bones[size_t(b)];
    bool pa = (ba.flags & PmxAfterPhysics) != 0, pb = (bb.flags & PmxAfterPhysics) != 0;
    if (pa != pb) return pb;
    return ba.layer < bb.layer;
  });
  rig.after_physics_first = n;
  for (size_t k = 0; k < n; ++k) {
    if (rig.bones[size_t(rig.order[k])].flags & PmxAfterPhysics) {
      rig.after_physics_first = k;
      break;
    }
  }
  std::stable_sort(rig.hierarchy.begin(), rig.hierarchy.end(),
                   [&](int32_t a, int32_t b) { return depth[size_t(a)] < depth[size_t(b)]; });
  rig.offset.resize(n);
  rig.ik_link.assign(n, 0);
  rig.bone_cp932.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const PmxBone& b = rig.bones[i];
    rig.offset[i] = b.parent >= 0 ? b.position - rig.bones[size_t(b.parent)].position : b.position;
    if (b.flags & PmxIk)
      for (const PmxIkLink& l : b.ik_links) rig.ik_link[size_t(l.bone)] = 1;
    if (!mmd_utf8_to_cp932(b.name, rig.bone_cp932[i])) rig.bone_cp932[i].clear();
  }
  rig.morph_cp932.resize(rig.morphs.size());
  for (size_t i = 0; i < rig.morphs.size(); ++i)
    if (!mmd_utf8_to_cp932(rig.morphs[i].name, rig.morph_cp932[i])) rig.morph_cp932[i].clear();
  return true;
}

int32_t mmd_find_bone(const MmdRig& rig, const std::string& utf8_name) {
  for (size_t i = 0; i < rig.bones.size(); ++i)
    if (rig.bones[i].name == utf8_name) return int32_t(i);
  return -1;
}

int32_t mmd_find_morph(const MmdRig& rig, const std::string& utf8_name) {
  for (size_t i = 0; i < rig.morphs.size(); ++i)
    if (rig.morphs[i].name == utf8_name) return int32_t(i);
  return -1;
}

namespace {

// Binds each track to a model name: exact CP932 bytes first; then a 15-byte (cut) track name to the single model name
// that starts with it. Returns the number of tracks that drive nothing.
template <typename Track>
int32_t bind_names(const std::vector<std::string>& names, const std::vector<Track>& tracks, std::vector<int32_t>& bound,
                   int32_t& ambiguous) {
  bound.assign(names.size(), -1);
  std::unordered_map<std::string, int32_t> exact;
  for (size_t i = 0; i < names.size(); ++i)
    if (!names[i].empty()) exact.try_emplace(names[i], int32_t(i));
  std::vector<uint8_t> used(tracks.size(), 0);
  for (size_t t = 0; t < tracks.size(); ++t) {
    auto it = exact.find(tracks[t].name);
    if (it == exact.end()) continue;
    used[t] = 1;
    bound[size_t(it->second)] = int32_t(t);
  }
  for (size_t t = 0; t < tracks.size(); ++t) {
    const std::string& key = tracks[t].name;
    if (used[t] || key.size() != 15) continue;
    int32_t found = -1, hits = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i].size() > 15 && names[i].compare(0, 15, key) == 0) {
        found = int32_t(i);
        ++hits;
      }
    }
    if (hits > 1) ++ambiguous;
    if (hits == 1 && bound[size_t(found)] == -1) {
      bound[size_t(found)] = int32_t(t);
      used[t] = 1;
    }
  }
  return int32_t(std::count(used.begin(), used.end(), uint8_t(0)));
}

}  // namespace

void mmd_bind(const MmdRig& rig, const VmdMotion& motion, MmdBinding& binding) {
  binding = MmdBinding{};
  binding.unmatched_bone_tracks = bind_names(rig.bone_cp932, motion.bones, binding.bone_track, binding.ambiguous_tracks);
  binding.unmatched_morph_tracks = bind_names(rig.morph_cp932, motion.morphs, binding.morph_track, binding.ambiguous_tracks);
  int32_t ambiguous_switches = 0;  // IK names are up to 20 bytes, so a cut name is no concern here
  bind_names(rig.bone_cp932, motion.iks, binding.ik_track, ambiguous_switches);
}
