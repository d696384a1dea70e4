// The input snapshot and the punch reads: keys on the frame they go down, pad codes, priority, pads, replay bytes.
#include <cstring>

#include "app/battle_frame.h"
#include "base/request.h"
#include "app_fixture.h"

namespace {

// Draws nothing; moves the recording kit to the next frame and samples it.
void next_frame() {
  kit_present();
  sample_input();
}

}  // namespace

TEST_F(ShellTest, HeldKeyRequestsOnlyOnTheFrameItGoesDown) {
  rec::key_down(0, KEY_D);  // already down when the game starts: pressed on the first frame
  rec::key_up(60, KEY_D);
  rec::key_down(62, KEY_D);
  const int red = 1;
  sample_input();
  std::vector<int32_t> frames_with_jab;
  for (int32_t f = 0; f < 64; f++) {
    const int32_t jab = read_jab(red);
    if (jab) frames_with_jab.push_back(f);
    read_action(live_requests(red));  // the other reads of the frame take nothing away from the snapshot
    read_uppercut(red);
    EXPECT_EQ(read_jab(red), jab);
    next_frame();
  }
  EXPECT_EQ(frames_with_jab, (std::vector<int32_t>{0, 62}));
}

TEST_F(ShellTest, HeldPadButtonRequestsEveryFrameAndOnRelease) {
  rec::set_pad_count(1);
  input.pad_count = 1;
  rec::pad_bits(1, 1, 0x20);  // button 2: the jab
  rec::pad_bits(5, 1, 0);
  const int red = 1;
  const int32_t expected[] = {0, 1, 3, 3, 3, 2, 0};
  sample_input();
  for (int32_t f = 0; f < 7; f++) {
    EXPECT_EQ(read_pad(1, 3), expected[f]) << f;
    EXPECT_EQ(read_jab(red), expected[f]) << f;
    EXPECT_EQ(read_action(live_requests(red)), expected[f] ? ActionJab : ActionNone) << f;
    next_frame();
  }
}

TEST_F(ShellTest, PunchPriorityIsUppercutHookStraightJab) {
  struct Case { std::vector<int32_t> red_keys; uint32_t pad_bits; int32_t expected; };
  const Case cases[] = {
    {{KEY_W, KEY_D}, 0x10 | 0x20, ActionUppercut},
    {{KEY_A, KEY_S}, 0x80 | 0x40, ActionHook},
    {{KEY_S, KEY_D}, 0x40 | 0x20, ActionStraight},
    {{KEY_D}, 0x20, ActionJab},
    {{KEY_W, KEY_A, KEY_S, KEY_D}, 0xF0, ActionUppercut},
    {{KEY_A, KEY_D}, 0x80 | 0x20, ActionHook},
    {{}, 0x0F, ActionNone},  // directions alone are no punch
  };
  // Blue's arrow keys stand where Red's W, A, S, D do.
  auto arrow = [](int32_t key) {
    return key == KEY_W ? KEY_UP : key == KEY_A ? KEY_LEFT : key == KEY_S ? KEY_DOWN : KEY_RIGHT;
  };
  for (const auto& c : cases) {
    for (int32_t pads : {0, 2}) {
      rec::reset();
      reset_input();
      rec::set_pad_count(pads);
      input.pad_count = pads;
      for (int32_t k : c.red_keys) {
        rec::tap_key(0, k);
        rec::tap_key(0, arrow(k));
      }
      rec::pad_bits(0, 1, c.pad_bits);
      rec::pad_bits(0, 2, c.pad_bits);
      sample_input();
      EXPECT_EQ(read_action(live_requests(1)), c.expected) << "pads " << pads << " bits " << c.pad_bits;
      EXPECT_EQ(read_action(live_requests(2)), c.expected) << "pads " << pads << " bits " << c.pad_bits;
    }
  }
}

// Every one of the sixteen nibbles asks for its strongest punch, whatever else is set with it, and each side reads
// its own half of the byte only.
TEST_F(ShellTest, EveryNibbleAsksForItsStrongestPunch) {
  auto strongest = [](uint32_t nibble) {
    if (nibble & REQUEST_UPPERCUT) return int32_t{ActionUppercut};
    if (nibble & REQUEST_HOOK) return int32_t{ActionHook};
    if (nibble & REQUEST_STRAIGHT) return int32_t{ActionStraight};
    if (nibble & REQUEST_JAB) return int32_t{ActionJab};
    return int32_t{ActionNone};
  };
  for (uint32_t red = 0; red < 16; red++) {
    EXPECT_EQ(read_action(static_cast<uint8_t>(red)), strongest(red)) << red;
    EXPECT_EQ(read_action(static_cast<uint8_t>(red | 0xF0u)), strongest(red)) << "the high bits are not read";
    for (uint32_t blue = 0; blue < 16; blue++) {
      const uint8_t byte = pack_requests(static_cast<uint8_t>(red), static_cast<uint8_t>(blue));
      EXPECT_EQ(read_action(side_requests(byte, 1)), strongest(red)) << red << " " << blue;
      EXPECT_EQ(read_action(side_requests(byte, 2)), strongest(blue)) << red << " " << blue;
    }
  }
}

TEST_F(ShellTest, SidesWithAPadIgnoreTheirKeys) {
  struct Case { int32_t pads; int32_t red_by_keys; int32_t red_by_pad; int32_t blue_by_keys; int32_t blue_by_pad; };
  const Case cases[] = {
    {0, ActionJab, ActionNone, ActionJab, ActionNone},
    {1, ActionNone, ActionUppercut, ActionJab, ActionNone},
    {2, ActionNone, ActionUppercut, ActionNone, ActionHook},
  };
  for (const auto& c : cases) {
    for (bool by_pad : {false, true}) {
      rec::reset();
      reset_input();
      rec::set_pad_count(c.pads);
      input.pad_count = c.pads;
      if (by_pad) {
        rec::pad_bits(0, 1, 0x10);
        rec::pad_bits(0, 2, 0x80);
      } else {
        rec::tap_key(0, KEY_D);
        rec::tap_key(0, KEY_RIGHT);
      }
      for (int32_t k : {KEY_ESCAPE, KEY_RETURN, KEY_P, KEY_R}) rec::tap_key(0, k);
      sample_input();
      EXPECT_EQ(read_action(live_requests(1)), by_pad ? c.red_by_pad : c.red_by_keys) << c.pads << by_pad;
      EXPECT_EQ(read_action(live_requests(2)), by_pad ? c.blue_by_pad : c.blue_by_keys) << c.pads << by_pad;
      for (int32_t k : {KEY_ESCAPE, KEY_RETURN, KEY_P, KEY_R}) EXPECT_EQ(key_pressed(k), 1) << k;
    }
  }
}

TEST_F(ShellTest, PadCountIsFixedAtLoading) {
  struct Case { int32_t at_load; int32_t later; int32_t red_jab_by_key; };
  // Plugged in after loading: never used, keys go on working. Lost after loading: the keys do not take over.
  const Case cases[] = {{0, 2, 1}, {1, 0, 0}};
  for (const auto& c : cases) {
    rec::reset();
    rec::set_pad_count(c.at_load);
    load_game();
    rec::set_pad_count(c.later);
    rec::pad_bits(0, 1, 0x20);
    rec::tap_key(rec::frame(), KEY_D);
    sample_input();
    EXPECT_EQ(input.pad_count, c.at_load);
    EXPECT_EQ(read_jab(1), c.red_jab_by_key) << c.at_load;
    unload_game();
  }
}

// The frame's requests come from the replay file in playback and from the controls in a versus match; the byte's
// nibbles turn into Actions by the same priority either way.
TEST_F(ShellTest, PlaybackTakesTheReplayByteNotTheControls) {
  struct Case { uint8_t byte; int32_t red; int32_t blue; };
  const Case cases[] = {
    {0x00, ActionNone, ActionNone}, {0x01, ActionUppercut, ActionNone}, {0x02, ActionJab, ActionNone},
    {0x04, ActionStraight, ActionNone}, {0x08, ActionHook, ActionNone}, {0x0F, ActionUppercut, ActionNone},
    {0x0E, ActionHook, ActionNone}, {0x06, ActionStraight, ActionNone}, {0x10, ActionNone, ActionUppercut},
    {0x20, ActionNone, ActionJab}, {0x40, ActionNone, ActionStraight}, {0x80, ActionNone, ActionHook},
    {0xA5, ActionUppercut, ActionHook}, {0x6C, ActionHook, ActionStraight},
  };
  std::vector<uint8_t> file;
  for (const auto& c : cases) file.push_back(c.byte);
  rec::tap_key(0, KEY_W);  // live keys play no part in playback
  rec::tap_key(0, KEY_UP);
  sample_input();
  for (PlayMode mode : {Replay, Demo}) {
    rec::put_file(REPLAY_PATH, file);
    ASSERT_EQ(open_replay_for_playback(), 0);
    match.play_mode = mode;
    for (const auto& c : cases) {
      const BattleRequests requests = battle_requests();
      EXPECT_EQ(requests.byte, c.byte);
      EXPECT_EQ(requests.leave, 0);
      EXPECT_EQ(read_action(side_requests(requests.byte, 1)), c.red) << int(c.byte);
      EXPECT_EQ(read_action(side_requests(requests.byte, 2)), c.blue) << int(c.byte);
    }
    EXPECT_EQ(read_uppercut(1), 1);  // the single reads stay live
    release_replay_file();
  }
  match.play_mode = Versus;
  EXPECT_EQ(battle_requests().byte, 0x11) << "a versus frame takes the live uppercuts";
}

TEST_F(ShellTest, ReadPadGivesSticksAndCodesOfItsSideOnly) {
  rec::set_pad_count(2);
  input.pad_count = 2;
  rec::pad_stick(0, 1, -1000, 250);
  rec::pad_stick(0, 2, 700, -40);
  rec::pad_bits(0, 2, 0x40);
  sample_input();
  EXPECT_EQ(read_pad(1, 0), -1000);
  EXPECT_EQ(read_pad(1, 1), 250);
  EXPECT_EQ(read_pad(2, 0), 700);
  EXPECT_EQ(read_pad(2, 1), -40);
  EXPECT_EQ(read_pad(2, 4), 1);
  EXPECT_EQ(read_pad(1, 4), 0);
  for (int side : {0, 3, -1})
    for (int index = 0; index < 6; index++) EXPECT_EQ(read_pad(side, index), 0);
  EXPECT_EQ(read_pad(2, 6), 0);
  EXPECT_EQ(key_pressed(-1), 0);
  EXPECT_EQ(key_pressed(256), 0);
}

// A frame with no key and no pad button down, now or in the last frame, is idle: battle frames skip every key read
// then. Over taps, holds, a pad held and let go and a stick pushed, an idle frame must be one in which no read
// answers, and the battle's leave must come out as the full reads give it.
TEST_F(ShellTest, IdleFramesAreExactlyThoseNoReadAnswers) {
  for (int32_t pads : {0, 1, 2}) {
    rec::reset();
    reset_input();
    rec::set_pad_count(pads);
    input.pad_count = pads;
    rec::tap_key(2, KEY_R);
    rec::key_down(5, KEY_RETURN);
    rec::key_up(8, KEY_RETURN);
    rec::tap_key(11, KEY_D);
    rec::tap_key(11, KEY_RIGHT);
    rec::pad_bits(14, 1, 0x20);  // the jab held three frames, answering again on its release
    rec::pad_bits(17, 1, 0);
    rec::pad_bits(20, 2, 0x01);  // a direction bit alone
    rec::pad_bits(21, 2, 0);
    rec::pad_stick(23, 1, 30000, -30000);  // a stick asks for nothing
    sample_input();
    int32_t answered = 0;
    for (int32_t f = 0; f < 26; f++) {
      int32_t any = 0;
      for (int32_t k = 0; k < 256; k++) any |= key_pressed(k);
      for (int side = 1; side <= 2; side++) {
        for (int32_t i = 2; i <= 5; i++) any |= read_pad(side, i);
        any |= read_jab(side) | read_uppercut(side) | read_hook(side) | read_straight(side);
      }
      if (!input.active) {
        EXPECT_EQ(any, 0) << "pads " << pads << " frame " << f;
      }
      answered += any != 0;
      for (PlayMode mode : {Replay, Versus}) {
        match.play_mode = mode;
        const bool watching = mode != Versus;
        const bool leave = key_pressed(KEY_R) || (watching && (read_jab(1) || read_jab(2) || key_pressed(KEY_RETURN)));
        EXPECT_EQ(battle_requests().leave, leave ? 1 : 0) << "pads " << pads << " frame " << f << " mode " << mode;
      }
      next_frame();
    }
    EXPECT_GE(answered, 3) << "the script presses something in several frames (pads " << pads << ")";
  }
  match.play_mode = Versus;
}

// Playback reads the file ahead in blocks: every frame must play the byte a byte-by-byte read gives, across the
// block's end, past the end of the file, with bytes that reach the file after its end was read, after the file is
// opened again halfway, and when a tool opens a file of its own in the replay's place.
TEST_F(ShellTest, PlaybackPlaysEveryByteInOrderAcrossBlocks) {
  auto bytes_from = [](uint32_t seed, size_t size) {
    std::vector<uint8_t> b(size);
    for (uint8_t& x : b) x = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    return b;
  };
  const std::vector<uint8_t> file = bytes_from(1, 70000);  // more than one block
  const std::vector<uint8_t> other = bytes_from(2, 300);
  auto play = [](size_t frames) {
    std::vector<uint8_t> got;
    for (size_t k = 0; k < frames; k++) {
      got.push_back(battle_requests().byte);
      play_replay_frame(got.back());
    }
    return got;
  };
  auto slice = [](const std::vector<uint8_t>& b, size_t from, size_t to) {
    return std::vector<uint8_t>(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(to));
  };
  match.play_mode = Replay;

  rec::put_file(REPLAY_PATH, file);
  ASSERT_EQ(open_replay_for_playback(), 0);
  EXPECT_EQ(play(40000), slice(file, 0, 40000));
  ASSERT_EQ(open_replay_for_playback(), 0);
  EXPECT_TRUE(play(70000) == file) << "opened again, the file plays from its start";
  EXPECT_EQ(play(3), std::vector<uint8_t>(3, file.back())) << "past the end the last byte stands";

  std::vector<uint8_t> grown = file;
  grown.insert(grown.end(), other.begin(), other.end());
  rec::put_file(REPLAY_PATH, grown);
  EXPECT_EQ(play(300), other) << "bytes that reach the file later still play";

  ASSERT_EQ(open_replay_for_playback(), 0);
  EXPECT_EQ(play(100), slice(file, 0, 100));
  release_replay_file();  // with most of a block still unplayed
  rec::put_file("other.dat", other);
  replay_file = kit_open_file("other.dat", FILE_READ);
  EXPECT_EQ(play(300), other) << "a file opened in the replay's place plays from its own start";
  release_replay_file();
  EXPECT_EQ(play(2), std::vector<uint8_t>(2, other.back())) << "with no file the last byte stands";
  match.play_mode = Versus;
}
