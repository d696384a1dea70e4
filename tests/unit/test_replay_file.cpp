// The replay file: what a versus match writes, how playback reads it, and the lists of recent requests.
#include <cstring>

#include "rules_fixture.h"

namespace {

class ReplayFile : public RulesTest {
 protected:
  // Starts a versus match from the title with Enter, as a player would.
  static void enter_versus() {
    rec::tap_key(rec::frame(), KEY_RETURN);
    title_frame();
    ASSERT_EQ(scene, Battle);
    ASSERT_EQ(match.play_mode, Versus);
  }
};

TEST_F(ReplayFile, AVersusMatchLeftWithRHoldsExactlyTheFramesPlayed) {
  struct Case { int32_t r_on; };  // battle frame on which R is pressed
  for (const Case c : {Case{1}, Case{10}, Case{200}}) {
    SCOPED_TRACE(c.r_on);
    rec::reset();
    reset_input();
    write_replay(std::vector<uint8_t>(500, 0x55));  // an older record, to be emptied
    enter_versus();
    const int32_t first = rec::frame();  // battle frame 1
    std::vector<uint8_t> expected;
    for (int32_t k = 1; k <= c.r_on; k++) {
      uint8_t byte = 0;
      if (k % 7 == 3) { rec::tap_key(first + k - 1, KEY_D); byte |= bits::RED_JAB; }
      if (k % 11 == 5) { rec::tap_key(first + k - 1, KEY_LEFT); byte |= bits::BLUE_HOOK; }
      if (k == c.r_on) { rec::tap_key(first + k - 1, KEY_R); rec::tap_key(first + k - 1, KEY_W); byte |= bits::RED_UPPERCUT; }
      expected.push_back(byte);
      battle_frame();
      ASSERT_EQ(scene, k == c.r_on ? Title : Battle) << "frame " << k;
    }
    EXPECT_EQ(replay_file.id, -1);
    EXPECT_EQ(read_replay(), expected);
  }
}

TEST_F(ReplayFile, SimultaneousPressesAreRecordedAsBitsAndPlayBackByPriority) {
  struct Case {
    std::vector<int32_t> keys;
    uint8_t byte;
    int32_t red_action, blue_action;
  };
  const Case cases[] = {
      {{KEY_D, KEY_S, KEY_UP}, 0x16, ActionStraight, ActionUppercut},
      {{KEY_W, KEY_D}, 0x03, ActionUppercut, ActionNone},
      {{KEY_A, KEY_S, KEY_LEFT, KEY_DOWN}, 0xCC, ActionHook, ActionHook},
      {{KEY_RIGHT}, 0x20, ActionNone, ActionJab},
      {{KEY_W, KEY_A, KEY_S, KEY_D, KEY_UP, KEY_LEFT, KEY_DOWN, KEY_RIGHT}, 0xFF, ActionUppercut, ActionUppercut},
      {{KEY_P, KEY_RETURN}, 0x00, ActionNone, ActionNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    rec::reset();
    reset_input();
    start_fed_match(Versus);
    create_replay_file();
    for (int32_t key : c.keys) rec::tap_key(rec::frame(), key);
    sample_input();
    record_replay_frame(battle_requests().byte);
    EXPECT_EQ(replay_byte, c.byte);
    write_replay_frame();
    release_replay_file();
    EXPECT_EQ(read_replay(), std::vector<uint8_t>{c.byte});

    // Played back, the byte gives each side the Action the live read gave.
    ASSERT_EQ(open_replay_for_playback(), 0);
    match.play_mode = Replay;
    replay_byte = 0;
    play_replay_frame(next_replay_byte());
    EXPECT_EQ(read_action(side_requests(replay_byte, 1)), c.red_action);
    EXPECT_EQ(read_action(side_requests(replay_byte, 2)), c.blue_action);
    release_replay_file();
  }
}

TEST_F(ReplayFile, PlaybackPastTheEndRepeatsTheLastByte) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    uint8_t before;                // replay_byte when playback starts
    std::vector<uint8_t> played;   // replay_byte after each frame
  };
  const Case cases[] = {
      {"three bytes", {0x02, 0x00, 0x20}, 0x00, {0x02, 0x00, 0x20, 0x20, 0x20}},
      {"empty, after start-up", {}, 0x00, {0x00, 0x00, 0x00}},
      {"empty, after an earlier battle", {}, 0x41, {0x41, 0x41, 0x41}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_replay(c.file);
    ASSERT_EQ(open_replay_for_playback(), 0);
    replay_byte = c.before;
    std::vector<uint8_t> played;
    for (size_t k = 0; k < c.played.size(); k++) {
      play_replay_frame(next_replay_byte());
      played.push_back(replay_byte);
    }
    EXPECT_EQ(played, c.played);
    release_replay_file();
    release_replay_file();  // twice is harmless
    EXPECT_EQ(replay_file.id, -1);
  }
}

TEST_F(ReplayFile, AShortRecordDrivesTheMatchOnWithItsLastRequests) {
  // Red's jab request stands for ever after the file's single byte: Red jabs whenever it can.
  write_replay(std::vector<uint8_t>{bits::RED_JAB});
  ASSERT_EQ(open_replay_for_playback(), 0);
  start_fed_match(Demo);
  for (int f = 0; f < 181 + 43; f++) {
    update_match(battle_requests());
    kit_present();
  }
  EXPECT_EQ(match.phase, Fight);
  // Queued in the Intro, thrown at the bell, then again at the end of the first jab: Blue guards both.
  EXPECT_EQ(boxers[2].hp, 1000 - 15 - 15);
  EXPECT_EQ(boxers[1].state, Jab);
  EXPECT_EQ(input_history.red[15], 2) << "the repeated byte is pushed on every frame";
}

TEST_F(ReplayFile, TheHistoryKeepsEachSidesLastSixteenRequestsNewestFirst) {
  std::vector<uint8_t> file = {0x21, 0x00, 0x10};
  for (uint8_t n = 2; n <= 15; n++) file.push_back(n);  // Red only from here on
  file.push_back(5);
  file.push_back(6);
  write_replay(file);
  std::memset(&input_history, 0x7, sizeof input_history);
  ASSERT_EQ(open_replay_for_playback(), 0);
  for (uint8_t b : input_history.red) EXPECT_EQ(b, 0) << "opening for playback clears the lists";

  play_replay_frame(next_replay_byte());  // 0x21: Uppercut for Red, Jab for Blue
  EXPECT_EQ(input_history.red[0], 1);
  EXPECT_EQ(input_history.blue[0], 2);
  play_replay_frame(next_replay_byte());  // 0x00: nothing
  EXPECT_EQ(input_history.red[1], 0);
  EXPECT_EQ(input_history.blue[1], 0);
  play_replay_frame(next_replay_byte());  // 0x10: Blue only
  EXPECT_EQ(input_history.red[1], 0);
  EXPECT_EQ(input_history.blue[0], 1);
  EXPECT_EQ(input_history.blue[1], 2);
  for (int k = 0; k < 16; k++) play_replay_frame(next_replay_byte());
  // Seventeen Red entries pushed: the first one (1, from 0x21) is gone.
  const std::vector<uint8_t> red(input_history.red, input_history.red + 16);
  EXPECT_EQ(red, (std::vector<uint8_t>{6, 5, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
  EXPECT_EQ(input_history.blue[2], 0);
  // Past the end the last byte is pushed again.
  play_replay_frame(next_replay_byte());
  EXPECT_EQ(input_history.red[0], 6);
  EXPECT_EQ(input_history.red[1], 6);
  EXPECT_EQ(input_history.red[15], 3);
}

TEST_F(ReplayFile, AVersusStartWritesTheMatchsRecordBesideTheReplayAndPOnlyReadsTheReplay) {
  struct Case { int32_t red, blue; };
  for (const Case c : {Case{1000, 700}, Case{0, -2147483647 - 1}, Case{2147483647, 5}}) {
    SCOPED_TRACE(c.red);
    rec::reset();
    reset_input();
    rec::put_file(REPLAY_RECORD_PATH, std::string("[Match]\nRULES=99\nPLAYER1_HP=1\n"));  // an older one
    set_start_hp(c.red, c.blue);
    enter_versus();
    ReplayRecord record{};
    ASSERT_TRUE(read_replay_record(REPLAY_RECORD_PATH, &record));
    EXPECT_EQ(record.rules, RULES_VERSION);
    EXPECT_EQ(record.hp[1], c.red);
    EXPECT_EQ(record.hp[2], c.blue);
    rec::tap_key(rec::frame(), KEY_R);
    battle_frame();
    ASSERT_EQ(scene, Title);
    // Playing it back leaves the record as it is.
    const std::vector<uint8_t> before = rec::file_bytes(REPLAY_RECORD_PATH);
    rec::tap_key(rec::frame(), KEY_P);
    title_frame();
    EXPECT_EQ(match.play_mode, Replay);
    EXPECT_EQ(rec::file_bytes(REPLAY_RECORD_PATH), before);
  }
  // A record that lacks a value is no record.
  rec::put_file("partial.txt", std::string("[Match]\nRULES=1\nPLAYER1_HP=5\n"));
  ReplayRecord record{};
  EXPECT_FALSE(read_replay_record("partial.txt", &record));
  EXPECT_FALSE(read_replay_record("missing.txt", &record));
}

TEST_F(ReplayFile, WithoutAReplayFolderAVersusMatchRunsUnrecordedAndPGivesOnlyTheDecideSound) {
  rec::remove_path("replay");
  enter_versus();
  EXPECT_EQ(replay_file.id, -1);
  for (int k = 0; k < 200; k++) {
    if (k % 9 == 0) rec::tap_key(rec::frame(), KEY_D);
    battle_frame();
  }
  EXPECT_FALSE(rec::has_file(REPLAY_PATH));
  EXPECT_FALSE(rec::has_file(REPLAY_RECORD_PATH));
  rec::tap_key(rec::frame(), KEY_R);
  battle_frame();
  ASSERT_EQ(scene, Title);
  idle_frames = 12;
  rec::tap_key(rec::frame(), KEY_P);
  title_frame();
  EXPECT_EQ(scene, Title);
  EXPECT_EQ(idle_frames, 12);
}

TEST_F(ReplayFile, EveryBattleFramePlayedIsOnDiskHoweverTheGameEnds) {
  struct Case {
    const char* name;
    int32_t esc_at, close_at, r_at;  // recording-kit frames; the title is frame 0, battle frame k is frame k
    size_t bytes;
  };
  const Case cases[] = {
      {"Esc before the 11th battle frame", 11, -1, -1, 10},
      {"Esc before the first battle frame", 1, -1, -1, 0},
      {"the window shut after the 10th battle frame", -1, 11, -1, 10},
      {"R on the 10th battle frame, then Esc on the title", 13, -1, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec::reset();
    reset_input();
    write_replay(std::vector<uint8_t>(40, 0x55));
    rec::tap_key(0, KEY_RETURN);
    rec::tap_key(10, KEY_D);  // the last battle frame's byte is 0x02
    if (c.esc_at >= 0) rec::key_down(c.esc_at, KEY_ESCAPE);
    if (c.close_at >= 0) rec::close_window_at(c.close_at);
    if (c.r_at >= 0) rec::tap_key(c.r_at, KEY_R);
    run_frame_loop();
    EXPECT_EQ(replay_file.id, -1);
    const std::vector<uint8_t> bytes = read_replay();
    ASSERT_EQ(bytes.size(), c.bytes);
    if (c.bytes == 10) {
      EXPECT_EQ(bytes.back(), bits::RED_JAB);
    }
  }
}

TEST_F(ReplayFile, EachFrameReachesTheFileWhileTheMatchGoesOn) {
  enter_versus();
  for (int k = 1; k <= 25; k++) {
    if (k % 5 == 0) rec::tap_key(rec::frame(), KEY_UP);
    battle_frame();
    ASSERT_EQ(read_replay().size(), static_cast<size_t>(k));
  }
  ASSERT_NE(replay_file.id, -1);
  EXPECT_EQ(read_replay()[24], bits::BLUE_UPPERCUT);
}

// A recorded versus match played back goes through the very same frames.
TEST_F(ReplayFile, PlayingARecordBackRepeatsTheMatchFrameForFrame) {
  set_start_hp(600, 500);
  struct Snapshot {
    int32_t phase, phase_frame, red_hp, blue_hp, red_state, blue_state, red_wins, blue_wins;
    double drift;
    bool operator==(const Snapshot&) const = default;
  };
  auto snap = [] {
    return Snapshot{match.phase, match.phase_frame, boxers[1].hp, boxers[2].hp, boxers[1].state,
                    boxers[2].state, match.red_wins, match.blue_wins, match.ring_drift};
  };
  const int32_t keys[] = {KEY_D, KEY_S, KEY_A, KEY_W, KEY_RIGHT, KEY_DOWN, KEY_LEFT, KEY_UP};
  enter_versus();
  std::vector<Snapshot> live;
  uint32_t seed = 12345;
  for (int k = 0; k < 3000 && scene == Battle; k++) {
    for (int side = 0; side < 2; side++) {
      seed = seed * 1664525u + 1013904223u;
      if ((seed >> 24) < 40) rec::tap_key(rec::frame(), keys[side * 4 + ((seed >> 8) & 3)]);
    }
    if (k == 2999) rec::tap_key(rec::frame(), KEY_R);
    battle_frame();
    live.push_back(snap());
  }
  ASSERT_EQ(scene, Title);
  EXPECT_GT(live.back().red_wins + live.back().blue_wins, 0) << "the random presses should decide a round";

  rec::tap_key(rec::frame(), KEY_P);
  title_frame();
  ASSERT_EQ(scene, Battle);
  ASSERT_EQ(match.play_mode, Replay);
  std::vector<Snapshot> played;
  for (size_t k = 0; k < live.size(); k++) {
    battle_frame();
    played.push_back(snap());
  }
  EXPECT_TRUE(played == live);
}

}  // namespace
