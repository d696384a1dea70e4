// The computer opponent: it never answers a punch sooner than its level's delay, it plays its side through the
// same requests a player has (recorded like a player's), it is determined by its seed alone, and its picture of
// its own boxer follows the state rules.
#include <cstring>

#include "ai/opponent.h"
#include "audio/music.h"
#include "rules_fixture.h"

namespace {

class Opponent_ : public RulesTest {
 protected:
  // A small random presser for Red, the same in every run with the same seed.
  struct Presser {
    uint32_t seed;
    uint8_t next() {
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 24) < 10 ? request_bit(static_cast<int32_t>((seed >> 8) & 3u)) : 0;
    }
  };

  // Plays `frames` battle frames of a live match, Blue the computer at `level`; Red presses from its presser and,
  // on battle frame `extra_at`, also `extra` (0 none). Returns the computer's nibble of every frame.
  static std::vector<uint8_t> run(int32_t level, uint64_t seed, uint32_t red_seed, int64_t frames, int64_t extra_at,
                                  uint8_t extra, std::vector<Boxer>* red_states = nullptr) {
    rec::reset();
    reset_records();
    set_start_hp(1000, 1000);
    seed_random(5);  // the music's generator, which the computer must leave alone
    start_match(Versus);
    scene = Battle;
    start_opponent(2, level, seed);
    Presser red{red_seed};
    std::vector<uint8_t> out;
    for (int64_t k = 1; k <= frames && scene == Battle; k++) {
      uint8_t r = red.next();
      if (k == extra_at) r = extra;
      const uint8_t blue = opponent_requests(2);
      out.push_back(blue);
      if (red_states) red_states->push_back(boxers[1]);
      step_battle(BattleRequests{pack_requests(r, blue), 0});
    }
    return out;
  }
};

TEST_F(Opponent_, NoLevelAnswersAPunchSoonerThanItsDelay) {
  // Two runs that differ only in one punch Red starts from its guard on frame s: until frame s + delay the
  // computer must press exactly the same, whatever the punch, the level or the moment.
  constexpr int64_t INTRO = 181;
  int answered_at_delay = 0;
  for (int32_t level = 1; level <= OPPONENT_LEVELS; level++) {
    const int32_t delay = OPPONENT_LEVEL[level].delay;
    ASSERT_GE(delay, 10);
    for (int32_t action = ActionJab; action <= ActionUppercut; action++) {
      for (int64_t s = INTRO + 20; s < INTRO + 1400; s += 97) {
        SCOPED_TRACE(testing::Message() << "level " << level << " action " << action << " frame " << s);
        const uint64_t seed = static_cast<uint64_t>(s * 31 + action);
        std::vector<Boxer> reds;
        const std::vector<uint8_t> quiet = run(level, seed, 7, s + delay + 20, s, 0, &reds);
        if (reds.size() < static_cast<size_t>(s) || reds[s - 1].state != Stance) continue;  // Red busy: no start
        const std::vector<uint8_t> punched = run(level, seed, 7, s + delay + 20, s, request_bit(action));
        ASSERT_EQ(quiet.size(), punched.size());
        for (int64_t k = 1; k < s + delay && k <= static_cast<int64_t>(quiet.size()); k++)
          ASSERT_EQ(quiet[k - 1], punched[k - 1]) << "the computer answered on frame " << k;
        // The strongest meets a hook on the first frame it may: an uppercut exactly `delay` frames after it.
        if (level == OPPONENT_LEVELS && action == ActionHook && punched[s + delay - 1] == REQUEST_UPPERCUT &&
            quiet[s + delay - 1] == 0)
          answered_at_delay++;
      }
    }
  }
  EXPECT_GT(answered_at_delay, 0) << "the strongest should answer hooks on its delay, not later";
}

TEST_F(Opponent_, ItsPunchesLandAndAreRecordedInItsSideOfTheByte) {
  // Red stands still; Blue, the computer, must win by its own punches, and every frame's byte holds only Blue's bits.
  for (int32_t level = 1; level <= OPPONENT_LEVELS; level++) {
    SCOPED_TRACE(level);
    rec::reset();
    reset_records();
    set_start_hp(300, 300);
    rec::make_folder("replay");
    scene = Battle;
    start_match(Versus);
    start_opponent(2, level, 99);
    create_replay_file();
    int frames = 0;
    while (scene == Battle && match.phase != KnockOut && frames < 3000) {
      run_battle_frame();
      frames++;
    }
    EXPECT_EQ(match.phase, KnockOut);
    EXPECT_EQ(boxers[1].hp, 0);
    release_replay_file();
    const std::vector<uint8_t> bytes = rec::file_bytes(REPLAY_PATH);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(frames));
    int blue_presses = 0;
    for (uint8_t b : bytes) {
      EXPECT_EQ(side_requests(b, 1), 0);
      blue_presses += side_requests(b, 2) != 0;
    }
    EXPECT_GT(blue_presses, 0);
  }
}

TEST_F(Opponent_, TheSameSeedPlaysTheSameAndTheMusicGeneratorIsUntouched) {
  const std::vector<uint8_t> a = run(3, 42, 11, 3000, -1, 0);
  const uint32_t after_match = next_random();
  seed_random(5);
  EXPECT_EQ(after_match, next_random()) << "the computer drew from the music's generator";
  EXPECT_EQ(a, run(3, 42, 11, 3000, -1, 0));
  EXPECT_NE(a, run(3, 43, 11, 3000, -1, 0)) << "another seed should play otherwise";
}

TEST_F(Opponent_, ItsPictureOfItsOwnBoxerFollowsTheStateRules) {
  // With no blows landing, the pose worked out from its presses is the boxer the rules keep.
  start_fed_fight();
  Boxer& b = boxers[1];
  OpponentPose pose{b.state, b.state_frame, ActionNone};
  uint32_t seed = 3;
  for (int k = 0; k < 5000; k++) {
    seed = seed * 1664525u + 1013904223u;
    const int32_t action = (seed >> 25) < 6 ? static_cast<int32_t>((seed >> 8) & 3u) : ActionNone;
    update_boxer(b, action);
    b.pending_attack = ActionNone;
    step_pose(pose, action);
    ASSERT_EQ(pose.state, b.state) << "frame " << k;
    ASSERT_EQ(pose.state_frame, b.state_frame) << "frame " << k;
    ASSERT_EQ(pose.queued, b.queued_action) << "frame " << k;
  }
}

TEST_F(Opponent_, TheSettingPicksALevelAndAnyOtherValueFallsBackSafely) {
  struct Case { int32_t setting, level; };
  for (const Case c : {Case{0, 2}, Case{-5, 2}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 3}, Case{INT32_MAX, 3}})
    EXPECT_EQ(opponent_level_from_setting(c.setting), c.level) << c.setting;
}

}  // namespace
