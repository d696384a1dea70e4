// kdz-dropin's view of the reach correction: the same bend, tolerance and targets as the game's kit at loading.
#include "dropin_reach.h"

#include <cstdio>

#include "platform/mmd/mmd_reach.h"

namespace dropin {

void bend_punch(const MmdRig& rig, const boxers::BlowCheck& blow, bool left, VmdMotion& motion) {
  MmdReachBlow b;
  b.frames[0] = blow.frames[0];
  b.frames[1] = blow.frames[1];
  b.target = blow.target;
  b.left = left;
  mmd_reach_bend(rig, motion, b, MMD_REACH_TOLERANCE);
}

std::string reach_bend_line(const Reach& reach) {
  if (reach.unbent < 0.0f || reach.unbent == reach.distance) return "";
  char line[160];
  std::snprintf(line, sizeof line, "reach:   bent at loading to the model's arms (as it comes it lands %.2f away)\n",
                double(reach.unbent));
  return line;
}

}  // namespace dropin
