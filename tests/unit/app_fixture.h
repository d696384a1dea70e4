// The shell's tests: every record as at start-up, the recording kit with its in-memory files.
#pragma once
#include <string>

#include "app/frame_loop.h"
#include "app/game.h"
#include "app/game_load.h"
#include "base/fonts.h"
#include "base/frame_counter.h"
#include "base/input.h"
#include "base/settings.h"
#include "game_fixture.h"
#include "match/match.h"
#include "match/title.h"
#include "platform/kit.h"
#include "replay/replay.h"

class ShellTest : public GameTest {
 protected:
  // Puts a file where the game looks (the recording kit keeps it in memory) and answers its path.
  std::string write_file(const std::string& name, const std::string& bytes) {
    rec::put_file(name, bytes);
    return name;
  }
  // Runs the whole program (with this option.ini, or none when empty).
  int run_game(const std::string& option_ini) {
    if (!option_ini.empty()) write_file("option.ini", option_ini);
    return game_main();
  }
};
