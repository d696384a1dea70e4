// kdz-dropin's view of the reach correction: a punch bent to a model's arms as the game's kit bends it at loading.
#pragma once
#include <string>
#include "boxers_gen.h"
#include "dropin.h"
#include "platform/mmd/pose.h"

namespace dropin {

// Bends `motion` (the punch of `blow`, thrown with the left arm when `left`) as the kit does for a fitted model.
void bend_punch(const MmdRig& rig, const boxers::BlowCheck& blow, bool left, VmdMotion& motion);

// The report's line under a punch's reach when the game bends it ("" when it plays as it is).
std::string reach_bend_line(const Reach& reach);

}  // namespace dropin
