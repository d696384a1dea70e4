// The SDL kit's sounds on the real mixer, heard through SDL's disk audio driver: volumes, overlapping buffers,
// looping streams, the three file formats, bad files, no device, and the directory search.
#include <algorithm>
#include <fstream>

#include "sound_capture.h"

using namespace sndtest;

namespace {

// Plays sounds made on the spot and judges the kit by the samples that reach a raw capture file. A
// playing test writes its WAV into the fixture's fresh folder, opens a capture, loads and plays,
// lets output run on with wait_output, then measures what close_and_read returns. The position
// from frames_out is handed from wait to wait, so that plays follow each other at known distances.
// The sound data type is kit-wide and outlasts a test, so teardown sets it back after closing the
// sound side. The volume mapping and the directory search are checked by return values alone, with
// no capture.
class SdlSound : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test builds paths on an
    // empty folder name.
    dir = temp_folder();
    ASSERT_FALSE(dir.empty());
    raw = dir + "/out.raw";
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body early with the capture still open, so the close is
    // repeated here, before the folder that holds the capture file goes.
    sdlk_sound_close();
    kit_set_sound_data_type(SOUND_DECODED);
    run("rm -rf '" + dir + "'");
  }
  std::string dir, raw;
};

TEST(SdlSoundVolume, MapsTheKitScaleOntoTheMixerNeverDecreasing) {
  EXPECT_EQ(sdlk_mixer_volume(-100000), 0);
  EXPECT_EQ(sdlk_mixer_volume(0), 0);
  // The lowest step must stay audible: plain scaling, 1 * 128 / 255 in whole numbers, would round
  // it down to silence.
  EXPECT_GE(sdlk_mixer_volume(1), 1);
  EXPECT_EQ(sdlk_mixer_volume(255), MIX_MAX_VOLUME);
  EXPECT_EQ(sdlk_mixer_volume(256), MIX_MAX_VOLUME);
  EXPECT_EQ(sdlk_mixer_volume(2147483647), MIX_MAX_VOLUME);
  // The walk runs on past 255 to 300, so a drop at the point where the scale is capped would show
  // as well.
  for (int v = 1; v <= 300; v++) EXPECT_GE(sdlk_mixer_volume(v), sdlk_mixer_volume(v - 1)) << v;
  EXPECT_LT(sdlk_mixer_volume(128), MIX_MAX_VOLUME);
}

TEST_F(SdlSound, FullVolumePlaysAtTheFilesLevelAndZeroIsSilent) {
  write_wav(dir + "/block.wav", level_block(8000, 0.2));
  ASSERT_TRUE(open_capture(raw));
  const KitSound full = kit_load_sound((dir + "/block.wav").c_str(), 3, -1);
  const KitSound silent = kit_load_sound((dir + "/block.wav").c_str(), 3, -1);
  const KitSound half = kit_load_sound((dir + "/block.wav").c_str(), 3, -1);
  ASSERT_GE(full.id, 0);
  ASSERT_GE(silent.id, 0);
  ASSERT_GE(half.id, 0);
  kit_set_sound_volume(255, full);
  kit_set_sound_volume(0, silent);
  kit_set_sound_volume(128, half);

  // Each play is followed by 0.5 seconds of output, longer than the 0.2 second block, so the three
  // plays cannot overlap.
  int64_t at = frames_out(raw);
  EXPECT_EQ(kit_play_sound(full, PLAY_BACK, 1), 0);
  at = wait_output(raw, at, 0.5);
  EXPECT_EQ(kit_play_sound(silent, PLAY_BACK, 1), 0);
  at = wait_output(raw, at, 0.5);
  EXPECT_EQ(kit_play_sound(half, PLAY_BACK, 1), 0);
  wait_output(raw, at, 0.5);
  const std::vector<int16_t> out = close_and_read(raw);

  // One block at the file's own level, then a softer one, nothing else.
  const size_t block = size_t(0.2 * RATE);
  // A peak of exactly 8000 shows two things: full volume leaves the samples unchanged, and no two
  // blocks were mixed on top of each other.
  EXPECT_EQ(peak(out), 8000);
  EXPECT_EQ(count_level(out, 8000), block);
  // The expected soft level follows the mixer's own whole-number scaling: a mixer volume of 64 out
  // of 128 would give 4000.
  const int quiet = 8000 * sdlk_mixer_volume(128) / MIX_MAX_VOLUME;
  EXPECT_EQ(count_level(out, quiet), block);
  // Every sample outside the two blocks must be exactly zero, which leaves no room for clicks,
  // fades or a faint trace of the silent play.
  EXPECT_EQ(size_t(std::count(out.begin(), out.end(), int16_t(0))), out.size() - 2 * block);
  // The soft block comes last: the silent play left a whole block's length of nothing between them.
  size_t first_quiet = 0;
  while (first_quiet < out.size() && out[first_quiet] != quiet) first_quiet++;
  // Ends up one past the last loud sample, so first_quiet - last_loud is the length of the gap
  // between the two blocks.
  size_t last_loud = out.size();
  while (last_loud > 0 && out[last_loud - 1] != 8000) last_loud--;
  EXPECT_GT(first_quiet, last_loud + block);
}

// The sound is loaded with three buffers and played four times, about 0.1 seconds apart, while a
// block lasts 0.6 seconds. All three buffers are therefore still busy when the fourth play comes
// at about 0.3 seconds.
TEST_F(SdlSound, ThreeBuffersOverlapAndAFourthPlayRestartsTheOldest) {
  write_wav(dir + "/block.wav", level_block(4000, 0.6));
  ASSERT_TRUE(open_capture(raw));
  const KitSound s = kit_load_sound((dir + "/block.wav").c_str(), 3, -1);
  ASSERT_GE(s.id, 0);
  kit_set_sound_volume(255, s);
  int64_t at = frames_out(raw);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(kit_play_sound(s, PLAY_BACK, 1), 0);
    at = wait_output(raw, at, 0.1);
  }
  wait_output(raw, at, 0.8);
  const std::vector<int16_t> out = close_and_read(raw);

  // Three copies sound together; a fourth never joins them, it takes the first one's place.
  EXPECT_EQ(peak(out), 12000);
  // The level climbs by 4000 with each of the first three plays. Each step lasts about 0.1
  // seconds, and asking for only half of that allows for uneven timing.
  for (int level : {4000, 8000, 12000}) EXPECT_GT(count_level(out, level), size_t(0.05 * RATE)) << level;
  // The restarted buffer runs a full length after the fourth play: about 0.3 + 0.6 seconds in all.
  const auto [first, last] = sounding_span(out, 0);
  // Without the restart the third play would end the sound at about 0.2 + 0.6 = 0.8 seconds, so a
  // longer span proves that the fourth one ran.
  EXPECT_GT(last - first, size_t(0.8 * RATE));
}

TEST_F(SdlSound, ALoopedOggStreamRepeatsUntilStopped) {
  write_wav(dir + "/tone.wav", tone(440, 8000, 0.25));
  if (!run("oggenc -Q -o '" + dir + "/tone.ogg' '" + dir + "/tone.wav'")) GTEST_SKIP() << "oggenc is missing";
  ASSERT_TRUE(open_capture(raw));
  // The type is chosen before the load, as it belongs to no handle and is meant for the sounds
  // loaded after it.
  kit_set_sound_data_type(SOUND_STREAMED);
  const KitSound s = kit_load_sound((dir + "/tone.ogg").c_str(), 3, -1);
  ASSERT_GE(s.id, 0);
  // 256 is one above the top of the scale and counts as full volume.
  kit_set_sound_volume(256, s);
  int64_t at = frames_out(raw);
  EXPECT_EQ(kit_play_sound(s, PLAY_LOOP, 1), 0);
  at = wait_output(raw, at, 1.3);
  kit_stop_sound(s);
  kit_stop_sound(s);  // stopping again does nothing
  wait_output(raw, at, 0.4);
  const std::vector<int16_t> out = close_and_read(raw);

  const auto [first, last] = sounding_span(out, 200);
  EXPECT_GT(last - first, size_t(1.0 * RATE));  // four lengths and more
  EXPECT_GT(out.size() - last, size_t(0.3 * RATE));  // silent once stopped
  EXPECT_GT(peak(out), 6000);
  // No gap at the joins: a tone never rests near zero for longer than a few milliseconds.
  size_t quiet_run = 0, longest = 0;
  // Counts the longest stretch of samples within 200 of zero. At 440 Hz the tone crosses zero
  // about every 1.1 ms and moves on at once, so 5 ms of quiet could only be a hole where one pass
  // ends and the next begins.
  for (size_t i = first; i < last; i++) {
    quiet_run = std::abs(int(out[i])) < 200 ? quiet_run + 1 : 0;
    longest = std::max(longest, quiet_run);
  }
  EXPECT_LT(longest, size_t(0.005 * RATE));
}

TEST_F(SdlSound, WavOggAndMp3PlayDecodedAndStreamed) {
  write_wav(dir + "/t.wav", tone(330, 9000, 0.3));
  if (!run("oggenc -Q -o '" + dir + "/t.ogg' '" + dir + "/t.wav'") ||
      !run("lame --quiet '" + dir + "/t.wav' '" + dir + "/t.mp3'"))
    GTEST_SKIP() << "oggenc or lame is missing";
  struct Case { const char* file; int32_t type; };
  const Case cases[] = {{"t.wav", SOUND_DECODED}, {"t.ogg", SOUND_DECODED}, {"t.mp3", SOUND_DECODED},
                        {"t.wav", SOUND_STREAMED}, {"t.ogg", SOUND_STREAMED}, {"t.mp3", SOUND_STREAMED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.type == SOUND_STREAMED ? " streamed" : " decoded"));
    // The type is part of the name because each sound file is played twice; without it the
    // streamed run would share its capture with the decoded one.
    const std::string out_file = dir + "/out-" + c.file + std::to_string(c.type) + ".raw";
    ASSERT_TRUE(open_capture(out_file));
    kit_set_sound_data_type(c.type);
    const KitSound s = kit_load_sound((dir + "/" + c.file).c_str(), 1, -1);
    ASSERT_GE(s.id, 0);
    kit_set_sound_volume(255, s);
    const int64_t at = frames_out(out_file);
    EXPECT_EQ(kit_play_sound(s, PLAY_BACK, 1), 0);
    wait_output(out_file, at, 0.6);
    kit_delete_sound(s);
    const std::vector<int16_t> out = close_and_read(out_file);
    EXPECT_GT(peak(out), 6000);
    // The threshold of 300 keeps faint coding noise around the tone out of the span.
    const auto [first, last] = sounding_span(out, 300);
    // The bounds lie around the tone's 0.3 seconds: wide enough for edges softened or padded by
    // the lossy formats, too narrow for a cut-off sound or a second pass.
    EXPECT_GT(last - first, size_t(0.25 * RATE));  // the whole sound, once
    EXPECT_LT(last - first, size_t(0.4 * RATE));
  }
}

TEST_F(SdlSound, BadFilesGiveMinusOneAndTheRestStillPlays) {
  write_wav(dir + "/good.wav", level_block(5000, 0.2));
  write_wav(dir + "/tone.wav", tone(440, 8000, 0.3));
  // Without the encoder only the damaged Ogg case is dropped; the rest of the test still runs.
  const bool have_ogg = run("oggenc -Q -o '" + dir + "/tone.ogg' '" + dir + "/tone.wav'");
  {
    std::ofstream(dir + "/garbage.wav", std::ios::binary) << "RIFF\x24\x00\x00\x00WAVEfmt junk junk junk";
    std::ofstream(dir + "/empty.wav", std::ios::binary);
    std::ofstream(dir + "/noise.ogg", std::ios::binary) << "OggS this is not a vorbis stream at all";
    // A WAV whose format block claims zero channels and an absurd block size.
    std::ofstream f(dir + "/badfmt.wav", std::ios::binary);
    const char head[] = "RIFF\x28\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x00\x00\x44\xac\x00\x00"
                        "\xff\xff\xff\xff\xff\xff\x10\x00data\x04\x00\x00\x00\x01\x02\x03\x04";
    // The length is given because head contains zero bytes; the one taken off is the literal's own
    // terminator.
    f.write(head, sizeof head - 1);
  }
  if (have_ogg) {
    // A real Ogg stream with its setup headers overwritten.
    std::fstream f(dir + "/tone.ogg", std::ios::binary | std::ios::in | std::ios::out);
    // Opening for both reading and writing keeps the file's contents, so only bytes 60 to 459
    // change and the file still begins like an Ogg stream.
    f.seekp(60);
    const std::string junk(400, '\x5a');
    f.write(junk.data(), std::streamsize(junk.size()));
  }
  ASSERT_TRUE(open_capture(raw));
  std::vector<std::string> bad = {"missing.wav", "garbage.wav", "empty.wav", "badfmt.wav", "noise.ogg",
                                  "missing.ogg", "no-folder/x.wav"};
  if (have_ogg) bad.push_back("tone.ogg");
  // Each bad file is asked for in both ways, since a refusal when decoding says nothing about
  // streaming.
  for (int32_t type : {int32_t(SOUND_DECODED), int32_t(SOUND_STREAMED)}) {
    kit_set_sound_data_type(type);
    for (const std::string& name : bad) EXPECT_EQ(kit_load_sound((dir + "/" + name).c_str(), 3, -1).id, -1) << name;
  }
  EXPECT_EQ(kit_load_sound(nullptr, 3, -1).id, -1);
  // Calls on -1 or on a handle never given out do nothing.
  for (KitSound h : {NO_SOUND, KitSound{12345}}) {
    kit_set_sound_volume(255, h);
    EXPECT_EQ(kit_play_sound(h, PLAY_BACK, 1), -1);
    kit_stop_sound(h);
    kit_delete_sound(h);
  }
  kit_set_sound_data_type(SOUND_DECODED);
  // Loaded on the same open device after all the refusals, to show that none of them spoiled it.
  const KitSound good = kit_load_sound((dir + "/good.wav").c_str(), 3, -1);
  ASSERT_GE(good.id, 0);
  kit_set_sound_volume(255, good);
  const int64_t at = frames_out(raw);
  EXPECT_EQ(kit_play_sound(good, PLAY_BACK, 1), 0);
  wait_output(raw, at, 0.4);
  const std::vector<int16_t> out = close_and_read(raw);
  // The exact count means the block was heard once, whole and at its own level.
  EXPECT_EQ(count_level(out, 5000), size_t(0.2 * RATE));
}

TEST_F(SdlSound, DeletedHandlesFallSilentAndAreNotReused) {
  write_wav(dir + "/block.wav", level_block(3000, 1.0));
  ASSERT_TRUE(open_capture(raw));
  const KitSound a = kit_load_sound((dir + "/block.wav").c_str(), 2, -1);
  ASSERT_GE(a.id, 0);
  kit_set_sound_volume(255, a);
  int64_t at = frames_out(raw);
  kit_play_sound(a, PLAY_LOOP, 1);
  at = wait_output(raw, at, 0.2);
  kit_delete_sound(a);
  // Loading straight after the delete is when a freed number would most likely be given out again;
  // the old handle would then control the new sound.
  const KitSound b = kit_load_sound((dir + "/block.wav").c_str(), 2, -1);
  EXPECT_NE(b.id, a.id);
  EXPECT_EQ(kit_play_sound(a, PLAY_BACK, 1), -1);
  wait_output(raw, at, 0.5);
  const std::vector<int16_t> out = close_and_read(raw);
  const auto [first, last] = sounding_span(out, 0);
  // About 0.2 seconds were heard before the delete. Had the stale play reached the new sound, its
  // block would have filled the 0.5 second wait too and made the span about 0.7.
  EXPECT_LT(last - first, size_t(0.6 * RATE));  // the loop ended with its handle, well before the block's length
}

TEST_F(SdlSound, WithoutAnAudioDeviceEverythingDoesNothing) {
  write_wav(dir + "/block.wav", level_block(3000, 0.1));
  // SDL has no audio driver of this name, so opening the device fails and the calls below run
  // without a mixer.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  sdlk_sound_open();
  for (int32_t type : {int32_t(SOUND_DECODED), int32_t(SOUND_STREAMED)}) {
    kit_set_sound_data_type(type);
    const KitSound s = kit_load_sound((dir + "/block.wav").c_str(), 3, -1);
    EXPECT_EQ(s.id, -1);
    kit_set_sound_volume(255, s);
    EXPECT_EQ(kit_play_sound(s, PLAY_LOOP, 1), -1);
    kit_stop_sound(s);
    kit_delete_sound(s);
  }
  sdlk_sound_close();
  sdlk_sound_close();  // a second close is harmless
}

TEST_F(SdlSound, FindListsMatchingRegularFilesInByteOrderIgnoringTheCaseOfLetters) {
  const std::string bgm = dir + "/bgm";
  ASSERT_EQ(mkdir(bgm.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((bgm + "/folder.mp3").c_str(), 0755), 0);
  // At 44 characters the name needs a buffer of 45, so it is left out at capacity 32 and listed at
  // 64.
  const std::string long_name = std::string(40, 'q') + ".mp3";
  for (const char* n : {"b.mp3", "a.Mp3", "Z.mp3", "A.MP3", "c.ogg", "mp3", "x.mp3.txt", "\xc3\xa9.mp3",
                               long_name.c_str()})
    std::ofstream(bgm + "/" + std::string(n)) << "x";

  // The wanted lists are in byte order: capitals come before small letters, and the accented name,
  // which starts with byte 0xC3, comes last. That name is missing from the "?" case because its
  // letter takes two bytes, and from capacity 6 because its six bytes leave no room for the end.
  struct Case { std::string pattern; size_t capacity; std::vector<std::string> want; };
  const std::vector<Case> cases = {
      {bgm + "/*.mp3", 32, {"A.MP3", "Z.mp3", "a.Mp3", "b.mp3", "\xc3\xa9.mp3"}},
      {bgm + "/*.mp3", 64, {"A.MP3", "Z.mp3", "a.Mp3", "b.mp3", long_name, "\xc3\xa9.mp3"}},
      {bgm + "/*.OGG", 32, {"c.ogg"}},
      {bgm + "/?.mp3", 32, {"A.MP3", "Z.mp3", "a.Mp3", "b.mp3"}},
      {bgm + "/*.wav", 32, {}},
      {dir + "/nowhere/*.mp3", 32, {}},
      {bgm + "/*.mp3", 6, {"A.MP3", "Z.mp3", "a.Mp3", "b.mp3"}},  // five bytes and the end fit
      {bgm + "/*.mp3", 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern + " capacity " + std::to_string(c.capacity));
    std::vector<char> name(c.capacity, '\0');
    std::vector<std::string> got;
    const KitSearch search = kit_find_first(c.pattern.c_str(), name.data(), name.size());
    if (search.id != -1) {
      got.push_back(name.data());
      while (kit_find_next(search, name.data(), name.size()) == 0) got.push_back(name.data());
      // Asking again after the last name must give -1 again, not start over.
      EXPECT_EQ(kit_find_next(search, name.data(), name.size()), -1);
      kit_find_close(search);
      EXPECT_EQ(kit_find_next(search, name.data(), name.size()), -1);  // a closed search gives nothing
    }
    EXPECT_EQ(got, c.want);
  }
}

}  // namespace
