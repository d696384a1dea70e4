// Training: the frame data read from the rules, the dummy's plans, the hit points' refill, the rewind that lands on
// the very rules it left, and the mode reached from the title without a byte recorded.
#include <map>

#include "ai/opponent.h"
#include "app/menu_list.h"
#include "app/menu_pause.h"
#include "app/menu_title.h"
#include "app/training.h"
#include "match/snapshot.h"
#include "rules_fixture.h"

namespace {

class Training : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    load_sound_bank();
  }
  // Training from the title with the dummy's plan set (the Intro is stepped through, so the Fight is on).
  static void start(int32_t plan, int32_t punch = ActionJab, int32_t every = 60) {
    scene = Title;
    start_training();
    training.dummy.punch = punch;
    training.dummy.every = every;
    choose_dummy_plan(training.dummy, training.clock, plan);
  }
  // Steps with the player's nibble, then `idle` steps with nothing pressed.
  static void step(uint8_t player, int32_t idle = 0) {
    step_training(player, 0);
    for (int32_t k = 0; k < idle; k++) step_training(0, 0);
  }
  // Steps until a blow has met (at most `limit` steps), nothing pressed.
  static void step_until_blow(int32_t limit = 200) {
    const int64_t blows = training.track.blows;
    for (int32_t k = 0; k < limit && training.track.blows == blows; k++) step_training(0, 0);
  }
  // One whole frame of the game as the loop runs it.
  static void game_frame() {
    sample_input();
    run_scene();  // presents the frame
  }
  static void tap(int32_t key) {
    rec::tap_key(rec::frame(), key);
    game_frame();
    game_frame();  // a frame up between taps, as a finger lets go
  }
};

constexpr uint8_t JAB = REQUEST_JAB, STRAIGHT = REQUEST_STRAIGHT, HOOK = REQUEST_HOOK, UPPERCUT = REQUEST_UPPERCUT;

TEST_F(Training, StartsInTheFightWithNoComputerAndTheDummyGuarding) {
  start(DummyGuard);
  EXPECT_EQ(scene, Battle);
  EXPECT_EQ(match.phase, Fight);
  EXPECT_FALSE(computer_plays(1));
  EXPECT_FALSE(computer_plays(2));
  step(0, 100);
  EXPECT_EQ(boxers[2].state, Stance);
  EXPECT_EQ(match.round_timer, ROUND_FRAMES) << "no round ends on time in training";
}

// A boxer's frames from its record alone.
TEST_F(Training, FramesUntilFreeFollowEachStatesEnd) {
  struct Case { BoxerState state; int32_t frame; int32_t stun; int32_t until_free; };
  const Case cases[] = {
      {Stance, 12, 0, 0},           {Jab, 3, 0, 37},         {Straight, 0, 0, 60},  {Hook, 59, 0, 1},
      {Uppercut, 5, 0, 95},         {Uppercut, 100, 0, 0},   {HitByJab, 0, 38, 38}, {GuardHeavy, 50, 56, 6},
      {HitByUppercut, 96, 96, 0},   {DownByHook, 3, 0, NEVER_FREE},
  };
  for (const Case& c : cases) {
    Boxer b{};
    b.state = c.state;
    b.state_frame = c.frame;
    b.stun_frames = c.stun;
    const BoxerFrames f = boxer_frames(b);
    EXPECT_EQ(f.until_free, c.until_free) << state_name(c.state) << " frame " << c.frame;
    EXPECT_EQ(f.frame, c.frame);
  }
}

// Each punch of the player's into the dummy's guard (or onto it), as the README's attack table prices it.
TEST_F(Training, TheLastBlowAndTheAdvantageAfterIt) {
  struct Case {
    const char* name;
    uint8_t punch;
    int32_t kind;
    int32_t damage;
    int32_t advantage;  // Red's; Blue's is its opposite
  };
  const Case cases[] = {
      {"a guarded jab: the jabber is free a frame first", JAB, BlowGuarded, 15, 1},
      {"a guarded straight", STRAIGHT, BlowGuarded, 15, 1},
      {"a hook goes round the guard", HOOK, BlowHit, 200, 1},
      {"a guarded uppercut is open for 39 frames", UPPERCUT, BlowGuarded, 60, -39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(DummyGuard);
    step(c.punch);
    step_until_blow();
    const FrameDataTrack& t = training.track;
    EXPECT_EQ(t.last[1].kind, c.kind);
    EXPECT_EQ(t.last[1].action, read_action(c.punch));
    EXPECT_EQ(t.last[1].damage, c.damage);
    EXPECT_EQ(t.last[1].counter, 0);
    EXPECT_EQ(t.last[1].reversal, 0);
    EXPECT_EQ(t.last[2].kind, BlowNone) << "the dummy threw nothing";
    ASSERT_EQ(t.advantage_known, 1);
    EXPECT_EQ(t.advantage[1], c.advantage);
    EXPECT_EQ(t.advantage[2], -c.advantage);
    // The advantage is what the two boxers' own frames say: stepping on shows who is free first, and by how much.
    int32_t red_free = -1, blue_free = -1;
    for (int32_t k = 1; k <= 120 && (red_free < 0 || blue_free < 0); k++) {
      step(0);
      if (red_free < 0 && boxers[1].state == Stance) red_free = k;
      if (blue_free < 0 && boxers[2].state == Stance) blue_free = k;
    }
    EXPECT_EQ(blue_free - red_free, c.advantage);
  }
}

TEST_F(Training, ACounterAndAReversalAreNamedOnTheBlowThatLandsThem) {
  // The dummy's straight on a beat (its first a beat after it was chosen); the player's jab pressed in the same
  // frame lands on the straight's wind-up.
  start(DummyBeat, ActionStraight, 10);
  step(0, 8);
  ASSERT_EQ(boxers[2].state, Stance);
  step(JAB);
  ASSERT_EQ(boxers[2].state, Straight);
  step_until_blow();
  EXPECT_EQ(training.track.last[1].kind, BlowHit);
  EXPECT_EQ(training.track.last[1].counter, 1);
  EXPECT_EQ(training.track.last[1].damage, 210);
  EXPECT_EQ(training.track.last[1].reversal, 0);

  // The dummy answers a guarded jab with a jab out of its guard reaction: a REVERSAL, guarded in turn by the player.
  start(DummyReversal, ActionJab);
  step(JAB);
  step_until_blow();
  EXPECT_EQ(boxers[2].state, GuardLight);
  step_until_blow();
  EXPECT_EQ(boxers[1].state, GuardLight);
  EXPECT_EQ(training.track.last[2].kind, BlowGuarded);
  EXPECT_EQ(training.track.last[2].reversal, 1);
  EXPECT_EQ(training.track.last[2].counter, 0);
  EXPECT_EQ(boxers[2].reversal_notice, 1) << "the rules showed it as a REVERSAL too";
  // The player answers that guard reaction the same way: a jab pressed in its last frames is a REVERSAL too.
  step(0, 32);
  ASSERT_EQ(boxers[1].state, GuardLight);
  step(JAB);
  step_until_blow();
  EXPECT_EQ(boxers[2].state, GuardLight);
  EXPECT_EQ(training.track.last[1].kind, BlowGuarded);
  EXPECT_EQ(training.track.last[1].reversal, 1);
}

TEST_F(Training, TheDummyPunchesOnItsBeat) {
  start(DummyBeat, ActionJab, 60);
  std::vector<int64_t> starts;
  for (int32_t k = 0; k < 300; k++) {
    step(0);
    if (boxers[2].state == Jab && boxers[2].state_frame == 0) starts.push_back(training.frame);
  }
  EXPECT_EQ(starts, (std::vector<int64_t>{60, 120, 180, 240, 300}));
}

TEST_F(Training, ARecordingStartsAtTheFirstPressAndLoops) {
  DummySetup setup = default_dummy_setup();
  DummyClock clock{};
  Boxer self{};
  choose_dummy_plan(setup, clock, DummyRecord);
  // Three idle frames (not kept), then a jab, two idle, a hook, one idle.
  const std::vector<uint8_t> played = {0, 0, 0, JAB, 0, 0, HOOK, 0};
  for (uint8_t p : played) EXPECT_EQ(dummy_requests(setup, clock, self, p), p) << "the player drives it while it records";
  ASSERT_EQ(setup.recorded, 5);
  choose_dummy_plan(setup, clock, DummyPlayback);
  std::vector<uint8_t> looped;
  for (int k = 0; k < 10; k++) looped.push_back(dummy_requests(setup, clock, self, STRAIGHT));
  EXPECT_EQ(looped, (std::vector<uint8_t>{JAB, 0, 0, HOOK, 0, JAB, 0, 0, HOOK, 0}));
  // A full recording ends itself and plays.
  choose_dummy_plan(setup, clock, DummyRecord);
  for (int k = 0; k < DUMMY_RECORD_FRAMES; k++) dummy_requests(setup, clock, self, k % 7 == 0 ? JAB : 0);
  EXPECT_EQ(setup.plan, DummyPlayback);
  EXPECT_EQ(setup.recorded, DUMMY_RECORD_FRAMES);

  // In the battle: while recording, the player's presses move the dummy, not the player's boxer.
  start(DummyRecord);
  step(JAB);
  EXPECT_EQ(boxers[2].state, Jab);
  EXPECT_EQ(boxers[1].state, Stance);
}

TEST_F(Training, HitPointsRefillOnceTheExchangeIsOverAndAKnockOutStartsAgain) {
  start(DummyGuard);
  step(HOOK);
  step_until_blow();
  EXPECT_EQ(boxers[2].hp, 800);
  int32_t refilled_after = 0;
  for (int32_t k = 1; k <= 200 && boxers[2].hp != 1000; k++) {
    step(0);
    refilled_after = k;
    if (boxers[2].hp != 1000) {
      EXPECT_EQ(boxers[2].hp, 800) << "no refill while the exchange goes on";
    }
  }
  EXPECT_EQ(boxers[2].hp, 1000);
  EXPECT_EQ(boxers[1].state, Stance);
  EXPECT_EQ(training.free_frames, REFILL_AFTER);
  EXPECT_GT(refilled_after, REFILL_AFTER);

  // Starting hit points a hook takes: the knock-out plays, then the round starts again straight into the Fight.
  set_start_hp(1000, 150);
  start(DummyGuard);
  step(HOOK);
  step_until_blow();
  EXPECT_EQ(match.phase, KnockOut);
  EXPECT_EQ(training.track.last[1].kind, BlowKnockDown);
  EXPECT_EQ(training.track.advantage_known, 0);
  step(0, 200);
  EXPECT_EQ(scene, Battle);
  EXPECT_EQ(match.phase, Fight);
  EXPECT_EQ(boxers[2].hp, 150);
  EXPECT_EQ(match.red_wins + match.blue_wins, 0);
}

// The rewind: the rules it restores hash as they did when that frame was first stepped, and stepping on again with
// the same requests gives every later frame's hash again (the dummy and the frame data rewind with the rules).
TEST_F(Training, RewindLandsOnTheSameRulesAndStepsOnTheSame) {
  start(DummyReversal, ActionStraight);
  const auto player = [](int64_t frame) -> uint8_t {
    const uint8_t seq[] = {JAB, 0, 0, STRAIGHT, HOOK, 0, UPPERCUT};
    return frame % 23 == 0 ? seq[(frame / 23) % 7] : 0;
  };
  std::map<int64_t, uint64_t> hashes;
  std::map<int64_t, FrameDataTrack> tracks;
  for (int32_t k = 0; k < 400; k++) {
    step(player(training.frame));
    hashes[training.frame] = hash_rules();
    tracks[training.frame] = training.track;
  }
  ASSERT_GT(training.track.blows, 4);
  ASSERT_TRUE(rewind_training(REWIND_STEP));
  EXPECT_EQ(training.frame, 400 - REWIND_STEP);
  EXPECT_EQ(hash_rules(), hashes[training.frame]);
  EXPECT_EQ(training.hash_first, training.hash_again);
  EXPECT_EQ(training.hash_first, hashes[training.frame]);
  while (training.frame < 400) {
    step(player(training.frame));
    ASSERT_EQ(hash_rules(), hashes[training.frame]) << "frame " << training.frame;
    ASSERT_EQ(training.track.blows, tracks[training.frame].blows);
    ASSERT_EQ(training.track.advantage[1], tracks[training.frame].advantage[1]);
  }
  // Twice back and once more than the ring holds: it stops at the oldest frame kept, which hashes as it did.
  ASSERT_TRUE(rewind_training(REWIND_STEP));
  ASSERT_TRUE(rewind_training(REWIND_STEP));
  ASSERT_TRUE(rewind_training(REWIND_STEP));
  EXPECT_EQ(training.frame, 400 - (REWIND_KEEP - 1));
  EXPECT_EQ(hash_rules(), hashes[training.frame]);
  EXPECT_FALSE(rewind_training(REWIND_STEP)) << "nothing older is kept";
}

// From the title with the keys: TRAINING starts it, the player's keys and the settings row work, Backspace rewinds,
// P pauses, R goes back; no replay is written (the last match's record stands) and the library gets nothing.
TEST_F(Training, ReachedFromTheTitleItRecordsNothingAndPausesAndRewinds) {
  settings.REPLAY_KEEP = 5;
  const std::vector<uint8_t> last_match = {0x02, 0x20, 0x00};
  write_replay(last_match);
  scene = Title;
  for (int k = 0; k < 7; k++) tap(KEY_DOWN);
  tap(KEY_RETURN);
  ASSERT_EQ(scene, Battle);
  ASSERT_EQ(training.on, 1);
  EXPECT_EQ(match.phase, Fight);
  // The settings row: the dummy's plan one right (a beat), the punch field, one left (the uppercut).
  tap(KEY_RIGHT);
  EXPECT_EQ(training.dummy.plan, DummyBeat);
  tap(KEY_DOWN);
  tap(KEY_LEFT);
  EXPECT_EQ(training.dummy.punch, ActionUppercut);
  tap(KEY_D);
  for (int k = 0; k < 150; k++) game_frame();
  EXPECT_GT(training.track.blows, 0);
  // Pause: frames pass, nothing steps.
  tap(KEY_P);
  const int64_t paused_at = training.frame;
  for (int k = 0; k < 30; k++) game_frame();
  EXPECT_EQ(training.frame, paused_at);
  bool panels = false;
  for (const KitCall& c : rec::calls_in_frame(rec::frame() - 1))
    if (c.op == "draw_text" && c.text == "BLUE (DUMMY)") panels = true;
  EXPECT_TRUE(panels) << "the frame data is drawn under the pause too";
  EXPECT_EQ(pause_menu.on, 1);
  tap(KEY_P);
  EXPECT_EQ(pause_menu.on, 0);
  EXPECT_GT(training.frame, paused_at);
  // Backspace: two seconds back, on the rules as they were.
  const int64_t before = training.frame;
  rec::tap_key(rec::frame(), MENU_KEY_BACKSPACE);
  game_frame();
  EXPECT_EQ(training.frame, before - REWIND_STEP);
  EXPECT_EQ(training.hash_again, training.hash_first);
  EXPECT_EQ(hash_rules(), training.hash_first);
  tap(KEY_R);
  EXPECT_EQ(scene, Title);
  EXPECT_EQ(training.on, 0);
  for (int k = 0; k < 5; k++) game_frame();
  EXPECT_EQ(read_replay(), last_match) << "training wrote into the last match's record";
  EXPECT_FALSE(rec::has_file("replay/library_000001.dat")) << "training went into the replay library";
}

}  // namespace
