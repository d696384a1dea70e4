// The rules as one block: saved, stepped, restored and stepped again, they give the same frames, hash for hash, and
// the camera and the motions follow the restored rules.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "boxer/boxer_model.h"
#include "match/snapshot.h"
#include "rules_fixture.h"
#include "view/hud.h"

namespace {

class Snapshot : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    load_boxer_models();  // the recording kit's models: motions of 100 frames, so motion times loop and hold
  }
};

// A long replay of mixed input: quiet stretches, taps, held buttons and mashing, from a small generator of its own.
std::vector<uint8_t> random_replay(uint32_t seed, size_t length) {
  std::vector<uint8_t> out(length);
  uint32_t s = seed;
  auto next = [&s] { return s = s * 1664525u + 1013904223u; };
  size_t i = 0;
  while (i < length) {
    const uint32_t style = (next() >> 28) % 4;
    const size_t run = std::min(length - i, size_t(20 + (next() >> 20) % 400));
    const uint8_t held = static_cast<uint8_t>(next() >> 24);
    for (size_t k = 0; k < run; k++, i++) {
      const uint32_t r = next() >> 8;
      if (style == 0) out[i] = 0;
      else if (style == 1) out[i] = (r & 0xFF) < 20 ? static_cast<uint8_t>(1u << ((r >> 8) % 8)) : 0;
      else if (style == 2) out[i] = held;
      else out[i] = static_cast<uint8_t>(r >> 4);
    }
  }
  return out;
}

// Everything a restore must bring back, compared field by field.
void expect_same_screen_state(const RuleSnapshot& a, const RuleSnapshot& b, const std::string& where) {
  EXPECT_EQ(a.camera_shot.shot, b.camera_shot.shot) << where;
  EXPECT_EQ(a.camera_shot.shot_frame, b.camera_shot.shot_frame) << where;
  EXPECT_EQ(a.camera_shot.eye_x, b.camera_shot.eye_x) << where;
  EXPECT_EQ(a.camera_shot.eye_y, b.camera_shot.eye_y) << where;
  EXPECT_EQ(a.camera_shot.target_y, b.camera_shot.target_y) << where;
  for (int side = 1; side <= 2; side++) {
    EXPECT_EQ(a.motions[side].motion, b.motions[side].motion) << where;
    EXPECT_EQ(a.motions[side].anim_time, b.motions[side].anim_time) << where;
    EXPECT_EQ(a.motions[side].shown_time, b.motions[side].shown_time) << where;
  }
  EXPECT_EQ(a.scene, b.scene) << where;
  EXPECT_EQ(std::vector<uint8_t>(a.input_history.red, a.input_history.red + 16),
            std::vector<uint8_t>(b.input_history.red, b.input_history.red + 16))
      << where;
}

struct Frame {
  uint64_t hash;           // the rules' hash after the frame
  RuleSnapshot state;      // everything after the frame
  bool interesting;        // a round ended, a boxer went down or the match ended in this frame
};

// Plays a replay from the start of a match with no save or restore, frame by frame, while the battle lasts.
std::vector<Frame> reference_run(const std::vector<uint8_t>& replay) {
  std::vector<Frame> frames;
  start_match(Replay);
  scene = Battle;
  for (size_t k = 0; k < replay.size() && scene == Battle; k++) {
    const int32_t phase = match.phase;
    const int32_t down = boxers[1].knocked_out + boxers[2].knocked_out;
    step_battle(BattleRequests{replay[k], 0});
    Frame f{hash_rules(), {}, false};
    save_rules(f.state);
    f.interesting = match.phase != phase || boxers[1].knocked_out + boxers[2].knocked_out != down;
    frames.push_back(f);
  }
  return frames;
}

TEST_F(Snapshot, SaveStepRestoreAndStepAgainGivesTheSameFrames) {
  struct Case { uint32_t seed; int32_t red_hp, blue_hp; size_t length; };
  const Case cases[] = {
      {1, 1000, 1000, 20000},  // whole rounds, knock-outs and time-ups
      {2, 300, 250, 12000},    // many short rounds and the match's end
      {3, 140, 1020, 9000},
      {4, 0, 500, 4000},       // a side that starts with nothing
      {5, -50, 2147483647, 6000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    set_start_hp(c.red_hp, c.blue_hp);
    const std::vector<uint8_t> replay = random_replay(c.seed, c.length);
    const std::vector<Frame> reference = reference_run(replay);
    ASSERT_GT(reference.size(), 100u);

    // Save points: every frame where something happened and a random sprinkling besides.
    std::vector<size_t> saves;
    uint32_t s = c.seed * 7919u;
    for (size_t k = 0; k < reference.size(); k++) {
      s = s * 1664525u + 1013904223u;
      if (reference[k].interesting || (s >> 24) < 4) saves.push_back(k);
    }
    ASSERT_GT(saves.size(), 10u);
    int32_t checked = 0, past_the_end = 0;
    for (size_t save : saves) {
      restore_rules(reference[save].state);
      RuleSnapshot saved;
      save_rules(saved);
      s = s * 1664525u + 1013904223u;
      const size_t steps = 1 + (s >> 16) % 40;
      std::vector<uint64_t> first;
      for (size_t k = save + 1; k <= save + steps && k < replay.size(); k++) {
        step_battle(BattleRequests{replay[k], 0});
        first.push_back(hash_rules());
        if (k < reference.size()) {
          ASSERT_EQ(first.back(), reference[k].hash) << "frame " << k << " after a restore at " << save;
        } else {
          past_the_end++;  // stepped on past the match's end: only the second pass can be compared
        }
      }
      RuleSnapshot after_first;
      save_rules(after_first);
      restore_rules(saved);
      std::vector<uint64_t> second;
      for (size_t k = save + 1; k <= save + steps && k < replay.size(); k++) {
        step_battle(BattleRequests{replay[k], 0});
        second.push_back(hash_rules());
      }
      ASSERT_EQ(first, second) << "restored at " << save;
      RuleSnapshot after_second;
      save_rules(after_second);
      expect_same_screen_state(after_first, after_second, "restored at " + std::to_string(save));
      checked++;
    }
    EXPECT_GT(checked, 10);
    (void)past_the_end;
  }
}

TEST_F(Snapshot, ARestoreBringsTheRulesMotionAndCameraBack) {
  set_start_hp(1000, 1000);
  start_fed_fight();
  settings.MOVE_CAMERA = 1;
  RuleSnapshot before;
  save_rules(before);
  const uint64_t hash_before = hash_rules();
  // Red's straight lands on Blue winding up a hook: a new motion for both and the straight's camera shot.
  step_battle(BattleRequests{bits::BLUE_HOOK, 0});
  step_battle(BattleRequests{bits::RED_STRAIGHT, 0});
  for (int k = 0; k < 5; k++) step_battle(BattleRequests{0, 0});
  ASSERT_EQ(boxers[2].state, HitByStraight);
  ASSERT_EQ(camera_shot.shot, StraightShot);
  ASSERT_NE(hash_rules(), hash_before);

  restore_rules(before);
  EXPECT_EQ(hash_rules(), hash_before);
  EXPECT_EQ(boxers[2].state, Stance);
  EXPECT_EQ(camera_shot.shot, SideView);
  // The kit still holds the reaction's motion; the next picture puts the restored state's motion back.
  rec::clear_log();
  draw_battle();
  const std::vector<KitCall> attaches = rec::calls_of("attach_motion");
  ASSERT_EQ(attaches.size(), 2u);
  EXPECT_EQ(attaches[0].args[1], double(Stance));
  EXPECT_EQ(attaches[1].args[1], double(Stance));
  const std::vector<KitCall> cameras = rec::calls_of("set_camera");
  ASSERT_FALSE(cameras.empty());
  EXPECT_EQ(cameras.front().args[0], -20.0);  // the side view
}

// The hash covers every rule field: changing any one of them changes it.
TEST_F(Snapshot, TheHashSeesEveryRuleField) {
  start_fed_fight();
  const uint64_t base = hash_rules();
  RuleSnapshot saved;
  save_rules(saved);
  struct Change { const char* what; void (*apply)(); };
  const Change changes[] = {
      {"phase", [] { match.phase = KnockOut; }},
      {"phase frame", [] { match.phase_frame += 1; }},
      {"round", [] { match.round_number += 1; }},
      {"red wins", [] { match.red_wins += 1; }},
      {"blue wins", [] { match.blue_wins += 1; }},
      {"timer", [] { match.round_timer -= 1; }},
      {"drift", [] { match.ring_drift += 0.02; }},
      {"play mode", [] { match.play_mode = Demo; }},
      {"hp", [] { boxers[2].hp -= 1; }},
      {"shown hp", [] { boxers[1].shown_hp -= 0.5; }},
      {"state", [] { boxers[1].state = Jab; }},
      {"state frame", [] { boxers[2].state_frame += 1; }},
      {"pending attack", [] { boxers[1].pending_attack = ActionHook; }},
      {"stun", [] { boxers[2].stun_frames = 38; }},
      {"defence", [] { boxers[1].defence = Exposed; }},
      {"queued", [] { boxers[2].queued_action = ActionJab; }},
      {"knocked out", [] { boxers[1].knocked_out = 1; }},
      {"locked", [] { boxers[2].controls_locked = 1; }},
      {"no damage", [] { boxers[1].no_damage = 1; }},
      {"reversal", [] { boxers[2].reversal_notice = 1; }},
      {"reversal timer", [] { boxers[1].reversal_timer = 3; }},
      {"critical", [] { boxers[2].critical_notice = 1; }},
      {"critical timer", [] { boxers[1].critical_timer = 3; }},
      {"replay byte", [] { replay_byte ^= 0x40; }},
  };
  for (const Change& c : changes) {
    restore_rules(saved);
    c.apply();
    EXPECT_NE(hash_rules(), base) << c.what;
  }
  restore_rules(saved);
  EXPECT_EQ(hash_rules(), base);
}

}  // namespace
