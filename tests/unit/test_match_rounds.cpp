// The rounds of a match: the Intro's queue window, judging, the pauses, whole matches and the ways out.
#include <cstring>
#include <functional>

#include "app/menu_pause.h"
#include "app/training.h"
#include "audio/music.h"
#include "rules_fixture.h"

namespace {

// These tests run whole frames, in which both boxers, the exchange of blows and the phases of the
// match move together. A match goes from Intro to Fight, then through a pause after a knock-out or
// time up, and on to the next Intro or to MatchOver, after which the title returns. Rather than
// play up to a late moment, many tests write the phase, its frame, the wins or the hit points into
// the shared match and boxers once the match has started. The tests of the ways out also script
// keys, and the last one follows the music and the replay file.
class Rounds : public RulesTest {};

TEST_F(Rounds, StartingAMatchSetsUpTheFirstIntro) {
  // The drift and the wins are given leftover values first, so that the zeros below prove
  // start_match clears them.
  match.ring_drift = 4.0;
  match.red_wins = 3;
  start_match(Demo);
  EXPECT_EQ(match.phase, Intro);
  // Counting from -1 makes the first frame played number 0.
  EXPECT_EQ(match.phase_frame, -1);
  EXPECT_EQ(match.round_number, 1);
  EXPECT_EQ(match.red_wins, 0);
  EXPECT_EQ(match.blue_wins, 0);
  EXPECT_EQ(match.round_timer, 1800);
  EXPECT_EQ(match.ring_drift, 0.0);
  EXPECT_EQ(match.play_mode, Demo);
  for (int side = 1; side <= 2; side++) {
    const Boxer& b = boxers[side];
    EXPECT_EQ(b.side, side);
    EXPECT_EQ(b.hp, 1000);
    EXPECT_EQ(b.state, Stance);
    EXPECT_EQ(b.state_frame, -1);
    EXPECT_EQ(b.defence, Guard);
    EXPECT_EQ(b.queued_action, -1);
    EXPECT_EQ(b.pending_attack, -1);
    EXPECT_EQ(b.controls_locked, 1);
    EXPECT_EQ(b.no_damage, 1);
  }
}

// The window covers frames 172 to 180, nine in all. Both sides ask on the same frame, so each case
// checks both queues.
TEST_F(Rounds, ARequestInTheLastNineIntroFramesIsThrownAsTheFightStarts) {
  struct Case { int32_t ask_at; int32_t red_state; int32_t blue_state; };
  const Case cases[] = {
      {170, Stance, Stance},
      {171, Stance, Stance},
      {172, Jab, Hook},
      {176, Jab, Hook},
      {180, Jab, Hook},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ask_at);
    start_fed_match();
    for (int32_t f = 0; f <= 180; f++) {
      fed_frame(f == c.ask_at ? (bits::RED_JAB | bits::BLUE_HOOK) : 0);
      // Frames 0 to 179 belong to the Intro; the 181st frame, number 180, already switches to
      // Fight and puts the phase's count back to 0.
      ASSERT_EQ(match.phase_frame, f == 180 ? 0 : f);
      if (f < 180) {
        ASSERT_EQ(match.phase, Intro);
        ASSERT_EQ(boxers[1].state, Stance);
      }
    }
    EXPECT_EQ(match.phase, Fight);
    EXPECT_EQ(match.round_timer, 1800);
    EXPECT_EQ(boxers[1].state, c.red_state);
    EXPECT_EQ(boxers[2].state, c.blue_state);
    // A Stance runs on through the bell: 181 steps from -1 give 180. A queued punch begins its own
    // count at 0.
    EXPECT_EQ(boxers[1].state_frame, c.red_state == Stance ? 180 : 0);
    EXPECT_EQ(boxers[1].reversal_notice, 0);
    EXPECT_EQ(boxers[1].queued_action, -1);
    for (int side = 1; side <= 2; side++) {
      EXPECT_EQ(boxers[side].controls_locked, 0);
      EXPECT_EQ(boxers[side].no_damage, 0);
    }
    // The jab thrown at the bell lands three frames later.
    if (c.red_state == Jab) {
      for (int k = 0; k < 3; k++) fed_frame(0);
      // Blue is three frames into its hook and still Exposed, so the jab takes its full 140.
      EXPECT_EQ(boxers[2].hp, 1000 - 140);
      EXPECT_EQ(match.round_timer, 1797);
    }
  }
}

TEST_F(Rounds, BlowsTradedInOneFightFrameAreADoubleKnockOut) {
  // 140 is exactly what one jab takes, so a single blow empties either side.
  set_start_hp(140, 140);
  start_fed_match();
  for (int f = 0; f <= 180; f++) fed_frame(0);
  fed_frame(bits::RED_JAB | bits::BLUE_JAB);
  // The frame with the requests was frame 0 of both jabs. These two bring them to frame 2, and the
  // next one launches both blows at once.
  fed_frame(0);
  fed_frame(0);
  ASSERT_EQ(match.phase, Fight);
  fed_frame(0);
  EXPECT_EQ(match.phase, DoubleKnockOut);
  EXPECT_EQ(match.phase_frame, 0);
  EXPECT_EQ(match.red_wins, 1);
  EXPECT_EQ(match.blue_wins, 1);
}

TEST_F(Rounds, TimeUpIsJudgedByEachSidesShareOfItsStartingHitPoints) {
  struct Case { int32_t red_start, blue_start, red_hp, blue_hp; int32_t phase, red_wins, blue_wins; };
  const Case cases[] = {
      {1000, 500, 300, 200, TimeUp, 0, 1},    // 0.3 against 0.4: fewer hit points, larger share
      {1000, 1000, 501, 500, TimeUp, 1, 0},
      {1000, 1000, 500, 500, TimeUp, 1, 1},   // equal shares: both score
      {300, 900, 100, 300, TimeUp, 1, 1},     // a third each
      {1000, 1000, 500, 0, KnockOut, 1, 0},   // a knock-out on the last frame is a knock-out
      {1000, 1000, 0, 500, KnockOut, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.red_hp << "/" << c.red_start << " against " << c.blue_hp << "/"
                                    << c.blue_start);
    set_start_hp(c.red_start, c.blue_start);
    start_fed_fight();
    // One frame is left on the timer, so the next frame runs it out and is judged.
    match.round_timer = 1;
    // The hit points are changed only after the start, so the starting values they are measured
    // against stay as the case gives them.
    boxers[1].hp = c.red_hp;
    boxers[2].hp = c.blue_hp;
    fed_frame(0);
    EXPECT_EQ(match.round_timer, 0);
    EXPECT_EQ(match.phase, c.phase);
    EXPECT_EQ(match.phase_frame, 0);
    EXPECT_EQ(match.red_wins, c.red_wins);
    EXPECT_EQ(match.blue_wins, c.blue_wins);
    // Time up turns damage off for both boxers at once, while a knock-out does not do so on this
    // frame.
    const int32_t no_damage = c.phase == TimeUp ? 1 : 0;
    EXPECT_EQ(boxers[1].no_damage, no_damage);
    EXPECT_EQ(boxers[2].no_damage, no_damage);
  }
}

TEST_F(Rounds, WholeMatchesRunTheirPhasesForTheirFullLengths) {
  struct Case {
    const char* name;
    int32_t red_start, blue_start;
    int32_t frames;  // battle frames until the title returns
    int32_t red_wins, blue_wins;
  };
  const Case cases[] = {
      // Intro 181 frames, Fight 1, pause 240; five rounds, then 240 frames of MatchOver.
      {"both start at 0: double knock-outs, a draw", 0, 0, 5 * (181 + 1 + 240) + 240, 5, 5},
      // Pause 120 after a knock-out.
      {"Red starts at 0: knock-outs", 0, 1000, 5 * (181 + 1 + 120) + 240, 0, 5},
      // Nobody punches: full Fights, equal shares, a draw.
      {"nobody punches", 1000, 1000, 5 * (181 + 1800 + 240) + 240, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_start_hp(c.red_start, c.blue_start);
    start_fed_match();
    // The drift is set after the start, which would have zeroed it, so that the last check can
    // tell whether any round resets it.
    match.ring_drift = 3.5;
    int32_t frames = 0;
    // The limit lies well above the longest case, 5 * 2221 + 240 = 11345 frames, and ends the loop
    // if the title never returns.
    while (scene == Battle && frames < 30000) {
      fed_frame(0);
      frames++;
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(match.phase, MatchOver);
    EXPECT_EQ(match.phase_frame, 240);
    EXPECT_EQ(match.round_number, 5);
    EXPECT_EQ(match.red_wins, c.red_wins);
    EXPECT_EQ(match.blue_wins, c.blue_wins);
    EXPECT_EQ(match.ring_drift, 3.5) << "the floor's drift carries over from round to round";
  }
}

TEST_F(Rounds, TheNextRoundResetsTheBoxersAndClearsTheHistoryOnlyInAReplay) {
  struct Case { int32_t mode; bool cleared; };
  const Case cases[] = {{Versus, false}, {Replay, true}, {Demo, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    start_fed_match(static_cast<PlayMode>(c.mode));
    match.phase = KnockOut;
    // A knock-out's pause lasts 120 frames, so from 119 the next frame ends it.
    match.phase_frame = 119;
    // Both scores stay below five, so another round follows instead of MatchOver.
    match.red_wins = 4;
    match.blue_wins = 3;
    match.round_timer = 77;
    match.ring_drift = -2.0;
    boxers[2].hp = 0;
    boxers[2].knocked_out = 1;
    // Any values but zero would do here; they only have to show whether the new round wiped the
    // history.
    input_history.red[0] = 2;
    input_history.blue[0] = 8;
    fed_frame(0);
    EXPECT_EQ(match.phase, Intro);
    EXPECT_EQ(match.phase_frame, -1);
    EXPECT_EQ(match.round_number, 2);
    EXPECT_EQ(match.round_timer, 1800);
    EXPECT_EQ(match.ring_drift, -2.0);
    EXPECT_EQ(boxers[2].hp, 1000);
    EXPECT_EQ(boxers[2].knocked_out, 0);
    EXPECT_EQ(boxers[2].controls_locked, 1);
    EXPECT_EQ(input_history.red[0], c.cleared ? 0 : 2);
    EXPECT_EQ(input_history.blue[0], c.cleared ? 0 : 8);
  }
}

TEST_F(Rounds, FiveWinsEndTheMatchWithTheBoxersLeftAsTheyAre) {
  start_fed_fight();
  match.phase = KnockOut;
  match.phase_frame = 119;
  match.red_wins = 5;
  boxers[2].hp = 0;
  boxers[2].knocked_out = 1;
  // Blue is laid down by hand so that the check after the frame can tell an untouched boxer from
  // one reset to Stance.
  change_state(boxers[2], DownByHook, Invulnerable);
  fed_frame(0);
  EXPECT_EQ(match.phase, MatchOver);
  EXPECT_EQ(match.phase_frame, 0);
  EXPECT_EQ(boxers[2].state, DownByHook);
  EXPECT_EQ(boxers[1].no_damage, 1);
  EXPECT_EQ(boxers[2].no_damage, 1);
  // The winner may still punch, without harm.
  boxers[2].knocked_out = 0;
  boxers[2].defence = Guard;
  // Blue is put back on its feet so that the next blow has somebody to hit; its hit points stay at
  // 0.
  change_state(boxers[2], Stance, Guard);
  const double drift = match.ring_drift;
  fed_frame(bits::RED_HOOK);
  // The hook launches at its frame 13 and goes through the guard, so Blue ends in HitByHook
  // although it stood in Guard.
  for (int k = 0; k < 13; k++) fed_frame(0);
  EXPECT_EQ(boxers[2].state, HitByHook);
  EXPECT_EQ(boxers[2].hp, 0);
  EXPECT_EQ(match.ring_drift, drift);  // a hook does not drive forward
  EXPECT_EQ(scene, Battle);
}

TEST_F(Rounds, AfterTimeUpPunchesStillMoveTheFloorAndTheStatesButTakeNoHitPoints) {
  start_fed_fight();
  match.round_timer = 1;
  fed_frame(0);
  ASSERT_EQ(match.phase, TimeUp);
  fed_frame(bits::RED_STRAIGHT);
  EXPECT_EQ(boxers[1].state, Straight);
  for (int k = 0; k < 5; k++) fed_frame(0);
  EXPECT_EQ(boxers[2].state, GuardHeavy);
  EXPECT_EQ(boxers[2].hp, 1000);
  // The frame that enters the straight does not scroll, so six frames give five movements. The sum
  // can be compared exactly, because a value of single precision added five times from 0 does not
  // round in a double.
  EXPECT_EQ(match.ring_drift, 5 * static_cast<double>(0.04f));
}

struct ExitCase {
  int32_t mode;
  int32_t key;
  bool leaves;
};

TEST_F(Rounds, RLeavesEveryBattleAndAJabOrEnterLeavesOnlyPlayback) {
  const ExitCase cases[] = {
      {Versus, KEY_R, true},      {Versus, KEY_D, false},     {Versus, KEY_RIGHT, false},
      {Versus, KEY_RETURN, false}, {Replay, KEY_R, true},     {Replay, KEY_D, true},
      {Replay, KEY_RIGHT, true},  {Replay, KEY_RETURN, true}, {Replay, KEY_W, false},
      {Replay, KEY_S, false},     {Demo, KEY_R, true},        {Demo, KEY_RIGHT, true},
      {Demo, KEY_RETURN, true},   {Demo, KEY_UP, false},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " key " << c.key);
    rec::reset();
    // The key state is wiped along with the kit's log, so a key from the case before cannot count
    // in this one.
    std::memset(&input, 0, sizeof input);
    start_fed_match(static_cast<PlayMode>(c.mode));
    // Five frames take the phase's count from -1 to 4, so the 5 checked below is the frame on
    // which the key arrives.
    for (int f = 0; f < 5; f++) battle_frame();
    rec::tap_key(rec::frame(), c.key);
    battle_frame();
    EXPECT_EQ(scene, c.leaves ? Title : Battle);
    if (c.leaves) {
      EXPECT_EQ(match.phase_frame, 5) << "the frame that leaves is still played";
    }
  }
}

// Every way out of a battle stops the music and lets the replay file go, in the frame that leaves, after the rules'
// step (which calls no kit itself); the recorded match keeps every frame played, the last one too.
TEST_F(Rounds, EveryWayOutOfABattleStopsTheMusicAndLetsTheFileGo) {
  // The input is sampled before the scene runs, so a key scripted for this frame acts in this
  // frame.
  const auto frame = [] {
    sample_input();
    run_scene();
  };
  // A second frame follows the one with the key. After R in a versus match it already runs outside
  // the battle, which is why the record grows by one byte and not two.
  const auto tap = [&frame](int32_t key) {
    rec::tap_key(rec::frame(), key);
    frame();
    frame();
  };
  struct Way {
    const char* name;
    std::function<void()> start;  // into the battle, with its file open
    std::function<void()> leave;  // out of it
    int32_t more;                 // bytes the versus record gains while leaving (-1: no record)
  };
  // Where MatchOver is set at frame 200, the ten frames played before leaving bring it to 210. The
  // 30 left until 240 each add a byte to a versus record, and the limit of 60 only guards against
  // a battle that never ends.
  const Way ways[] = {
      {"R in a versus match", [] { start_match(Versus); create_replay_file(); },
       [&tap] { tap(KEY_R); }, 1},
      {"the end of a versus match",
       [] { start_match(Versus); create_replay_file(); match.phase = MatchOver; match.phase_frame = 200; },
       [&frame] { for (int k = 0; k < 60 && scene == Battle; k++) frame(); }, 30},
      {"the end of a replay",
       [] { rec::put_file(REPLAY_PATH, std::vector<uint8_t>(10, 0)); open_replay_for_playback(); start_match(Replay);
            match.phase = MatchOver; match.phase_frame = 200; },
       [&frame] { for (int k = 0; k < 60 && scene == Battle; k++) frame(); }, -1},
      {"the pause's BACK TO TITLE", [] { start_match(Versus); create_replay_file(); },
       [&tap] { tap(KEY_P); tap(KEY_R); }, 0},
      {"R in training", [] { start_training(); }, [&tap] { tap(KEY_R); }, -1},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    rec::reset();
    reset_records();
    rec::set_directory("sound/bgm", {"a.ogg", "b.ogg"});
    load_music_list();
    scene = Battle;
    way.start();
    // The music list has to be loaded before this, and both of its tracks are expected to stop
    // when the battle ends.
    play_random_music();
    for (int k = 0; k < 10; k++) frame();
    ASSERT_EQ(scene, Battle);
    const size_t played = read_replay().size();
    // Clearing the log after the ten frames means that only the stops made on the way out are
    // counted.
    rec::clear_log();
    way.leave();
    EXPECT_EQ(scene, Title);
    EXPECT_EQ(rec::calls_of("stop_sound").size(), 2u) << "both tracks stopped";
    EXPECT_EQ(replay_file.id, -1);
    EXPECT_EQ(rec::open_files(), 0);
    // A negative number marks the ways that write no versus record, where there are no bytes to
    // compare.
    if (way.more >= 0) {
      EXPECT_EQ(played, 10u);
      EXPECT_EQ(read_replay().size(), played + size_t(way.more)) << "every frame played is on disk, the last too";
    }
    // The list is loaded anew for each way out, so it is released at the end of each one.
    release_music_list();
  }
}

}  // namespace
