// Loading a large model (about 30,000 vertices, 200 bones) with its 16 motions: our reader and runtime set-up, the
// kit's whole load with GPU upload under the offscreen driver, and Debian's assimp importing the same PMX file.
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_model_data.h"
#include "platform/kit.h"
#include "platform/kit_start.h"
#include "platform/mmd/pose.h"
#include "platform/mmd/model_files.h"

namespace {

std::string folder;
std::string model_path() { return folder + "/bench.pmx"; }

// What kit_load_model does before the GPU: read, rig, mesh, then the 16 motions bound to the rig.
void BM_OursModelOnly(benchmark::State& state) {
  for (auto _ : state) {
    PmxModel m;
    MmdRig rig;
    MmdMesh mesh;
    std::string error;
    if (!pmx_read_file(model_path().c_str(), m, error) || !mmd_rig_build(m, rig, error) ||
        !mmd_mesh_build(m, mesh, error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(mesh.position.data());
  }
}
BENCHMARK(BM_OursModelOnly)->Unit(benchmark::kMillisecond);

// The reader alone, from bytes already in memory and from the file.
void BM_OursReadOnly(benchmark::State& state) {
  for (auto _ : state) {
    PmxModel m;
    std::string error;
    if (!pmx_read_file(model_path().c_str(), m, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(m.vertices.data());
  }
}
BENCHMARK(BM_OursReadOnly)->Unit(benchmark::kMillisecond);

void BM_OursModelAndMotions(benchmark::State& state) {
  for (auto _ : state) {
    PmxModel m;
    MmdRig rig;
    MmdMesh mesh;
    std::string error;
    if (!pmx_read_file(model_path().c_str(), m, error) || !mmd_rig_build(m, rig, error) ||
        !mmd_mesh_build(m, mesh, error))
      state.SkipWithError(error.c_str());
    for (const std::string& path : mmd_find_motions(model_path())) {
      VmdMotion v;
      MmdBinding b;
      if (!vmd_read_file(path.c_str(), v, error)) state.SkipWithError(error.c_str());
      mmd_bind(rig, v, b);
      benchmark::DoNotOptimize(b.bone_track.data());
    }
  }
}
BENCHMARK(BM_OursModelAndMotions)->Unit(benchmark::kMillisecond);

// assimp's PMX importer (no motions: it does not read VMD), with no post-processing asked for.
void BM_AssimpModelOnly(benchmark::State& state) {
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(model_path(), 0);
    if (scene == nullptr) state.SkipWithError(importer.GetErrorString());
    benchmark::DoNotOptimize(scene);
  }
}
BENCHMARK(BM_AssimpModelOnly)->Unit(benchmark::kMillisecond);

// The kit's whole load (the above plus buffers, bone texture and textures) under the offscreen driver. Loaded
// models are kept until the kit ends, so this runs a fixed few times and prints its own figures.
void kit_load_figures() {
  KitStartup startup;
  startup.offscreen = true;
  startup.no_sound_device = true;
  if (kit_start(startup) != 0) {
    std::printf("kit_load_model: the kit could not start offscreen; skipped\n");
    return;
  }
  constexpr int RUNS = 5;
  double best = 1e9, total = 0;
  for (int i = 0; i < RUNS; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    const KitModel h = kit_load_model(model_path().c_str());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (h.id < 0) std::printf("kit_load_model failed\n");
    best = std::min(best, ms);
    total += ms;
  }
  std::printf("kit_load_model (model, 16 motions, GPU upload): best %.2f ms, mean %.2f ms over %d loads\n", best,
              total / RUNS, RUNS);
  kit_end();
}

}  // namespace

int main(int argc, char** argv) {
  folder = benchmodel::temp_folder();
  if (folder.empty() || !benchmodel::write_big_model(folder, "bench")) return 1;
  {
    PmxModel m = benchmodel::big_model();
    std::printf("model: %zu vertices, %zu faces, %zu bones, %zu materials, 16 motions of %zu bone tracks\n",
                m.vertices.size(), m.indices.size() / 3, m.bones.size(), m.materials.size(),
                benchmodel::big_motion(0).bones.size());
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kit_load_figures();
  (void)std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
