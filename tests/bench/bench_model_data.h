// A large generated model for the model benchmarks: about 30,000 vertices, 200 bones (with IK legs), 20 materials,
// vertex morphs, and 16 motions keyed on every bone, written with the model writer into a folder.
#pragma once
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/mmd/mmd_write.h"

namespace benchmodel {

constexpr int CHAINS = 20, CHAIN_LENGTH = 10;   // bones 1..200 in 20 chains of 10 under the root
constexpr int RING = 10, ROWS = 15;              // vertices per bone: a 10 x 15 tube

inline std::string bone_name(int b) {
  char name[16];
  std::snprintf(name, sizeof name, "bone%03d", b);
  return name;
}

inline PmxModel big_model() {
  PmxModel m;
  m.encoding = 0;
  m.name = "bench";
  m.vertex_index_size = 4;
  m.bone_index_size = 2;
  m.morph_index_size = 2;
  PmxBone root;
  root.name = "root";
  m.bones.push_back(root);
  for (int c = 0; c < CHAINS; ++c) {
    const float angle = float(c) * 6.2831853f / CHAINS;
    for (int k = 0; k < CHAIN_LENGTH; ++k) {
      PmxBone b;
      b.name = bone_name(int(m.bones.size()));
      b.parent = k == 0 ? 0 : int32_t(m.bones.size() - 1);
      b.position = glm::vec3(std::cos(angle) * 2.0f, 10.0f + float(k), std::sin(angle) * 2.0f);
      b.flags |= PmxMovable;
      if (k % 5 == 4) {  // a twist bone following its parent by half
        b.flags |= PmxAppendRotation;
        b.append_parent = b.parent;
        b.append_ratio = 0.5f;
      }
      m.bones.push_back(b);
    }
  }
  // Two IK legs on the first two chains: the chain's 4th bone reaches for an IK bone, over three links.
  for (int leg = 0; leg < 2; ++leg) {
    const int first = 1 + leg * CHAIN_LENGTH;
    PmxBone ik;
    ik.name = leg ? "rightIK" : "leftIK";
    ik.position = m.bones[size_t(first + 3)].position;
    ik.parent = 0;
    ik.flags |= PmxIk | PmxMovable;
    ik.ik_target = first + 3;
    ik.ik_loops = 40;
    ik.ik_limit_angle = 2.0f;
    for (int l = 2; l >= 0; --l) {
      PmxIkLink link;
      link.bone = first + l;
      if (l == 1) {
        link.has_limit = 1;
        link.lower = glm::vec3(-3.14f, 0, 0);
        link.upper = glm::vec3(-0.01f, 0, 0);
      }
      ik.ik_links.push_back(link);
    }
    m.bones.push_back(ik);
  }
  // A tube of vertices around every chain bone, weighted between it and its parent in the four ways.
  for (int b = 1; b <= CHAINS * CHAIN_LENGTH; ++b) {
    const PmxBone& bone = m.bones[size_t(b)];
    const uint32_t base = uint32_t(m.vertices.size());
    for (int row = 0; row < ROWS; ++row)
      for (int i = 0; i < RING; ++i) {
        const float a = float(i) * 6.2831853f / RING, t = float(row) / (ROWS - 1);
        PmxVertex v;
        v.position = bone.position + glm::vec3(std::cos(a) * 0.3f, t - 1.0f, std::sin(a) * 0.3f);
        v.normal = glm::vec3(std::cos(a), 0.0f, std::sin(a));
        v.uv = glm::vec2(float(i) / RING, t);
        v.bone[0] = b;
        v.bone[1] = bone.parent;
        switch ((row + i) % 4) {
          case 0: v.weight_type = PmxBdef1; break;
          case 1: v.weight_type = PmxBdef2; v.weight[0] = t; v.weight[1] = 1.0f - t; break;
          case 2:
            v.weight_type = PmxBdef4;
            v.bone[2] = 0;
            v.bone[3] = b;
            v.weight[0] = 0.4f; v.weight[1] = 0.3f; v.weight[2] = 0.2f; v.weight[3] = 0.1f;
            break;
          default:
            v.weight_type = PmxSdef;
            v.weight[0] = t; v.weight[1] = 1.0f - t;
            v.sdef_c = bone.position;
            v.sdef_r0 = bone.position + glm::vec3(0, 0.5f, 0);
            v.sdef_r1 = bone.position - glm::vec3(0, 0.5f, 0);
            break;
        }
        m.vertices.push_back(v);
      }
    for (int row = 0; row + 1 < ROWS; ++row)
      for (int i = 0; i < RING; ++i) {
        const uint32_t a = base + uint32_t(row * RING + i), b2 = base + uint32_t(row * RING + (i + 1) % RING);
        const uint32_t c = a + RING, d = b2 + RING;
        for (uint32_t x : {a, c, d, a, d, b2}) m.indices.push_back(x);
      }
  }
  for (int c = 0; c < CHAINS; ++c) {
    PmxMaterial mt;
    mt.name = "material" + std::to_string(c);
    mt.diffuse = glm::vec4(0.2f + 0.04f * float(c), 0.5f, 0.8f - 0.03f * float(c), 1.0f);
    mt.flags = PmxDrawEdge;
    mt.index_count = int32_t(m.indices.size() / CHAINS);
    m.materials.push_back(mt);
  }
  for (int k = 0; k < 10; ++k) {
    PmxMorph mp;
    mp.name = "morph" + std::to_string(k);
    mp.type = PmxMorphVertex;
    for (int i = 0; i < 500; ++i) mp.vertex.push_back(PmxVertexOffset{k * 500 + i, glm::vec3(0, 0.01f, 0)});
    m.morphs.push_back(mp);
  }
  return m;
}

// Motion n: every chain bone turns to and fro, keyed every 5 frames over 60 frames; the IK bones move; one morph.
inline VmdMotion big_motion(int n) {
  VmdMotion v;
  v.model_name = "bench";
  for (int b = 1; b <= CHAINS * CHAIN_LENGTH + 2; ++b) {
    VmdBoneTrack t;
    t.name = b <= CHAINS * CHAIN_LENGTH ? bone_name(b) : (b == CHAINS * CHAIN_LENGTH + 1 ? "leftIK" : "rightIK");
    for (uint32_t f = 0; f <= 60; f += 5) {
      VmdBoneKey k;
      k.frame = f;
      const float a = 0.3f * std::sin(float(f + uint32_t(n * 7 + b)) * 0.2f);
      k.rotation = glm::angleAxis(a, glm::normalize(glm::vec3(1.0f, 0.5f, 0.2f)));
      if (b > CHAINS * CHAIN_LENGTH) k.translation = glm::vec3(0.0f, a, -a);
      vmd_set_linear(k);
      t.keys.push_back(k);
    }
    v.bones.push_back(t);
  }
  VmdMorphTrack mt;
  mt.name = "morph" + std::to_string(n % 10);
  mt.keys = {{0, 0.0f}, {30, 1.0f}, {60, 0.0f}};
  v.morphs.push_back(mt);
  v.last_frame = 60;
  return v;
}

// Writes the model as <folder>/<stem>.pmx with motions <stem>000.vmd .. <stem>015.vmd; false on failure.
inline bool write_big_model(const std::string& folder, const std::string& stem) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!pmx_write(big_model(), bytes, error) || !mmd_write_file((folder + "/" + stem + ".pmx").c_str(), bytes, error)) {
    std::fprintf(stderr, "bench model: %s\n", error.c_str());
    return false;
  }
  for (int n = 0; n < 16; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "/%s%03d.vmd", stem.c_str(), n);
    vmd_write(big_motion(n), bytes);
    if (!mmd_write_file((folder + name).c_str(), bytes, error)) return false;
  }
  return true;
}

inline std::string temp_folder() {
  char name[] = "/tmp/kdz_bench_model_XXXXXX";
  const char* made = mkdtemp(name);
  return made ? std::string(made) : std::string();
}

}  // namespace benchmodel
