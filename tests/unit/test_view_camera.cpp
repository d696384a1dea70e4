// The camera director's shots, the hit and guard sparks, and the input history overlay.
#include <cmath>

#include <cstring>

#include "view_fixture.h"

namespace {

using CameraTest = ViewTest;
using SparkTest = ViewTest;
using HistoryTest = ViewTest;

// Holds only x and y of the eye and of the target; camera_of checks both z values to be 0, so a
// shot that left that plane would fail there and need not be compared here.
struct Cam { double ex, ey, tx_, ty_; };

// The camera a frame was finally drawn from: the last one set in it.
Cam camera_of(int32_t frame) {
  // A frame may set the camera more than once, and the last call is the one that counts. With no
  // call at all the result is NAN, which no EXPECT_NEAR accepts, so a frame without a camera fails
  // instead of passing by chance.
  const auto sets = rec::calls_of_in_frame("set_camera", frame);
  if (sets.empty()) return {NAN, NAN, NAN, NAN};
  const auto& a = sets.back().args;
  EXPECT_EQ(a[2], 0.0);  // eye z
  EXPECT_EQ(a[5], 0.0);  // target z
  return {a[0], a[1], a[3], a[4]};
}

// Puts a boxer into a state as the update does: state_frame 0 on the frame of entry.
void enter(Boxer& b, int32_t state) {
  // The director starts a shot only while state_frame is 0, so both fields have to be set
  // together.
  b.state = static_cast<BoxerState>(state);
  b.state_frame = 0;
}
// Moves both boxers on by a frame.
void age() { for (int side = 1; side <= 2; side++) boxers[side].state_frame++; }

// Runs a shot from the blow that starts it and returns the camera of each frame, starting with the frame the blow
// was seen (still the side view).
std::vector<Cam> run_shot(int side, int32_t state, int32_t frames) {
  // Only the first step sees state_frame 0, because age() comes last in the loop; the later steps
  // therefore let the shot run on instead of starting it again. Neither the shot nor the other
  // boxer is reset here, so callers can chain runs and watch one shot take over from another.
  std::vector<Cam> out;
  enter(boxers[side], state);
  for (int32_t i = 0; i < frames; i++) {
    step_camera();
    draw_battle();
    out.push_back(camera_of(rec::frame()));
    kit_present();
    age();
  }
  return out;
}

void expect_cam(const Cam& got, const Cam& want, const std::string& what) {
  // The tolerance covers expected values written with few decimals, such as -19.9166667 for -20 +
  // 5 / 60.
  EXPECT_NEAR(got.ex, want.ex, 1e-4) << what;
  EXPECT_NEAR(got.ey, want.ey, 1e-4) << what;
  EXPECT_NEAR(got.tx_, want.tx_, 1e-4) << what;
  EXPECT_NEAR(got.ty_, want.ty_, 1e-4) << what;
}

// The resting view: the eye is 20 units out along negative x, level with its target at height 8.5.
// Shots that are not held come back to exactly this.
const Cam SIDE = {-20, 8.5, 0, 8.5};

TEST_F(CameraTest, ShotsFollowTheirCurves) {
  // The sine and the cosine of 45 degrees are equal, so this one value is the halfway point of
  // both quarter-wave slides below: frame 15 of 30 for the straight knock-down and frame 30 of 60
  // for the hook knock-down.
  const double s45 = std::sin(3.14159265358979323846 / 4);
  struct Point { int32_t f; Cam cam; };
  // Here f counts the shot's own frames from 0. The points may stand in any order, since each one
  // indexes the recorded run directly, and shot_after is the shot still active when the run ends.
  struct Case { const char* name; int side; int32_t state; std::vector<Point> points; int32_t shot_after; };
  // The uppercut's eye closes in to -15 and draws back evenly over 60 frames, so frame 15 gives
  // -15 - 5 * 15 / 60 = -16.25, while the target's height follows 10 - 1.5 * cos(2 * pi * f / 60)
  // from 8.5 up to 11.5 and down again. The straight is a fixed close view for 30 frames. The
  // straight and hook knock-downs slide for 30 and 60 frames and then hold their last position,
  // which is why their shot_after is not SideView.
  const Case cases[] = {
      {"uppercut", 1, HitByUppercut,
       {{0, {-15, 8.5, 0, 8.5}}, {30, {-17.5, 8.5, 0, 11.5}}, {15, {-16.25, 8.5, 0, 10}}, {59, {-19.9166667, 8.5, 0,
        10 - 1.5 * std::cos(2 * 3.14159265358979323846 * 59 / 60)}}, {60, SIDE}, {90, SIDE}}, SideView},
      {"uppercut knock-down", 2, DownByUppercut, {{0, {-15, 8.5, 0, 8.5}}, {60, SIDE}}, SideView},
      {"straight", 2, HitByStraight, {{0, {-12, 9.5, 0, 9.5}}, {29, {-12, 9.5, 0, 9.5}}, {30, SIDE}}, SideView},
      {"straight knock-down", 1, DownByStraight,
       {{0, {-20, 9.5, 0, 9.5}}, {15, {-20 - 10 * s45, 9.5, 0, 9.5}}, {30, {-30, 9.5, 0, 9.5}},
        {200, {-30, 9.5, 0, 9.5}}}, StraightDownShot},
      {"hook knock-down", 2, DownByHook,
       {{0, SIDE}, {30, {3 * s45 - 23, 8.5, 0, 4 * s45 + 4.5}}, {60, {-23, 8.5, 0, 4.5}}, {150, {-23, 8.5, 0, 4.5}}},
       HookDownShot},
  };
  for (const Case& c : cases) {
    // The held shots would otherwise leak into the next case, and a boxer left in an earlier state
    // would stay there beside the new blow.
    reset_camera_shot();
    boxers[1].state = boxers[2].state = Stance;
    // The latest point is frame 200, read from cams[201], so the run needs 202 frames.
    const auto cams = run_shot(c.side, c.state, 202);
    expect_cam(cams[0], SIDE, std::string(c.name) + ": the frame the blow is seen");
    // The frame on which the blow is seen still shows the old view, so shot frame f is found at
    // index f + 1.
    for (const Point& p : c.points) expect_cam(cams[p.f + 1], p.cam, std::string(c.name) + " f " + std::to_string(p.f));
    EXPECT_EQ(camera_shot.shot, c.shot_after) << c.name;
  }
}

TEST_F(CameraTest, BlowsThatStartNoShot) {
  // These are the blows with no shot of their own (jab, hook, jab knock-down), both guards, the
  // punches themselves and the stance.
  const int32_t states[] = {HitByJab, HitByHook, DownByJab, GuardLight, GuardHeavy, Jab, Straight, Hook, Uppercut,
                            Stance};
  for (int32_t s : states) {
    reset_camera_shot();
    // Three frames are enough: a shot started by the first would already show in the second.
    const auto cams = run_shot(1, s, 3);
    for (const Cam& c : cams) expect_cam(c, SIDE, "state " + std::to_string(s));
    EXPECT_EQ(camera_shot.shot, SideView);
  }
}

TEST_F(CameraTest, SwitchedOffItStaysInTheSideView) {
  settings.MOVE_CAMERA = 0;
  // Each of these starts a shot while the camera is allowed to move. With the setting at 0 the run
  // of 40 frames also outlasts the straight's 30.
  const int32_t states[] = {HitByUppercut, HitByStraight, DownByStraight, DownByHook};
  for (int32_t s : states) {
    const auto cams = run_shot(2, s, 40);
    for (const Cam& c : cams) expect_cam(c, SIDE, "state " + std::to_string(s));
  }
}

TEST_F(CameraTest, TriggersOnlyOnTheFirstFrameAndBlueWins) {
  // A state seen later than its first frame starts nothing.
  boxers[1].state = HitByStraight;
  // One frame past entry is already too late, although the state itself would start a shot.
  boxers[1].state_frame = 1;
  step_camera();
  draw_battle();
  EXPECT_EQ(camera_shot.shot, SideView);
  // Both hit on the same frame: Blue's shot is tested last and wins.
  enter(boxers[1], DownByStraight);
  // The two blows lead to different shots, StraightDownShot for Red and UppercutShot for Blue, so
  // the result shows whose was kept.
  enter(boxers[2], HitByUppercut);
  step_camera();
  draw_battle();
  EXPECT_EQ(camera_shot.shot, UppercutShot);
  EXPECT_EQ(camera_shot.shot_frame, 0);
}

TEST_F(CameraTest, ANewShotReplacesAHeldOneAndEndsInTheSideView) {
  // The hook's slide takes 60 shot frames; the last of 80 recorded frames is shot frame 78, well
  // into the hold.
  auto cams = run_shot(1, DownByHook, 80);
  expect_cam(cams.back(), {-23, 8.5, 0, 4.5}, "held hook shot");
  cams = run_shot(2, HitByStraight, 40);
  expect_cam(cams[0], {-23, 8.5, 0, 4.5}, "still held on the frame the straight is seen");
  expect_cam(cams[1], {-12, 9.5, 0, 9.5}, "tight shot");
  // Indices 1 to 30 are the tight shot's 30 frames, so 31 is the first one after it. Red is still
  // down in DownByHook, but his state_frame is long past 0, so his shot does not start again.
  expect_cam(cams[31], SIDE, "back to the side view, not the held shot");
  expect_cam(cams[39], SIDE, "stays in the side view");
  // A round starting resets a held shot at once.
  run_shot(1, DownByStraight, 50);
  // Clearing the log here leaves only the reset's own calls for the check on set_camera below.
  rec::clear_log();
  reset_camera_shot();
  EXPECT_EQ(camera_shot.shot, SideView);
  EXPECT_EQ(camera_shot.shot_frame, 0);
  EXPECT_TRUE(rec::calls_of("set_camera").empty()) << "the director's reset calls no kit";
  draw_battle();
  expect_cam(camera_of(rec::frame()), SIDE, "the next picture after a reset");
}

// ---- sparks

TEST_F(SparkTest, ImageStepsEveryTwoFramesOverSixteenFrames) {
  const auto loads = rec::calls_of("load_divided_image");
  ASSERT_TRUE(loads.empty());  // loaded in SetUp, before the log was cleared
  boxers[1].state = HitByJab;
  // Runs past both ends of the valid range 0 to 15, so the frame before the first image and the
  // frames after the last are covered.
  for (int32_t sf = -1; sf <= 17; sf++) {
    boxers[1].state_frame = sf;
    const int32_t f = draw_frame();
    const auto sparks = rec::calls_of_in_frame("draw_billboard", f);
    if (sf < 0 || sf > 15) {
      EXPECT_TRUE(sparks.empty()) << "state_frame " << sf;
      continue;
    }
    ASSERT_EQ(sparks.size(), 1u) << "state_frame " << sf;
    // The first three values are the spark's position. Integer division gives each image two
    // frames: state_frame 0 and 1 use image 0, 14 and 15 use image 7.
    const std::vector<double> want = {0, 10.5, 2.0, 0.5, 0.5, 7.5, 0, double(effect_sheets.hit_images[sf / 2].id), 1, 0};
    EXPECT_EQ(sparks[0].args, want) << "state_frame " << sf;
  }
}

TEST_F(SparkTest, PlacementByStateAndSide) {
  struct Case { int side; int32_t state; bool spark; bool guard; double y; };
  const Case cases[] = {
      {1, HitByJab, true, false, 10.5},      {2, DownByJab, true, false, 10.5},
      {1, HitByStraight, true, false, 10.5}, {2, DownByStraight, true, false, 10.5},
      {1, HitByUppercut, true, false, 10.5}, {2, DownByUppercut, true, false, 10.5},
      {1, HitByHook, true, false, 9.5},      {2, DownByHook, true, false, 9.5},
      {1, GuardLight, true, true, 10.5},     {2, GuardHeavy, true, true, 10.5},
      {1, Stance, false, false, 0},          {2, Jab, false, false, 0},
      {1, Uppercut, false, false, 0},        {2, UnusedState9, false, false, 0},
  };
  for (const Case& c : cases) {
    // Both go back to Stance so that a spark left from the previous case can't be counted in this
    // one.
    boxers[1].state = boxers[2].state = Stance;
    boxers[c.side].state = static_cast<BoxerState>(c.state);
    // Frame 4 falls on image 4 / 2 = 2, the entry the handle is compared with below.
    boxers[c.side].state_frame = 4;
    const int32_t f = draw_frame();
    const auto sparks = rec::calls_of_in_frame("draw_billboard", f);
    ASSERT_EQ(sparks.size(), c.spark ? 1u : 0u) << "side " << c.side << " state " << c.state;
    if (!c.spark) continue;
    const KitImage* table = c.guard ? effect_sheets.guard_images : effect_sheets.hit_images;
    EXPECT_EQ(sparks[0].args[0], 0);
    EXPECT_EQ(sparks[0].args[1], c.y);
    // The sign of z tells whose spark it is: Red's lies at 2, Blue's at -2.
    EXPECT_EQ(sparks[0].args[2], c.side == 1 ? 2.0 : -2.0);
    EXPECT_EQ(sparks[0].args[7], table[2].id);
  }
}

TEST_F(SparkTest, SwitchedOffDrawsNoSparkYetStillLoadsAndReleases) {
  // The sheets from SetUp go before the log is reset, so the handle counts below start from
  // nothing: two sheets of eight images make 16.
  release_effect_sheets();
  rec::reset();
  settings.SHOW_EFFECT = 0;
  load_effect_sheets();
  const auto loads = rec::calls_of("load_divided_image");
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_EQ(loads[0].text, "effect/hit.png");
  EXPECT_EQ(loads[1].text, "effect/guard.png");
  for (const auto& l : loads) EXPECT_EQ(l.args, (std::vector<double>{8, 8, 1, 200, 200, 1, 0}));
  EXPECT_EQ(rec::live_handles(), 16);
  // Both states draw a spark when effects are on, so an empty frame can only come from the
  // setting.
  enter(boxers[1], HitByHook);
  enter(boxers[2], GuardLight);
  const int32_t f = draw_frame();
  EXPECT_TRUE(rec::calls_of_in_frame("draw_billboard", f).empty());
  release_effect_sheets();
  EXPECT_EQ(rec::live_handles(), 0);
  EXPECT_EQ(rec::calls_of("delete_image").size(), 16u);
}

TEST_F(SparkTest, AMissingSheetLeavesItsSparksOutAndIsNotReleased) {
  release_effect_sheets();
  rec::reset();
  // The failure has to be in place before the load that is meant to meet it.
  rec::fail_path("effect/hit.png");
  load_effect_sheets();
  // A failed sheet still has its eight entries, each -1; drawing and releasing both have to skip
  // that value.
  for (int k = 0; k < 8; k++) EXPECT_EQ(effect_sheets.hit_images[k].id, -1);
  enter(boxers[1], HitByJab);
  enter(boxers[2], GuardHeavy);
  const int32_t f = draw_frame();
  const auto sparks = rec::calls_of_in_frame("draw_billboard", f);
  ASSERT_EQ(sparks.size(), 1u);  // only Blue's guard spark
  EXPECT_EQ(sparks[0].args[2], -2.0);
  rec::clear_log();
  release_effect_sheets();
  const auto deletes = rec::calls_of("delete_image");
  // Only the eight guard images were really loaded, so only those may be deleted.
  ASSERT_EQ(deletes.size(), 8u);
  for (const auto& d : deletes) EXPECT_NE(d.args[0], -1);
  EXPECT_EQ(rec::live_handles(), 0);
  EXPECT_EQ(effect_sheets.hit_images, nullptr);
  // Drawing after the release does nothing and does not crash.
  draw_hit_effect(boxers[2]);
  EXPECT_TRUE(rec::calls_of("draw_billboard").empty());
  load_effect_sheets();  // for TearDown
}

// ---- input history

struct Letter { std::string text; double x; double y; uint32_t colour; };

std::vector<Letter> history_letters(int32_t frame) {
  std::vector<Letter> out;
  // Font and height keep out the stars, which use F20 at y 65. The TIME UP percentages are F20 at
  // y 175 and would pass, so this suits only frames without that announcement.
  for (const auto& t : rec::calls_of_in_frame("draw_text", frame))
    if (tfont(t) == F20 && ty(t) >= 100) out.push_back({t.text, tx(t), ty(t), tcolour(t)});
  return out;
}

TEST_F(HistoryTest, LettersPackTowardsTheirEdges) {
  // The bits are 0x1 for U, 0x2 for J, 0x4 for S and 0x8 for H. On screen both sides read J, S, H,
  // U from left to right, 30 pixels apart with no gap for a missing letter, but Red is placed from
  // x 15 rightwards and Blue from 765 leftwards. So 0x9 for Red gives H at 15 and U at 45, and 0x6
  // for Blue gives S at 765 and J at 735. The list is in drawing order, with Red's letters first.
  struct Case { uint8_t red; uint8_t blue; std::vector<Letter> want; };
  const std::vector<Case> cases = {
      {0xF, 0x0, {{"J", 15, 100, 0xFF4040}, {"S", 45, 100, 0x4040FF}, {"H", 75, 100, 0xFF40FF}, {"U", 105, 100, 0x40FF40}}},
      {0x0, 0xF, {{"U", 765, 100, 0x40FF40}, {"H", 735, 100, 0xFF40FF}, {"S", 705, 100, 0x4040FF}, {"J", 675, 100, 0xFF4040}}},
      {0x1, 0x2, {{"U", 15, 100, 0x40FF40}, {"J", 765, 100, 0xFF4040}}},
      {0x4, 0x8, {{"S", 15, 100, 0x4040FF}, {"H", 765, 100, 0xFF40FF}}},
      {0x9, 0x6, {{"H", 15, 100, 0xFF40FF}, {"U", 45, 100, 0x40FF40}, {"S", 765, 100, 0x4040FF}, {"J", 735, 100, 0xFF4040}}},
      {0x0, 0x0, {}},
  };
  match.play_mode = Replay;
  frame_counter = 0;  // keep the label out of the way
  for (const Case& c : cases) {
    // Older rows must be empty too, since a filled entry 1 would add letters to the count.
    std::memset(&input_history, 0, sizeof input_history);
    input_history.red[0] = c.red;
    input_history.blue[0] = c.blue;
    const auto got = history_letters(draw_frame());
    ASSERT_EQ(got.size(), c.want.size()) << "red " << int(c.red) << " blue " << int(c.blue);
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].text, c.want[i].text);
      EXPECT_EQ(got[i].x, c.want[i].x) << c.want[i].text;
      EXPECT_EQ(got[i].y, c.want[i].y);
      EXPECT_EQ(got[i].colour, c.want[i].colour) << c.want[i].text;
    }
  }
}

TEST_F(HistoryTest, RowsRunDownFromTheNewestAndStopAtTheFirstEmptyEntry) {
  match.play_mode = Replay;
  frame_counter = 0;
  for (int i = 0; i < 16; i++) { input_history.red[i] = 0x2; input_history.blue[i] = 0x1; }
  auto got = history_letters(draw_frame());
  ASSERT_EQ(got.size(), 32u);
  // All of Red's rows are drawn before Blue's first, so Blue's row i is at 16 + i.
  for (size_t i = 0; i < 16; i++) {
    EXPECT_EQ(got[i].y, 100 + 30.0 * i);
    EXPECT_EQ(got[i].x, 15);
    EXPECT_EQ(got[16 + i].y, 100 + 30.0 * i);
    EXPECT_EQ(got[16 + i].x, 765);
  }
  input_history.red[3] = 0;   // Red's rows end after entry 2 even though entry 4 is filled
  input_history.blue[0] = 0;  // Blue shows nothing
  got = history_letters(draw_frame());
  // Red's entries 0 to 2 remain, the last of them at 100 + 2 * 30 = 160. Blue's older entries stay
  // hidden behind its empty newest one.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2].y, 160);
}

}  // namespace
