// Test-only: shared libraries stay loaded until the process ends, so the leak check at exit still scans their
// globals and can name their code in its reports.
//
// SDL_Quit closes the X display, and Mesa's GLX unloads the GL driver with it. What the driver still holds in its own
// globals at that moment (on llvmpipe, the heap of the vertex code it generates at the first draw: two 56-byte blocks
// that point at each other) would then be reachable from nowhere, and its allocation stack would point into code no
// longer mapped, which no suppression can name. With dlclose doing nothing, that memory stays reachable from the
// driver's globals, and a real leak in any library keeps its module's name in the report.
#include <dlfcn.h>

// Takes the place of the C library's dlclose for every library of the process (the executable exports it, see
// CMakeLists.txt): a library once loaded is never unloaded.
extern "C" int dlclose(void*) noexcept { return 0; }
