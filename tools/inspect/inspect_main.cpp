// kdz-inspect: prints a PMX model's contents and the motions beside it; renders a pose to a PNG without a screen.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "inspect.h"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: kdz-inspect MODEL.pmx\n"
               "         prints the model's contents and the motions found beside it\n"
               "       kdz-inspect MODEL.pmx --motion N|FILE.vmd [--frame F] [--png OUT.png]\n"
               "                   [--eye X,Y,Z --target X,Y,Z] [--bones]\n"
               "         poses the model at motion frame F: --png renders it (800x600, offscreen),\n"
               "         --bones prints every bone's world position; the camera defaults to the model's front\n");
}

bool parse_vec(const char* text, KitVec3& out) {
  return std::sscanf(text, "%f,%f,%f", &out.x, &out.y, &out.z) == 3;
}

}  // namespace

int main(int argc, char** argv) {
  InspectOptions o;
  bool eye = false, target = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (std::strcmp(a, "--motion") == 0 && next) { o.motion = next; ++i; }
    else if (std::strcmp(a, "--frame") == 0 && next) { o.frame = std::strtof(next, nullptr); ++i; }
    else if (std::strcmp(a, "--png") == 0 && next) { o.png = next; ++i; }
    else if (std::strcmp(a, "--eye") == 0 && next && parse_vec(next, o.eye)) { eye = true; ++i; }
    else if (std::strcmp(a, "--target") == 0 && next && parse_vec(next, o.target)) { target = true; ++i; }
    else if (std::strcmp(a, "--bones") == 0) o.bones = true;
    else if (a[0] != '-' && o.model.empty()) o.model = a;
    else { usage(); return 2; }
  }
  if (o.model.empty() || eye != target) { usage(); return 2; }
  o.camera_given = eye;
  if (o.motion.empty() && o.png.empty() && !o.bones) return inspect_print(o);
  return inspect_pose(o);
}
