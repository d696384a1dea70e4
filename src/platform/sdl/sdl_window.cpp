// The SDL kit's window: start-up and end, the GL context and frame target, presenting, the message pump, the clock.
#include <SDL.h>
#include <epoxy/gl.h>

#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <ctime>
#include <vector>

#include "platform/kit_core.h"
#include "platform/kit_draw.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_shell.h"

namespace {

// The last part of a wait that is polled rather than slept, in microseconds: a little more than a sleep overshoots.
constexpr Uint64 SPIN_US = 200;
// How long kit_end may wait on the display (an X server that is gone, stopped or slow) before the process ends
// without it.
constexpr auto END_DEADLINE = std::chrono::milliseconds(2000);

struct WindowState {
  // what the game asked for before kit_init
  bool windowed = false;          // kit_set_windowed(1): a window instead of full screen
  bool covering = false;          // full screen made by hand: a borderless window over the display (no window manager)
  int32_t width = 800;            // drawing area from kit_set_screen_mode
  int32_t height = 600;
  std::string title;              // window text
  // what exists after kit_init
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  GLuint frame_fbo = 0;           // the frame target: a colour texture and a depth renderbuffer of width x height
  GLuint frame_colour = 0;
  GLuint frame_depth = 0;
  GLuint target_fbo = 0;          // where frames are drawn now: a tool's own target (sdlk_draw_frames_into), else 0
  GLuint show_program = 0;        // copies the frame target's texture to a window of its own size
  GLuint show_vao = 0;
  bool always_run = false;        // keep running while the window is not focused
  bool focused = true;
  bool quit = false;              // the window was shut or the program told to end
  bool lighting = true;
  int64_t presents = 0;
  Uint64 last_present = 0;        // performance counter at the end of the last present, 0 before the first
  double waited_ms = 0.0;         // milliseconds spent in kit_wait_ms and kit_sleep_ms since the last present
  std::vector<void (*)()> on_end; // release hooks of the kit's files, in registration order
};
WindowState w;

// A driver that the environment did not name (SDL's offscreen or dummy fallback) means no screen anyone can see.
bool driver_was_asked_for(const char* driver) {
  const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
  if (wanted == nullptr || driver == nullptr) return false;
  std::string list = wanted;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    if (SDL_strcasecmp(list.substr(start, comma - start).c_str(), driver) == 0) return true;
    start = comma + 1;
  }
  return false;
}

// A window of the frame's own size is shown by drawing the frame target's texture over it, one texel to a pixel:
// Mesa's software renderer copies such a plain textured rectangle on a fast path of its own when the texture is in
// the window's byte order (BGRA) and the window has no depth buffer, where a framebuffer blit (which must turn the
// picture upside down for the window) shades every pixel: 1.4 ms of an 800x600 frame against 0.6. The same pixels.
// The program is the scene overlay's texture copy, with the whole texture in use.
bool make_frame_target() {
  glGenFramebuffers(1, &w.frame_fbo);
  glGenTextures(1, &w.frame_colour);
  glGenRenderbuffers(1, &w.frame_depth);
  glBindTexture(GL_TEXTURE_2D, w.frame_colour);
  // Unsized and given as BGRA bytes, so that the GL stores it in the window's own byte order (see kit_present).
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w.width, w.height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, w.frame_depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w.width, w.height);
  glBindFramebuffer(GL_FRAMEBUFFER, w.frame_fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, w.frame_colour, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, w.frame_depth);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glViewport(0, 0, w.width, w.height);
  return ok;
}

void release_window() {
  if (w.context != nullptr) {
    if (w.frame_fbo) glDeleteFramebuffers(1, &w.frame_fbo);
    if (w.frame_colour) glDeleteTextures(1, &w.frame_colour);
    if (w.show_program) glDeleteProgram(w.show_program);
    if (w.show_vao) glDeleteVertexArrays(1, &w.show_vao);
    if (w.frame_depth) glDeleteRenderbuffers(1, &w.frame_depth);
    SDL_GL_DeleteContext(w.context);
  }
  w.frame_fbo = w.frame_colour = w.frame_depth = w.target_fbo = w.show_program = w.show_vao = 0;
  w.context = nullptr;
  if (w.window != nullptr) SDL_DestroyWindow(w.window);
  w.window = nullptr;
}

// SDL turns SIGINT and SIGTERM into a quit event, which the game reads at its next frame. A frame that never comes (a
// display that does not answer) would leave the signal unheard for ever: the process then ends END_DEADLINE after it.
// The deadline is kept by a thread of its own, woken from the handler by a semaphore: the process's alarm stays free
// for whoever else runs in it (a test's own time limit, a fuzzer's).
struct sigaction sdl_on_int, sdl_on_term;  // SDL's own handlers, called first
volatile sig_atomic_t stop_signal = 0;      // the last stop signal received, 0 before one
sem_t stop_heard;                           // posted by the handler, waited on by the deadline thread

void end_unheard() {
  while (sem_wait(&stop_heard) != 0) {}
  std::this_thread::sleep_for(END_DEADLINE);
  static const char message[] = "kit: a stop signal went unheard for 2 seconds (the display does not answer); ending\n";
  if (write(STDERR_FILENO, message, sizeof message - 1) < 0) {}
  _exit(128 + int(stop_signal));
}

void on_stop_signal(int sig) {
  stop_signal = sig;
  const struct sigaction& sdl = sig == SIGINT ? sdl_on_int : sdl_on_term;
  if (sdl.sa_handler != SIG_DFL && sdl.sa_handler != SIG_IGN && sdl.sa_handler != nullptr) sdl.sa_handler(sig);
  sem_post(&stop_heard);
}

void bound_stop_signals() {
  struct sigaction now{};
  sigaction(SIGTERM, nullptr, &now);
  if (now.sa_handler == on_stop_signal) return;  // still in place from an earlier start
  static bool deadline_started = false;
  if (!deadline_started) {
    if (sem_init(&stop_heard, 0, 0) != 0) return;  // no deadline: SDL's handlers stay as they are
    std::thread(end_unheard).detach();
    deadline_started = true;
  }
  struct sigaction ours{};
  ours.sa_handler = on_stop_signal;
  sigemptyset(&ours.sa_mask);
  sigaction(SIGINT, &ours, &sdl_on_int);
  sigaction(SIGTERM, &ours, &sdl_on_term);
}

int32_t fail_init(const char* why) {
  std::fprintf(stderr, "kit: cannot start: %s\n", why);
  release_window();
  SDL_Quit();
  return -1;
}

void handle_window_event(const SDL_WindowEvent& e) {
  if (e.event == SDL_WINDOWEVENT_CLOSE) w.quit = true;
  if (e.event == SDL_WINDOWEVENT_FOCUS_GAINED) w.focused = true;
  if (e.event == SDL_WINDOWEVENT_FOCUS_LOST) w.focused = false;
  // The window may have lost its picture: the next frame is drawn and shown even if it is the same.
  if (e.event == SDL_WINDOWEVENT_EXPOSED || e.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.event == SDL_WINDOWEVENT_SHOWN)
    sdlk_forget_shown();
}

}  // namespace

// ---------------------------------------------------------------- for the kit's files

bool sdlk_gl_ready() { return w.context != nullptr; }
SDL_Window* sdlk_window() { return w.window; }
bool sdlk_lighting() { return w.lighting; }
int64_t sdlk_frames_presented() { return w.presents; }

void sdlk_on_end(void (*release)()) {
  if (release == nullptr) return;
  if (std::find(w.on_end.begin(), w.on_end.end(), release) == w.on_end.end()) w.on_end.push_back(release);
}

glm::ivec2 sdlk_frame_size() { return glm::ivec2(w.width, w.height); }

void sdlk_bind_frame_target() {
  if (!sdlk_gl_ready()) return;
  if (sdlk_scene_bound()) {
    sdlk_scene_bind();
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, w.target_fbo != 0 ? w.target_fbo : w.frame_fbo);
  glViewport(0, 0, w.width, w.height);
}

void sdlk_draw_frames_into(GLuint fbo) {
  if (!sdlk_gl_ready() || fbo == w.target_fbo) return;
  sdlk_scene_pay_clear();  // a clear asked for belongs to the target it was asked in
  w.target_fbo = fbo;
  sdlk_forget_shown();  // the picture there is not the one the frame list last drew
  sdlk_bind_frame_target();
}

bool sdlk_read_pixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba) {
  if (!sdlk_gl_ready() || rgba == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > w.width ||
      y + height > w.height)
    return false;
  sdlk_draw_kept(false);
  sdlk_scene_finish();
  sdlk_bind_frame_target();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
  glReadPixels(x, w.height - y - height, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());  // as stored
  size_t row_bytes = static_cast<size_t>(width) * 4;
  for (int32_t r = 0; r < height; r++)  // GL rows run bottom-up
    sdlk_bgra_to_rgba(rows.data() + (height - 1 - r) * row_bytes, width, rgba + r * row_bytes);
  return true;
}

void sdlk_bgra_to_rgba(const uint8_t* bgra, int32_t pixels, uint8_t* rgba) {
  for (int32_t i = 0; i < pixels; i++) {
    uint32_t p;
    std::memcpy(&p, bgra + 4 * size_t(i), 4);
    p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    std::memcpy(rgba + 4 * size_t(i), &p, 4);
  }
}

void sdlk_process_events() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) w.quit = true;
    else if (e.type == SDL_WINDOWEVENT) handle_window_event(e.window);
    sdlk_x11_event(e);
    sdlk_input_event(e);
  }
  if (sdlk_x11_window_gone()) w.quit = true;  // destroyed by another client: as if it had been closed
}

// ---------------------------------------------------------------- start-up and end

void kit_set_log(int32_t) {}  // the kit keeps no log file; errors that stop start-up go to stderr
void kit_set_windowed(int32_t windowed) { w.windowed = windowed != 0; }
namespace {

// Full screen on or off for the window that exists. With a window manager, SDL asks it; on an X server without one
// nobody would answer, so the window itself is made borderless and laid over the display.
void switch_full_screen(bool on) {
  if (w.covering || (on && sdlk_x11_no_window_manager())) {
    SDL_Rect r{0, 0, w.width, w.height};
    if (on && SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(w.window)), &r) != 0) {
      std::fprintf(stderr, "kit: cannot switch full screen on: %s\n", SDL_GetError());
      return;
    }
    SDL_SetWindowBordered(w.window, on ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowSize(w.window, on ? r.w : w.width, on ? r.h : w.height);
    if (on) SDL_SetWindowPosition(w.window, r.x, r.y);
    else SDL_SetWindowPosition(w.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    w.covering = on;
    return;
  }
  if (SDL_SetWindowFullscreen(w.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    std::fprintf(stderr, "kit: cannot switch full screen %s: %s\n", on ? "on" : "off", SDL_GetError());
    return;
  }
  if (!on) SDL_SetWindowSize(w.window, w.width, w.height);
}

}  // namespace

void kit_set_full_screen(int32_t on) {
  if (w.window == nullptr) {
    w.windowed = on == 0;
    return;
  }
  if ((on != 0) == !w.windowed) return;
  w.windowed = on == 0;
  switch_full_screen(on != 0);
}
void kit_set_screen_mode(int32_t width, int32_t height, int32_t, int32_t) {
  if (width > 0 && width <= 8192 && height > 0 && height <= 8192) { w.width = width; w.height = height; }
}
void kit_set_window_text(const char* text) {
  w.title = text ? text : "";
  if (w.window) SDL_SetWindowTitle(w.window, w.title.c_str());
}

int32_t kit_init() {
  if (w.window != nullptr) return 0;
  w.quit = false;
  w.focused = true;
  w.presents = 0;
  w.last_present = 0;
  w.waited_ms = 0.0;
  sdlk_forget_shown();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return fail_init(SDL_GetError());
  if (!SDL_GetHintBoolean(SDL_HINT_NO_SIGNAL_HANDLERS, SDL_FALSE)) bound_stop_signals();
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0) &&
      !driver_was_asked_for(driver))
    return fail_init("no display (SDL fell back to a video driver without a screen)");
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the window only shows the frame target, which has its own
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
  if (!w.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w.window = SDL_CreateWindow(w.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w.width, w.height,
                              flags);
  if (w.window == nullptr) return fail_init(SDL_GetError());
  w.context = SDL_GL_CreateContext(w.window);
  if (w.context == nullptr) return fail_init(SDL_GetError());
  if (SDL_GL_MakeCurrent(w.window, w.context) != 0) return fail_init(SDL_GetError());
  if (epoxy_gl_version() < 33) return fail_init("OpenGL 3.3 is not available");
  if (!make_frame_target()) return fail_init("cannot make the frame target");
  w.show_program = sdlk_compile_program("frame show", SDLK_COPY_VS, SDLK_COPY_FS);  // without it: the blit
  if (w.show_program != 0) {
    glUseProgram(w.show_program);
    glUniform2f(glGetUniformLocation(w.show_program, "u_size"), 1.0f, 1.0f);
    glUseProgram(0);
  }
  glGenVertexArrays(1, &w.show_vao);
  // Joypads and sound are optional: without them the game still runs. The mixer starts SDL's audio itself.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  sdlk_sound_open();  // closed again through sdlk_on_end
  sdlk_input_start();
  sdlk_text_start();
  sdlk_reset_camera();
  sdlk_x11_watch(w.window);
  w.covering = false;
  if (!w.windowed && sdlk_x11_no_window_manager()) {  // nobody took the request: cover the display by hand
    SDL_SetWindowFullscreen(w.window, 0);
    switch_full_screen(true);
  }
  return 0;
}

void kit_set_always_run(int32_t on) {
  w.always_run = on != 0;
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, on ? "1" : "0");
}

void kit_select_back_buffer() {
  sdlk_bind_frame_target();
  sdlk_reset_camera();
}

void kit_set_lighting(int32_t on) { w.lighting = on != 0; }

namespace {

// Ends the process if the end of the kit takes longer than END_DEADLINE: releasing a window waits on the X server,
// and one that is gone or stopped would keep the game from ending at all. Everything the game keeps on disk is
// written before kit_end; the window, the context and the sound device are the system's to reclaim.
class EndDeadline {
 public:
  EndDeadline() : watch_([this] {
    std::unique_lock<std::mutex> hold(lock_);
    if (done_changed_.wait_for(hold, END_DEADLINE, [this] { return done_; })) return;
    static const char message[] = "kit: the display did not let the window go within 2 seconds; ending without it\n";
    if (write(STDERR_FILENO, message, sizeof message - 1) < 0) {}
    _exit(0);
  }) {}
  ~EndDeadline() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      done_ = true;
    }
    done_changed_.notify_all();
    watch_.join();
  }

 private:
  std::mutex lock_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread watch_;  // declared last: starts once the rest is ready
};

}  // namespace

void kit_end() {
  if (w.window == nullptr) return;
  // A stop signal during the end ends the process as it would any program: SDL's own handlers turn them into a quit
  // event that nobody reads any more. (A program that keeps its own handlers tells SDL so and keeps them.)
  if (!SDL_GetHintBoolean(SDL_HINT_NO_SIGNAL_HANDLERS, SDL_FALSE)) {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
  }
  const EndDeadline deadline;
  // Files release their objects while the context is still current, the last registered first.
  for (auto it = w.on_end.rbegin(); it != w.on_end.rend(); ++it) (*it)();
  w.on_end.clear();
  sdlk_text_stop();
  sdlk_input_stop();
  release_window();
  sdlk_x11_unwatch();
  SDL_Quit();
}

// ---------------------------------------------------------------- frames and the message pump

namespace {

// The frame's busy time (since the last present, less what the kit's waits took) to the scene scale.
void frame_done() {
  const Uint64 now = SDL_GetPerformanceCounter();
  const double since =
      w.last_present == 0 ? 0.0 : double(now - w.last_present) * 1000.0 / double(SDL_GetPerformanceFrequency());
  sdlk_scene_frame_done(std::max(0.0, since - w.waited_ms));
  w.last_present = now;
  w.waited_ms = 0.0;
}

}  // namespace

void kit_present() {
  if (!sdlk_gl_ready() || sdlk_x11_window_gone()) return;  // nothing left to show it in
  sdlk_pass_frame();
  if (sdlk_present_kept()) {  // the picture on show already
    w.presents++;
    frame_done();
    return;
  }
  sdlk_scene_finish();
  sdlk_pass_start(false);
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(w.window, &dw, &dh);
  // Keep the drawing area's proportions in a window or screen of another size: scale and centre it.
  int sw = dw, sh = dh;
  if (static_cast<int64_t>(dw) * w.height > static_cast<int64_t>(dh) * w.width)
    sw = static_cast<int>(static_cast<int64_t>(dh) * w.width / w.height);
  else
    sh = static_cast<int>(static_cast<int64_t>(dw) * w.height / w.width);
  int ox = (dw - sw) / 2, oy = (dh - sh) / 2;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, w.target_fbo != 0 ? w.target_fbo : w.frame_fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  if (sw != dw || sh != dh) {
    glViewport(0, 0, dw, dh);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  if (sw == w.width && sh == w.height && dw == sw && dh == sh && w.show_program != 0 && w.target_fbo == 0) {
    glViewport(0, 0, dw, dh);
    glUseProgram(w.show_program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, w.frame_colour);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindVertexArray(w.show_vao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);  // the frame target is drawn into again next
  } else {
    glBlitFramebuffer(0, 0, w.width, w.height, ox, oy, ox + sw, oy + sh, GL_COLOR_BUFFER_BIT,
                      (sw == w.width && sh == w.height) ? GL_NEAREST : GL_LINEAR);
  }
  sdlk_pass_done("present blit");
  sdlk_pass_start(false);
  SDL_GL_SwapWindow(w.window);
  sdlk_pass_done("swap");
  w.presents++;
  frame_done();
  sdlk_bind_frame_target();
}

void sdlk_end_frame_unshown() {
  if (!sdlk_gl_ready()) return;
  sdlk_present_kept();  // keeps the list of the picture as kit_present would, with nothing shown
  sdlk_scene_finish();
  w.presents++;
  frame_done();
  sdlk_bind_frame_target();
}

int32_t kit_pump_messages() {
  if (w.window == nullptr) return -1;
  sdlk_process_events();
  // Without always-run the loop rests while another window has the focus.
  while (!w.always_run && !w.focused && !w.quit) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 100)) {
      if (e.type == SDL_QUIT) w.quit = true;
      else if (e.type == SDL_WINDOWEVENT) handle_window_event(e.window);
      sdlk_x11_event(e);
      sdlk_input_event(e);
    }
    if (sdlk_x11_window_gone()) w.quit = true;
  }
  return w.quit ? -1 : 0;
}

// Where no message box can be shown (no helper program on the desktop, a driver without one), the text goes to
// standard error instead, so the player still learns of it; either way the game goes on.
void kit_message_box(const char* text) {
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "", text ? text : "", nullptr) != 0)
    std::fprintf(stderr, "%s\n", text ? text : "");
}

// ---------------------------------------------------------------- clock and waits

int32_t kit_clock_ms() { return static_cast<int32_t>(SDL_GetTicks64() & 0x7FFFFFFFu); }

void kit_wait_ms(int32_t ms) {
  if (ms <= 0) return;
  const Uint64 freq = SDL_GetPerformanceFrequency();
  const Uint64 start = SDL_GetPerformanceCounter();
  const Uint64 until = start + freq * static_cast<Uint64>(ms) / 1000;
  // Sleep in steps while more than the sleep's usual overshoot is left, then poll the clock for the rest.
  const Uint64 margin = freq * SPIN_US / 1000000;
  for (Uint64 now = start; now + margin < until; now = SDL_GetPerformanceCounter()) {
    const Uint64 sleep_us = (until - now - margin) * 1000000 / freq;
    timespec ts{static_cast<time_t>(sleep_us / 1000000), static_cast<long>(sleep_us % 1000000) * 1000};
    nanosleep(&ts, nullptr);
  }
  Uint64 now = SDL_GetPerformanceCounter();
  while (now < until) now = SDL_GetPerformanceCounter();
  w.waited_ms += double(now - start) * 1000.0 / double(freq);
}

void kit_sleep_ms(int32_t ms) {
  if (ms <= 0) return;
  const Uint64 start = SDL_GetPerformanceCounter();
  SDL_Delay(static_cast<Uint32>(ms));
  w.waited_ms += double(SDL_GetPerformanceCounter() - start) * 1000.0 / double(SDL_GetPerformanceFrequency());
}
