// The boxer models through the recording kit: placing, motion per state, stepping and looping, and the sound cues.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/sound_bank.h"
#include "boxer/boxer.h"
#include "boxer/boxer_model.h"
#include "game_fixture.h"
#include "kit_record.h"
#include "platform/kit.h"

namespace {

// A fresh log, fresh models and boxers, and a sound bank whose slots hold live handles named after their slot.
class BoxerModelTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    for (int side = 1; side <= 2; ++side) {
      boxers[side] = Boxer{};
      boxers[side].side = int8_t(side);
      boxers[side].pending_attack = ActionNone;
      boxers[side].queued_action = ActionNone;
    }
    for (KitSound& s : slots) s = NO_SOUND;
    for (int32_t slot = SND_JAB; slot <= SND_DOWN; ++slot)
      slots[slot] = kit_load_sound(("slot" + std::to_string(slot)).c_str(), 1, -1);
    saved_slots = sound_bank.slots;
    sound_bank.slots = slots;
  }
  void TearDown() override {
    sound_bank.slots = saved_slots;  // the slots are the test's own, not the bank's table
    GameTest::TearDown();
  }

  // Slots played so far, in order, read back from the kit's play calls.
  std::vector<int32_t> played() const {
    std::vector<int32_t> out;
    for (const KitCall& c : rec::calls_of("play_sound"))
      for (int32_t slot = 0; slot < SOUND_SLOTS; ++slot)
        if (slots[slot].id != -1 && slots[slot].id == int32_t(c.args[0])) out.push_back(slot);
    return out;
  }
  // The boxer enters a state the way change_state does: frame 0, then the motion follows.
  static void enter(int side, int32_t state) {
    boxers[side].state = static_cast<BoxerState>(state);
    boxers[side].state_frame = 0;
    attach_state_motion(side, state);
  }
  // One battle frame of a side: its motion steps, it is drawn, then the state's frame advances as the rules would.
  static void draw_and_step(int side) {
    step_boxer_motion(boxers[side]);
    draw_boxer(boxers[side]);
    boxers[side].state_frame += 1;
  }
  // The times given to kit_set_motion_time for a model, in order.
  static std::vector<float> times_of(int32_t model) {
    std::vector<float> out;
    for (const KitCall& c : rec::calls_of("set_motion_time"))
      if (int32_t(c.args[0]) == model) out.push_back(float(c.args[2]));
    return out;
  }

  KitSound slots[SOUND_SLOTS];
  KitSound* saved_slots = nullptr;
};

TEST_F(BoxerModelTest, LoadPlacesRedAndTurnsBlueHalfRoundAndReadsEveryMotionsLength) {
  rec::set_motion_length(42.0f);
  load_boxer_models();
  const std::vector<std::string> ops = rec::ops();
  ASSERT_EQ(ops.size(), 14u + 2u * 3u * BOXER_MOTIONS);
  EXPECT_EQ(std::vector<std::string>(ops.begin(), ops.begin() + 14),
            (std::vector<std::string>{"load_sound", "load_sound", "load_sound", "load_sound", "load_sound",
                                      "load_sound", "load_sound", "set_model_fit", "set_model_reach", "load_model",
                                      "load_model", "set_model_position", "set_model_position", "set_model_rotation"}));
  // Then each motion of each model: attached, measured and let go, so that no step needs to ask the kit.
  for (size_t i = 14; i < ops.size(); i += 3)
    EXPECT_EQ(std::vector<std::string>(ops.begin() + i, ops.begin() + i + 3),
              (std::vector<std::string>{"attach_motion", "motion_total_time", "detach_motion"}));
  for (int side = 1; side <= 2; ++side)
    for (int32_t m = 0; m < BOXER_MOTIONS; ++m) EXPECT_EQ(boxer_models[side].motion_length[m], 42.0f) << m;
  auto loads = rec::calls_of("load_model");
  EXPECT_EQ(loads[0].text, "model/player_red.pmx");
  EXPECT_EQ(loads[1].text, "model/player_blue.pmx");
  EXPECT_EQ(boxer_models[1].model_handle.id, int32_t(loads[0].args[0]));
  EXPECT_EQ(boxer_models[2].model_handle.id, int32_t(loads[1].args[0]));
  for (int side = 1; side <= 2; ++side) {
    EXPECT_EQ(boxer_models[side].attach_index.id, -1);
    EXPECT_EQ(boxer_motions[side].anim_time, 0.0);
    EXPECT_EQ(boxer_motions[side].anim_total, 0.0);
  }
  auto pos = rec::calls_of("set_model_position");
  EXPECT_EQ(pos[0].args, (std::vector<double>{loads[0].args[0], 0.0, 0.0, 4.25}));
  EXPECT_EQ(pos[1].args, (std::vector<double>{loads[1].args[0], 0.0, 0.0, -4.25}));
  // The half turn is pi rounded to single precision, not the double's pi.
  auto rot = rec::calls_of("set_model_rotation");
  EXPECT_EQ(rot[0].args, (std::vector<double>{loads[1].args[0], 0.0, double(3.1415927f), 0.0}));
}

TEST_F(BoxerModelTest, ModelThatFailsLeavesMinusOneAndTheOtherSideGoesOn) {
  rec::fail_path("model/player_blue.pmx");
  load_boxer_models();
  EXPECT_NE(boxer_models[1].model_handle.id, -1);
  EXPECT_EQ(boxer_models[2].model_handle.id, -1);
  enter(2, Stance);
  EXPECT_EQ(boxer_models[2].attach_index.id, -1);
  EXPECT_EQ(boxer_motions[2].anim_total, -1.0);
  // Blue's frames still run (and sound) with nothing to draw; Red is unaffected.
  enter(1, Stance);
  for (int i = 0; i < 3; ++i) { draw_and_step(1); draw_and_step(2); }
  EXPECT_EQ(times_of(boxer_models[1].model_handle.id), (std::vector<float>{0, 1, 2}));
  EXPECT_EQ(rec::calls_of("draw_model").size(), 6u);
}

// The attach, detach and length calls of the log, in order.
std::vector<std::string> attach_ops() {
  std::vector<std::string> out;
  for (const std::string& op : rec::ops())
    if (op == "attach_motion" || op == "detach_motion" || op == "motion_total_time") out.push_back(op);
  return out;
}

TEST_F(BoxerModelTest, AStateTakesItsLengthWithoutTheKitAndTheDrawAttachesIt) {
  rec::set_motion_length(42.0f);
  load_boxer_models();
  const int32_t red = boxer_models[1].model_handle.id;
  rec::clear_log();
  enter(1, Stance);
  EXPECT_TRUE(rec::calls().empty()) << "a change of state asks the kit nothing";
  EXPECT_EQ(boxer_motions[1].anim_total, 42.0);
  EXPECT_EQ(boxer_motions[1].anim_time, 0.0);
  draw_boxer(boxers[1]);
  EXPECT_EQ(attach_ops(), (std::vector<std::string>{"attach_motion"}));  // nothing attached yet: no detach
  EXPECT_EQ(boxer_models[1].attach_index.id, 0);
  rec::clear_log();
  draw_boxer(boxers[1]);
  EXPECT_TRUE(attach_ops().empty()) << "drawn again with nothing new";
  enter(1, HitByHook);
  draw_boxer(boxers[1]);
  EXPECT_EQ(attach_ops(), (std::vector<std::string>{"detach_motion", "attach_motion"}));
  EXPECT_EQ(rec::calls_of("detach_motion")[0].args, (std::vector<double>{double(red), 0.0}));
  EXPECT_EQ(rec::calls_of("attach_motion")[0].args[1], double(HitByHook));
  // The same motion started again from its beginning is attached anew, as before when the step attached it; two
  // starts between draws give one attach.
  rec::clear_log();
  enter(1, HitByHook);
  enter(1, GuardLight);
  enter(1, HitByHook);
  draw_boxer(boxers[1]);
  EXPECT_EQ(attach_ops(), (std::vector<std::string>{"detach_motion", "attach_motion"}));
  EXPECT_EQ(rec::calls_of("attach_motion")[0].args[1], double(HitByHook));
  // A motion number the model lacks: no attachment, total -1, and no detach of a -1 index later.
  enter(1, 16);
  draw_boxer(boxers[1]);
  EXPECT_EQ(boxer_models[1].attach_index.id, -1);
  EXPECT_EQ(boxer_motions[1].anim_total, -1.0);
  rec::clear_log();
  enter(1, Stance);
  draw_boxer(boxers[1]);
  EXPECT_EQ(attach_ops(), (std::vector<std::string>{"attach_motion"}));
  EXPECT_EQ(boxer_models[1].attach_index.id, 0);
}

TEST_F(BoxerModelTest, MotionStepsOneFramePerDrawAndLoopsWhileStanding) {
  rec::set_motion_length(3.0f);
  load_boxer_models();
  enter(1, Stance);
  enter(2, Stance);
  for (int i = 0; i < 7; ++i) { draw_and_step(1); draw_and_step(2); }
  const std::vector<float> looped{0, 1, 2, 0, 1, 2, 0};
  EXPECT_EQ(times_of(boxer_models[1].model_handle.id), looped);
  EXPECT_EQ(times_of(boxer_models[2].model_handle.id), looped);
  // Each frame sets the time before drawing, and Red is drawn before Blue.
  auto ops = rec::ops();
  std::vector<std::string> frame(ops.end() - 4, ops.end());
  EXPECT_EQ(frame, (std::vector<std::string>{"set_motion_time", "draw_model", "set_motion_time", "draw_model"}));
  // A new state starts its motion from the beginning, wherever the old one was.
  rec::clear_log();
  enter(1, Jab);
  draw_and_step(1);
  EXPECT_EQ(times_of(boxer_models[1].model_handle.id), (std::vector<float>{0}));
}

TEST_F(BoxerModelTest, KnockedOutBoxerHoldsItsLastPoseWhileTheOtherKeepsLooping) {
  rec::set_motion_length(4.0f);
  load_boxer_models();
  enter(1, Stance);
  enter(2, DownByJab);
  boxers[2].knocked_out = 1;
  for (int i = 0; i < 9; ++i) { draw_and_step(1); draw_and_step(2); }
  EXPECT_EQ(times_of(boxer_models[1].model_handle.id), (std::vector<float>{0, 1, 2, 3, 0, 1, 2, 3, 0}));
  // Blue's time runs past the end; the kit shows the last pose for any time beyond it.
  EXPECT_EQ(times_of(boxer_models[2].model_handle.id), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_GE(boxer_motions[2].anim_time, boxer_motions[2].anim_total);
}

// Which slot (or none, -1) sounds when a boxer in a state is drawn at a frame.
struct CueCase {
  int32_t state;
  int32_t state_frame;
  int32_t slot;
};

TEST_F(BoxerModelTest, CueTableSoundsAtMostOneSlotPerFrame) {
  const CueCase cases[] = {
      {HitByJab, 0, SND_JAB},           {DownByJab, 0, SND_JAB},
      {HitByStraight, 0, SND_STRAIGHT}, {DownByStraight, 0, SND_STRAIGHT},
      {HitByHook, 0, SND_HOOK},         {DownByHook, 0, SND_HOOK},
      {HitByUppercut, 0, SND_UPPERCUT}, {DownByUppercut, 0, SND_UPPERCUT},
      {Uppercut, 0, SND_AIR},           {GuardLight, 0, SND_GUARD},
      {GuardHeavy, 0, SND_GUARD},       {DownByJab, 66, SND_DOWN},
      {DownByStraight, 44, SND_DOWN},   {DownByHook, 72, SND_DOWN},
      {HitByUppercut, 57, SND_DOWN},    {DownByUppercut, 74, SND_DOWN},
      // No cue: punches are silent for the thrower (apart from the uppercut's swing), and only the listed frames sound.
      {Stance, 0, -1},  {Jab, 0, -1},           {Straight, 0, -1},       {Hook, 0, -1},
      {Uppercut, 1, -1}, {HitByJab, 1, -1},     {GuardLight, 1, -1},     {DownByJab, 15, -1},
      {DownByStraight, 50, -1}, {DownByHook, 57, -1}, {HitByUppercut, 64, -1}, {DownByUppercut, 50, -1},
      {HitByHook, 57, -1}, {UnusedState9, 0, -1},
  };
  for (const CueCase& c : cases) {
    rec::clear_log();
    Boxer b = boxers[1];
    b.state = static_cast<BoxerState>(c.state);
    b.state_frame = c.state_frame;
    play_boxer_cues(b);
    std::vector<int32_t> expected;
    if (c.slot != -1) expected.push_back(c.slot);
    EXPECT_EQ(played(), expected) << "state " << c.state << " frame " << c.state_frame;
    if (c.slot != -1) {
      auto calls = rec::calls_of("play_sound");
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].args[1], double(PLAY_BACK));
      EXPECT_EQ(calls[0].args[2], 1.0);
    }
  }
}

TEST_F(BoxerModelTest, CuesSoundOncePerReactionStartAsTheBoxerIsDrawn) {
  load_boxer_models();
  // Two jabs in a row: the second reaction restarts frame 0, so the jab sounds twice.
  enter(2, HitByJab);
  draw_and_step(2);
  draw_and_step(2);
  enter(2, HitByJab);
  draw_and_step(2);
  draw_and_step(2);
  EXPECT_EQ(played(), (std::vector<int32_t>{SND_JAB, SND_JAB}));
  // A guarded jab and a guarded straight both sound the guard.
  rec::clear_log();
  enter(2, GuardLight);
  draw_and_step(2);
  enter(2, GuardHeavy);
  draw_and_step(2);
  EXPECT_EQ(played(), (std::vector<int32_t>{SND_GUARD, SND_GUARD}));
  // A knock-down by a straight: the hit at its first frame, the fall at frame 44, nothing else in 100 frames.
  rec::clear_log();
  enter(1, DownByStraight);
  boxers[1].knocked_out = 1;
  std::vector<int32_t> frames_with_sound;
  for (int i = 0; i < 100; ++i) {
    size_t before = played().size();
    draw_and_step(1);
    if (played().size() != before) frames_with_sound.push_back(i);
  }
  EXPECT_EQ(frames_with_sound, (std::vector<int32_t>{0, 44}));
  EXPECT_EQ(played(), (std::vector<int32_t>{SND_STRAIGHT, SND_DOWN}));
}

TEST_F(BoxerModelTest, NoSoundTableMeansSilence) {
  sound_bank.slots = nullptr;
  Boxer b = boxers[1];
  b.state = HitByJab;
  play_boxer_cues(b);
  EXPECT_TRUE(rec::calls_of("play_sound").empty());
}

}  // namespace
