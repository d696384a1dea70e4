// The rules as one block: saved, stepped, restored and stepped again, they give the same frames, hash for hash, and
// the camera and the motions follow the restored rules.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <string>
#include <type_traits>
#include <vector>

#include "ai/opponent.h"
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

// Bumps the n-th number met on a walk over a record's fields (a flip for one-byte numbers, a step for the others).
struct BumpNth {
  int32_t n;            // the number to change, counted from 0
  int32_t seen = 0;     // numbers walked so far
  template <class T>
  void operator()(T& value) {
    if (seen++ != n) return;
    if constexpr (std::is_enum_v<T>) {
      value = static_cast<T>(static_cast<std::underlying_type_t<T>>(value) + 1);
    } else if constexpr (sizeof(T) == 1) {
      value = static_cast<T>(value ^ 0x40);
    } else {
      value = static_cast<T>(value + 1);
    }
  }
};

// Every number a snapshot holds, in the list's order, as its bits (a double's exact pattern), through the same list.
std::vector<uint64_t> numbers_of(const RuleSnapshot& snapshot) {
  std::vector<uint64_t> out;
  visit_rule_records(
      [&out](RuleRecord, const char*, const auto& saved, auto&) {
        fields::for_each_leaf(
            [&out](const auto& value) {
              using T = std::remove_cvref_t<decltype(value)>;
              if constexpr (std::is_floating_point_v<T>) {
                uint64_t bits;
                static_assert(sizeof bits == sizeof value);
                std::memcpy(&bits, &value, sizeof bits);
                out.push_back(bits);
              } else {
                out.push_back(static_cast<uint64_t>(value));
              }
            },
            saved);
      },
      snapshot);
  return out;
}

// How the list takes the record named `record` now.
RuleRecord kind_of(const char* record) {
  RuleRecord kind = RuleRecord::Kept;
  RuleSnapshot unused;
  visit_rule_records(
      [&](RuleRecord k, const char* name, auto&, auto&) {
        if (std::string(name) == record) kind = k;
      },
      unused);
  return kind;
}

// Bumps every number of every record on the list, one at a time: the hash sees it if the record is hashed (before or
// after the change: the side a computer opponent plays decides whether it is), a restore brings it back, and nothing
// else moves with it. Returns how many numbers were of hashed and of kept records.
std::pair<int32_t, int32_t> bump_every_number() {
  const uint64_t base = hash_rules();
  RuleSnapshot saved;
  save_rules(saved);
  const std::vector<uint64_t> saved_numbers = numbers_of(saved);
  int32_t hashed = 0, kept = 0;
  RuleSnapshot names;
  visit_rule_records(
      [&](RuleRecord kind, const char* record, auto&, auto& live) {
        std::vector<std::string> leaf_names;
        fields::for_each_named_leaf([&](const std::string& name, auto&) { leaf_names.push_back(name); }, record,
                                    live);
        for (int32_t n = 0; n < int32_t(leaf_names.size()); n++) {
          SCOPED_TRACE(leaf_names[n]);
          restore_rules(saved);
          BumpNth bump{n};
          fields::for_each_leaf(bump, live);
          ASSERT_EQ(bump.seen, int32_t(leaf_names.size()));
          if (kind == RuleRecord::Hashed || kind_of(record) == RuleRecord::Hashed) {
            ASSERT_NE(hash_rules(), base);
            hashed++;
          } else {
            ASSERT_EQ(hash_rules(), base);
            kept++;
          }
          RuleSnapshot changed;
          save_rules(changed);
          ASSERT_NE(numbers_of(changed), saved_numbers) << "not saved";
          restore_rules(saved);
          ASSERT_EQ(hash_rules(), base);
          RuleSnapshot back;
          save_rules(back);
          ASSERT_EQ(numbers_of(back), saved_numbers) << "not restored";
        }
      },
      names);
  return {hashed, kept};
}

// A field added to a record without a place in its list stops the build; one in the list is saved, restored and,
// in a hashed record, hashed.
TEST_F(Snapshot, EveryNumberOfTheValueIsHashedOrKeptAndRestored) {
  set_start_hp(1000, 900);
  start_fed_fight();
  step_battle(BattleRequests{bits::RED_JAB, 0});
  const auto [hashed, kept] = bump_every_number();
  EXPECT_GT(hashed, 20);
  EXPECT_GT(kept, 2000) << "both opponents' records, kept while no computer plays";
}

// With the computer playing Blue, every number of Blue's opponent is in the hash; Red's stays out.
TEST_F(Snapshot, AComputerSidesWholeRecordIsHashed) {
  set_start_hp(1000, 900);
  start_fed_fight();
  start_opponent(2, OPPONENT_LEVELS, 5);
  for (int k = 0; k < 200; k++) step_battle(BattleRequests{pack_requests(k % 23 == 0 ? 1 : 0, opponent_requests(2)), 0});
  ASSERT_TRUE(computer_plays(2));
  ASSERT_GT(opponents[2].changes, 0) << "its memory has filled";
  const auto [hashed, kept] = bump_every_number();
  EXPECT_GT(hashed, 1000);
  EXPECT_GT(kept, 1000);
}

// The list names every member of the value once: the members it visits cover the value end to end, with nothing
// between them but the padding the compiler puts there and the unused [0] of a by-side array (one element of the
// member's own size before its [1]). A member added to the value without its line is caught.
TEST(SnapshotList, TheListCoversEveryMemberOfTheValue) {
  RuleSnapshot s;
  struct Span { size_t at, size, align; const char* name; };
  std::vector<Span> spans;
  visit_rule_records(
      [&](RuleRecord, const char* name, auto& saved, auto&) {
        using T = std::remove_reference_t<decltype(saved)>;
        spans.push_back({size_t(reinterpret_cast<const char*>(&saved) - reinterpret_cast<const char*>(&s)), sizeof(T),
                         alignof(T), name});
      },
      s);
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.at < b.at; });
  size_t end = 0;
  for (const Span& m : spans) {
    const size_t aligned = (end + m.align - 1) / m.align * m.align;
    const std::string name = m.name;
    const bool side_array = name == "red" || name.rfind("red_", 0) == 0;  // Red's is [1]
    EXPECT_EQ(m.at, side_array ? aligned + m.size : aligned) << m.name << ": something unlisted lies before it, or it is visited twice";
    end = m.at + m.size;
  }
  EXPECT_EQ((end + alignof(RuleSnapshot) - 1) / alignof(RuleSnapshot) * alignof(RuleSnapshot), sizeof(RuleSnapshot))
      << "something unlisted lies after the last member visited";
}

// A frame stepped again touches nothing outside the rules' value: through rounds, knock-outs and the way back to the
// title, in a playback and in a recorded versus match with its file open, saving, stepping, restoring and stepping
// again makes no kit call at all. Attaching motions, the camera, the music and the replay file are the draw's and the
// top's; the frames stepped twice still agree hash for hash.
TEST_F(Snapshot, SteppingAgainCallsNoKit) {
  struct Case { PlayMode mode; uint32_t seed; int32_t hp; };
  const Case cases[] = {{Replay, 11, 300}, {Versus, 12, 250}, {Replay, 13, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    set_start_hp(c.hp, c.hp);
    settings.MOVE_CAMERA = 1;
    const std::vector<uint8_t> replay = random_replay(c.seed, 30000);
    if (c.mode == Versus) create_replay_file();
    start_match(c.mode);
    scene = Battle;
    rec::clear_log();
    size_t k = 0;
    int32_t restores = 0, shots = 0, changes = 0;
    while (k < replay.size() && scene == Battle) {
      RuleSnapshot saved;
      save_rules(saved);
      const size_t steps = 1 + (k * 7919u) % 37;
      std::vector<uint64_t> passes[2];
      for (std::vector<uint64_t>& pass : passes) {
        restore_rules(saved);
        for (size_t i = k; i < k + steps && i < replay.size() && scene == Battle; i++) {
          const int32_t states[3] = {0, boxers[1].state, boxers[2].state};
          step_battle(BattleRequests{replay[i], 0});
          pass.push_back(hash_rules());
          changes += (boxers[1].state != states[1]) + (boxers[2].state != states[2]);
          shots += camera_shot.shot != SideView && camera_shot.shot_frame == 0;
        }
      }
      ASSERT_EQ(passes[0], passes[1]) << "restored at " << k;
      restores++;
      k += steps;
    }
    EXPECT_EQ(scene, Title) << "the match ran to its end";
    EXPECT_GT(match.round_number, 1);
    EXPECT_GT(changes, 50);
    EXPECT_GT(shots, 0);
    EXPECT_GT(restores, 100);
    EXPECT_TRUE(rec::calls().empty()) << "first kit call from the rules' step: " << rec::calls().front().op;
    if (c.mode == Versus) {
      EXPECT_TRUE(read_replay().empty()) << "the step writes no file; the top does";
    }
    close_battle();
  }
}

// The starting hit points are the match's from its start: a change of the settings mid-match changes nothing.
TEST_F(Snapshot, TheStartingHitPointsAreTakenAtTheMatchStart) {
  set_start_hp(300, 250);
  const std::vector<uint8_t> replay = random_replay(7, 9000);
  const std::vector<Frame> reference = reference_run(replay);
  set_start_hp(300, 250);
  start_match(Replay);
  scene = Battle;
  for (size_t k = 0; k < reference.size(); k++) {
    if (k == 100) set_start_hp(5, 7000);
    step_battle(BattleRequests{replay[k], 0});
    ASSERT_EQ(hash_rules(), reference[k].hash) << "frame " << k;
  }
  EXPECT_EQ(boxers[1].start_hp, 300);
  EXPECT_EQ(boxers[2].start_hp, 250);
}

}  // namespace
