// The impact of blows moves the 3D picture alone: camera, poses and bursts change, while the rules, the sounds, the
// HUD and the replay file stay byte for byte as without it; each blow shakes by its damage and holds on its landing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "boxer/boxer_model.h"
#include "rules_fixture.h"
#include "view/effects.h"
#include "view/hud.h"
#include "view/impact.h"

namespace {

// The calls that draw the 3D picture's motion: the impact may change them.
const std::set<std::string> PICTURE_OPS = {"set_camera", "set_motion_time", "draw_billboard"};
// The sound calls: the impact adds to them (swings, heavy layers, the music's duck) and moves the knock-out call.
const std::set<std::string> SOUND_OPS = {"load_sound", "set_sound_volume", "play_sound", "stop_sound",
                                         "delete_sound"};
// The sounds the impact adds or moves, by the end of their path.
const char* const IMPACT_SOUNDS[] = {"/swing.wav", "/air.wav", "/heavy.wav", "/KO.wav", "/perfect.wav"};

bool impact_sound(const std::string& path) {
  for (const char* end : IMPACT_SOUNDS)
    if (path.size() >= std::strlen(end) && path.compare(path.size() - std::strlen(end), std::string::npos, end) == 0)
      return true;
  return false;
}

struct GameRun {
  std::vector<uint8_t> replay;                // the replay file the match left
  std::vector<std::vector<KitCall>> picture;  // by frame: the 3D picture's calls
  std::vector<std::vector<std::string>> played;  // by frame: the paths of the sounds played
  std::vector<std::vector<KitCall>> rest;     // by frame: every other call (HUD, text, files, input, models)
  int32_t music_volumes = 0;                  // volume changes of the music once the game runs
};

bool same_call(const KitCall& a, const KitCall& b) { return a.op == b.op && a.args == b.args && a.text == b.text; }
bool same_calls(const std::vector<KitCall>& a, const std::vector<KitCall>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_call);
}

class ImpactGame : public ShellTest {
 protected:
  // The whole game from start-up: a versus match mashed on both sides' keys, with IMPACT as given.
  GameRun play(int32_t impact) {
    rec::reset();
    reset_records();
    write_file("option.ini", "[General]\nIMPACT=" + std::to_string(impact) +
                                 "\nBGM_VOLUME=60\n[Gameplay]\nPLAYER1_HP=700\nPLAYER2_HP=700\nMOVE_CAMERA=1\n"
                                 "SHOW_EFFECT=1\n");
    rec::set_directory("sound/bgm", {"a.ogg"});
    rec::tap_key(3, KEY_RETURN);
    const int32_t keys[] = {KEY_W, KEY_A, KEY_S, KEY_D, KEY_UP, KEY_LEFT, KEY_DOWN, KEY_RIGHT};
    uint32_t s = 12345;
    for (int32_t f = 190; f < 2600; f++) {
      s = s * 1664525u + 1013904223u;
      if ((s >> 24) < 48) rec::tap_key(f, keys[(s >> 8) % 8]);
    }
    rec::tap_key(2650, KEY_ESCAPE);
    EXPECT_EQ(game_main(), 0);
    GameRun run;
    run.replay = rec::file_bytes(REPLAY_PATH);
    const size_t frames = size_t(rec::frame()) + 1;
    run.picture.resize(frames);
    run.played.resize(frames);
    run.rest.resize(frames);
    for (const KitCall& c : rec::calls()) {
      if (c.frame < 0 || size_t(c.frame) >= frames) continue;
      if (PICTURE_OPS.count(c.op)) {
        run.picture[c.frame].push_back(c);
      } else if (SOUND_OPS.count(c.op)) {
        if (c.op == "play_sound") run.played[c.frame].push_back(c.text);
        if (c.op == "set_sound_volume" && c.frame > 2) run.music_volumes++;
      } else {
        run.rest[c.frame].push_back(c);
      }
    }
    return run;
  }
};

TEST_F(ImpactGame, MovesOnlyThePictureAndAddsSoundsNeverTheRulesHudOrReplay) {
  const GameRun off = play(0);
  const GameRun on = play(1);
  ASSERT_GT(off.replay.size(), 2000u);
  EXPECT_EQ(on.replay, off.replay);
  ASSERT_EQ(on.rest.size(), off.rest.size());
  int32_t moved = 0, bursts = 0, held = 0, added = 0;
  for (size_t f = 0; f < off.rest.size(); f++) {
    ASSERT_TRUE(same_calls(on.rest[f], off.rest[f])) << "frame " << f;
    // Every sound of the plain game plays on its frame; the impact adds only its own (and moves the knock-out call).
    std::multiset<std::string> extra(on.played[f].begin(), on.played[f].end());
    for (const std::string& path : off.played[f]) {
      if (impact_sound(path)) continue;
      const auto found = extra.find(path);
      ASSERT_TRUE(found != extra.end()) << path << " at frame " << f;
      extra.erase(found);
    }
    for (const std::string& path : extra) {
      EXPECT_TRUE(impact_sound(path)) << path << " at frame " << f;
      added++;
    }
    if (same_calls(on.picture[f], off.picture[f])) continue;
    moved++;
    ASSERT_GE(on.picture[f].size(), off.picture[f].size()) << "frame " << f;
    if (on.picture[f].size() > off.picture[f].size()) bursts++;
    for (size_t k = 0; k < off.picture[f].size(); k++)
      if (off.picture[f][k].op == "set_motion_time" && on.picture[f][k].args != off.picture[f][k].args) {
        held++;
        break;
      }
  }
  // The mashing lands many blows, counters and knock-downs: the picture moved after them and swings sounded.
  EXPECT_GT(moved, 100);
  EXPECT_GT(bursts, 10);
  EXPECT_GT(held, 50);
  EXPECT_GT(added, 50);
  // The music ducked under the calls and came back; without the impact its volume never changes.
  EXPECT_EQ(off.music_volumes, 0);
  EXPECT_GE(on.music_volumes, 4);
}

// One blow on Blue, fed frame by frame from a fresh fight, drawn with IMPACT on.
struct BlowCase {
  const char* name;
  std::vector<uint8_t> bytes;  // the requests of the first frames (then none)
  int32_t blue_hp;             // Blue's hit points before the blow
  BoxerState reaction;         // Blue's state once the blow lands
  int32_t hold;                // frames the picture stands still on the landing
  bool burst;                  // a counter or a knock-down bursts
};

class ImpactBlow : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    load_boxer_models();
    load_effect_sheets();
    settings.IMPACT = 1;
    settings.SHOW_EFFECT = 1;
    settings.MOVE_CAMERA = 0;  // the side view, so that the camera's offset is the shake alone
  }
  void TearDown() override {
    release_effect_sheets();
    RulesTest::TearDown();
  }
};

constexpr float SIDE_EYE_X = -20.0f, SIDE_Y = 8.5f;

TEST_F(ImpactBlow, EachBlowShakesByItsDamageAndHoldsOnItsLandingPose) {
  using namespace bits;
  const BlowCase cases[] = {
      {"guarded jab", {RED_JAB}, 1000, GuardLight, 2, false},
      {"jab on a hook's wind-up", {BLUE_HOOK, RED_JAB}, 1000, HitByJab, 3, false},
      {"straight on a hook's wind-up", {BLUE_HOOK, RED_STRAIGHT}, 1000, HitByStraight, 6, false},
      {"counter jab on a straight's wind-up", {static_cast<uint8_t>(BLUE_STRAIGHT | RED_JAB)}, 1000, HitByJab, 4, true},
      {"jab knock-down", {BLUE_HOOK, RED_JAB}, 100, DownByJab, 6, true},
  };
  std::vector<std::pair<int32_t, double>> kicks;  // (damage, first shake) by case
  for (const BlowCase& c : cases) {
    SCOPED_TRACE(c.name);
    rec::reset();
    reset_records();
    load_boxer_models();
    load_effect_sheets();
    settings.IMPACT = 1;
    settings.SHOW_EFFECT = 1;
    set_start_hp(1000, 1000);
    start_fed_fight();
    boxers[2].hp = c.blue_hp;
    size_t k = 0;
    // Up to the landing: the picture is the rules' own.
    for (; k < 40 && !(boxers[2].state == c.reaction && boxers[2].state_frame == 0); k++) {
      rec::clear_log();
      step_battle(BattleRequests{k < c.bytes.size() ? c.bytes[k] : uint8_t(0), 0});
      draw_battle();
      kit_present();
    }
    ASSERT_EQ(boxers[2].state, c.reaction);
    const Impact impact = find_impact();
    EXPECT_EQ(impact.victim, 2);
    EXPECT_EQ(impact.hold, c.hold);
    // From the landing on: both motions' times against the rules', the camera's offset and the billboards.
    std::vector<float> landing;
    for (int32_t e = 0; e < 20; e++) {
      if (e > 0) {
        rec::clear_log();
        step_battle(BattleRequests{0, 0});
        draw_battle();
        kit_present();
      }
      const std::vector<KitCall> times = rec::calls_of("set_motion_time");
      ASSERT_EQ(times.size(), 2u);
      for (int side = 1; side <= 2; side++) {
        const double shown = static_cast<float>(boxer_motions[side].shown_time);
        const double drawn = times[side - 1].args[2];
        if (e == 0) landing.push_back(times[side - 1].args[2]);
        if (e == 0 || e >= 2 * c.hold) {
          EXPECT_EQ(drawn, shown) << "side " << side << " frame " << e;  // the landing and after the catch-up
        } else if (e <= c.hold) {
          EXPECT_EQ(drawn, landing[side - 1]) << "side " << side << " frame " << e;  // standing still
        } else {
          EXPECT_LT(drawn, shown) << "side " << side << " frame " << e;  // catching up
          EXPECT_GT(drawn, landing[side - 1] + (e - c.hold)) << "side " << side << " frame " << e;
        }
      }
      const std::vector<KitCall> cameras = rec::calls_of("set_camera");
      ASSERT_EQ(cameras.size(), 1u);
      const std::vector<double>& cam = cameras[0].args;
      // Eye and target move together, across the screen only; the HUD is 2D and does not move.
      EXPECT_EQ(cam[0] - SIDE_EYE_X, cam[3]);
      EXPECT_EQ(cam[1] - SIDE_Y, cam[4] - SIDE_Y);
      EXPECT_EQ(cam[2], cam[5]);
      if (e == 0) {
        EXPECT_GT(cam[2], 0.0) << "the camera jumps back against the blow, so the picture is thrown towards Blue";
        kicks.emplace_back(impact.damage, std::fabs(cam[2]));
      }
      if (e >= 14) {
        EXPECT_EQ(cam, (std::vector<double>{SIDE_EYE_X, SIDE_Y, 0, 0, SIDE_Y, 0})) << "frame " << e;
      }
      const size_t billboards = rec::calls_of("draw_billboard").size();
      const bool spark = e < 16;
      EXPECT_EQ(billboards, (spark ? 1u : 0u) + (c.burst && e < 12 ? 2u : 0u)) << "frame " << e;
    }
  }
  // Heavier blows kick harder.
  std::sort(kicks.begin(), kicks.end());
  for (size_t i = 1; i < kicks.size(); i++)
    if (kicks[i].first > kicks[i - 1].first) {
      EXPECT_GT(kicks[i].second, kicks[i - 1].second) << kicks[i].first;
    }
}

TEST_F(ImpactBlow, OffDrawsTheRulesOwnPicture) {
  settings.IMPACT = 0;
  start_fed_fight();
  const uint8_t bytes[] = {bits::BLUE_HOOK, bits::RED_STRAIGHT};
  for (int32_t k = 0; k < 30; k++) {
    rec::clear_log();
    step_battle(BattleRequests{k < 2 ? bytes[k] : uint8_t(0), 0});
    draw_battle();
    const std::vector<KitCall> times = rec::calls_of("set_motion_time");
    ASSERT_EQ(times.size(), 2u);
    for (int side = 1; side <= 2; side++)
      EXPECT_EQ(times[side - 1].args[2], static_cast<float>(boxer_motions[side].shown_time));
    EXPECT_EQ(rec::calls_of("set_camera")[0].args, (std::vector<double>{SIDE_EYE_X, SIDE_Y, 0, 0, SIDE_Y, 0}));
    EXPECT_LE(rec::calls_of("draw_billboard").size(), 1u);
  }
  EXPECT_EQ(boxers[2].state, HitByStraight);
}

}  // namespace
