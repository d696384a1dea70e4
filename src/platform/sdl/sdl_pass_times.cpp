// The SDL kit's pass timer, a diagnostic: with KDZ_PASS_TIMES=1 in the environment every drawing call waits for the
// GL to finish before and after it, and its wall time and the pixels it wrote are added to its kind; kit_end prints
// the table per presented frame to standard error. Without the variable each call costs one test of a flag.
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sdl/sdl_internal.h"

namespace {

constexpr int MAX_KINDS = 16;

struct Kind {
  const char* name = nullptr;  // a string literal, compared by its text
  int64_t calls = 0;           // calls timed
  double ms = 0.0;             // wall milliseconds between the two waits
  uint64_t samples = 0;        // pixels that passed every test and were written (0 for blits and clears)
};

struct PassTimes {
  int on = -1;                 // -1 not read yet, 0 off, 1 on
  Kind kinds[MAX_KINDS];       // in order of first use
  int used = 0;                // entries of `kinds` in use
  Uint64 started = 0;          // performance counter at the start of the outermost call being timed
  GLuint query = 0;            // the samples-passed query of the call being timed
  bool counting = false;       // the query is running
  int depth = 0;               // calls started and not done: one inside another is timed within the outer one
  int64_t frames = 0;          // frames presented while on
};
PassTimes pt;
uint64_t draw_calls = 0;  // sdlk_count_draw's count

Kind& kind_of(const char* name) {
  for (int i = 0; i < pt.used; i++)
    if (std::strcmp(pt.kinds[i].name, name) == 0) return pt.kinds[i];
  if (pt.used < MAX_KINDS) pt.kinds[pt.used].name = name;
  return pt.kinds[pt.used < MAX_KINDS ? pt.used++ : MAX_KINDS - 1];
}

void print_times() {
  if (pt.frames == 0) return;
  const double f = double(pt.frames);
  std::fprintf(stderr, "pass times over %lld frames (per frame):\n%-16s %8s %10s %12s\n",
               static_cast<long long>(pt.frames), "pass", "calls", "ms", "pixels");
  double total = 0.0;
  for (int i = 0; i < pt.used; i++) {
    const Kind& k = pt.kinds[i];
    std::fprintf(stderr, "%-16s %8.1f %10.3f %12.0f\n", k.name, double(k.calls) / f, k.ms / f, double(k.samples) / f);
    total += k.ms;
  }
  std::fprintf(stderr, "%-16s %8s %10.3f\n", "all timed", "", total / f);
  if (pt.query && sdlk_gl_ready()) glDeleteQueries(1, &pt.query);
  pt = PassTimes{};
  pt.on = 0;
}

}  // namespace

bool sdlk_pass_timing() {
  if (pt.on < 0) {
    const char* v = std::getenv("KDZ_PASS_TIMES");
    pt.on = (v != nullptr && std::strcmp(v, "1") == 0) ? 1 : 0;
  }
  return pt.on == 1;
}

void sdlk_pass_start(bool count_pixels) {
  if (!sdlk_pass_timing() || !sdlk_gl_ready() || pt.depth++ > 0) return;
  sdlk_on_end(print_times);
  glFinish();
  if (count_pixels) {
    if (pt.query == 0) glGenQueries(1, &pt.query);
    glBeginQuery(GL_SAMPLES_PASSED, pt.query);
    pt.counting = true;
  }
  pt.started = SDL_GetPerformanceCounter();
}

void sdlk_pass_done(const char* kind) {
  if (!sdlk_pass_timing() || !sdlk_gl_ready() || pt.depth == 0 || --pt.depth > 0) return;
  glFinish();
  Kind& k = kind_of(kind);
  k.calls++;
  k.ms += double(SDL_GetPerformanceCounter() - pt.started) * 1000.0 / double(SDL_GetPerformanceFrequency());
  if (pt.counting) {
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint samples = 0;
    glGetQueryObjectuiv(pt.query, GL_QUERY_RESULT, &samples);
    k.samples += samples;
    pt.counting = false;
  }
}

void sdlk_pass_frame() {
  if (sdlk_pass_timing()) pt.frames++;
}

void sdlk_count_draw() { draw_calls++; }

uint64_t sdlk_draw_calls() { return draw_calls; }
