// Model runtime figures: parsing a 30,000-vertex, 200-bone PMX, and per frame the pose and CPU skinning of two models.
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/mmd/mmd_write.h"
#include "platform/mmd/pmx.h"
#include "platform/mmd/pose.h"
#include "platform/mmd/vmd.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// CPU time of this thread in milliseconds: on a busy machine wall time also counts the time others hold the core.
double cpu_ms() {
  // Only the calling thread is counted; work handed to other threads would not show here.
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

// A body of 200 bones: a spine of 20 and nine limbs of 20, with two leg IKs and some append bones.
PmxModel make_model() {
  PmxModel m;
  m.name = "bench";
  // Returns the new bone's index, not a reference, because a later push_back may move the whole
  // array. Parents are added before their children, so a parent's index is always the smaller one.
  auto add = [&](const std::string& name, glm::vec3 pos, int32_t parent, int32_t layer) {
    PmxBone b;
    b.name = name;
    b.position = pos;
    b.parent = parent;
    b.layer = layer;
    m.bones.push_back(b);
    return int32_t(m.bones.size() - 1);
  };
  int32_t prev = -1;
  for (int i = 0; i < 20; ++i) prev = add("spine" + std::to_string(i), {0, 10 + 0.5f * i, 0}, prev, 0);
  std::vector<int32_t> limb_end;
  for (int l = 0; l < 9; ++l) {
    // Limbs 0 and 1 hang from the spine's root and serve as the legs; limbs 2 to 8 hang from spine
    // bones 12 to 18.
    int32_t p = l < 2 ? 0 : 10 + l;
    float side = l % 2 ? 1.0f : -1.0f;
    for (int i = 0; i < 19; ++i)
      p = add("limb" + std::to_string(l) + "_" + std::to_string(i), {side * (1 + 0.4f * i), 10 + l - 0.3f * i, 0}, p, 0);
    limb_end.push_back(p);
  }
  for (int leg = 0; leg < 2; ++leg) {
    int32_t end = limb_end[size_t(leg)];
    // The goal bone starts exactly on the limb's end and has no parent, so its own keys alone move
    // it. Layer 1 puts it after the layer 0 bones it steers.
    int32_t ik = add("legIK" + std::to_string(leg), m.bones[size_t(end)].position, -1, 1);
    // This reference holds only until the next add, which may reallocate the bones.
    PmxBone& b = m.bones[size_t(ik)];
    b.flags |= PmxIk | PmxMovable;
    b.ik_target = end;
    b.ik_loops = 40;
    b.ik_limit_angle = 2.0f;
    // A limb's bones are consecutive, so end - 1 and end - 2 are the two above the target: for leg
    // 0 the target is bone 38 and the links are 37 and 36. The first link bends like a knee, about
    // x only and between -3.14 and -0.01 radians; the second is free.
    b.ik_links = {PmxIkLink{end - 1, 1, {-3.14f, 0, 0}, {-0.01f, 0, 0}}, PmxIkLink{end - 2, 0, {}, {}}};
  }
  // The spine's 20, the limbs' 9 x 19 = 171 and the 2 goals make 193 bones, so this adds the last
  // seven. Their sources are 193 % 150 = 43 up to 49, all in limb 1, and each serves as both
  // parent and append parent.
  while (m.bones.size() < 200) {
    int32_t src = int32_t(m.bones.size()) % 150;
    int32_t b = add("append" + std::to_string(m.bones.size()), m.bones[size_t(src)].position, src, 2);
    m.bones[size_t(b)].flags |= PmxAppendRotation;
    m.bones[size_t(b)].append_parent = src;
    m.bones[size_t(b)].append_ratio = 0.5f;
  }
  const int nv = 30000;
  m.vertices.resize(nv);
  for (int i = 0; i < nv; ++i) {
    PmxVertex& v = m.vertices[size_t(i)];
    // A root bone has parent -1, which is no valid index, so its second bone falls back to bone 0.
    int32_t b0 = i % 200, b1 = m.bones[size_t(b0)].parent >= 0 ? m.bones[size_t(b0)].parent : 0;
    v.position = m.bones[size_t(b0)].position + glm::vec3(std::sin(float(i)), std::cos(float(i)), 0.1f);
    v.normal = glm::normalize(glm::vec3(std::sin(float(i)), 0.3f, std::cos(float(i))));
    v.uv = {float(i % 100) / 100.0f, float(i / 100) / 300.0f};
    v.bone[0] = b0;
    v.bone[1] = b1;
    // Of every ten vertices three are BDEF1, four BDEF2, two BDEF4 and one SDEF. As 200 is a
    // multiple of ten, a given main bone always meets the same type.
    switch (i % 10) {
      case 0: case 1: case 2: v.weight_type = PmxBdef1; break;
      case 3: case 4: case 5: case 6: v.weight_type = PmxBdef2; v.weight[0] = 0.7f; v.weight[1] = 0.3f; break;
      case 7: case 8:
        v.weight_type = PmxBdef4;
        // The remainder keeps the index in range: for b0 = 198 the fourth bone is 200 % 200 = 0.
        v.bone[2] = (b0 + 1) % 200;
        v.bone[3] = (b0 + 2) % 200;
        v.weight[0] = 0.4f; v.weight[1] = 0.3f; v.weight[2] = 0.2f; v.weight[3] = 0.1f;
        break;
      default:
        v.weight_type = PmxSdef;
        v.weight[0] = 0.5f; v.weight[1] = 0.5f;
        v.sdef_c = m.bones[size_t(b0)].position;
        v.sdef_r0 = v.sdef_c - glm::vec3(0, 0.1f, 0);
        v.sdef_r1 = v.sdef_c + glm::vec3(0, 0.1f, 0);
    }
  }
  for (uint32_t i = 0; i + 2 < uint32_t(nv); i += 3) m.indices.insert(m.indices.end(), {i, i + 1, i + 2});
  PmxMaterial mat;
  mat.name = "all";
  // The single material has to span all 30,000 indices, as a PMX material claims its faces by
  // count.
  mat.index_count = int32_t(m.indices.size());
  m.materials = {mat};
  for (int k = 0; k < 20; ++k) {
    PmxMorph mp;
    mp.name = "morph" + std::to_string(k);
    mp.type = PmxMorphVertex;
    // Morph k moves 300 vertices from k * 1000 to k * 1000 + 897, so no two morphs touch the same
    // vertex.
    for (int i = 0; i < 300; ++i) mp.vertex.push_back({(k * 1000 + i * 3) % nv, {0, 0.01f, 0}});
    m.morphs.push_back(mp);
  }
  return m;
}

VmdMotion make_motion(const PmxModel& m) {
  VmdMotion v;
  // VMD keeps four curves per key, for x, y, z and rotation, with handles in 0..127.
  const uint8_t curves[4][4] = {{20, 20, 107, 107}, {64, 0, 64, 127}, {0, 127, 127, 0}, {40, 10, 90, 120}};
  for (size_t b = 0; b < m.bones.size(); ++b) {
    VmdBoneTrack t{vmd_track_name(m.bones[b].name), {}};
    for (uint32_t f = 0; f <= 120; f += 10) {
      VmdBoneKey k;
      k.frame = f;
      // rfind from position 0 tests for a prefix. Only the IK goals travel, their y swinging
      // between 1 and 3, which gives the solver work to do.
      k.translation = m.bones[b].name.rfind("legIK", 0) == 0 ? glm::vec3(0, 2 + std::sin(f * 0.1f), 1) : glm::vec3(0);
      // Adding the bone's index to the frame shifts the phase, so the bones do not all turn in
      // step.
      k.rotation = glm::angleAxis(0.3f * std::sin(float(f + b) * 0.05f), glm::normalize(glm::vec3(1, float(b % 3), 0.5f)));
      vmd_set_curves(k, curves);
      t.keys.push_back(k);
    }
    v.bones.push_back(t);
  }
  for (int k = 0; k < 20; ++k)
    v.morphs.push_back(VmdMorphTrack{vmd_track_name("morph" + std::to_string(k)), {{0, 0.0f}, {60, 1.0f}, {120, 0.0f}}});
  return v;
}

}  // namespace

// The generated model and motion are written to memory and read back, so the frames below run on
// what the parsers produced. Parsing and building are timed first, then 600 frames of posing,
// morphing and skinning.
int main() {
  PmxModel source = make_model();
  std::vector<uint8_t> pmx;
  std::string error;
  if (!pmx_write(source, pmx, error)) {
    std::printf("write failed: %s\n", error.c_str());
    return 1;
  }
  std::vector<uint8_t> vmd;
  vmd_write(make_motion(source), vmd);
  std::printf("model: %zu vertices, %zu bones, %zu bytes; motion: %zu bytes\n", source.vertices.size(),
              source.bones.size(), pmx.size(), vmd.size());

  const int parse_runs = 20;
  PmxModel model;
  auto t0 = Clock::now();
  for (int i = 0; i < parse_runs; ++i) pmx_read(pmx.data(), pmx.size(), model, error);
  double parse_ms = ms_since(t0) / parse_runs;
  VmdMotion motion;
  t0 = Clock::now();
  for (int i = 0; i < parse_runs; ++i) vmd_read(vmd.data(), vmd.size(), motion, error);
  double vmd_ms = ms_since(t0) / parse_runs;

  MmdRig rig[2];
  MmdMesh mesh[2];
  MmdBinding binding[2];
  MmdPose pose[2];
  t0 = Clock::now();
  for (int s = 0; s < 2; ++s) {
    if (!mmd_rig_build(model, rig[s], error) || !mmd_mesh_build(model, mesh[s], error)) {
      std::printf("build failed: %s\n", error.c_str());
      return 1;
    }
    mmd_bind(rig[s], motion, binding[s]);
    mmd_pose_init(rig[s], pose[s]);
  }
  // Halved to one model's share; it includes binding the motion and preparing the pose.
  double build_ms = ms_since(t0) / 2;

  const int frames = 600;
  double pose_ms = 0, morph_ms = 0, skin_ms = 0, pose_cpu = 0, morph_cpu = 0, skin_cpu = 0;
  // mmd_skin receives bare pointers, so its outputs are sized beforehand. Both models share these
  // buffers, so one must be morphed and skinned before the other begins.
  std::vector<glm::vec3> pos, out_pos(mesh[0].position.size()), out_nrm(mesh[0].position.size());
  std::vector<glm::vec2> uv;
  float check = 0;
  for (int f = 0; f < frames; ++f) {
    // Loops over the keyed frames 0 to 120. The second model runs 7 frames ahead, up to 127, past
    // the last key.
    float time = float(f % 121);
    for (int s = 0; s < 2; ++s) {
      double ca = cpu_ms();
      auto a = Clock::now();
      mmd_pose_evaluate(rig[s], &motion, &binding[s], time + float(s) * 7.0f, pose[s]);
      auto b = Clock::now();
      double cb = cpu_ms();
      mmd_morph_vertices(rig[s], pose[s], mesh[s], pos, uv);
      auto c = Clock::now();
      double cc = cpu_ms();
      mmd_skin(mesh[s], pose[s], pos.data(), out_pos.data(), out_nrm.data());
      auto d = Clock::now();
      double cd = cpu_ms();
      pose_cpu += cb - ca;
      morph_cpu += cc - cb;
      skin_cpu += cd - cc;
      pose_ms += std::chrono::duration<double, std::milli>(b - a).count();
      morph_ms += std::chrono::duration<double, std::milli>(c - b).count();
      skin_ms += std::chrono::duration<double, std::milli>(d - c).count();
      // Reading a skinned vertex and printing the sum keeps the optimiser from dropping the work.
      check += out_pos[size_t(f * 13) % out_pos.size()].y;
    }
  }
  std::printf("parse PMX: %.2f ms   parse VMD: %.3f ms   rig+mesh build: %.2f ms\n", parse_ms, vmd_ms, build_ms);
  // The sums hold both models, so dividing by the frames alone gives the cost of the pair.
  std::printf("per frame, two models, wall: pose %.3f ms   vertex morphs %.3f ms   CPU skinning %.3f ms\n",
              pose_ms / frames, morph_ms / frames, skin_ms / frames);
  std::printf("per frame, two models, CPU:  pose %.3f ms   vertex morphs %.3f ms   CPU skinning %.3f ms   (checksum %.1f)\n",
              pose_cpu / frames, morph_cpu / frames, skin_cpu / frames, double(check));
  return 0;
}
