// Frame pacing on the real SDL kit: frame intervals and CPU time per frame of the game's paced loop, beside a loop
// that polls the clock for the whole wait. Prints figures; run with SDL_VIDEODRIVER=offscreen where there is no
// screen (set here when the environment names no driver and has no display).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <SDL.h>

#include "app/frame_loop.h"
#include "platform/kit.h"
#include "platform/kit_start.h"

namespace {

constexpr int FRAMES = 600;

// CPU time of the whole process (GL driver threads included), or of the calling thread alone.
double cpu_seconds(clockid_t which = CLOCK_PROCESS_CPUTIME_ID) {
  timespec ts{};
  clock_gettime(which, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// What a title frame costs the kit: clear, white screen, the overlay, present.
void draw_frame() {
  kit_clear_screen();
  kit_fill_rect(0, 0, 800, 600, 0xFFFFFF);
  kit_draw_format_default(1, 1, 0x000000, "FPS: %4.1f", frame_clock.fps);
  kit_present();
}

// The wait as written long ago: 1 ms, then reading the clock without rest until 16 ms have passed.
void busy_pace() {
  kit_wait_ms(1);
  while (static_cast<int32_t>((static_cast<uint32_t>(kit_clock_ms()) -
                               static_cast<uint32_t>(frame_clock.last_frame_ms)) & 0x7FFFFFFFu) < 16) {
  }
  frame_clock.last_frame_ms = kit_clock_ms();
}

// A frame with nothing drawn but the presentation, to see the pacing's own cost apart from software GL.
void present_only() { kit_present(); }

struct Figures { double min, median, p99, max, cpu_ms_per_frame, pace_cpu_ms_per_frame; };

Figures run(void (*frame)(), void (*pace)()) {
  std::vector<double> intervals;
  intervals.reserve(FRAMES);
  frame_clock = FrameClock{};
  frame_clock.last_frame_ms = kit_clock_ms();
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  uint8_t keys[256];
  Uint64 last = SDL_GetPerformanceCounter();
  double pace_cpu = 0.0;
  const double cpu0 = cpu_seconds();
  for (int f = 0; f < FRAMES; f++) {
    kit_read_keyboard(keys);
    frame();
    measure_frame_rate();
    const double before = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    pace();
    pace_cpu += cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - before;
    const Uint64 now = SDL_GetPerformanceCounter();  // where the pacing lets the next frame go
    intervals.push_back((now - last) * 1000.0 / freq);
    last = now;
    kit_pump_messages();
  }
  const double cpu = cpu_seconds() - cpu0;
  std::sort(intervals.begin(), intervals.end());
  auto at = [&](double q) { return intervals[std::min(intervals.size() - 1, static_cast<size_t>(q * intervals.size()))]; };
  return Figures{intervals.front(), at(0.5), at(0.99), intervals.back(), cpu * 1000.0 / FRAMES,
                 pace_cpu * 1000.0 / FRAMES};
}

void print(const char* name, const Figures& f) {
  std::printf("%-26s interval ms: min %6.2f median %6.2f p99 %6.2f max %6.2f | CPU ms per frame %5.2f (pacing thread %5.2f)\n",
              name, f.min, f.median, f.p99, f.max, f.cpu_ms_per_frame, f.pace_cpu_ms_per_frame);
}

}  // namespace

int main() {
  KitStartup startup;
  startup.title = "bench_pacing";
  startup.offscreen = !std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY");  // a real window where there is one
  if (kit_start(startup) != 0) {
    std::fprintf(stderr, "bench_pacing: the kit did not start\n");
    return 1;
  }
  kit_set_always_run(1);
  std::printf("%d frames each, video driver %s\n", FRAMES, SDL_GetCurrentVideoDriver());
  const Figures paced = run(draw_frame, pace_frame);
  const Figures busy = run(draw_frame, busy_pace);
  const Figures paced_bare = run(present_only, pace_frame);
  const Figures busy_bare = run(present_only, busy_pace);
  print("title frame, paced (game)", paced);
  print("title frame, busy polling", busy);
  print("bare frame, paced (game)", paced_bare);
  print("bare frame, busy polling", busy_bare);
  std::printf("CPU per frame, paced / busy: title frame %.2f, bare frame %.2f; pacing alone %.2f\n",
              paced.cpu_ms_per_frame / busy.cpu_ms_per_frame, paced_bare.cpu_ms_per_frame / busy_bare.cpu_ms_per_frame,
              paced.pace_cpu_ms_per_frame / busy.pace_cpu_ms_per_frame);
  kit_end();
  return 0;
}
