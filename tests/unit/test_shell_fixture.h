// The shell's tests: the recording kit reset, the shell's records cleared, and a temporary working folder.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/frame_loop.h"
#include "app/game.h"
#include "app/input.h"
#include "app/settings.h"
#include "kit_record.h"
#include "match/match.h"
#include "match/title.h"
#include "platform/kit.h"
#include "replay/replay.h"

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rec::reset();
    settings = Settings{};
    fonts = FontSet{-1, -1, -1, -1};
    frame_clock = FrameClock{};
    frame_counter = 0;
    std::memset(&input, 0, sizeof input);
    replay_byte = 0;
    match.play_mode = Versus;
    char pattern[] = "/tmp/kdz-shell-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    old_cwd_ = std::filesystem::current_path();
  }
  void TearDown() override {
    std::filesystem::current_path(old_cwd_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // Writes a file in the temporary folder and answers its path.
  std::string write_file(const std::string& name, const std::string& bytes) {
    std::string path = folder_ + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return path;
  }
  // Runs the whole program in the temporary folder (with this option.ini, or none when empty).
  int run_game(const std::string& option_ini) {
    if (!option_ini.empty()) write_file("option.ini", option_ini);
    std::filesystem::current_path(folder_);
    int rc = game_main();
    std::filesystem::current_path(old_cwd_);
    return rc;
  }

  std::string folder_;
  std::filesystem::path old_cwd_;
};
