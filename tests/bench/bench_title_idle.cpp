// The idle title as the game runs it: the title frame drawn by the real kit under SDL's offscreen driver (software
// GL), presented and paced by the game's own frame pacing. Reports the process's CPU (all threads, rasteriser
// included) and the main thread's CPU per frame, and the frames' wall time.
// Usage: bench_title_idle [FONT_FILE] [FRAMES]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <string>

#include "app/frame_loop.h"
#include "base/fonts.h"
#include "base/frame_counter.h"
#include "base/settings.h"
#include "match/title.h"
#include "platform/kit.h"
#include "platform/kit_start.h"

namespace {

double cpu_ms(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  std::string font_file = argc > 1 ? argv[1] : "/usr/share/fonts/truetype/dotgothic16/DotGothic16-Regular.ttf";
  const int frames = argc > 2 ? std::atoi(argv[2]) : 300;
  std::string pattern = (std::filesystem::temp_directory_path() / "kdz-bench-title-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) return 1;
  const std::string work_dir = pattern;
  if (std::system(("mkdir -p font/FAMania && cp '" + font_file + "' font/FAMania/FAMania2.6.TTF").c_str()) != 0)
    return 1;
  KitStartup startup;
  startup.offscreen = true;
  startup.no_sound_device = true;
  if (kit_start(startup) != 0) {
    std::printf("title: the kit could not start offscreen; skipped\n");
    return 0;
  }
  if (kit_add_private_font(FONT_PATH) <= 0) std::fprintf(stderr, "font %s not registered\n", font_file.c_str());
  create_fonts();
  settings = Settings{};
  reset_title();
  reset_frame_clock();
  frame_clock.last_frame_ms = kit_clock_ms();
  auto frame = [] {
    run_scene();
    count_frame();
    pace_frame();
    kit_pump_messages();
  };
  for (int i = 0; i < 20; ++i) frame();
  const double p0 = cpu_ms(CLOCK_PROCESS_CPUTIME_ID), t0 = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
  const auto w0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) frame();
  const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
  std::printf("idle title (%d paced frames): wall %.2f ms, main thread CPU %.3f ms, process CPU %.3f ms per frame\n",
              frames, wall / frames, (cpu_ms(CLOCK_THREAD_CPUTIME_ID) - t0) / frames,
              (cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - p0) / frames);
  kit_end();
  (void)std::system(("rm -rf '" + work_dir + "'").c_str());
  return 0;
}
