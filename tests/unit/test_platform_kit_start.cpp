// The kit's one start-up: what each kind of program asks of it, in the kit's order, and nothing after a start that
// failed; the offscreen and no-sound choices reach SDL through its environment, a driver chosen outside kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kit_record.h"
#include "platform/kit_start.h"

namespace {

// Restores an environment variable at the end of a test.
struct SavedVariable {
  std::string name;  // the variable
  bool had;          // it was set
  std::string value; // to this
  // Members are initialised in declaration order, so `had` is ready when `value` reads it. The
  // test on `had` matters because building a std::string from a null pointer is undefined. The
  // string also keeps its own copy, since a later setenv may invalidate the pointer getenv gave.
  explicit SavedVariable(const char* n) : name(n), had(std::getenv(n) != nullptr), value(had ? std::getenv(n) : "") {}
  // Runs on every way out of the test, including the early return of a failed ASSERT. A variable
  // set to an empty string is put back as empty, and one that was absent is removed again.
  ~SavedVariable() {
    if (had) setenv(name.c_str(), value.c_str(), 1);
    else unsetenv(name.c_str());
  }
};

TEST(KitStart, EachProgramsStartUpCallsTheKitInItsOrder) {
  SavedVariable video("SDL_VIDEODRIVER"), audio("SDL_AUDIODRIVER");
  struct Case {
    const char* name;
    KitStartup how;
    int32_t init_result;
    std::vector<std::string> ops;
  };
  KitStartup game;
  game.title = "KavroDumbraxZELVANO";
  game.battle_view = true;
  // Copied after the title and battle view are set, so the two game cases differ in `windowed`
  // alone and their expected lists in `set_windowed` alone.
  KitStartup full_screen = game;
  full_screen.windowed = false;
  KitStartup tool;
  tool.offscreen = true;
  tool.no_sound_device = true;
  const std::vector<std::string> battle = {"set_log", "set_windowed", "set_screen_mode", "set_window_text", "init",
                                           "set_always_run", "select_back_buffer", "set_clip_range", "set_camera",
                                           "set_lighting"};
  // Without a title no `set_window_text` is expected, and without the battle view none of the
  // always-run, clip range, camera or lighting calls. The failing start stops at `init`, the fifth
  // entry of the battle list.
  const Case cases[] = {
      {"the game in a window", game, 0, battle},
      {"the game full screen", full_screen, 0,
       {"set_log", "set_screen_mode", "set_window_text", "init", "set_always_run", "select_back_buffer",
        "set_clip_range", "set_camera", "set_lighting"}},
      {"a tool without a title", tool, 0, {"set_log", "set_windowed", "set_screen_mode", "init", "select_back_buffer"}},
      {"a start that fails", game, -1, {"set_log", "set_windowed", "set_screen_mode", "set_window_text", "init"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec::reset();
    rec::set_init_result(c.init_result);
    EXPECT_EQ(kit_start(c.how), c.init_result == 0 ? 0 : -1);
    EXPECT_EQ(rec::ops(), c.ops);
    if (c.init_result != 0) continue;
    const std::vector<KitCall>& calls = rec::calls();
    // This loop checks arguments only for calls that were recorded. That none is absent is already
    // settled by comparing the whole list of ops above.
    for (const KitCall& call : calls) {
      if (call.op == "set_screen_mode") {
        EXPECT_EQ(call.args, (std::vector<double>{KIT_SCREEN_W, KIT_SCREEN_H, 32, 60}));
      }
      if (call.op == "set_log") {
        EXPECT_EQ(call.args, std::vector<double>{0}) << "the kit's own log stays off";
      }
      if (call.op == "set_window_text") {
        EXPECT_EQ(call.text, c.how.title);
      }
      if (call.op == "set_clip_range") {
        EXPECT_EQ(call.args, (std::vector<double>{1, 100}));
      }
      if (call.op == "set_camera") {
        EXPECT_EQ(call.args, (std::vector<double>{-20, 8.5, 0, 0, 8.5, 0}));
      }
      if (call.op == "set_lighting") {
        EXPECT_EQ(call.args, std::vector<double>{0});
      }
    }
  }
  rec::reset();
}

TEST(KitStart, OffscreenAndNoSoundDeviceReachSdlAndAChosenSoundDriverStays) {
  SavedVariable video("SDL_VIDEODRIVER"), audio("SDL_AUDIODRIVER");
  struct Case {
    const char* name;
    bool offscreen, no_sound_device;
    const char* audio_before;  // SDL_AUDIODRIVER before the start, null unset
    const char* video_after;   // SDL_VIDEODRIVER after it, null unset
    const char* audio_after;
  };
  const Case cases[] = {
      {"the game leaves both alone", false, false, nullptr, nullptr, nullptr},
      {"a tool: offscreen, no sound device", true, true, nullptr, "offscreen", "dummy"},
      {"the kit tests' disk driver is kept", true, true, "disk", "offscreen", "disk"},
      {"kdz-video: offscreen, its own mixer", true, false, nullptr, "offscreen", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The environment outlives a case, so both variables are set afresh each time. Otherwise the
    // last case would find "disk" left by the third and fail, as it expects no sound driver.
    unsetenv("SDL_VIDEODRIVER");
    if (c.audio_before) setenv("SDL_AUDIODRIVER", c.audio_before, 1);
    else unsetenv("SDL_AUDIODRIVER");
    rec::reset();
    KitStartup how;
    how.offscreen = c.offscreen;
    how.no_sound_device = c.no_sound_device;
    ASSERT_EQ(kit_start(how), 0);
    const char* video_now = std::getenv("SDL_VIDEODRIVER");
    const char* audio_now = std::getenv("SDL_AUDIODRIVER");
    // A null becomes "(unset)" on both sides, so an absent variable differs from an empty one. The
    // std::string makes this a comparison of text, where two char pointers would compare
    // addresses.
    EXPECT_EQ(video_now ? std::string(video_now) : "(unset)", c.video_after ? c.video_after : "(unset)");
    EXPECT_EQ(audio_now ? std::string(audio_now) : "(unset)", c.audio_after ? c.audio_after : "(unset)");
  }
  rec::reset();
}

}  // namespace
