// The weight of a blow on the picture: a camera shake scaled by its damage, a spark burst for counters and
// knock-downs, a brief hold of the boxers' motions (hit-stop), the swings and heavy layers of the sound and the music
// ducked under the announcer, all worked out from the rules' state at draw time.
#pragma once
#include <cstdint>

#include "platform/kit_draw.h"

// The freshest blow on screen, as the boxers' states tell it.
struct Impact {
  int8_t victim;     // side that took the blow, 0 for none
  int32_t age;       // frames since it landed (its victim's state_frame)
  int32_t damage;    // hit points such a blow takes by the attack table (a counter's or a chip's)
  int32_t hold;      // frames the boxers' motions stand still from the landing
  int32_t catch_up;  // frames after the hold in which the motions run fast until they are on time again
  int32_t burst;     // 1: a counter or a knock-down, marked by a burst of sparks
};
inline constexpr Impact NO_IMPACT = {0, 0, 0, 0, 0, 0};

// The blow that marks this frame's picture, or NO_IMPACT once every mark has run its course.
Impact find_impact();
// How far the camera's eye and target are pushed off this frame (world units; zero when nothing shakes).
KitVec3 impact_shake(const Impact& impact);
// Motion frames by which the boxers' pictures trail the rules this frame: they stand still on the landing pose
// through the hold, then catch up; 0 outside a blow's mark.
double impact_lag(const Impact& impact);
// The burst of a counter or a knock-down, drawn over the spark (the hit spark's images, larger and turned).
void draw_impact_burst(const Impact& impact);
// The sounds that give a blow its weight, on the rules' frames: each punch's swing as it starts (the uppercut has its
// own), and the heavy layer under a counter or a knock-down as it lands.
void play_impact_cues(const Impact& impact);
// The music steps down while the announcer speaks (worked out from the phase and its frame) and back up after.
void duck_music_under_calls();
// The KnockOut phase's frame whose picture sounds its call: 0, or with IMPACT on a moment later, so that the call
// does not cover the knock-out punch.
int32_t knock_out_call_frame();
