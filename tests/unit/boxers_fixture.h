// The default boxers made once into a temporary folder, read back with the model runtime and posed on demand.
#pragma once
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <glm/gtc/matrix_transform.hpp>
#include "boxers_gen.h"
#include "platform/mmd/pose.h"

namespace boxers_test {

// The placement the game gives each side: Red at z = +4.25, Blue at z = -4.25 turned half round about Y.
inline glm::mat4 placement(int side) {
  if (side == 1) return glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 4.25f));
  return glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -4.25f)), 3.1415927f,
                     glm::vec3(0.0f, 1.0f, 0.0f));
}

// A model with its motions, as the runtime sees them.
struct Posed {
  PmxModel model;
  MmdRig rig;
  MmdMesh mesh;
  std::vector<VmdMotion> motions;
  std::vector<MmdBinding> bindings;
  MmdPose pose;

  bool load_model(const PmxModel& m, std::string& error) {
    model = m;
    if (!mmd_rig_build(model, rig, error) || !mmd_mesh_build(model, mesh, error)) return false;
    mmd_pose_init(rig, pose);
    return true;
  }
  void add_motion(const VmdMotion& m) {
    motions.push_back(m);
    bindings.emplace_back();
    mmd_bind(rig, motions.back(), bindings.back());
  }
  void pose_at(size_t motion, float time) {
    mmd_pose_evaluate(rig, &motions[motion], &bindings[motion], time, pose);
  }
  // A bone's position in model space after pose_at.
  glm::vec3 bone(const char* name) const {
    const int32_t b = mmd_find_bone(rig, name);
    EXPECT_GE(b, 0) << name;
    return b < 0 ? glm::vec3(0.0f) : glm::vec3(pose.world[size_t(b)][3]);
  }
  std::vector<glm::vec3> skinned() const {
    std::vector<glm::vec3> p(mesh.position.size()), n(mesh.position.size());
    mmd_skin(mesh, pose, mesh.position.data(), p.data(), n.data());
    return p;
  }
};

struct Generated {
  std::string dir;  // where the generator wrote the files; removed with the record at the end of the run
  std::string error;
  Posed side[3];    // [1] Red, [2] Blue, read back from the files
  ~Generated() {
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
};

inline std::string motion_path(const std::string& dir, const char* stem, int n) {
  char name[64];
  std::snprintf(name, sizeof name, "/%s%03d.vmd", stem, n);
  return dir + name;
}

// Made on first use and kept for the whole test run.
inline Generated& generated() {
  static std::unique_ptr<Generated> g;
  if (g) return *g;
  g = std::make_unique<Generated>();
  char tmpl[] = "/tmp/kdz-boxers-XXXXXX";
  if (!mkdtemp(tmpl)) {
    g->error = "no temporary folder";
    return *g;
  }
  g->dir = tmpl;
  if (!boxers::write_boxers(g->dir, g->error)) return *g;
  const char* stems[3] = {"", "player_red", "player_blue"};
  for (int s = 1; s <= 2; ++s) {
    PmxModel m;
    if (!pmx_read_file((g->dir + "/" + stems[s] + ".pmx").c_str(), m, g->error)) return *g;
    if (!g->side[s].load_model(m, g->error)) return *g;
    for (int n = 0; n < 16; ++n) {
      VmdMotion v;
      if (!vmd_read_file(motion_path(g->dir, stems[s], n).c_str(), v, g->error)) return *g;
      g->side[s].add_motion(v);
    }
  }
  return *g;
}

}  // namespace boxers_test
