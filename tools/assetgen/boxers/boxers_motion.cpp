// The sixteen motions, one per boxer state: key poses fitted to the punch timings, and their VMD form.
#include <algorithm>
#include "boxer/punch_timing.h"
#include "boxers_pose.h"

namespace boxers {

// The hook lands on the side of the opponent's head, round its guard (the opponent's head stands about 7.7 ahead).
constexpr glm::vec3 HOOK_TARGET = {1.6f, 11.1f, -7.65f};

// Where each punch lands, in the attacker's model space (the opponent stands 8.5 ahead, turned half round; the spark
// is drawn 2.25 in front of the opponent, at height 10.5, or 9.5 for a hook).
const BlowCheck blow_checks[4] = {
    {1, {PUNCH_TIMING[0].launch, -1}, {0.0f, 10.5f, -6.25f}, BGloveL},  // jab, lead (left) hand
    {2, {PUNCH_TIMING[1].launch, -1}, {0.0f, 10.5f, -6.25f}, BGloveR},  // straight, rear (right) hand
    {3, {PUNCH_TIMING[2].launch, -1}, HOOK_TARGET, BGloveL},           // left hook, onto the right side of the head
    {4, {PUNCH_TIMING[3].launch, UPPERCUT_SECOND_LAUNCH}, {0.0f, 10.5f, -6.25f}, BGloveR},  // right uppercut
};

namespace {

// The frames the knock-downs land on the canvas (their thud, punch_timing.h), each fall as slow as a body's: a
// straight's tips the body over its heels, a jab's and a hook's drop it to its knees first, an uppercut's sits it
// down first.
constexpr int DOWN_BY_JAB_LANDS = DOWN_LANDS[0];
constexpr int DOWN_BY_STRAIGHT_LANDS = DOWN_LANDS[1];
constexpr int DOWN_BY_HOOK_LANDS = DOWN_LANDS[2];
constexpr int DOWN_BY_UPPERCUT_LANDS = DOWN_LANDS[3];

// Each punch's launch and end, as the rules time them.
constexpr int JAB_LANDS = PUNCH_TIMING[0].launch, JAB_ENDS = PUNCH_TIMING[0].end;
constexpr int STRAIGHT_LANDS = PUNCH_TIMING[1].launch, STRAIGHT_ENDS = PUNCH_TIMING[1].end;
constexpr int HOOK_LANDS = PUNCH_TIMING[2].launch, HOOK_ENDS = PUNCH_TIMING[2].end;
constexpr int UPPERCUT_LANDS = PUNCH_TIMING[3].launch, UPPERCUT_ENDS = PUNCH_TIMING[3].end;

// The state lengths the motions are fitted to; the punches end as the rules end them, the knock-downs end lying
// still, the stance loops.
constexpr int LENGTH[16] = {40, JAB_ENDS, STRAIGHT_ENDS, HOOK_ENDS, UPPERCUT_ENDS, 38, 56, 48, 96, 40, 38, 56,
                            DOWN_BY_JAB_LANDS + 26, DOWN_BY_STRAIGHT_LANDS + 22, DOWN_BY_HOOK_LANDS + 20,
                            DOWN_BY_UPPERCUT_LANDS + 23};

ArmSpec chest_arm(glm::vec3 target, glm::vec3 pole) { return {ArmMode::Chest, target, pole}; }
ArmSpec model_arm(glm::vec3 target, glm::vec3 pole) { return {ArmMode::Model, target, pole}; }

// A leg off the floor or lying: the thigh raised forward by `raise` degrees, the knee bent by `knee`.
LegSpec bent_leg(float raise, float knee, float thigh_tilt = 0.0f) {
  LegSpec l;
  l.planted = false;
  l.thigh = {-raise, 0.0f, thigh_tilt};
  l.knee = knee;
  return l;
}

// Punches land 0.3 deeper than the spark point so that the glove visibly meets the opponent.
constexpr float DEEP = -0.3f;

// The guard: bladed orthodox stance, lead glove forward, rear glove at the chin, knees bent.
KeyPose guard(int frame) {
  KeyPose k;
  k.frame = frame;
  k.center = {0.0f, -0.55f, 0.0f};
  k.upper = {8, 18, 0};
  k.upper2 = {4, 0, 0};
  k.neck = {0, -8, 0};
  k.head = {-4, -10, 0};
  k.arm[0] = chest_arm({0.75f, 11.3f, -2.2f}, {0.5f, -1.0f, 0.3f});
  k.arm[1] = chest_arm({0.2f, 11.5f, -1.5f}, {-0.5f, -1.0f, 0.3f});
  k.leg[0].step = {0.15f, 0.0f, -1.0f};
  k.leg[0].yaw = -5.0f;
  k.leg[1].step = {-0.1f, 0.0f, 1.0f};
  k.leg[1].yaw = 25.0f;
  return k;
}

// A boxer caught punching: the guard open, the gloves low and apart, the face bare. The hit reactions start from it,
// since a blow lands only on a boxer who is not guarding.
KeyPose open_guard(int frame) {
  KeyPose k = guard(frame);
  k.arm[0] = chest_arm({1.7f, 9.4f, -1.3f}, {0.5f, -1.0f, 0.3f});
  k.arm[1] = chest_arm({-1.2f, 9.5f, -1.0f}, {-0.5f, -1.0f, 0.3f});
  return k;
}

KeyPose at(KeyPose k, int frame, int curve = CurveSmooth) {
  k.frame = frame;
  k.curve = curve;
  return k;
}

std::vector<KeyPose> stance() {
  KeyPose up = guard(10);
  up.center.y = -0.3f;
  up.arm[0].target.y += 0.08f;
  up.arm[1].target.y += 0.06f;
  return {guard(0), up, guard(20), at(up, 30), guard(40)};
}

std::vector<KeyPose> jab() {
  KeyPose hit = guard(JAB_LANDS);
  hit.curve = CurveSnap;
  hit.center = {0.0f, -0.7f, -0.45f};
  hit.lower = {0, 6, 0};
  hit.upper = {14, 32, 0};
  hit.upper2 = {4, 6, 0};
  hit.neck = {0, -12, 0};
  hit.head = {-10, -24, 0};
  hit.arm[0] = model_arm({0.0f, 10.55f, -6.25f + DEEP}, {0.6f, -1.0f, 0.0f});
  KeyPose hold = at(hit, 6);
  hold.arm[0].target = {0.05f, 10.5f, -6.1f};
  KeyPose back = guard(14);
  back.center = {0.0f, -0.6f, -0.2f};
  back.upper = {10, 24, 0};
  back.arm[0] = chest_arm({0.5f, 10.45f, -2.6f}, {0.5f, -1.0f, 0.2f});
  return {guard(0), hit, hold, back, guard(26), guard(JAB_ENDS)};
}

std::vector<KeyPose> straight() {
  KeyPose load = guard(2);
  load.center = {0.0f, -0.6f, 0.1f};
  load.upper = {8, 24, 0};
  KeyPose hit = guard(STRAIGHT_LANDS);
  hit.curve = CurveSnap;
  hit.center = {0.0f, -0.8f, -0.7f};
  hit.lower = {0, -18, 0};  // the rear hip drives round, the shoulders follow
  hit.upper = {16, -22, 0};
  hit.upper2 = {4, -8, 0};
  hit.neck = {0, 22, 0};
  hit.head = {-10, 24, 0};
  hit.arm[0] = chest_arm({0.4f, 10.75f, -1.3f}, {0.5f, -1.0f, 0.3f});
  hit.arm[1] = model_arm({0.0f, 10.5f, -6.25f + DEEP}, {-0.6f, -1.0f, 0.0f});
  KeyPose hold = at(hit, 9);
  hold.arm[1].target = {0.0f, 10.45f, -6.1f};
  KeyPose back = guard(22);
  back.center = {0.0f, -0.65f, -0.3f};
  back.lower = {0, -6, 0};
  back.upper = {10, -5, 0};
  back.neck = {0, 0, 0};
  back.head = {-6, 0, 0};
  back.arm[1] = chest_arm({-0.5f, 10.5f, -2.5f}, {-0.5f, -1.0f, 0.2f});
  return {guard(0), load, hit, hold, back, guard(38), guard(STRAIGHT_ENDS)};
}

std::vector<KeyPose> hook() {
  KeyPose load = guard(6);
  load.center = {0.0f, -0.75f, 0.05f};
  load.upper = {10, -8, -8};
  load.neck = {0, 0, 0};
  load.head = {-6, 8, 0};
  load.lower = {0, -10, 0};
  load.arm[0] = chest_arm({2.2f, 10.2f, -1.3f}, {1.0f, 0.3f, 0.4f});
  KeyPose swing = at(load, 10);  // half way round: the glove out wide, the elbow up level with the shoulder
  swing.center = {0.0f, -0.85f, -1.0f};
  swing.lower = {0, 10, 0};
  swing.upper = {16, 22, 4};
  swing.arm[0] = model_arm({2.9f, 10.6f, -5.2f}, {1.0f, 0.8f, 0.3f});
  KeyPose hit = guard(HOOK_LANDS);
  hit.curve = CurveSnap;
  hit.center = {0.0f, -1.0f, -2.6f};
  hit.lower = {0, 24, 0};  // hips and shoulders turn the bent arm through, round the guard onto the side of the head
  hit.upper = {28, 40, 8};
  hit.upper2 = {4, 6, 0};
  hit.neck = {0, -14, 0};
  hit.head = {-10, -28, 0};
  hit.arm[0] = model_arm({HOOK_TARGET.x, HOOK_TARGET.y, HOOK_TARGET.z}, {1.0f, 0.8f, 0.2f});
  KeyPose follow = at(hit, 17);  // the glove carries on round the side of the reeling head, not through it
  follow.lower = {0, 30, 0};
  follow.upper = {24, 44, 8};
  follow.arm[0].target = HOOK_TARGET + glm::vec3(0.5f, -0.3f, 0.6f);
  KeyPose back = guard(30);
  back.center = {0.0f, -0.65f, -0.3f};
  back.upper = {10, 26, 0};
  back.arm[0] = chest_arm({0.8f, 10.4f, -2.2f}, {0.5f, -1.0f, 0.2f});
  return {guard(0), load, swing, hit, follow, back, guard(44), guard(HOOK_ENDS)};
}

std::vector<KeyPose> uppercut() {
  KeyPose dip = guard(3);
  dip.center = {0.0f, -1.1f, -0.1f};
  dip.upper = {12, 10, 10};
  dip.lower = {0, 10, 0};
  dip.arm[1] = chest_arm({-0.9f, 8.4f, -1.3f}, {-0.3f, -1.0f, 0.8f});
  KeyPose rise = guard(UPPERCUT_LANDS);
  rise.curve = CurveSnap;
  rise.center = {0.0f, -0.85f, -1.1f};
  rise.lower = {0, -16, 0};
  rise.upper = {22, -22, -4};
  rise.upper2 = {4, -6, 0};
  rise.neck = {-6, 10, 0};
  rise.head = {-10, 14, 0};
  rise.arm[0] = chest_arm({0.4f, 10.75f, -1.3f}, {0.5f, -1.0f, 0.3f});
  rise.arm[1] = model_arm({0.0f, 10.3f, -5.95f}, {-0.1f, -1.0f, 0.9f});
  KeyPose top = at(rise, UPPERCUT_SECOND_LAUNCH, CurveLinear);
  top.center = {0.0f, -0.75f, -1.1f};
  top.upper = {20, -26, -4};
  top.arm[1].target = {0.0f, 10.8f, -5.9f};
  KeyPose drive = at(rise, 4, CurveSmooth);  // coming up from below, the elbow low and bent
  drive.center = {0.0f, -1.0f, -0.7f};
  drive.upper = {18, -12, 0};
  drive.arm[1] = model_arm({-0.2f, 9.1f, -4.4f}, {-0.1f, -1.0f, 0.9f});
  KeyPose lift = at(top, 8);  // on up past the chin, the elbow still bent
  lift.center = {0.0f, -0.65f, -0.9f};
  lift.upper = {14, -28, -4};
  lift.arm[1] = model_arm({-0.1f, 11.6f, -5.5f}, {-0.1f, -1.0f, 0.9f});
  KeyPose follow = at(top, 10);
  follow.center = {0.0f, -0.55f, -0.6f};
  follow.upper = {6, -28, -4};
  follow.arm[1] = model_arm({-0.2f, 12.2f, -4.8f}, {-0.1f, -1.0f, 0.9f});
  KeyPose back = guard(24);
  back.center = {0.0f, -0.55f, -0.4f};
  back.upper = {8, -6, 0};
  back.arm[1] = chest_arm({-0.6f, 11.1f, -2.2f}, {-0.5f, -1.0f, 0.2f});
  KeyPose settle = guard(50);
  settle.center = {0.0f, -0.6f, -0.1f};
  return {guard(0), dip, drive, rise, top, lift, follow, back, settle, guard(75), guard(UPPERCUT_ENDS)};
}

// A blow to the face: the head snaps back, then the guard comes back.
std::vector<KeyPose> hit_reaction(int len, float power) {
  KeyPose snap = guard(power > 1.5f ? 4 : 3);
  snap.curve = CurveSnap;
  snap.center = {0.0f, -0.5f, 0.25f * power};
  snap.upper = {8 - 10 * power, 16, 0};
  snap.upper2 = {-3 * power, 0, 0};
  snap.head = {-4 - 16 * power, -10, 0};
  snap.arm[0] = chest_arm({0.6f + 0.2f * power, 10.1f - 0.2f * power, -1.7f + 0.1f * power}, {0.5f, -1.0f, -0.1f});
  snap.arm[1] = chest_arm({-0.6f - 0.2f * power, 10.3f - 0.2f * power, -1.6f + 0.1f * power}, {-0.5f, -1.0f, -0.1f});
  KeyPose stagger = guard(power > 1.5f ? 14 : 10);
  stagger.center = {0.0f, -0.6f - 0.2f * power, 0.15f * power};
  stagger.upper = {4, 16, 0};
  stagger.head = {-4 - 6 * power, -10, 0};
  stagger.arm[0].target.y -= 0.3f * power;
  stagger.arm[1].target.y -= 0.3f * power;
  return {open_guard(0), snap, stagger, guard(len * 6 / 10), guard(len)};
}

std::vector<KeyPose> hit_by_hook() {
  KeyPose snap = guard(4);
  snap.curve = CurveSnap;
  snap.center = {0.25f, -0.95f, 0.2f};
  snap.upper = {20, 14, -10};
  snap.upper2 = {2, -4, -6};
  snap.neck = {-4, -20, -8};
  snap.head = {-14, -34, -14};
  snap.arm[0] = chest_arm({0.9f, 10.0f, -1.3f}, {0.6f, -1.0f, 0.2f});
  snap.arm[1] = chest_arm({-0.2f, 10.5f, -1.3f}, {-0.5f, -1.0f, 0.2f});
  KeyPose sway = at(snap, 12);
  sway.center = {0.35f, -0.85f, 0.15f};
  sway.upper = {14, 14, -6};
  sway.neck = {0, -14, -4};
  sway.head = {-4, -16, -8};
  KeyPose back = guard(26);
  back.center = {0.1f, -0.65f, 0.05f};
  return {open_guard(0), snap, sway, back, guard(48)};
}

std::vector<KeyPose> guard_reaction(int len, float power) {
  KeyPose push = guard(power > 1.5f ? 4 : 3);
  push.curve = CurveSnap;
  push.center = {0.0f, -0.6f - 0.15f * power, 0.3f * power};
  push.upper = {8 - 7 * power, 16, 0};
  push.head = {6 + 4 * power, -10, 0};
  KeyPose meet = guard(2);  // the gloves stay up in front of the face, where the blow arrives, and take it
  meet.curve = CurveSnap;
  meet.head = {6, -10, 0};
  push.arm[0].target = meet.arm[0].target + glm::vec3(0.0f, 0.0f, 0.3f * power);
  push.arm[0].pole = meet.arm[0].pole;
  push.arm[1].target = meet.arm[1].target + glm::vec3(0.0f, 0.0f, 0.25f * power);
  push.arm[1].pole = meet.arm[1].pole;
  push.frame += 2;
  push.curve = CurveSmooth;
  KeyPose settle = guard(power > 1.5f ? 18 : 12);
  settle.center = {0.0f, -0.6f, 0.1f * power};
  return {guard(0), meet, push, settle, guard(len)};
}

// Lying still: on the back (pitch > 0) or face down (pitch < 0), arms out, legs a little bent.
KeyPose lying(int frame, float pitch, float yaw = 0.0f) {
  KeyPose k = guard(frame);
  k.body = {-pitch, yaw, 0};
  k.upper = {0, 0, 0};
  k.upper2 = {0, 0, 0};
  k.neck = {0, 0, 0};
  const bool face_down = pitch < 0;
  k.head = {face_down ? -20.0f : 0.0f, face_down ? -50.0f : 0.0f, 0};
  // Arms and legs lie flat beside the body rather than propping it up.
  k.arm[0] = chest_arm({2.4f, 10.4f, face_down ? 0.3f : -0.3f}, {0.3f, -1.0f, face_down ? 0.5f : -0.5f});
  k.arm[1] = chest_arm({-2.4f, 10.2f, face_down ? 0.3f : -0.3f}, {-0.3f, -1.0f, face_down ? 0.5f : -0.5f});
  k.leg[0] = face_down ? bent_leg(-4, 20, -4) : bent_leg(8, 14, -4);
  k.leg[1] = face_down ? bent_leg(-2, 28, 6) : bent_leg(4, 10, 6);
  k.grounded = true;
  return k;
}

// The fall after an uppercut: lifted, knees go, falls back and lands on the back at frame 57.
std::vector<KeyPose> uppercut_fall() {
  KeyPose lift = guard(4);
  lift.curve = CurveSnap;
  lift.center = {0.0f, -0.15f, 0.3f};
  lift.body = {-8, 0, 0};
  lift.upper = {-10, 10, 0};
  lift.head = {-35, -10, 0};
  lift.arm[0] = chest_arm({1.0f, 9.3f, -0.8f}, {0.6f, -1.0f, 0.0f});
  lift.arm[1] = chest_arm({-1.0f, 9.1f, -0.6f}, {-0.6f, -1.0f, 0.0f});
  KeyPose hang = at(lift, 14);
  hang.center = {0.0f, -0.35f, 0.8f};
  hang.body = {-14, 0, 0};
  hang.head = {-30, -10, 0};
  KeyPose buckle = at(hang, 28);
  buckle.center = {0.0f, -1.9f, 1.0f};
  buckle.body = {-8, 0, 0};
  buckle.upper = {12, 10, 0};
  buckle.head = {16, -6, 0};
  buckle.arm[0] = chest_arm({0.8f, 8.3f, -0.8f}, {0.5f, -1.0f, 0.2f});
  buckle.arm[1] = chest_arm({-0.8f, 8.2f, -0.8f}, {-0.5f, -1.0f, 0.2f});
  KeyPose sit = at(buckle, 42, CurveFall);
  sit.body = {-40, 0, 0};
  sit.center = {0.0f, 0.0f, 1.6f};
  sit.leg[0] = bent_leg(70, 80, -6);
  sit.leg[1] = bent_leg(60, 90, 6);
  sit.grounded = true;
  KeyPose tip = at(sit, 51, CurveFall);
  tip.body = {-72, 0, 0};
  tip.center = {0.0f, 0.0f, 2.3f};
  tip.leg[0] = bent_leg(40, 40, -4);
  tip.leg[1] = bent_leg(35, 50, 6);
  KeyPose land = lying(UPPERCUT_REACTION_LANDS, 90);
  land.curve = CurveFall;
  land.center = {0.0f, 0.0f, 2.8f};
  return {open_guard(0), lift, hang, buckle, sit, tip, land};
}

std::vector<KeyPose> hit_by_uppercut() {
  std::vector<KeyPose> k = uppercut_fall();
  KeyPose sit = lying(68, 35);
  sit.center = {0.0f, 0.0f, 2.2f};
  sit.upper = {20, 0, 0};
  sit.head = {10, 0, 0};
  sit.arm[0] = chest_arm({1.2f, 8.4f, -1.2f}, {0.5f, -1.0f, 0.2f});
  sit.arm[1] = chest_arm({-1.2f, 8.4f, -1.2f}, {-0.5f, -1.0f, 0.2f});
  sit.leg[0] = bent_leg(80, 110, -6);
  sit.leg[1] = bent_leg(70, 120, 6);
  KeyPose crouch = guard(80);
  crouch.center = {0.0f, -3.0f, 0.8f};
  crouch.body = {20, 0, 0};
  crouch.upper = {16, 10, 0};
  crouch.head = {-10, -8, 0};
  crouch.leg[0].step = {0.3f, 0.0f, -0.4f};
  crouch.leg[1].step = {-0.2f, 0.0f, 1.2f};
  KeyPose rise = guard(89);
  rise.center = {0.0f, -1.2f, 0.2f};
  rise.upper = {14, 16, 0};
  k.push_back(at(k.back(), 60));
  k.push_back(sit);
  k.push_back(crouch);
  k.push_back(rise);
  k.push_back(guard(96));
  return k;
}

std::vector<KeyPose> down_by_uppercut() {
  std::vector<KeyPose> k = uppercut_fall();
  k.resize(4);  // lifted, hanging, the knees going; then a slower fall than the reaction's, as a body falls
  KeyPose sit = k[3];
  sit.frame = 48;
  sit.curve = CurveDrop;
  sit.body = {-40, 0, 0};
  sit.center = {0.0f, 0.0f, 1.6f};
  sit.leg[0] = bent_leg(70, 80, -6);
  sit.leg[1] = bent_leg(60, 90, 6);
  sit.grounded = true;
  KeyPose land = lying(DOWN_BY_UPPERCUT_LANDS, 90);
  land.curve = CurveDrop;
  land.center = {0.0f, 0.0f, 2.8f};
  KeyPose bounce = lying(DOWN_BY_UPPERCUT_LANDS + 5, 84);
  bounce.center = {0.0f, 0.0f, 2.8f};
  bounce.head = {12, 0, 0};
  KeyPose still = lying(DOWN_BY_UPPERCUT_LANDS + 13, 90);
  still.center = {0.0f, 0.0f, 2.8f};
  k.push_back(sit);
  k.push_back(land);
  k.push_back(bounce);
  k.push_back(still);
  k.push_back(at(still, DOWN_BY_UPPERCUT_LANDS + 23));
  return k;
}

// Blown off the feet: the head snaps back, then the body tips over the heels and falls with its weight, flat on the
// back by frame 50.
std::vector<KeyPose> down_by_straight() {
  KeyPose blown = guard(5);
  blown.curve = CurveSnap;
  blown.body = {-10, 0, 0};
  blown.center = {0.0f, 0.0f, 0.6f};
  blown.upper = {-6, 8, 0};
  blown.head = {-30, -8, 0};
  blown.arm[0] = chest_arm({1.7f, 11.2f, -0.4f}, {0.6f, -1.0f, 0.2f});
  blown.arm[1] = chest_arm({-1.7f, 11.0f, -0.3f}, {-0.6f, -1.0f, 0.2f});
  blown.leg[0] = bent_leg(-4, 8, -4);
  blown.leg[1] = bent_leg(-8, 14, 4);
  blown.grounded = true;
  KeyPose land = lying(DOWN_BY_STRAIGHT_LANDS, 90);
  land.curve = CurveDrop;
  land.center = {0.0f, 0.0f, 3.0f};
  KeyPose bounce = lying(DOWN_BY_STRAIGHT_LANDS + 5, 84);
  bounce.center = {0.0f, 0.0f, 3.1f};
  bounce.head = {14, 0, 0};
  KeyPose still = lying(DOWN_BY_STRAIGHT_LANDS + 13, 90);
  still.center = {0.0f, 0.0f, 3.1f};
  return {open_guard(0), blown, land, bounce, still, at(still, DOWN_BY_STRAIGHT_LANDS + 22)};
}

// Stunned by a jab: sags, drops to the knees and topples forward on the face.
std::vector<KeyPose> down_by_jab() {
  std::vector<KeyPose> k = hit_reaction(38, 1.0f);
  k.resize(2);
  KeyPose wobble = guard(12);
  wobble.center = {0.0f, -1.0f, 0.4f};
  wobble.head = {-10, -10, 0};
  wobble.arm[0] = chest_arm({0.9f, 9.2f, -1.0f}, {0.5f, -1.0f, 0.2f});
  wobble.arm[1] = chest_arm({-0.9f, 9.0f, -1.0f}, {-0.5f, -1.0f, 0.2f});
  KeyPose sag = at(wobble, 24);
  sag.center = {0.0f, -2.4f, 0.4f};
  sag.upper = {20, 10, 0};
  sag.head = {20, -6, 0};
  sag.arm[0] = chest_arm({0.9f, 7.6f, -0.6f}, {0.5f, -1.0f, 0.2f});
  sag.arm[1] = chest_arm({-0.9f, 7.5f, -0.6f}, {-0.5f, -1.0f, 0.2f});
  KeyPose kneel = at(sag, 36, CurveDrop);
  kneel.body = {10, 0, 0};
  kneel.center = {0.0f, 0.0f, 0.4f};
  kneel.leg[0] = bent_leg(0, 90, -4);
  kneel.leg[1] = bent_leg(0, 95, 4);
  kneel.grounded = true;
  KeyPose land = lying(DOWN_BY_JAB_LANDS, -90);
  land.curve = CurveDrop;
  land.center = {0.0f, 0.0f, 3.0f};
  KeyPose bounce = lying(DOWN_BY_JAB_LANDS + 6, -86);
  bounce.center = {0.0f, 0.0f, 3.0f};
  KeyPose still = lying(DOWN_BY_JAB_LANDS + 14, -90);
  still.center = {0.0f, 0.0f, 3.0f};
  k.push_back(wobble);
  k.push_back(sag);
  k.push_back(kneel);
  k.push_back(land);
  k.push_back(bounce);
  k.push_back(still);
  k.push_back(at(still, DOWN_BY_JAB_LANDS + 26));
  return k;
}

// Spun round by a hook: turns, staggers to the knees and falls face down with the head where the heels were.
std::vector<KeyPose> down_by_hook() {
  std::vector<KeyPose> k = hit_by_hook();
  k.resize(2);
  KeyPose turn = k[1];
  turn.frame = 16;
  turn.curve = CurveSmooth;
  turn.center = {0.5f, -1.0f, 0.2f};
  turn.body = {0, -40, 0};
  turn.upper = {10, 0, -12};
  turn.leg[0].yaw = -40.0f;
  turn.leg[1].yaw = -15.0f;
  turn.leg[0].step = {0.5f, 0.0f, -0.6f};
  turn.leg[1].step = {-0.5f, 0.0f, 0.8f};
  turn.arm[0] = chest_arm({1.0f, 8.8f, -1.0f}, {0.5f, -1.0f, 0.2f});
  turn.arm[1] = chest_arm({-1.0f, 8.8f, -1.0f}, {-0.5f, -1.0f, 0.2f});
  KeyPose spin = at(turn, 32);
  spin.body = {6, -100, -8};
  spin.center = {0.0f, 0.0f, 0.3f};
  spin.upper = {16, 0, -12};
  spin.leg[0] = bent_leg(30, 60, -6);
  spin.leg[1] = bent_leg(20, 70, 6);
  spin.grounded = true;
  KeyPose land = lying(DOWN_BY_HOOK_LANDS, -90, -180);
  land.curve = CurveDrop;
  land.center = {0.0f, 0.0f, 2.4f};
  KeyPose bounce = lying(DOWN_BY_HOOK_LANDS + 6, -85, -180);
  bounce.center = {0.0f, 0.0f, 2.4f};
  KeyPose still = lying(DOWN_BY_HOOK_LANDS + 12, -90, -180);
  still.center = {0.0f, 0.0f, 2.4f};
  k.push_back(turn);
  k.push_back(spin);
  k.push_back(land);
  k.push_back(bounce);
  k.push_back(still);
  k.push_back(at(still, DOWN_BY_HOOK_LANDS + 20));
  return k;
}

// Bézier control points {x1, y1, x2, y2} of each curve.
constexpr uint8_t CURVES[5][4] = {
    {40, 0, 87, 127},    // smooth: eases in and out
    {16, 64, 60, 127},   // snap: fast start, settles at the key
    {64, 0, 110, 70},    // fall: speeds up towards the key
    {20, 20, 107, 107},  // linear
    {42, 0, 85, 42},     // drop: as a body falls, at rest at the start and twice the mean speed at the key
};

}  // namespace

int motion_length(int state) { return state >= 0 && state < 16 ? LENGTH[state] : 0; }

std::vector<KeyPose> motion_keys(int state) {
  switch (state) {
    case 1: return jab();
    case 2: return straight();
    case 3: return hook();
    case 4: return uppercut();
    case 5: return hit_reaction(38, 1.0f);
    case 6: return hit_reaction(56, 2.0f);
    case 7: return hit_by_hook();
    case 8: return hit_by_uppercut();
    case 10: return guard_reaction(38, 1.0f);
    case 11: return guard_reaction(56, 2.0f);
    case 12: return down_by_jab();
    case 13: return down_by_straight();
    case 14: return down_by_hook();
    case 15: return down_by_uppercut();
    default: return stance();  // 0, and 9, which no state plays
  }
}

VmdMotion make_motion(int state, const Proportions& p) {
  const std::vector<PmxBone> bones = make_skeleton(p);
  const std::vector<KeyPose> keys = motion_keys(state);
  PmxModel mesh;
  if (std::any_of(keys.begin(), keys.end(), [](const KeyPose& k) { return k.grounded; })) {
    mesh = make_boxer_model(1, p);
  }
  VmdMotion m;
  m.model_name = vmd_track_name("KDZ boxer");
  // Every bone a motion moves is keyed at every key pose, so each key pose is exact whatever the curves.
  static const int kKeyed[] = {BCenter, BLower, BUpper, BUpper2, BNeck, BHead,
                               BShoulderL, BArmL, BElbowL, BWristL, BShoulderR, BArmR, BElbowR, BWristR,
                               BLegL, BKneeL, BAnkleL, BLegR, BKneeR, BAnkleR,
                               BLegIkL, BToeIkL, BLegIkR, BToeIkR};
  for (int b : kKeyed) {
    VmdBoneTrack t;
    t.name = vmd_track_name(bone_names[b]);
    m.bones.push_back(t);
  }
  for (const KeyPose& k : keys) {
    BonePose pose;
    solve_pose(bones, p, k, mesh.vertices.empty() ? nullptr : &mesh, pose);
    for (size_t i = 0; i < std::size(kKeyed); ++i) {
      const int b = kKeyed[i];
      VmdBoneKey key;
      key.frame = uint32_t(k.frame);
      key.translation = pose.move[b];
      key.rotation = pose.rot[b];
      std::vector<VmdBoneKey>& list = m.bones[i].keys;
      // Keep neighbouring keys on the same side of the quaternion double cover.
      if (!list.empty() && glm::dot(list.back().rotation, key.rotation) < 0.0f) key.rotation = -key.rotation;
      uint8_t curves[4][4];
      for (auto& c : curves) std::copy(CURVES[k.curve], CURVES[k.curve] + 4, c);
      vmd_set_curves(key, curves);
      list.push_back(key);
    }
    m.last_frame = std::max(m.last_frame, uint32_t(k.frame));
  }
  return m;
}

}  // namespace boxers
