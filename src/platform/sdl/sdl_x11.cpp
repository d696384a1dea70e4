// The SDL kit's watch on the X connection: a window destroyed by another client, or the connection cut by the X
// server (xkill, xdotool windowkill), ends the game the way a close request does instead of Xlib's exit(1).
//
// Xlib's own handlers end the process on the first protocol error or on a lost connection, so the game's shutdown
// never runs. Here, an error about our own window and the loss of the connection only note that the window is gone;
// the message pump then answers "quit", the game unloads and the program returns 0. Other X errors are reported on
// standard error as Xlib reports them and the game goes on. libX11 is the one SDL itself loaded: its functions are
// looked up at run time, so the kit needs no X library at link time and other video drivers are left alone.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdio>

#include "platform/sdl/sdl_shell.h"

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IOErrorHandler = int (*)(Display*);
using IOErrorExitHandler = void (*)(Display*, void*);

struct X11Watch {
  Display* display = nullptr;  // SDL's connection, while watched
  Window window = 0;           // the game's window
  int (*sync)(Display*, int) = nullptr;  // XSync
  bool gone = false;           // the window was destroyed or the connection lost
  bool connection_lost = false;
};
X11Watch x;

int on_error(Display* display, XErrorEvent* e) {
  if (display == x.display && e->resourceid == x.window) {
    x.gone = true;  // our window no longer exists: every later request on it fails the same way
    return 0;
  }
  std::fprintf(stderr, "kit: X error %d (request %d.%d) on resource 0x%lx\n", int(e->error_code),
               int(e->request_code), int(e->minor_code), static_cast<unsigned long>(e->resourceid));
  return 0;
}

int on_io_error(Display*) {
  if (!x.connection_lost) std::fprintf(stderr, "kit: the connection to the X server was lost; the game ends\n");
  x.connection_lost = true;
  x.gone = true;
  return 0;
}

// Called after on_io_error; returning (instead of Xlib's exit) leaves the connection marked dead, so later Xlib
// calls on it return at once without doing anything.
void on_io_error_exit(Display*, void*) {}

}  // namespace

void sdlk_x11_watch(SDL_Window* window) {
  x = X11Watch{};
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (lib == nullptr) return;
  auto set_error = reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(dlsym(lib, "XSetErrorHandler"));
  auto set_io_error = reinterpret_cast<IOErrorHandler (*)(IOErrorHandler)>(dlsym(lib, "XSetIOErrorHandler"));
  auto set_io_exit =  // libX11 1.7 and later
      reinterpret_cast<void (*)(Display*, IOErrorExitHandler, void*)>(dlsym(lib, "XSetIOErrorExitHandler"));
  if (set_error != nullptr) set_error(on_error);
  if (set_io_error != nullptr && set_io_exit != nullptr) {
    set_io_error(on_io_error);
    set_io_exit(info.info.x11.display, on_io_error_exit, nullptr);
  }
  x.sync = reinterpret_cast<int (*)(Display*, int)>(dlsym(lib, "XSync"));
  dlclose(lib);  // SDL still holds the library
  x.display = info.info.x11.display;
  x.window = info.info.x11.window;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void sdlk_x11_event(const SDL_Event& e) {
  if (e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr || e.syswm.msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& xe = e.syswm.msg->msg.x11.event;
  if (xe.type == DestroyNotify && xe.xdestroywindow.window == x.window) x.gone = true;
}

bool sdlk_x11_window_gone() { return x.gone; }

bool sdlk_x11_no_window_manager() {
  if (x.display == nullptr || x.gone) return false;
  void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (lib == nullptr) return false;
  auto intern = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(lib, "XInternAtom"));
  auto root_of = reinterpret_cast<Window (*)(Display*)>(dlsym(lib, "XDefaultRootWindow"));
  auto get_property = reinterpret_cast<int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                               unsigned long*, unsigned long*, unsigned char**)>(
      dlsym(lib, "XGetWindowProperty"));
  auto release = reinterpret_cast<int (*)(void*)>(dlsym(lib, "XFree"));
  dlclose(lib);  // SDL still holds the library
  if (intern == nullptr || root_of == nullptr || get_property == nullptr || release == nullptr) return false;
  // A window manager that follows the desktop conventions names its check window on the root window.
  const Atom check = intern(x.display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == 0) return true;  // the atom was never made: no such window manager ever ran on this server
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int got = get_property(x.display, root_of(x.display), check, 0, 1, False, AnyPropertyType, &type, &format,
                               &count, &after, &data);
  if (data != nullptr) release(data);
  return got == Success && count == 0;
}

void sdlk_x11_unwatch() {
  // Errors come back some requests later: collect those about the window just destroyed while this handler is in
  // place, since SDL puts Xlib's own handler back when it ends.
  if (x.display != nullptr && x.sync != nullptr && !x.connection_lost) x.sync(x.display, 0);
  x.display = nullptr;  // errors about the old window id no longer count
}

#else  // an SDL without X11: nothing to watch

void sdlk_x11_watch(SDL_Window*) {}
void sdlk_x11_event(const SDL_Event&) {}
bool sdlk_x11_window_gone() { return false; }
bool sdlk_x11_no_window_manager() { return false; }
void sdlk_x11_unwatch() {}

#endif
