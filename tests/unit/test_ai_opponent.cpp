// The computer opponent: it never answers a punch sooner than its level's reaction floor and its answers spread as
// its level's reaction times do, it plays its side through the same requests a player has (recorded like a
// player's), it is determined by its seed alone, its state steps back exactly with the rules, and its picture of its
// own boxer follows the state rules, and its choices in the exchanges, its leads and its hooks follow what it has
// learnt of the other side as its level lets them.
#include <cstring>

#include <algorithm>
#include <set>

#include "ai/opponent.h"
#include "ai/opponent_choice.h"
#include "audio/music.h"
#include "match/snapshot.h"
#include "rules_fixture.h"

namespace {

// A seed far from its neighbours (the opponent's generator steps by a fixed increment, so seeds that are multiples of
// it would replay one stream from shifted starts).
uint64_t apart(uint64_t k) {
  uint64_t z = k * 0xD1B54A32D192ED03ull + 0x8CB92BA72F3D8DD7ull;
  z = (z ^ (z >> 32)) * 0xDABA0B6D3AD8A4F5ull;
  return z ^ (z >> 29);
}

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
  for (int32_t level = 1; level <= OPPONENT_LEVELS; level++) {
    const int32_t delay = OPPONENT_LEVEL[level].react_floor;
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
      }
    }
  }
}

TEST_F(Opponent_, ItsAnswersSpreadAsItsLevelsReactionTimes) {
  // The screen it is shown: late in a round it leads (so it starts nothing of its own), its own boxer getting up
  // from an uppercut (untouchable, so the other side's uppercut cannot strike it) and free 7 frames after that
  // uppercut starts, the other side in a guard reaction, then its uppercut out of it, which leaves an opening a
  // straight can take at any time.
  for (int32_t level = 1; level <= OPPONENT_LEVELS; level++) {
    SCOPED_TRACE(OPPONENT_LEVEL[level].name);
    const OpponentLevel& L = OPPONENT_LEVEL[level];
    std::vector<int32_t> reactions;
    for (uint64_t seed = 1; seed <= 600; seed++) {
      reset_opponents();
      start_opponent(2, level, seed * 0x9E3779B97F4A7C15ull);
      Opponent o = opponents[2];
      Sight sight{};
      sight.phase = Fight;
      sight.round_timer = 300;
      for (int side = 1; side <= 2; side++) sight.start_hp[side] = 1000;
      const int64_t start = 100 + static_cast<int64_t>(seed % 37);  // the step that starts the uppercut
      const int64_t up = start + 7;                                  // the step it is free again on
      const int64_t floored = up - reaction_length(HitByUppercut);   // the step that put it down
      const int64_t guarding = start - reaction_length(GuardLight);  // the step the other side's reaction began
      for (int64_t k = 1; k <= start + 60; k++) {
        const int64_t step = k - 1;  // the step this screen shows
        sight.phase_frame = static_cast<int32_t>(k);
        sight.boxer[2] = step >= up        ? SeenBoxer{Stance, static_cast<int32_t>(step - up), 1000}
                         : step >= floored ? SeenBoxer{HitByUppercut, static_cast<int32_t>(step - floored), 1000}
                                           : SeenBoxer{Stance, static_cast<int32_t>(step), 1000};
        sight.boxer[1] = step >= start      ? SeenBoxer{Uppercut, static_cast<int32_t>(step - start), 900}
                         : step >= guarding ? SeenBoxer{GuardLight, static_cast<int32_t>(step - guarding), 900}
                                            : SeenBoxer{Stance, static_cast<int32_t>(step), 900};
        const uint8_t nibble = opponent_decide(o, sight);
        if (k > start && nibble == REQUEST_STRAIGHT) {
          reactions.push_back(static_cast<int32_t>(k - start));
          break;
        }
        ASSERT_EQ(nibble, 0) << "frame " << k << ": nothing to answer but the uppercut";
      }
    }
    ASSERT_GT(reactions.size(), 150u) << "it should take most of these openings";
    const int32_t lowest = *std::min_element(reactions.begin(), reactions.end());
    const int32_t highest = *std::max_element(reactions.begin(), reactions.end());
    double mean = 0;
    for (int32_t r : reactions) mean += r;
    mean /= static_cast<double>(reactions.size());
    EXPECT_GE(lowest, L.react_floor);
    EXPECT_GE(lowest, 10) << "no level answers faster than a human can";
    EXPECT_LE(highest, L.react_floor + 3 * L.react_spread);
    EXPECT_GE(std::set<int32_t>(reactions.begin(), reactions.end()).size(), 5u) << "no spread";
    EXPECT_NEAR(mean, L.react_floor + 1.5 * L.react_spread, 0.5);
    if (level == OPPONENT_LEVELS) {
      EXPECT_GE(mean, 12.0);
      EXPECT_LE(mean, 14.0);
    }
  }
}

TEST_F(Opponent_, OneWhoHasLearntThatTheOtherSideHooksMeetsMoreOfItsHooksNeverSoonerThanItsFloor) {
  // Both stand; late in the round it leads (so it starts nothing of its own) and it has met every hook so far. Red
  // swings a hook from guard: an uppercut pressed by the hook's frame 13 meets it. How many it meets follows how
  // often the other side has hooked (a middle level sees a hook in time only at the low end of its reactions),
  // while no answer ever comes before its floor, and a level too slow for hooks stays too slow.
  struct Case { int32_t level, punches, hooks, lowest, highest; };  // met, per mille of the trials
  for (const Case c : {Case{3, 20, 0, 0, 50}, Case{3, 20, 3, 40, 140}, Case{3, 20, 5, 190, 340},
                       Case{3, 20, 10, 350, 520}, Case{2, 20, 10, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " hooks " << c.hooks << " of " << c.punches);
    const int32_t trials = 600;
    int32_t met = 0;
    for (int32_t seed = 1; seed <= trials; seed++) {
      reset_opponents();
      start_opponent(2, c.level, apart(static_cast<uint64_t>(seed)));
      Opponent o = opponents[2];
      o.notes.his_punches = c.punches;
      o.notes.his_hooks = o.notes.his_hooks_met = c.hooks;
      Sight sight{};
      sight.phase = Fight;
      sight.round_timer = 300;
      for (int side = 1; side <= 2; side++) sight.start_hp[side] = 1000;
      const int64_t start = 60 + seed % 29;  // the step Red's hook starts on
      for (int64_t k = 1; k <= start + 40; k++) {
        const int64_t step = k - 1;  // the step this screen shows
        sight.phase_frame = static_cast<int32_t>(k);
        sight.boxer[2] = SeenBoxer{Stance, static_cast<int32_t>(step), 1000};
        sight.boxer[1] = step >= start ? SeenBoxer{Hook, static_cast<int32_t>(step - start), 900}
                                       : SeenBoxer{Stance, static_cast<int32_t>(step), 900};
        const uint8_t nibble = opponent_decide(o, sight);
        if (nibble == 0) continue;
        ASSERT_GE(k - start, OPPONENT_LEVEL[c.level].react_floor) << "answered before it could see the hook";
        met += nibble == REQUEST_UPPERCUT && k - start <= PUNCH_TIMING[ActionHook].launch;
        break;
      }
    }
    EXPECT_GE(1000 * met / trials, c.lowest);
    EXPECT_LE(1000 * met / trials, c.highest);
  }
}

TEST_F(Opponent_, AComputerSideStepsAgainExactlyAfterARestore) {
  // Red a random presser, Blue the champion: save in the middle of a fight, play on, restore, play on again with the
  // same Red: the computer's presses, the rules and the hash come out the same; and its memory is in the hash.
  rec::reset();
  reset_records();
  set_start_hp(1000, 1000);
  start_match(Versus);
  scene = Battle;
  start_opponent(2, OPPONENT_LEVELS, 77);
  Presser red{21};
  for (int k = 0; k < 900; k++) step_battle(BattleRequests{pack_requests(red.next(), opponent_requests(2)), 0});
  RuleSnapshot saved;
  save_rules(saved);
  const uint64_t hash_at_save = hash_rules();
  const Presser red_at_save = red;
  auto play = [&red](int frames) {
    std::vector<uint64_t> out;
    for (int k = 0; k < frames && scene == Battle; k++) {
      const uint8_t blue = opponent_requests(2);
      step_battle(BattleRequests{pack_requests(red.next(), blue), 0});
      out.push_back(hash_rules() * 31u + blue);
    }
    return out;
  };
  const std::vector<uint64_t> first = play(1500);
  restore_rules(saved);
  red = red_at_save;
  EXPECT_EQ(hash_rules(), hash_at_save);
  EXPECT_EQ(play(1500), first);
  // The opponent's own state counts: a different generator is a different hash.
  restore_rules(saved);
  opponents[2].random ^= 1;
  EXPECT_NE(hash_rules(), hash_at_save);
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

TEST_F(Opponent_, AFrameBehindItSeldomReversesIntoTheJabItHasSeenFollowUp) {
  // Its guard reaction to the other side's jab ends in two frames; the other side, a frame ahead, has followed its
  // punches up with a jab half the time and with nothing the other half. Waiting in guard is best there; a jab of
  // its own is beaten by that jab, so from the middle level up it is no more than a rare mistake.
  for (int32_t level = OPPONENT_MIDDLE_LEVEL; level <= OPPONENT_LEVELS; level++) {
    SCOPED_TRACE(OPPONENT_LEVEL[level].name);
    int32_t chosen[3] = {0, 0, 0};  // guard, jab, uppercut
    const int32_t trials = 2000;
    for (int32_t seed = 1; seed <= trials; seed++) {
      reset_opponents();
      start_opponent(2, level, apart(static_cast<uint64_t>(seed)));
      Opponent& o = opponents[2];
      const int64_t t = 1000;
      o.frame = t;
      o.notes.follow[ActionJab] = 6;
      o.notes.follow[OPPONENT_CHOICES - 1] = 6;
      o.view = OpponentView{Jab, t - 37, 0, 5};
      o.decided_view = 5;  // that jab is settled: only the reversal is left to choose
      Sight seen{};
      seen.phase = Fight;
      seen.round_timer = 1500;
      for (int side = 1; side <= 2; side++) seen.start_hp[side] = seen.boxer[side].hp = 1000;
      OpponentDecision d{o, OPPONENT_LEVEL[level], t, seen, OpponentPose{GuardLight, 36, ActionNone}, 1};
      const int32_t a = opponent_choose(d);
      ASSERT_TRUE(a == ActionNone || a == ActionJab || a == ActionUppercut) << a;
      chosen[a == ActionNone ? 0 : a == ActionJab ? 1 : 2] += 1;
    }
    EXPECT_GT(chosen[0], chosen[1] + chosen[2]) << "guard should be its usual choice";
    EXPECT_LT(chosen[1], trials / 10) << "jab reversals into a known jab follow-up";
  }
}

TEST_F(Opponent_, ItTimesTheOtherSidesLeadsFromTheBellNotFromThePauseBeforeIt) {
  // Both boxers stand through the pause before the bell; the other side leads off 6 frames into the Fight. How long
  // it waits before a lead is those 6 frames, not the pause with them.
  for (int32_t level = 2; level <= OPPONENT_LEVELS; level++) {
    SCOPED_TRACE(OPPONENT_LEVEL[level].name);
    reset_opponents();
    start_opponent(2, level, 77);
    Opponent o = opponents[2];
    Sight sight{};
    for (int side = 1; side <= 2; side++) sight.start_hp[side] = sight.boxer[side].hp = 1000;
    const int64_t pause = 180, lead = pause + 6;  // the step the Fight begins on, the step the lead starts on
    for (int64_t k = 1; k <= lead + 40; k++) {
      const int64_t step = k - 1;
      sight.phase = step >= pause ? Fight : Intro;
      sight.phase_frame = static_cast<int32_t>(step >= pause ? step - pause : step);
      sight.round_timer = 1800;
      sight.boxer[2] = SeenBoxer{Stance, static_cast<int32_t>(step), 1000};
      sight.boxer[1] = step >= lead ? SeenBoxer{Jab, static_cast<int32_t>(step - lead), 1000}
                                    : SeenBoxer{Stance, static_cast<int32_t>(step), 1000};
      opponent_decide(o, sight);
    }
    EXPECT_EQ(o.notes.his_leads, 1);
    EXPECT_GE(o.notes.lead_wait, 6);
    EXPECT_LE(o.notes.lead_wait, 8);
  }
}

TEST_F(Opponent_, AheadLateInARoundItSitsOnTheLeadUnlessItsGuardIsBeingHooked) {
  // Both stand, the round nearly over, it ahead on hit points; the other side leads off after about 7 frames. With
  // the other side's hooks met it stays in guard; with them landing, standing still only feeds them, so it jabs
  // first in the frames before the hook usually comes.
  struct Case { int32_t hooks_met; bool jabs; };
  for (const Case c : {Case{6, false}, Case{0, true}}) {
    SCOPED_TRACE(c.hooks_met);
    int32_t jabbed = 0, other = 0;
    const int32_t trials = 300;
    for (int32_t seed = 1; seed <= trials; seed++) {
      reset_opponents();
      start_opponent(2, 4, apart(static_cast<uint64_t>(seed)));
      Opponent& o = opponents[2];
      const int64_t began = 1000;  // the step both began to stand on
      o.notes.his_punches = o.notes.his_hooks = 6;
      o.notes.his_hooks_met = c.hooks_met;
      o.notes.his_leads = 4;
      o.notes.lead_wait = 7;
      o.view = OpponentView{Stance, began, 0, 9};
      o.decided_view = 9;
      Sight seen{};
      seen.phase = Fight;
      seen.phase_frame = 1500;
      seen.round_timer = 200;
      for (int side = 1; side <= 2; side++) seen.start_hp[side] = 1000;
      seen.boxer[1].hp = 600;
      seen.boxer[2].hp = 800;
      for (int32_t stood = 0; stood <= 5; stood++) {
        const int64_t t = began + stood;
        o.frame = t;
        OpponentDecision d{o, OPPONENT_LEVEL[4], t, seen, OpponentPose{Stance, stood, ActionNone}, 0};
        const int32_t a = opponent_choose(d);
        if (a == ActionNone) continue;
        (a == ActionJab ? jabbed : other) += 1;
        break;
      }
    }
    EXPECT_EQ(other, 0) << "only a jab is quick enough there";
    if (c.jabs) EXPECT_GT(jabbed, trials / 2);
    else EXPECT_EQ(jabbed, 0);
  }
}

TEST_F(Opponent_, OnceItsHooksAreMetOnlyTheMiddleKeepsItsFavouriteHook) {
  // Both stand in guard; the other side has met six of our hooks and let none land. From the novice up each level
  // stops choosing hooks (the novice still swings a few blind), but for the middle, whose favourite it stays (the
  // mistake a player learns to punish).
  for (int32_t level = 2; level <= OPPONENT_LEVELS; level++) {
    SCOPED_TRACE(OPPONENT_LEVEL[level].name);
    int32_t punches = 0, hooks = 0;
    for (int32_t seed = 1; seed <= 400; seed++) {
      reset_opponents();
      start_opponent(2, level, apart(static_cast<uint64_t>(seed)));
      Opponent& o = opponents[2];
      o.notes.hook_answered = 6;
      const int64_t began = 1000;
      o.view = OpponentView{Stance, began, 0, 9};
      o.decided_view = 9;
      Sight seen{};
      seen.phase = Fight;
      seen.phase_frame = 600;
      seen.round_timer = 1200;
      for (int side = 1; side <= 2; side++) seen.start_hp[side] = seen.boxer[side].hp = 1000;
      for (int32_t stood = 0; stood < 400; stood++) {
        const int64_t t = began + stood;
        o.frame = t;
        OpponentDecision d{o, OPPONENT_LEVEL[level], t, seen, OpponentPose{Stance, stood, ActionNone}, 0};
        const int32_t a = opponent_choose(d);
        if (a == ActionNone) continue;
        punches += 1;
        hooks += a == ActionHook;
        break;
      }
    }
    ASSERT_GT(punches, 300) << "it should lead off now and then";
    if (level == OPPONENT_MIDDLE_LEVEL) EXPECT_GT(hooks, punches / 10);
    else if (OPPONENT_LEVEL[level].blunder > 0) EXPECT_LE(hooks, punches / 20) << "more than its blind swings";
    else EXPECT_EQ(hooks, 0);
  }
}

TEST_F(Opponent_, ItJabsFirstBeforeTheOtherSidesUsualLeadUnlessThoseLeadsAreUppercuts) {
  // Both stand; the other side has led off six times after about 7 frames. A jab in the frames before that lands
  // first on a jab, a straight or a hook, but an uppercut rides through it, so against uppercut leads it waits.
  struct Case { int32_t lead_uppercuts; bool jabs_first; };
  for (const Case c : {Case{0, true}, Case{4, false}}) {
    SCOPED_TRACE(c.lead_uppercuts);
    int32_t jabbed = 0;
    const int32_t trials = 300;
    for (int32_t seed = 1; seed <= trials; seed++) {
      reset_opponents();
      start_opponent(2, 5, apart(static_cast<uint64_t>(seed)));
      Opponent& o = opponents[2];
      const int64_t began = 1000;
      o.notes.his_leads = o.notes.his_punches = 6;
      o.notes.lead_wait = 7;
      o.notes.lead_uppercuts = c.lead_uppercuts;
      o.view = OpponentView{Stance, began, 0, 9};
      o.decided_view = 9;
      Sight seen{};
      seen.phase = Fight;
      seen.phase_frame = 600;
      seen.round_timer = 1200;
      for (int side = 1; side <= 2; side++) seen.start_hp[side] = seen.boxer[side].hp = 1000;
      for (int32_t stood = 0; stood <= 4; stood++) {
        const int64_t t = began + stood;
        o.frame = t;
        OpponentDecision d{o, OPPONENT_LEVEL[5], t, seen, OpponentPose{Stance, stood, ActionNone}, 0};
        const int32_t a = opponent_choose(d);
        if (a == ActionNone) continue;
        jabbed += a == ActionJab;
        break;
      }
    }
    if (c.jabs_first) EXPECT_GT(jabbed, trials / 2);
    else EXPECT_LT(jabbed, trials / 5) << "no more than its ordinary leads";
  }
}

TEST_F(Opponent_, TheSettingPicksALevelAndAnyOtherValueFallsBackSafely) {
  struct Case { int32_t setting, level; };
  for (const Case c : {Case{0, 3}, Case{-5, 3}, Case{1, 1}, Case{3, 3}, Case{5, 5}, Case{6, 5}, Case{INT32_MAX, 5}})
    EXPECT_EQ(opponent_level_from_setting(c.setting), c.level) << c.setting;
}

}  // namespace
