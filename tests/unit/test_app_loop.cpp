// Start-up, the frame loop and shutdown: kit call order, exit codes, Esc, closing, the frame-rate overlay, pacing.
#include <algorithm>

#include <cstring>

#include "audio/sound_bank.h"
#include "match/title.h"
#include "app_fixture.h"

namespace {

// The two texts differ only in SHOW_FPS, so a test that swaps one for the other changes nothing
// but the overlay.
const char* const INI_FPS_ON = "[General]\nSHOW_FPS=1\n[Gameplay]\nPLAYER1_HP=1000\nPLAYER2_HP=1000\n";
const char* const INI_FPS_OFF = "[General]\nSHOW_FPS=0\n[Gameplay]\nPLAYER1_HP=1000\nPLAYER2_HP=1000\n";

// Index of the first call named `op` at or after `from`, or -1.
int index_of(const std::vector<std::string>& ops, const std::string& op, size_t from = 0) {
  for (size_t i = from; i < ops.size(); i++)
    if (ops[i] == op) return static_cast<int>(i);
  return -1;
}
int last_index_of(const std::vector<std::string>& ops, const std::string& op) {
  // The test runs before the decrement, so the unsigned index gets down to 0 and stops without
  // wrapping; an empty list goes straight to -1.
  for (size_t i = ops.size(); i-- > 0;)
    if (ops[i] == op) return static_cast<int>(i);
  return -1;
}
// Counts over the recorder's current log, so the result depends on the last rec::reset or
// rec::clear_log.
int count_of(const std::string& op) { return static_cast<int>(rec::calls_of(op).size()); }

}  // namespace

TEST_F(ShellTest, StartUpCallsTheKitInItsOrderAndEndsIt) {
  rec::close_window_at(0);  // the first message pump already reports the window shut
  ASSERT_EQ(run_game(INI_FPS_ON), 0);
  const auto& calls = rec::calls();
  const std::vector<std::string> start = {"set_log", "set_windowed", "set_screen_mode", "set_window_text", "init",
                                          "set_always_run", "select_back_buffer", "set_clip_range", "set_camera",
                                          "set_lighting", "set_model_physics", "set_scene_scale", "joypad_count"};
  // The loop below indexes calls by the length of start, so a shorter log has to stop the test
  // here.
  ASSERT_GE(calls.size(), start.size());
  for (size_t i = 0; i < start.size(); i++) EXPECT_EQ(calls[i].op, start[i]) << i;
  // The indices from here on are positions in the start list: 7 is set_clip_range, 8 is
  // set_camera. A kit call added to the start-up shifts every one after it.
  EXPECT_EQ(calls[0].args, std::vector<double>{0});
  EXPECT_EQ(calls[1].args, std::vector<double>{1});
  EXPECT_EQ(calls[10].args, std::vector<double>{1});  // the models' physics is on unless option.ini says 0
  EXPECT_EQ(calls[2].args, (std::vector<double>{800, 600, 32, 60}));
  EXPECT_EQ(calls[3].text, "KavroDumbraxZELVANO");
  EXPECT_EQ(calls[5].args, std::vector<double>{1});
  EXPECT_EQ(calls[7].args, (std::vector<double>{1.0, 100.0}));
  EXPECT_EQ(calls[8].args, (std::vector<double>{-20.0, 8.5, 0.0, 0.0, 8.5, 0.0}));
  EXPECT_EQ(calls[9].args, std::vector<double>{0});
  EXPECT_EQ(calls[11].args, std::vector<double>{0});  // no SCENE_SCALE in the file: automatic
  EXPECT_EQ(calls.back().op, "end");
  // The window is shut before the first frame, so nothing is ever presented, yet the kit is still
  // ended exactly once.
  EXPECT_EQ(count_of("present"), 0);
  EXPECT_EQ(count_of("end"), 1);
}

TEST_F(ShellTest, OnlyFullScreenZeroAsksForAWindow) {
  struct Case { const char* ini; bool windowed; };
  const Case cases[] = {
    {"[General]\nFULL_SCREEN=0\n", true}, {"[General]\nFULL_SCREEN=1\n", false},
    {"[General]\nFULL_SCREEN=2\n", false}, {"[General]\nFULL_SCREEN=-1\n", false},
    {"", true},  // no option.ini at all
  };
  for (const auto& c : cases) {
    rec::reset();
    // Keeps one case's file from reaching the next; the last case needs it most, as it runs with
    // no file.
    rec::remove_path("option.ini");
    rec::close_window_at(0);
    ASSERT_EQ(run_game(c.ini), 0) << c.ini;
    // Full screen shows up as the absence of the call, not as a call with 0. Values such as 2 and
    // -1 count as full screen too.
    EXPECT_EQ(count_of("set_windowed"), c.windowed ? 1 : 0) << c.ini;
  }
}

TEST_F(ShellTest, SceneScaleSettingGoesToTheKitAsWritten) {
  struct Case { const char* ini; double percent; };
  const Case cases[] = {
    {"[General]\nSCENE_SCALE=100\n", 100}, {"[General]\nSCENE_SCALE=60\n", 60}, {"[General]\nSCENE_SCALE=0\n", 0},
    {"[Gameplay]\nSCENE_SCALE=70\n", 0},  // another section's key is not the setting
    {"", 0},                               // no option.ini at all: automatic
  };
  for (const auto& c : cases) {
    rec::reset();
    rec::remove_path("option.ini");
    rec::close_window_at(0);
    ASSERT_EQ(run_game(c.ini), 0) << c.ini;
    const auto calls = rec::calls_of("set_scene_scale");
    // Exactly one call is expected even when the key is missing or 0, so the kit is told the scale
    // on every start.
    ASSERT_EQ(calls.size(), 1u) << c.ini;
    EXPECT_EQ(calls[0].args, std::vector<double>{c.percent}) << c.ini;
  }
}

TEST_F(ShellTest, KitThatCannotStartGivesMinusOneAndNothingElse) {
  rec::set_init_result(-1);
  EXPECT_EQ(run_game(INI_FPS_ON), -1);
  // The whole log is compared, so any call after the failed init breaks the test, "end" included.
  EXPECT_EQ(rec::ops(), (std::vector<std::string>{"set_log", "set_windowed", "set_screen_mode", "set_window_text",
                                                  "init"}));
}

TEST_F(ShellTest, LoadAndUnloadRunInTheirOrder) {
  rec::set_pad_count(1);
  rec::close_window_at(0);
  ASSERT_EQ(run_game(INI_FPS_ON), 0);
  const auto ops = rec::ops();
  const int pads = index_of(ops, "joypad_count");
  const int model = index_of(ops, "load_model");
  const int sheets = index_of(ops, "load_divided_image");
  const int font = index_of(ops, "add_private_font");
  const int first_font = index_of(ops, "create_font");
  const int last_font = last_index_of(ops, "create_font");
  const int music = index_of(ops, "find_first");
  // The search starts at the music lookup so that an earlier load_sound is not taken for the
  // bank's. If the lookup is missing it starts at 0, as -1 would turn into a huge size_t.
  const int bank = index_of(ops, "load_sound", music < 0 ? 0 : music);
  const int pump = index_of(ops, "pump_messages");
  // The chain starts at 0 or more and rises strictly, so a step that was never called, with index
  // -1, fails it as well.
  EXPECT_TRUE(pads >= 0 && pads < model && model < sheets && sheets < font && font < first_font &&
              last_font < music && music < bank && bank < pump)
      << pads << " " << model << " " << sheets << " " << font << " " << first_font << " " << last_font << " "
      << music << " " << bank << " " << pump;
  EXPECT_EQ(count_of("joypad_count"), 1);
  EXPECT_EQ(input.pad_count, 1);

  // The four fonts of the face, in size order, with their outlines.
  const auto made = rec::calls_of("create_font");
  ASSERT_EQ(made.size(), 4u);
  // Each row holds the first three arguments of one create_font call.
  const double sizes[4][3] = {{16, 1, 1}, {20, 1, 2}, {40, 1, 2}, {80, 1, 4}};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(made[i].text, "FAMania");
    EXPECT_EQ(std::vector<double>(made[i].args.begin(), made[i].args.begin() + 3),
              std::vector<double>(sizes[i], sizes[i] + 3));
  }
  // The fourth recorded argument is compared with the stored id, so two fonts assigned the wrong
  // way round would fail even though all four were made.
  EXPECT_EQ(fonts.font16.id, made[0].args[3]);
  EXPECT_EQ(fonts.font20.id, made[1].args[3]);
  EXPECT_EQ(fonts.font40.id, made[2].args[3]);
  EXPECT_EQ(fonts.font80.id, made[3].args[3]);
  EXPECT_EQ(rec::calls_of("add_private_font")[0].text, "font/FAMania/FAMania2.6.TTF");

  // Unloading: sheets released, then the font registration removed, then the sound bank; the kit ends last.
  const int removed = index_of(ops, "remove_private_font", pump);
  EXPECT_GT(removed, last_index_of(ops, "delete_image"));
  // If no delete_sound follows the removal, index_of gives -1 and the check fails too.
  EXPECT_LT(removed, index_of(ops, "delete_sound", removed));
  EXPECT_EQ(rec::calls_of("remove_private_font")[0].text, "font/FAMania/FAMania2.6.TTF");
  EXPECT_EQ(ops.back(), "end");
  EXPECT_EQ(count_of("message_box"), 0);
  EXPECT_EQ(scene, Title);
  EXPECT_EQ(idle_frames, 0);
}

TEST_F(ShellTest, FontRegistrationFailuresShowTheirMessageAndGoOn) {
  // after names the call that must come directly before the message box, and before names one that
  // must still follow it.
  struct Case { bool add_fails; bool remove_fails; const char* message; const char* after; const char* before; };
  const Case cases[] = {
    {true, false, "フォント読込失敗", "add_private_font", "create_font"},
    {false, true, "remove failure", "remove_private_font", "delete_sound"},
  };
  for (const auto& c : cases) {
    rec::reset();
    if (c.add_fails) rec::fail_path(FONT_PATH);
    if (c.remove_fails) rec::set_remove_font_result(0);
    rec::close_window_at(0);
    ASSERT_EQ(run_game(INI_FPS_ON), 0);
    const auto boxes = rec::calls_of("message_box");
    ASSERT_EQ(boxes.size(), 1u) << c.message;
    EXPECT_EQ(boxes[0].text, c.message);
    const auto ops = rec::ops();
    const int box = index_of(ops, "message_box");
    // The assertion on boxes.size() above guarantees that the box is in the log.
    EXPECT_EQ(ops[box - 1], c.after);
    EXPECT_LT(box, index_of(ops, c.before, box)) << c.message;
    EXPECT_EQ(count_of("create_font"), 4);  // the fonts are made from the face name all the same
    EXPECT_EQ(ops.back(), "end");
  }
}

TEST_F(ShellTest, EscEndsTheLoopBeforeTheFrameRuns) {
  struct Case { const char* what; int32_t down_frame; bool tap; int32_t presents; };
  // Frames count from 0, so a tap on frame 5 leaves frames 0 to 4 presented, which makes five.
  const Case cases[] = {
    {"held from the start", 0, false, 0},
    {"tapped on frame 5", 5, true, 5},
    {"pressed on frame 3 and held", 3, false, 3},
  };
  for (const auto& c : cases) {
    rec::reset();
    std::memset(&input, 0, sizeof input);  // as at a fresh start: no key from the last run
    if (c.tap) rec::tap_key(c.down_frame, KEY_ESCAPE);
    else rec::key_down(c.down_frame, KEY_ESCAPE);
    ASSERT_EQ(run_game(INI_FPS_ON), 0) << c.what;
    EXPECT_EQ(count_of("present"), c.presents) << c.what;
    const auto ops = rec::ops();
    // Nothing is drawn in the frame that saw Esc: its last kit call before unloading is the keyboard read.
    const int removed = index_of(ops, "remove_private_font");
    ASSERT_GT(removed, 0) << c.what;
    // With no frame presented the first index is -1, which still sorts before the keyboard read,
    // so the held case passes by the same check.
    EXPECT_EQ(last_index_of(ops, "present") < last_index_of(ops, "read_keyboard"), true) << c.what;
    // Drawing calls may appear only if some frame was finished before the key was seen.
    EXPECT_EQ(count_of("clear_screen") + count_of("fill_rect") > 0, c.presents > 0) << c.what;
    EXPECT_EQ(ops.back(), "end") << c.what;
  }
}

TEST_F(ShellTest, ClosingTheWindowEndsAfterTheDrawnFrame) {
  rec::close_window_at(3);
  ASSERT_EQ(run_game(INI_FPS_ON), 0);
  // Frames 0 to 2 are drawn and presented in full before the loop ends, and the frame counter
  // agrees.
  EXPECT_EQ(count_of("present"), 3);
  EXPECT_EQ(count_of("remove_private_font"), 1);
  EXPECT_EQ(frame_counter, 3u);
  EXPECT_EQ(rec::ops().back(), "end");
}

TEST_F(ShellTest, OverlayShowsTheRateMeasuredEvery51Frames) {
  struct Case { int32_t frame_cost; const char* measured; };
  // A frame without cost is paced to 16 ms, and 1000 / 16 = 62.5. One that costs 16 ms still waits
  // 1 ms more, and 1000 / 17 = 58.8 to one decimal.
  const Case cases[] = {{0, "FPS: 62.5"}, {16, "FPS: 58.8"}};  // 16 ms and 17 ms frame intervals
  for (const auto& c : cases) {
    rec::reset();
    // The clock state is global and outlives a run; without this the second case would show the
    // first one's rate during its opening frames.
    frame_clock = FrameClock{};
    rec::set_frame_cost(c.frame_cost);
    // The first measurement falls on frame 50 and shows from frame 51. The second window runs from
    // frame 51 to 101, so frame 102, the last of the 103, shows its result.
    rec::close_window_at(103);
    ASSERT_EQ(run_game(INI_FPS_ON), 0);
    for (int32_t f = 0; f < 103; f++) {
      const auto texts = rec::calls_of_in_frame("draw_text_default", f);
      ASSERT_EQ(texts.size(), 1u) << f;
      EXPECT_EQ(texts[0].text, f <= 50 ? "FPS:  0.0" : c.measured) << "frame " << f;
      EXPECT_EQ(texts[0].args, (std::vector<double>{1, 1, 0x000000}));
      // Over everything the scene drew: the overlay is the frame's last call before presenting.
      const auto frame_calls = rec::calls_in_frame(f);
      auto present = std::find_if(frame_calls.begin(), frame_calls.end(),
                                  [](const KitCall& k) { return k.op == "present"; });
      // std::prev needs a call in front of the present.
      ASSERT_NE(present, frame_calls.begin());
      EXPECT_EQ(std::prev(present)->op, "draw_text_default") << f;
    }
  }
}

TEST_F(ShellTest, OverlayOffDrawsNothingButTheRateIsStillMeasured) {
  // Sixty frames are enough to complete one measurement, which takes 51.
  rec::close_window_at(60);
  ASSERT_EQ(run_game(INI_FPS_OFF), 0);
  EXPECT_EQ(count_of("draw_text_default"), 0);
  EXPECT_DOUBLE_EQ(frame_clock.fps, 62.5);
  EXPECT_EQ(count_of("present"), 60);
}

TEST_F(ShellTest, MeasurementWindowCoversFiftyIntervals) {
  // One call per frame, 20 ms apart: the first call opens the window, the 51st measures it.
  rec::set_clock(5000);
  // The 51st call comes 50 * 20 = 1000 ms after the first, so 50 intervals in one second give
  // 50.0. The clock moves on after the call, so the last advance is not part of the window.
  for (int i = 0; i < 51; i++) {
    measure_frame_rate();
    if (i < 50) {
      EXPECT_EQ(frame_clock.fps, 0.0) << i;
    }
    rec::advance_clock(20);
  }
  EXPECT_DOUBLE_EQ(frame_clock.fps, 50.0);
  // A zero count means the window is closed, so the next call opens a new one.
  EXPECT_EQ(frame_clock.fps_frames, 0);
  // The next window opens on the following frame, across the clock's wrap this time.
  rec::set_clock(0x7FFFFFFF - 100);
  // The steps alternate between 16 and 17 ms, so the 50 intervals take 25 * 33 = 825 ms, an
  // average of 16.5 ms. A plain signed comparison of start and end would go wrong here, as the end
  // is the smaller number.
  for (int i = 0; i < 51; i++) {
    measure_frame_rate();
    rec::advance_clock(i % 2 ? 17 : 16);
  }
  EXPECT_NEAR(frame_clock.fps, 1000.0 / 16.5, 1e-4);
}

TEST_F(ShellTest, FrameCounterWrapsToZero) {
  // Starts two steps below zero to show that the counter passes through its largest value and
  // through 0 without skipping either.
  frame_counter = 0xFFFFFFFEu;
  count_frame();
  EXPECT_EQ(frame_counter, 0xFFFFFFFFu);
  count_frame();
  EXPECT_EQ(frame_counter, 0u);
  count_frame();
  EXPECT_EQ(frame_counter, 1u);
}

TEST_F(ShellTest, PacingKeepsSixteenMillisecondsAndAlwaysWaits) {
  struct Case { const char* what; int32_t last; int32_t now; int32_t after; };
  // The wait ends at last + 16, or at now + 1 once 16 ms have gone. Across the wrap, 0x7FFFFFF8 +
  // 16 comes out as 8 in 31 bits; from 0x7FFFFFF0 to 0x10 is 32 ms, so that frame is late and ends
  // at 0x11.
  const Case cases[] = {
    {"fresh frame", 1000, 1000, 1016},
    {"frame half done", 1000, 1010, 1016},
    {"frame just at 16 ms", 1000, 1016, 1017},
    {"late frame only waits 1 ms", 1000, 1030, 1031},
    {"across the clock's wrap", 0x7FFFFFF8, 0x7FFFFFFA, 8},
    {"late frame across the wrap", 0x7FFFFFF0, 0x10, 0x11},
  };
  for (const auto& c : cases) {
    rec::reset();
    frame_clock.last_frame_ms = c.last;
    rec::set_clock(c.now);
    pace_frame();
    EXPECT_EQ(rec::clock(), c.after) << c.what;
    // The time after the wait becomes the new base, not last + 16, so lateness is not made up: the
    // frame that ends at 1031 makes the next one due at 1047.
    EXPECT_EQ(frame_clock.last_frame_ms, c.after) << c.what;
    EXPECT_GE(rec::waited_ms(), 1) << c.what;
  }
  // Most of a fresh frame's wait is slept, only its last milliseconds polled.
  rec::reset();
  frame_clock.last_frame_ms = 1000;
  rec::set_clock(1000);
  pace_frame();
  // The reset above cleared the loop's totals, so both figures belong to this single frame.
  EXPECT_GE(rec::slept_ms(), 12);
  EXPECT_LE(rec::waited_ms(), 3);
}

TEST_F(ShellTest, LoopRunsAtSixteenMillisecondsAFrame) {
  rec::set_clock(0x7FFFFFFF - 500);  // the loop crosses the clock's wrap on the way
  rec::close_window_at(100);
  ASSERT_EQ(run_game(INI_FPS_OFF), 0);
  // A hundred frames take 1600 ms, 500 of them before the clock's largest value, which leaves it
  // at 1099. The sum is done in 64 bits because it passes the int32_t range before the mask brings
  // it back.
  EXPECT_EQ(rec::clock(), static_cast<int32_t>((0x7FFFFFFFLL - 500 + 100 * 16) & 0x7FFFFFFF));
  // Even a frame on time polls for at least its last millisecond, hence one for each of the 100
  // frames.
  EXPECT_GE(rec::waited_ms(), 100);
  EXPECT_EQ(frame_counter, 100u);
}

TEST_F(ShellTest, SceneDispatch) {
  // Loading by hand instead of through run_game lets run_scene be called one frame at a time;
  // unload_game at the end is its counterpart.
  load_game();
  settings.SHOW_FPS = 1;

  scene = Battle;
  // Drops the calls made while loading, so the positions below count within this one frame.
  rec::clear_log();
  run_scene();
  auto ops = rec::ops();
  const int clear = index_of(ops, "clear_screen");
  // Must stop the test on -1, since the next lines index from it.
  ASSERT_GE(clear, 0);
  ASSERT_EQ(ops[clear + 1], "fill_rect");
  // The white fill covers the whole 800 by 600 screen and comes directly after the clear, before
  // the scene draws anything.
  EXPECT_EQ(rec::calls()[clear + 1].args, (std::vector<double>{0, 0, 800, 600, 0xFFFFFF}));
  EXPECT_EQ(ops.back(), "present");
  EXPECT_EQ(ops[ops.size() - 2], "draw_text_default");
  EXPECT_EQ(count_of("present"), 1);

  scene = static_cast<Scene>(7);  // no such scene: not even the overlay or the presentation
  rec::clear_log();
  run_scene();
  EXPECT_TRUE(rec::ops().empty());

  scene = Title;
  rec::clear_log();
  run_scene();
  ops = rec::ops();
  EXPECT_EQ(ops.back(), "present");
  EXPECT_EQ(ops[ops.size() - 2], "draw_text_default");
  unload_game();
}
