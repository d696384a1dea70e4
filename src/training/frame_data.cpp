// Training's frame data, read from the boxers' records after each step: frames until free, the advantage and the
// kind of the last blow.
#include "training/frame_data.h"

namespace {

bool is_punch(int32_t state) { return state >= Jab && state <= Uppercut; }
bool is_reaction(int32_t state) {
  return (state >= HitByJab && state <= HitByUppercut) || state == GuardLight || state == GuardHeavy;
}
bool is_down(int32_t state) { return state >= DownByJab && state <= DownByUppercut; }

// The side's boxer entered a reaction or went down in this step: only a blow does that.
bool took_blow(const Boxer& after) { return (is_reaction(after.state) || is_down(after.state)) && after.state_frame == 0; }

int32_t at_least_zero(int32_t v) { return v > 0 ? v : 0; }

// The blow `attacker` threw in this step, as `defender` took it.
LastBlow blow_taken(const Boxer& attacker_before, const Boxer& attacker_after, const Boxer& defender_before,
                    const Boxer& defender_after, int32_t reversal) {
  LastBlow blow{};
  blow.action = is_punch(attacker_before.state) ? attacker_before.state - Jab : ActionNone;
  if (is_down(defender_after.state)) blow.kind = BlowKnockDown;
  else if (defender_after.state == GuardLight || defender_after.state == GuardHeavy) blow.kind = BlowGuarded;
  else if (defender_before.defence == Staggered) blow.kind = BlowStaggered;
  else blow.kind = BlowHit;
  // The rules mark a counter on the puncher in the very step it lands.
  blow.counter = attacker_after.critical_notice != 0 && attacker_after.critical_timer == 0 ? 1 : 0;
  blow.reversal = reversal;
  const int64_t lost = static_cast<int64_t>(defender_before.hp) - defender_after.hp;
  blow.damage = lost > 0 && lost < INT32_MAX ? static_cast<int32_t>(lost) : 0;
  return blow;
}

}  // namespace

BoxerFrames boxer_frames(const Boxer& boxer) {
  BoxerFrames f{boxer.state, boxer.state_frame, 0};
  if (is_punch(boxer.state)) f.until_free = at_least_zero(PUNCH_TIMING[boxer.state - Jab].end - boxer.state_frame);
  else if (is_reaction(boxer.state)) f.until_free = at_least_zero(boxer.stun_frames - boxer.state_frame);
  else if (is_down(boxer.state)) f.until_free = NEVER_FREE;
  return f;
}

void track_frame_data(FrameDataTrack& track, const Boxer before[3], const Boxer after[3]) {
  bool met = false;
  for (int side = 1; side <= 2; side++) {
    const int other = 3 - side;
    if (!took_blow(after[other])) continue;
    track.last[side] = blow_taken(before[side], after[side], before[other], after[other], track.punch_reversal[side]);
    track.blows += 1;
    met = true;
  }
  if (met) {
    const int32_t red = boxer_frames(after[1]).until_free;
    const int32_t blue = boxer_frames(after[2]).until_free;
    track.advantage_known = red != NEVER_FREE && blue != NEVER_FREE ? 1 : 0;
    track.advantage[1] = track.advantage_known != 0 ? blue - red : 0;
    track.advantage[2] = -track.advantage[1];
  }
  // A punch begun in this step: the rules start a REVERSAL's notice in the step its punch comes out.
  for (int side = 1; side <= 2; side++) {
    const Boxer& b = after[side];
    if (is_punch(b.state) && b.state_frame == 0)
      track.punch_reversal[side] = b.reversal_notice != 0 && b.reversal_timer == 0 ? 1 : 0;
    else if (!is_punch(b.state))
      track.punch_reversal[side] = 0;
  }
}

const char* state_name(int32_t state) {
  switch (state) {
    case Stance: return "GUARD";
    case Jab: return "JAB";
    case Straight: return "STRAIGHT";
    case Hook: return "HOOK";
    case Uppercut: return "UPPERCUT";
    case HitByJab: return "HIT BY JAB";
    case HitByStraight: return "HIT BY STRAIGHT";
    case HitByHook: return "HIT BY HOOK";
    case HitByUppercut: return "HIT BY UPPERCUT";
    case GuardLight: return "GUARD LIGHT";
    case GuardHeavy: return "GUARD HEAVY";
    case DownByJab: case DownByStraight: case DownByHook: case DownByUppercut: return "DOWN";
    default: return "-";
  }
}

const char* action_name(int32_t action) {
  switch (action) {
    case ActionJab: return "JAB";
    case ActionStraight: return "STRAIGHT";
    case ActionHook: return "HOOK";
    case ActionUppercut: return "UPPERCUT";
    default: return "-";
  }
}
