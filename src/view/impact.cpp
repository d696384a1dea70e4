// Impact of blows: shake, burst and hit-stop of the picture, derived from the boxers' states (never fed back).
#include "view/impact.h"

#include <algorithm>
#include <cmath>

#include "audio/music.h"
#include "audio/sound_bank.h"
#include "base/settings.h"
#include "boxer/blows.h"
#include "boxer/boxer.h"
#include "match/match.h"
#include "view/effects.h"

namespace {

constexpr int32_t SHAKE_FRAMES = 14;     // frames a shake takes to die away
constexpr int32_t BURST_FRAMES = 12;     // frames a burst is drawn
constexpr int32_t HOLD_MAX = 7;          // the longest hold; with its catch-up it ends before any fall's thud
constexpr float SPARK_WIDTH = 7.5f;      // the spark's width, world units (the burst starts a little wider)
constexpr float SPARK_Z = 2.0f;          // the spark's distance in front of the boxer who takes the blow
constexpr int32_t CALL_FRAMES = 110;     // frames an announcer's call lasts, at most (with its hall)
constexpr int32_t KO_CALL_DELAY = 30;    // frames the knock-out call waits with IMPACT on (the punch is heard first)
constexpr int32_t FIGHT_CALL = 140;      // the Intro frame of the "fight" call
constexpr int32_t INTRO_LENGTH = 180;    // the Intro's frames, after which the Fight begins

// The punch behind a reaction state: the attacker's own punch when it is still in it (a heavy guard may come from a
// straight or an uppercut), else the one the state belongs to; -1 for a state that is no reaction.
int32_t punch_of(BoxerState state, const Boxer& attacker) {
  if (attacker.state >= Jab && attacker.state <= Uppercut && (state == GuardHeavy || state == GuardLight))
    return attacker.state - Jab;
  switch (state) {
    case HitByJab: case DownByJab: case GuardLight: return ActionJab;
    case HitByStraight: case DownByStraight: case GuardHeavy: return ActionStraight;
    case HitByHook: case DownByHook: return ActionHook;
    case HitByUppercut: case DownByUppercut: return ActionUppercut;
    default: return -1;
  }
}

bool knock_down(BoxerState state) { return state >= DownByJab && state <= DownByUppercut; }

// The mark of a blow on `victim`, or NO_IMPACT when the victim is not in a reaction's first frames.
Impact blow_on(const Boxer& victim) {
  const Boxer& attacker = boxers[victim.side == 1 ? 2 : 1];
  const int32_t punch = punch_of(victim.state, attacker);
  if (punch < 0 || victim.state_frame < 0 || victim.state_frame >= SHAKE_FRAMES) return NO_IMPACT;
  const AttackRow& row = AttackTable[punch];
  const bool guarded = victim.state == GuardLight || victim.state == GuardHeavy;
  // The counter's notice starts on the frame the blow lands, so its timer runs with the victim's state.
  const bool counter = !guarded && attacker.critical_notice != 0 && attacker.critical_timer == victim.state_frame;
  const bool down = knock_down(victim.state);
  Impact impact = NO_IMPACT;
  impact.victim = victim.side;
  impact.age = victim.state_frame;
  impact.damage = guarded ? row.damage_guarded : counter ? row.damage_counter : row.damage_normal;
  impact.hold = std::min(HOLD_MAX, 2 + impact.damage / 100 + (down ? 3 : 0));
  impact.catch_up = impact.hold;
  impact.burst = (counter || down) ? 1 : 0;
  return impact;
}

}  // namespace

Impact find_impact() {
  const Impact red = blow_on(boxers[1]);
  const Impact blue = blow_on(boxers[2]);
  if (red.victim == 0) return blue;
  if (blue.victim == 0) return red;
  // Both took a blow: the fresher one marks the picture, the heavier one when they landed together.
  if (red.age != blue.age) return red.age < blue.age ? red : blue;
  return blue.damage > red.damage ? blue : red;
}

KitVec3 impact_shake(const Impact& impact) {
  if (impact.victim == 0 || impact.age >= SHAKE_FRAMES) return KitVec3{0.0f, 0.0f, 0.0f};
  const double fade = 1.0 - double(impact.age) / SHAKE_FRAMES;
  double amplitude = 0.05 + 0.6 * std::min(impact.damage, 600) / 600.0;
  if (impact.burst) amplitude *= 1.4;
  amplitude *= fade * fade;
  // The first kick throws the picture the way the blow travels (the camera jumps back against it), then it rings.
  const double against = impact.victim == 1 ? -1.0 : 1.0;  // the blow travels towards the victim's z
  const double z = against * amplitude * std::cos(impact.age * 1.9);
  const double y = -0.5 * amplitude * std::sin(impact.age * 2.7);
  return KitVec3{0.0f, float(y), float(z)};
}

double impact_lag(const Impact& impact) {
  if (impact.victim == 0) return 0.0;
  const int32_t e = impact.age;
  if (e < impact.hold) return e;
  if (e >= impact.hold + impact.catch_up) return 0.0;
  return impact.hold * (1.0 - double(e - impact.hold) / impact.catch_up);
}

void draw_impact_burst(const Impact& impact) {
  if (impact.burst == 0 || impact.age >= BURST_FRAMES || settings.SHOW_EFFECT == 0) return;
  if (effect_sheets.hit_images == nullptr) return;
  const KitImage image = effect_sheets.hit_images[std::min(impact.age / 2, 7)];
  if (image.id == -1) return;
  const Boxer& victim = boxers[impact.victim];
  const float height = (victim.state == HitByHook || victim.state == DownByHook) ? 9.5f : 10.5f;
  const float z = impact.victim == 1 ? SPARK_Z : -SPARK_Z;
  const float grow = 1.3f + 0.12f * float(impact.age);
  const float turn = 0.35f + 0.1f * float(impact.age);
  // Two turned copies, one mirrored, make a star of rays where the single spark was.
  kit_draw_billboard(KitVec3{0.0f, height, z}, 0.5f, 0.5f, SPARK_WIDTH * grow, turn, image, 1, 0);
  kit_draw_billboard(KitVec3{0.0f, height, z}, 0.5f, 0.5f, SPARK_WIDTH * grow * 0.8f, -turn, image, 1, 1);
}

void play_impact_cues(const Impact& impact) {
  for (int side = 1; side <= 2; side++) {
    const Boxer& b = boxers[side];
    if (b.state_frame != 0) continue;
    if (b.state == Jab || b.state == Straight) play_bank_sound(SND_SWING);
    if (b.state == Hook) play_bank_sound(SND_AIR);
  }
  if (impact.burst != 0 && impact.age == 0) play_bank_sound(SND_HEAVY);
}

void duck_music_under_calls() {
  const int32_t f = match.phase_frame;
  bool calling = false;
  switch (match.phase) {
    case Intro: calling = (f >= 0 && f < CALL_FRAMES) || f >= FIGHT_CALL; break;
    case Fight: calling = f < FIGHT_CALL + CALL_FRAMES - INTRO_LENGTH; break;  // the "fight" call rings on
    case KnockOut: calling = f >= knock_out_call_frame() && f < knock_out_call_frame() + CALL_FRAMES; break;
    case DoubleKnockOut: case TimeUp: case MatchOver: calling = f >= 0 && f < CALL_FRAMES; break;
    default: break;
  }
  duck_music(calling ? 1 : 0);
}

int32_t knock_out_call_frame() { return settings.IMPACT != 0 ? KO_CALL_DELAY : 0; }
