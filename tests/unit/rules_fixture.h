// Shared set-up for the fight's tests: fresh records, chosen starting hit points, a temporary working folder.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/input.h"
#include "app/settings.h"
#include "audio/sound_bank.h"
#include "boxer/blows.h"
#include "boxer/boxer.h"
#include "kit_record.h"
#include "match/match.h"
#include "match/title.h"
#include "platform/kit.h"
#include "replay/replay.h"

// Replay-byte bits of each side's requests.
namespace bits {
constexpr uint8_t RED_UPPERCUT = 0x01, RED_JAB = 0x02, RED_STRAIGHT = 0x04, RED_HOOK = 0x08;
constexpr uint8_t BLUE_UPPERCUT = 0x10, BLUE_JAB = 0x20, BLUE_STRAIGHT = 0x40, BLUE_HOOK = 0x80;
}  // namespace bits

// A side's request bit for an Action (Jab, Straight, Hook, Uppercut).
inline uint8_t request_bit(int side, int32_t action) {
  static const uint8_t red[4] = {bits::RED_JAB, bits::RED_STRAIGHT, bits::RED_HOOK, bits::RED_UPPERCUT};
  return static_cast<uint8_t>(side == 1 ? red[action] : red[action] << 4);
}

class RulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rec::reset();
    release_replay_file();
    std::memset(&input, 0, sizeof input);
    std::memset(&match, 0, sizeof match);
    std::memset(boxers, 0, sizeof boxers);
    clear_input_history();
    replay_byte = 0;
    frame_counter = 0;
    idle_frames = 0;
    scene = Title;
    set_start_hp(1000, 1000);

    char pattern[] = "/tmp/kdz-rules-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_dir_ = std::filesystem::current_path();
    std::filesystem::create_directory(dir_ + "/replay");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }

  void TearDown() override {
    release_replay_file();
    release_sound_bank();
    EXPECT_EQ(chdir(old_dir_.c_str()), 0);
    std::filesystem::remove_all(dir_);
  }

  static void set_start_hp(int32_t red, int32_t blue) {
    settings.PLAYER_HP[1] = red;
    settings.PLAYER_HP[2] = blue;
  }

  // A battle in play-back mode fed by hand: with no file open, replay_byte is whatever the test puts there.
  static void start_fed_match(int32_t mode = Replay) {
    start_match(mode);
    scene = Battle;
  }

  // Both boxers as the Fight leaves them: controls free, blows hurt.
  static void start_fed_fight() {
    start_fed_match();
    for (int side = 1; side <= 2; side++) {
      boxers[side].controls_locked = 0;
      boxers[side].no_damage = 0;
    }
    match.phase = Fight;
    match.phase_frame = 0;
  }

  // One battle frame of the rules alone, with the requests of the byte.
  static void exchange(uint8_t byte) {
    replay_byte = byte;
    exchange_blows();
  }

  // One whole battle frame as the frame loop runs it: input, the match, the end of the frame.
  static void battle_frame() {
    sample_input();
    update_match();
    kit_present();
  }
  // One battle frame of a hand-fed playback.
  static void fed_frame(uint8_t byte) {
    replay_byte = byte;
    update_match();
    kit_present();
  }
  static void title_frame() {
    sample_input();
    run_title_frame();
    kit_present();
  }

  static void write_replay(const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(REPLAY_PATH, "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  static std::vector<uint8_t> read_replay() {
    std::vector<uint8_t> out;
    std::FILE* f = std::fopen(REPLAY_PATH, "rb");
    if (f == nullptr) return out;
    for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return out;
  }

  std::string dir_;
  std::filesystem::path old_dir_;
};
