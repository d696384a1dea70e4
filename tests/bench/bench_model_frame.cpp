// Per-frame model cost with two large models (about 30,000 vertices and 200 bones each): pose evaluation, pose plus
// CPU skinning, and a whole battle frame of the two boxers drawn by the game through the kit, offscreen, at the full
// scene scale and with the automatic one: for our own boxers as the game ships them, for the generated 200-bone
// models, for our boxers refined to about 29,000
// vertices with a texture, and for two stand-ins of community models (the refined boxers with fingers, hair, a cloak
// and a skirt swung by 88 rigid bodies, with physics and without). Usage: bench_model_frame [--figures-only]
// [benchmark options]; KDZ_BENCH_SCALES=100,0,50 sets the scene scales the battle frames are drawn at (0 automatic;
// default 100,0), KDZ_BENCH_MODELS=ours,generated,refined,standins the models drawn (default all); bench_model_frame --write-standins FOLDER writes the stand-ins' model folder into FOLDER (which must
// exist) and ends; bench_model_frame --pixel-hashes prints a hash of the pictures of our boxers, the refined boxers and
// the stand-ins at fixed scene scales (side by side with another commit: the same hash, the same pixels) and ends.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <vector>

#include "pixel_hash.h"
#include "bench_model_data.h"
#include "refined_boxers.h"
#ifdef KDZ_BENCH_STANDINS
#include "standin_model.h"
#endif
#include "boxer/boxer.h"
#include "boxer/boxer_model.h"
#include "platform/kit.h"
#include "platform/kit_model.h"
#include "platform/kit_start.h"
#include "platform/mmd/pose.h"
#include "platform/sdl/sdl_internal.h"

namespace {

std::string folder;          // the generated models, in model/ under it
std::string boxers_folder;   // the refined boxers, in model/ under it
std::vector<int> scales;     // the scene scales the battle frames are drawn at, in percent (0 automatic)
std::string model_sets;      // the models drawn, by name with commas (KDZ_BENCH_MODELS); empty: all of them

// True when the models named `set` are to be drawn.
bool drawn(const char* set) {
  if (model_sets.empty()) return true;
  const std::string list = "," + model_sets + ",";
  return list.find("," + std::string(set) + ",") != std::string::npos;
}

// Both models with their first motion, as the CPU runtime sees them.
struct Loaded {
  PmxModel pmx;
  MmdRig rig;
  MmdMesh mesh;
  VmdMotion motion;
  MmdBinding binding;
  MmdPose pose;
  std::vector<glm::vec3> position, skinned, normal;
  std::vector<glm::vec2> uv;
};

bool load(Loaded& l, const std::string& stem, int motion) {
  std::string error;
  char name[64];
  std::snprintf(name, sizeof name, "/model/%s%03d.vmd", stem.c_str(), motion);
  if (!pmx_read_file((folder + "/model/" + stem + ".pmx").c_str(), l.pmx, error) ||
      !mmd_rig_build(l.pmx, l.rig, error) || !mmd_mesh_build(l.pmx, l.mesh, error) ||
      !vmd_read_file((folder + name).c_str(), l.motion, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  mmd_bind(l.rig, l.motion, l.binding);
  mmd_pose_init(l.rig, l.pose);
  l.skinned.resize(l.mesh.position.size());
  l.normal.resize(l.mesh.position.size());
  return true;
}

Loaded models[2];

// What the kit does on the CPU per model and frame: the pose (motion, morphs, append, IK).
void BM_PoseTwoModels(benchmark::State& state) {
  float t = 0.0f;
  for (auto _ : state) {
    for (Loaded& l : models) mmd_pose_evaluate(l.rig, &l.motion, &l.binding, t, l.pose);
    t = t >= 60.0f ? 0.0f : t + 1.0f;
  }
}
BENCHMARK(BM_PoseTwoModels)->Unit(benchmark::kMicrosecond);

// The pose plus vertex morphs and skinning on the CPU (the kit skins on the GPU; this is the alternative's cost).
void BM_PoseAndCpuSkinTwoModels(benchmark::State& state) {
  float t = 0.0f;
  for (auto _ : state) {
    for (Loaded& l : models) {
      mmd_pose_evaluate(l.rig, &l.motion, &l.binding, t, l.pose);
      mmd_morph_vertices(l.rig, l.pose, l.mesh, l.position, l.uv);
      mmd_skin(l.mesh, l.pose, l.position.data(), l.skinned.data(), l.normal.data());
    }
    t = t >= 60.0f ? 0.0f : t + 1.0f;
  }
}
BENCHMARK(BM_PoseAndCpuSkinTwoModels)->Unit(benchmark::kMicrosecond);

double thread_cpu_ms() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}
double process_cpu_ms() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Starts the kit offscreen in `working_folder` with the boxers' models and their first motions; false when it cannot.
bool start_battle(const std::string& working_folder, bool physics) {
  KitStartup startup;
  startup.offscreen = true;
  startup.no_sound_device = true;
  if (kit_start(startup) != 0) {
    std::printf("battle frame: the kit could not start offscreen; skipped\n");
    return false;
  }
#ifdef KDZ_BENCH_STANDINS  // a tree with the physics corpus has the switch; physics is on without it
  kit_set_model_physics(physics ? 1 : 0);  // on as the shipped settings have it
#else
  (void)physics;
#endif
  if (chdir(working_folder.c_str()) != 0) {
    kit_end();
    return false;
  }
  load_boxer_models();
  for (int side = 1; side <= 2; ++side) {
    boxers[side] = Boxer{};
    boxers[side].side = int8_t(side);
    boxers[side].state = side == 1 ? Jab : Stance;
    attach_state_motion(side, boxers[side].state);
  }
  return true;
}

// A battle frame as the game draws its 3D part: clear, camera, a floor grid, both boxers drawn by the game's own
// draw_boxer and their motions stepped, then present. Software GL (llvmpipe) renders on the CPU too, so the process's
// CPU time includes the rasterising; the main thread's CPU time is the game's and the kit's own work.
void battle_frame() {
  kit_clear_screen();
  kit_fill_rect(0, 0, 800, 600, 0xFFFFFF);
  kit_set_clip_range(1.0f, 1000.0f);
  kit_set_camera({-20.0f, 8.5f, 0.0f}, {0.0f, 8.5f, 0.0f});
  for (int i = -20; i <= 20; ++i) {
    kit_draw_line3d({float(i), 0, -20}, {float(i), 0, 20}, 0x000000);
    kit_draw_line3d({-20, 0, float(i)}, {20, 0, float(i)}, 0x000000);
  }
  // The boxers move as in a match: the guard and the four punches in turn, 40 frames each (Red a punch ahead),
  // the motion stepped after every frame as the rules step it.
  for (int side = 1; side <= 2; ++side) {
    Boxer& b = boxers[side];
    draw_boxer(b);
    step_boxer_motion(b);
    if (++b.state_frame >= 40) {
      b.state = BoxerState((b.state + 1) % (Uppercut + 1));
      b.state_frame = 0;
      attach_state_motion(side, b.state);
    }
  }
}

void battle_frame_figures(const std::string& working_folder, const char* label, bool physics = true) {
  if (!start_battle(working_folder, physics)) return;
  auto frame = []() {
    battle_frame();
    uint8_t px[4];
    sdlk_read_pixels(400, 300, 1, 1, px);  // waits for the frame to be rendered
    kit_present();
  };
  // The cores this process may run on (fewer than the machine's under taskset).
  cpu_set_t allowed;
  const int online = int(sysconf(_SC_NPROCESSORS_ONLN));
  const int cores = std::max(1, sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : online);
  for (int percent : scales) {
    kit_set_scene_scale(percent);
    for (int i = 0; i < 60; ++i) frame();  // the automatic scale settles
    constexpr int FRAMES = 120;
    const double c0 = thread_cpu_ms(), p0 = process_cpu_ms();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < FRAMES; ++i) frame();
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const double main_ms = (thread_cpu_ms() - c0) / FRAMES, process_ms = (process_cpu_ms() - p0) / FRAMES;
    // On a quiet machine a frame takes at least the main thread's CPU and the process's CPU shared over the cores.
    const double quiet_ms = std::max(main_ms, process_ms / cores);
    std::printf("battle frame, %s%s, scene scale %s (now %.0f%%%s, %d frames): wall %.2f ms, main thread "
                "CPU %.2f ms, process CPU %.2f ms per frame; on a quiet machine about %.1f frames a second\n",
                label, physics ? "" : ", physics off", percent ? "fixed" : "automatic",
                sdlk_scene_current_scale() * 100.0f,
                sdlk_scene_detail_reduced() ? " at reduced detail" : "", FRAMES, wall / FRAMES, main_ms,
                process_ms, 1000.0 / quiet_ms);
  }
  kit_end();
}

// The pictures themselves, for a side-by-side run against another commit: every pixel of 200 battle frames (each
// boxer through its guard and four punches) at each fixed scene scale, physics off (its time budget would let the
// machine's speed into the pictures), folded into one FNV-1a hash per scale.
void pixel_hashes(const std::string& working_folder, const char* label) {
  if (!start_battle(working_folder, false)) return;
  const glm::ivec2 size = sdlk_frame_size();
  std::vector<uint8_t> px(size_t(size.x) * size_t(size.y) * 4);
  for (int percent : {100, 70, 50}) {
    kit_set_scene_scale(percent);
    benchhash::PixelHash hash;
    for (int i = 0; i < 200; ++i) {
      battle_frame();
      if (!sdlk_read_pixels(0, 0, size.x, size.y, px.data())) {
        std::printf("pixels, %s: the frame could not be read\n", label);
        break;
      }
      hash.add(px);
      kit_present();
    }
    std::printf("pixels, %s, scene scale %d: hash %016llx\n", label, percent, (unsigned long long)hash.value);
  }
  kit_end();
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* sets = std::getenv("KDZ_BENCH_MODELS")) model_sets = sets;
  const char* wanted = std::getenv("KDZ_BENCH_SCALES");
  for (const char* at = wanted ? wanted : "100,0"; *at != '\0';) {
    char* end = nullptr;
    const long percent = std::strtol(at, &end, 10);
    if (end == at || percent < 0 || percent > 100) {
      std::fprintf(stderr, "KDZ_BENCH_SCALES: whole percentages from 0 (automatic) to 100, with commas\n");
      return 1;
    }
    scales.push_back(int(percent));
    at = *end == ',' ? end + 1 : end;
  }
#ifdef KDZ_BENCH_STANDINS
  if (argc == 3 && std::string(argv[1]) == "--write-standins") {
    if (standin::write_models(argv[2])) return 0;
    std::fprintf(stderr, "could not write the stand-ins into %s\n", argv[2]);
    return 1;
  }
#endif
  folder = benchmodel::temp_folder();
  if (folder.empty()) return 1;
  const auto failed = []() {  // the scratch folder goes too
    (void)std::system(("rm -rf '" + folder + "'").c_str());
    return 1;
  };
  // Only the model sets drawn are made (the benchmark library's loops pose the generated models).
  const bool hashes = argc > 1 && std::string(argv[1]) == "--pixel-hashes";
  const bool figures_only = argc > 1 && std::string(argv[1]) == "--figures-only";
  const bool library = !figures_only && !hashes;
  if ((library || (!hashes && drawn("generated"))) &&
      (std::system(("mkdir -p '" + folder + "/model'").c_str()) != 0 ||
       !benchmodel::write_big_model(folder + "/model", "player_red") ||
       !benchmodel::write_big_model(folder + "/model", "player_blue") || !load(models[0], "player_red", 0) ||
       !load(models[1], "player_blue", 1)))
    return failed();
  boxers_folder = folder + "/boxers";
  size_t vertices = 0, triangles = 0;
  if (drawn("refined") && (std::system(("mkdir -p '" + boxers_folder + "/model'").c_str()) != 0 ||
                           !refined::write_boxers(boxers_folder + "/model", &vertices, &triangles)))
    return failed();
  const std::string ours = folder + "/ours";
  if (drawn("ours") && (std::system(("mkdir -p '" + ours + "/model'").c_str()) != 0 ||
                        !refined::write_default_boxers(ours + "/model")))
    return failed();
  if (hashes) {
    if (drawn("ours")) pixel_hashes(ours, "our boxers");
    if (drawn("refined")) pixel_hashes(boxers_folder, "two refined boxers");
  }
  if (library) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  if (!hashes && drawn("ours")) battle_frame_figures(ours, "our two boxers");
  if (!hashes && drawn("generated")) battle_frame_figures(folder, "two generated 200-bone models");
  char label[192];
  std::snprintf(label, sizeof label, "two refined boxers (%zu vertices, %zu triangles each)", vertices, triangles);
  if (!hashes && drawn("refined")) battle_frame_figures(boxers_folder, label);
#ifdef KDZ_BENCH_STANDINS  // not in a tree without the physics corpus
  const std::string standins_folder = folder + "/standins";
  standin::Counts c;
  if (drawn("standins") && (std::system(("mkdir -p '" + standins_folder + "/model'").c_str()) != 0 ||
                            !standin::write_models(standins_folder + "/model", &c)))
    return failed();
  std::snprintf(label, sizeof label,
                "two stand-ins (%zu vertices, %zu triangles, %zu materials, %zu textures, %zu bones, %zu bodies, "
                "%zu joints each)", c.vertices, c.triangles, c.materials, c.textures, c.bones, c.bodies, c.joints);
  if (hashes && drawn("standins")) {
    pixel_hashes(standins_folder, "two stand-ins");
  } else if (drawn("standins")) {
    battle_frame_figures(standins_folder, label);
    battle_frame_figures(standins_folder, label, false);
  }
#endif
  (void)std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
