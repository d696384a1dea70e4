// One boxer's frames: punch timings and queue windows, reactions and REVERSAL, the gauge and the floor's drift.
#include "rules_fixture.h"

namespace {

// Each test starts a fresh fight or match, then drives boxers one step at a time. A request goes
// into replay_byte, step_boxer runs one frame, and the test reads the outcome from the shared
// boxers and match. Some tests skip the input and call apply_blow, change_state or
// take_queued_action directly, to reach a state without playing up to it. No exchange between the
// boxers runs here, so the loops that follow a punch clear pending_attack themselves. The frame on
// which a punch is asked for is its frame 0, and the loops count on from 1.
class BoxerRules : public RulesTest {};

struct PunchCase {
  const char* name;
  int32_t action;
  int32_t state;
  std::vector<int32_t> launches;   // state_frames with a blow
  int32_t entry_defence;
  int32_t open_from;               // first state_frame of the defence after launching
  int32_t open_defence;
  int32_t end;                     // state_frame at which Stance returns
  int32_t drift_frames;            // frames in which the floor moves
};

TEST_F(BoxerRules, EachPunchLaunchesOpensAndEndsOnItsFrames) {
  const PunchCase cases[] = {
      {"jab", ActionJab, Jab, {3}, Exposed, 3, Recovering, 40, 40},
      {"straight", ActionStraight, Straight, {5}, CounterExposed, 5, Recovering, 60, 60},
      {"hook", ActionHook, Hook, {13}, Exposed, 13, Recovering, 60, 0},
      {"uppercut", ActionUppercut, Uppercut, {5, 6}, Invulnerable, 6, CounterExposed, 100, 59},
  };
  // The jab reads as follows: frame 0 on the step that asks for it, Exposed through frame 2, the
  // blow and Recovering at frame 3, still Jab at 39, and back in Stance on step 40.
  for (const PunchCase& c : cases) {
    SCOPED_TRACE(c.name);
    start_fed_fight();
    Boxer& red = boxers[1];
    replay_byte = side_bit(1, c.action);
    step_boxer(red);
    ASSERT_EQ(red.state, c.state);
    ASSERT_EQ(red.state_frame, 0);
    ASSERT_EQ(red.defence, c.entry_defence);

    std::vector<int32_t> launched;
    int32_t drift_frames = 0;
    // With no request from here on, nothing can be queued, so the punch has to end in Stance.
    replay_byte = 0;
    for (int32_t k = 1; k <= c.end; k++) {
      const double drift_before = match.ring_drift;
      step_boxer(red);
      // Only the number of moving frames is counted. The jab scores all 40 because the step that
      // returns it to Stance still scrolls the floor, while the uppercut stops after 59 of its
      // 100.
      if (match.ring_drift != drift_before) drift_frames++;
      // The test relies on ActionNone being -1: with another value the clearing below would make
      // each later frame look like a launch.
      if (red.pending_attack != -1) {
        EXPECT_EQ(red.pending_attack, c.action) << "frame " << k;
        launched.push_back(k);
        red.pending_attack = ActionNone;  // the exchange takes it in the same frame
      }
      // The last step is left out because the state has already changed by then and its frame is
      // back at 0.
      if (k < c.end) {
        ASSERT_EQ(red.state, c.state) << "frame " << k;
        ASSERT_EQ(red.state_frame, k);
        // The uppercut shows why open_from is separate from the first launch: its blow at frame 5
        // still leaves it Invulnerable, and only the second at frame 6 opens it.
        EXPECT_EQ(red.defence, k < c.open_from ? c.entry_defence : c.open_defence) << "frame " << k;
      }
    }
    EXPECT_EQ(launched, c.launches);
    EXPECT_EQ(red.state, Stance);
    EXPECT_EQ(red.defence, Guard);
    EXPECT_EQ(red.state_frame, 0);
    EXPECT_EQ(drift_frames, c.drift_frames);
  }
}

struct QueueCase {
  const char* name;
  int32_t punch;                                 // the punch thrown first
  std::vector<std::pair<int32_t, int32_t>> asks;  // (state_frame, Action) requests during it
  int32_t end;
  int32_t next_state;                            // the state entered at the end frame
};

// The table puts the window at the last nine frames, the end frame included: 32 to 40 for the jab,
// 52 to 60 for the straight, 92 to 100 for the uppercut. The hook is checked only at 51, which is
// too early, and at 60.
TEST_F(BoxerRules, QueueWindowsKeepTheLastRequestFromTheirFirstFrameToTheEnd) {
  const QueueCase cases[] = {
      {"jab: a frame early is forgotten", ActionJab, {{31, ActionStraight}}, 40, Stance},
      {"jab: first frame of the window", ActionJab, {{32, ActionStraight}}, 40, Straight},
      {"jab: the end frame itself", ActionJab, {{40, ActionHook}}, 40, Hook},
      {"jab: the later of two requests", ActionJab, {{33, ActionHook}, {35, ActionUppercut}}, 40, Uppercut},
      {"straight: early", ActionStraight, {{51, ActionJab}}, 60, Stance},
      {"straight: window", ActionStraight, {{52, ActionJab}}, 60, Jab},
      {"hook: early", ActionHook, {{51, ActionJab}}, 60, Stance},
      {"hook: end", ActionHook, {{60, ActionUppercut}}, 60, Uppercut},
      {"uppercut: early", ActionUppercut, {{91, ActionJab}}, 100, Stance},
      {"uppercut: window", ActionUppercut, {{92, ActionJab}}, 100, Jab},
      {"uppercut: end", ActionUppercut, {{100, ActionStraight}}, 100, Straight},
  };
  for (const QueueCase& c : cases) {
    SCOPED_TRACE(c.name);
    start_fed_fight();
    Boxer& red = boxers[1];
    replay_byte = side_bit(1, c.punch);
    step_boxer(red);
    for (int32_t k = 1; k <= c.end; k++) {
      // The byte is cleared first, so a request lasts exactly one frame and a punch at the end can
      // only come from the queue.
      replay_byte = 0;
      for (auto [frame, action] : c.asks)
        if (frame == k) replay_byte = side_bit(1, action);
      step_boxer(red);
      red.pending_attack = ActionNone;
      if (k < c.end) {
        // This relies on each punch's state being numbered one above its action; reordering either
        // enum breaks the check.
        ASSERT_EQ(red.state, c.punch + 1) << "frame " << k;
      }
    }
    EXPECT_EQ(red.state, c.next_state);
    EXPECT_EQ(red.state_frame, 0);
    // Taking the queued punch must also empty the queue, or the same request could be thrown
    // twice.
    EXPECT_EQ(red.queued_action, -1);
    EXPECT_EQ(red.reversal_notice, 0) << "a punch out of a punch is no reversal";
  }
}

struct ReactionCase {
  const char* name;
  int32_t blow;        // the Action that puts Red in the reaction
  int32_t defence;     // Red's defence when it lands
  int32_t reaction;    // the state it gives
  int32_t length;      // its stun_frames
  int32_t ask_at;      // state_frame of a jab request, 0 for none
  bool reversal;
};

// The window is again the last nine frames, so it opens at the length less 8: 38 gives 30, 48
// gives 40, 56 gives 48 and 96 gives 88. Cases one frame earlier end in Stance.
TEST_F(BoxerRules, ReactionsEndAfterTheirLengthAndTakeAPunchQueuedInTheirLastFrames) {
  const ReactionCase cases[] = {
      {"guarded jab, no request", ActionJab, Guard, GuardLight, 38, 0, false},
      {"guarded jab, request too early", ActionJab, Guard, GuardLight, 38, 29, false},
      {"guarded jab, first frame of the window", ActionJab, Guard, GuardLight, 38, 30, true},
      {"guarded jab, the end frame", ActionJab, Guard, GuardLight, 38, 38, true},
      {"guarded straight", ActionStraight, Guard, GuardHeavy, 56, 48, true},
      {"guarded uppercut, too early", ActionUppercut, Guard, GuardHeavy, 56, 47, false},
      {"hook through the guard", ActionHook, Guard, HitByHook, 48, 40, true},
      {"jab on an open boxer", ActionJab, Exposed, HitByJab, 38, 30, true},
      {"straight on a recovering boxer", ActionStraight, Recovering, HitByStraight, 56, 56, true},
      {"uppercut on an open boxer", ActionUppercut, Exposed, HitByUppercut, 96, 88, true},
      {"uppercut on an open boxer, too early", ActionUppercut, Exposed, HitByUppercut, 96, 87, false},
  };
  for (const ReactionCase& c : cases) {
    SCOPED_TRACE(c.name);
    start_fed_fight();
    Boxer& red = boxers[1];
    // The defence is set directly because it decides the reaction together with the blow: a jab
    // gives GuardLight against Guard but HitByJab against Exposed.
    red.defence = static_cast<Defence>(c.defence);
    apply_blow(red, c.blow);
    ASSERT_EQ(red.state, c.reaction);
    ASSERT_EQ(red.stun_frames, c.length);
    for (int32_t k = 1; k <= c.length; k++) {
      // k starts at 1, so an ask_at of 0 never matches and stands for no request.
      replay_byte = (k == c.ask_at) ? bits::RED_JAB : 0;
      step_boxer(red);
      if (k < c.length) {
        ASSERT_EQ(red.state, c.reaction) << "frame " << k;
      }
    }
    EXPECT_EQ(red.state, c.reversal ? Jab : Stance);
    EXPECT_EQ(red.defence, c.reversal ? Exposed : Guard);
    EXPECT_EQ(red.stun_frames, 0);
    EXPECT_EQ(red.reversal_notice, c.reversal ? 1 : 0);
    // The notice belongs to the boxer who punches out of the reaction, not to the opponent.
    EXPECT_EQ(boxers[2].reversal_notice, 0);
  }
}

TEST_F(BoxerRules, OnlyAPunchOutOfAHitOrGuardReactionIsAReversal) {
  for (int32_t state = Stance; state <= DownByUppercut; state++) {
    SCOPED_TRACE(state);
    start_fed_fight();
    Boxer& red = boxers[1];
    change_state(red, static_cast<BoxerState>(state), Guard);
    // Filling the queue by hand bypasses the windows, so the state being left is the only thing
    // that differs between the runs.
    red.queued_action = ActionHook;
    // Stance and Guard are what the boxer would fall back to; the queued hook wins over them and
    // brings its own Exposed.
    take_queued_action(red, Stance, Guard);
    // The range check needs the hit states to be numbered together, with no other state between
    // them. The guards are named separately, and the knock-downs must stay outside.
    const bool reaction = (state >= HitByJab && state <= HitByUppercut) || state == GuardLight || state == GuardHeavy;
    EXPECT_EQ(red.reversal_notice, reaction ? 1 : 0);
    EXPECT_EQ(red.state, Hook);
    EXPECT_EQ(red.defence, Exposed);
    EXPECT_EQ(red.queued_action, -1);
  }
}

TEST_F(BoxerRules, NoticesLastNinetyFramesAndASecondReversalStartsThemAgain) {
  start_fed_fight();
  Boxer& red = boxers[1];
  red.controls_locked = 1;  // only the notices move
  // Passing through GuardLight makes the jab count as a reversal without any blow being applied.
  auto reverse = [&] {
    change_state(red, GuardLight, Invulnerable);
    red.queued_action = ActionJab;
    take_queued_action(red, Stance, Guard);
  };
  reverse();
  red.critical_notice = 1;
  for (int k = 1; k <= 50; k++) step_boxer(red);
  EXPECT_EQ(red.reversal_timer, 50);
  // Only the reversal's count goes back to 0. CRITICAL keeps its 50, so it ends at step 90 while
  // the reversal lasts until step 140.
  reverse();
  EXPECT_EQ(red.reversal_timer, 0);
  for (int k = 51; k <= 89; k++) step_boxer(red);
  EXPECT_EQ(red.critical_notice, 1);
  step_boxer(red);  // the 90th frame of CRITICAL
  EXPECT_EQ(red.critical_notice, 0);
  EXPECT_EQ(red.critical_timer, 0);
  EXPECT_EQ(red.reversal_notice, 1);
  // The reversal's count stands at 40 here, 39 steps and one more since it restarted, so 49 steps
  // bring it to 89, the last value at which it shows.
  for (int k = 1; k <= 49; k++) step_boxer(red);
  EXPECT_EQ(red.reversal_notice, 1);
  EXPECT_EQ(red.reversal_timer, 89);
  step_boxer(red);
  EXPECT_EQ(red.reversal_notice, 0);
  EXPECT_EQ(red.reversal_timer, 0);
}

TEST_F(BoxerRules, TheGaugeTrailsDownByA180thOfTheStartAndStopsAtHp) {
  struct Case { int32_t start; int32_t blow; int32_t hp_after; int frames; };
  const Case cases[] = {
      {1000, ActionJab, 860, 26},       // 140 at 5.55... a frame
      {500, ActionJab, 360, 51},        // 140 at 2.77... a frame
      {900, ActionJab, 760, 28},        // 140 at exactly 5 a frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    // The start has to be set before the fight begins, because Blue receives its hit points there.
    set_start_hp(1000, c.start);
    start_fed_fight();
    Boxer& blue = boxers[2];
    blue.defence = Exposed;
    apply_blow(blue, c.blow);
    ASSERT_EQ(blue.hp, c.hp_after);
    double previous = blue.shown_hp;
    int frames = 0;
    // The limit makes a gauge that never arrives fail on the frame count instead of hanging the
    // test.
    while (blue.shown_hp > blue.hp && frames < 1000) {
      step_boxer(blue);
      frames++;
      ASSERT_GE(blue.shown_hp, blue.hp);
      // The last step is shorter, so it is not measured: from 1000, 25 steps cover about 138.9 of
      // the 140 and the 26th only the remaining 1.1.
      if (blue.shown_hp > blue.hp) {
        EXPECT_NEAR(previous - blue.shown_hp, c.start / 180.0, 1e-9);
      }
      previous = blue.shown_hp;
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(blue.shown_hp, static_cast<double>(c.hp_after));
  }
}

TEST_F(BoxerRules, DriftRingWrapsOnceAndStandsStillWhileEitherBoxerIsDown) {
  struct Case { double start; double amount; int knocked_side; double expected; };
  const Case cases[] = {
      {0.0, 0.5, 0, 0.5},
      {9.9, 0.5, 0, 0.4},      // past 10: back by 10
      {-9.9, -0.5, 0, -0.4},   // below -10: on by 10
      {9.5, 0.5, 0, 10.0},     // exactly 10 stays
      {-9.5, -0.5, 0, -10.0},
      {3.0, 0.5, 1, 3.0},      // Red down
      {3.0, -0.5, 2, 3.0},     // Blue down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    start_fed_fight();
    match.ring_drift = c.start;
    // Sides are numbered 1 and 2, which leaves 0 free to mean that nobody is down.
    if (c.knocked_side) boxers[c.knocked_side].knocked_out = 1;
    drift_ring(c.amount);
    EXPECT_NEAR(match.ring_drift, c.expected, 1e-12);
  }
}

TEST_F(BoxerRules, ForwardPunchesScrollTheFloorEachSideItsOwnWay) {
  struct Case { int side; int32_t action; int knocked_side; double per_frame; };
  // The long decimals are 0.02f and 0.04f widened to double. Red's punches move the floor up in
  // value and Blue's down.
  const Case cases[] = {
      {1, ActionJab, 0, 0.019999999552965164},
      {2, ActionJab, 0, -0.019999999552965164},
      {1, ActionStraight, 0, 0.03999999910593033},
      {2, ActionUppercut, 0, -0.03999999910593033},
      {1, ActionJab, 2, 0.0},  // the other boxer down: nothing moves
      {2, ActionStraight, 2, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "side " << c.side << " action " << c.action);
    start_fed_fight();
    if (c.knocked_side) boxers[c.knocked_side].knocked_out = 1;
    replay_byte = side_bit(c.side, c.action);
    step_boxer(boxers[c.side]);
    replay_byte = 0;
    // Two steps give one frame's movement, since the step that enters the punch does not scroll
    // yet.
    step_boxer(boxers[c.side]);
    EXPECT_EQ(match.ring_drift, c.per_frame);
  }
}

TEST_F(BoxerRules, LockedControlsIgnoreRequestsButTheFloorAndNoticesRunOn) {
  start_fed_match();
  Boxer& red = boxers[1];
  ASSERT_EQ(red.controls_locked, 1);
  replay_byte = bits::RED_JAB;
  step_boxer(red);
  EXPECT_EQ(red.state, Stance);
  EXPECT_EQ(red.state_frame, 0);  // -1 after init, 0 after the first frame
  EXPECT_EQ(red.queued_action, -1);

  // A locked boxer caught in a punch still scrolls the floor and counts its notice, but its rule never launches.
  change_state(red, Jab, Exposed);
  red.reversal_notice = 1;
  const double drift_before = match.ring_drift;
  // Five steps go past frame 3, where a free jab launches and turns Recovering. No pending attack
  // and a defence still Exposed therefore show that the punch's rule did not run.
  for (int i = 0; i < 5; i++) step_boxer(red);
  EXPECT_DOUBLE_EQ(match.ring_drift - drift_before, 5 * static_cast<double>(0.02f));
  EXPECT_EQ(red.reversal_timer, 5);
  EXPECT_EQ(red.pending_attack, -1);
  EXPECT_EQ(red.defence, Exposed);
}

}  // namespace
