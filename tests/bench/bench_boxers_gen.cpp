// How long the boxer generator takes: both models and all 32 motions in memory, and the whole pack written to disk.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "../../tools/assetgen/boxers/boxers_mesh.cpp"
#include "../../tools/assetgen/boxers/boxers_motion.cpp"
#include "../../tools/assetgen/boxers/boxers_pose.cpp"
#include "../../tools/assetgen/boxers/boxers_rig.cpp"
#include "../../tools/assetgen/boxers/boxers_write.cpp"

// Each run times three stages one after another and keeps the smallest time of each on its own, so
// the three printed figures may come from different runs.
int main() {
  using clock = std::chrono::steady_clock;
  const int runs = 5;
  const boxers::Proportions p;
  // Far above any real time in milliseconds, so the first run's std::min replaces them.
  double models = 1e9, motions = 1e9, pack = 1e9;
  size_t vertices = 0, faces = 0;
  for (int r = 0; r < runs; ++r) {
    auto t0 = clock::now();
    for (int side = 1; side <= 2; ++side) {
      const PmxModel m = boxers::make_boxer_model(side, p);
      vertices = m.vertices.size();
      faces = m.indices.size() / 3;
    }
    auto t1 = clock::now();
    // make_motion takes no side, so the same 16 states are generated twice to make the pack's 2 x
    // 16 = 32 motions.
    for (int side = 1; side <= 2; ++side)
      for (int state = 0; state < 16; ++state) (void)boxers::make_motion(state, p);
    auto t2 = clock::now();
    // mkdtemp overwrites the X's in place, so each run needs a fresh writable array; creating the
    // folder counts towards the pack's time.
    char dir[] = "/tmp/kdz-bench-boxers-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    std::string error;
    if (!boxers::write_boxers(dir, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    // Taken before the folder is removed, so the clean-up stays out of the figure.
    auto t3 = clock::now();
    std::filesystem::remove_all(dir);
    models = std::min(models, std::chrono::duration<double, std::milli>(t1 - t0).count());
    motions = std::min(motions, std::chrono::duration<double, std::milli>(t2 - t1).count());
    pack = std::min(pack, std::chrono::duration<double, std::milli>(t3 - t2).count());
  }
  std::printf("boxer model: %zu vertices, %zu faces\n", vertices, faces);
  std::printf("both models in memory:   %8.1f ms (best of %d)\n", models, runs);
  std::printf("all 32 motions in memory: %8.1f ms\n", motions);
  std::printf("whole pack written:       %8.1f ms\n", pack);
  return 0;
}
