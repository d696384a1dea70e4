// One battle frame drawn by the real kit at 800x600 under SDL's offscreen driver (software GL): every HUD element,
// both notices on both sides, an announcement, a spark and the input history, without boxer models. Two cases:
// the texts change every frame (timer and time-up shares), and a steady frame where nothing changes.
// Usage: bench_battle_frame [FONT_FILE] [benchmark options]; KDZ_BENCH_SCALE=N draws at a fixed scene scale of N
// percent (default 100). Reports wall time, this thread's CPU time and the whole process's CPU per frame (the
// software renderer works on threads of its own). bench_battle_frame [FONT_FILE] --pixel-hashes prints a hash of the
// pictures of both cases at scene scales 100 and 50 (side by side with another commit: the same hash, the same
// pixels) and ends; --frames N draws N frames of each case and prints their process CPU (a fixed count, for a count
// of instructions from outside, e.g. under callgrind).
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pixel_hash.h"
#include "sparks_draw.h"
#include "app/frame_loop.h"
#include "app/game.h"
#include "base/fonts.h"
#include "base/frame_counter.h"
#include "base/settings.h"
#include "boxer/boxer.h"
#include "boxer/boxer_model.h"
#include "match/match.h"
#include "match/title.h"
#include "platform/kit.h"
#include "platform/kit_start.h"
#include "platform/sdl/sdl_internal.h"
#include "replay/history.h"
#include "replay/replay.h"
#include "view/camera.h"
#include "view/effects.h"
#include "view/hud.h"

namespace {

std::string font_file = "/usr/share/fonts/truetype/dotgothic16/DotGothic16-Regular.ttf";
bool ready = false;
std::string work_dir;  // the temporary working folder, removed at the end

double process_cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

bool write_sheet(const sparks::Sheet& sheet, const char* path) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(sheet.data()), sparks::WIDTH,
                                                      sparks::SIZE, 32, sparks::WIDTH * 4, SDL_PIXELFORMAT_ABGR8888);
  const bool ok = s != nullptr && IMG_SavePNG(s, path) == 0;
  if (s) SDL_FreeSurface(s);
  return ok;
}

// A working folder with the font and the spark sheets, the kit started, and a busy battle on the records.
bool set_up() {
  char pattern[] = "/tmp/kdz-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) return false;
  work_dir = pattern;
  std::system(("mkdir -p font/FAMania effect && cp '" + font_file + "' font/FAMania/FAMania2.6.TTF").c_str());
  KitStartup startup;
  startup.title = "bench";
  startup.offscreen = true;
  startup.no_sound_device = true;
  startup.battle_view = true;
  if (kit_start(startup) != 0) return false;
  if (!write_sheet(sparks::hit_sheet(), "effect/hit.png") || !write_sheet(sparks::guard_sheet(), "effect/guard.png"))
    return false;
  if (kit_add_private_font(FONT_PATH) <= 0) std::fprintf(stderr, "font %s not registered\n", font_file.c_str());
  create_fonts();
  load_effect_sheets();

  settings = Settings{};
  settings.PLAYER_HP[1] = settings.PLAYER_HP[2] = 1000;
  settings.SHOW_EFFECT = 1;
  match = MatchState{TimeUp, 20, 3, 2, 1, 0, 2.5, Replay};
  for (int side = 1; side <= 2; side++) {
    boxers[side] = Boxer{};
    boxers[side].side = static_cast<int8_t>(side);
    boxers[side].hp = 600;
    boxers[side].start_hp = 1000;
    boxers[side].shown_hp = 700.0;
    boxers[side].reversal_notice = boxers[side].critical_notice = 1;
    boxers[side].reversal_timer = boxers[side].critical_timer = 40;
    boxer_models[side] = BoxerModel{NO_MODEL, NO_MOTION, -1, 0, {}};
    boxer_motions[side] = BoxerMotion{-1, 0.0, 0.0, 0.0, 0};
  }
  boxers[1].state = HitByJab;
  boxers[1].state_frame = 6;
  boxers[2].state = GuardHeavy;
  boxers[2].state_frame = 3;
  for (int i = 0; i < 16; i++) {
    input_history.red[i] = static_cast<uint8_t>(1 + i % 15);
    input_history.blue[i] = static_cast<uint8_t>(15 - i % 15);
  }
  frame_counter = 30;
  reset_camera_shot();
  if (const char* scale = std::getenv("KDZ_BENCH_SCALE")) kit_set_scene_scale(std::atoi(scale));
  return true;
}

void battle_frame() {
  kit_clear_screen();
  kit_fill_rect(0, 0, 800, 600, 0xFFFFFF);
  draw_battle();
  kit_present();
}

// The texts of frame i of the changing case.
void change_texts(int64_t i) {
  match.round_timer = static_cast<int32_t>(1800 - (i % 30) * 60);  // a new number every frame
  boxers[1].hp = static_cast<int32_t>(100 + (i * 7) % 900);        // new time-up shares every frame
  boxers[2].hp = static_cast<int32_t>(100 + (i * 13) % 900);
}

// Every pixel of 40 changing frames and 10 steady ones at each scale, folded into one FNV-1a hash per scale.
void pixel_hashes() {
  const glm::ivec2 size = sdlk_frame_size();
  std::vector<uint8_t> px(size_t(size.x) * size_t(size.y) * 4);
  for (int percent : {100, 50}) {
    kit_set_scene_scale(percent);
    benchhash::PixelHash hash;
    for (int64_t i = 0; i < 50; i++) {
      if (i < 40) change_texts(i);
      kit_clear_screen();
      kit_fill_rect(0, 0, 800, 600, 0xFFFFFF);
      draw_battle();
      if (!sdlk_read_pixels(0, 0, size.x, size.y, px.data())) {
        std::printf("pixels: the frame could not be read\n");
        return;
      }
      hash.add(px);
      kit_present();
    }
    std::printf("pixels, battle frame, scene scale %d: hash %016llx\n", percent, (unsigned long long)hash.value);
  }
}

// N frames of each case, without the benchmark library's timing loop.
void fixed_frames(int64_t n) {
  for (bool changing : {true, false}) {
    const double cpu0 = process_cpu_ms();
    for (int64_t i = 0; i < n; i++) {
      if (changing) change_texts(i);
      battle_frame();
    }
    std::printf("%s: %lld frames, process CPU %.3f ms a frame\n", changing ? "changing text" : "steady",
                (long long)n, (process_cpu_ms() - cpu0) / double(n > 0 ? n : 1));
  }
}

void run(benchmark::State& state, bool changing) {
  if (!ready) {
    state.SkipWithError("the kit did not start under the offscreen driver");
    return;
  }
  int64_t i = 0;
  const double cpu0 = process_cpu_ms();
  for (auto _ : state) {
    if (changing) change_texts(i);
    battle_frame();
    i++;
  }
  state.counters["process_cpu_ms_per_frame"] = (process_cpu_ms() - cpu0) / static_cast<double>(i);
}

// For reference: the same frame with nothing but the clear, the white backdrop and the present.
void BM_EmptyFrame(benchmark::State& state) {
  const double cpu0 = process_cpu_ms();
  int64_t i = 0;
  for (auto _ : state) {
    kit_clear_screen();
    kit_fill_rect(0, 0, 800, 600, 0xFFFFFF);
    kit_present();
    i++;
  }
  state.counters["process_cpu_ms_per_frame"] = (process_cpu_ms() - cpu0) / static_cast<double>(i);
}

void BM_BattleFrameChangingText(benchmark::State& state) { run(state, true); }
void BM_BattleFrameSteady(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BattleFrameChangingText)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BattleFrameSteady)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && argv[1][0] != '-') {
    font_file = argv[1];
    argv[1] = argv[0];
    argv++;
    argc--;
  }
  ready = set_up();
  if (argc > 1 && std::string(argv[1]) == "--pixel-hashes") {
    if (ready) pixel_hashes();
  } else if (argc > 2 && std::string(argv[1]) == "--frames") {
    if (ready) fixed_frames(std::max(0L, std::atol(argv[2])));
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  release_effect_sheets();
  kit_end();
  if (!work_dir.empty()) std::system(("rm -rf '" + work_dir + "'").c_str());
  return 0;
}
