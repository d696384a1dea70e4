// Background music: the track list and its limits, the random pick, stopping and releasing, and the generator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings.h"
#include "audio/music.h"
#include "game_fixture.h"
#include "kit_record.h"
#include "platform/kit.h"

namespace {

// Builds n names from stem, number and extension: numbered("a", 3, ".mp3") gives a100.mp3,
// a101.mp3 and a102.mp3. Counting from 100 keeps the numbers at three digits for the sizes used
// here, so sorting by name and by number agree.
std::vector<std::string> numbered(const char* stem, int n, const char* ext) {
  std::vector<std::string> names;
  for (int i = 0; i < n; i++) names.push_back(std::string(stem) + std::to_string(100 + i) + ext);
  return names;
}

// Goes from each handle in the list back to the path the recorder saw loaded, so that comparing
// with a list of paths checks both which tracks were taken and their order.
std::vector<std::string> loaded_paths() {
  std::vector<std::string> paths;
  for (int32_t i = 0; i < music_list.count; i++) paths.push_back(rec::sound_path(music_list.handles[i].id));
  return paths;
}

class MusicTest : public GameTest {};

TEST_F(MusicTest, ListsMp3TracksFirstThenOggUpToFifty) {
  struct Case {
    const char* what;
    int mp3, ogg;          // files in the folder
    // Together these are 50 at most, and Ogg files only get what the MP3s leave: 49 and 3 give 49
    // and 1, 60 and 1 give 50 and 0.
    int want_mp3, want_ogg;  // tracks expected in the list
  };
  const Case cases[] = {
      {"three and two", 3, 2, 3, 2},
      {"sixty and one", 60, 1, 50, 0},
      {"forty-nine and three", 49, 3, 49, 1},
      {"fifty and none", 50, 0, 50, 0},
      {"none and two", 0, 2, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rec::reset();
    // music_list is a global, so the tracks of the case before must go before the next load. The
    // delete_sound calls this may record do not disturb the count of load_sound below.
    release_music_list();
    settings.BGM_VOLUME = 100;
    // The folder lists Ogg and other files before and between the MP3s: the order comes from the searches.
    std::vector<std::string> folder = numbered("b", c.ogg, ".ogg");
    folder.push_back("readme.txt");
    for (const std::string& n : numbered("a", c.mp3, ".mp3")) folder.push_back(n);
    rec::set_directory("sound/bgm", folder);
    load_music_list();

    std::vector<std::string> want;
    for (int i = 0; i < c.want_mp3; i++) want.push_back("sound/bgm/a" + std::to_string(100 + i) + ".mp3");
    for (int i = 0; i < c.want_ogg; i++) want.push_back("sound/bgm/b" + std::to_string(100 + i) + ".ogg");
    EXPECT_EQ(music_list.count, int32_t(want.size()));
    EXPECT_EQ(loaded_paths(), want);
    EXPECT_EQ(rec::calls_of("load_sound").size(), want.size());  // nothing past the limit is even opened
    for (int32_t i = 0; i < music_list.count; i++) {
      EXPECT_TRUE(rec::sound_streamed(music_list.handles[i].id));
      // The setting is a percentage and the kit's full volume is 256, so 100 becomes 256 here and
      // 50 becomes 128 in the next test.
      EXPECT_EQ(rec::sound_volume(music_list.handles[i].id), 256);
    }
    // The slots past the count must read as -1, the same mark a failed load leaves, and not hold
    // leftover values.
    for (int32_t i = music_list.count; i < MUSIC_MAX; i++) EXPECT_EQ(music_list.handles[i].id, -1);
  }
}

TEST_F(MusicTest, SetsStreamingBeforeLoadingAndEachVolumeRightAfterItsLoad) {
  settings.BGM_VOLUME = 50;
  rec::set_directory("sound/bgm", {"x.mp3", "y.ogg"});
  rec::fail_path("sound/bgm/x.mp3");
  load_music_list();
  // The whole log is compared, so an added or reordered kit call fails here. The data type is set
  // once, ahead of both searches; the MP3 search is finished before the Ogg search begins.
  EXPECT_EQ(rec::ops(), (std::vector<std::string>{"set_sound_data_type", "find_first", "load_sound",
                                                  "set_sound_volume", "find_first", "load_sound",
                                                  "set_sound_volume"}));
  EXPECT_EQ(rec::calls()[0].args[0], double(SOUND_STREAMED));
  EXPECT_EQ(rec::calls_of("find_first")[0].text, "sound/bgm/*.mp3");
  EXPECT_EQ(rec::calls_of("find_first")[1].text, "sound/bgm/*.ogg");
  EXPECT_EQ(rec::calls_of("load_sound")[0].args, (std::vector<double>{3, -1, -1}));
  // The failed track keeps its place in the list, as -1.
  ASSERT_EQ(music_list.count, 2);
  EXPECT_EQ(music_list.handles[0].id, -1);
  // The volume call is made for the failed load too, with -1 as its handle; 128 is half of 256.
  EXPECT_EQ(rec::calls_of("set_sound_volume")[0].args, (std::vector<double>{128, -1}));
  EXPECT_EQ(rec::sound_volume(music_list.handles[1].id), 128);
}

TEST_F(MusicTest, AMissingFolderGivesAnEmptyListAndNoDraw) {
  load_music_list();
  EXPECT_EQ(music_list.count, 0);
  seed_random(5489);
  // Dropping the calls made by the load leaves the log to the two calls below, so an empty log
  // means neither of them reached the kit.
  rec::clear_log();
  play_random_music();
  stop_all_music();
  EXPECT_TRUE(rec::calls().empty());
  EXPECT_EQ(next_random(), 3499211612u);  // still the first output: play_random_music drew nothing
}

TEST_F(MusicTest, PicksTheTrackAtTheDrawModuloTheCountAndLoopsItFromTheStart) {
  rec::set_directory("sound/bgm", {"a.mp3", "b.mp3", "c.mp3", "d.ogg", "e.ogg"});
  load_music_list();
  ASSERT_EQ(music_list.count, 5);
  const uint32_t seed = 20240607;
  seed_random(seed);
  std::vector<uint32_t> draws;
  for (int i = 0; i < 8; i++) draws.push_back(next_random());
  // Seeding again with the same number makes play_random_music meet the very outputs just noted
  // down. Each play must use up exactly one of them, or every later pick would be out of step.
  seed_random(seed);
  rec::clear_log();
  for (int i = 0; i < 8; i++) play_random_music();
  const std::vector<KitCall> plays = rec::calls_of("play_sound");
  ASSERT_EQ(plays.size(), 8u);
  for (size_t i = 0; i < 8; i++) {
    // The remainder is the index into the list: a draw of 3499211612 would leave 2, the third
    // track.
    EXPECT_EQ(plays[i].args[0], music_list.handles[draws[i] % 5u].id) << i;
    EXPECT_EQ(plays[i].args[1], PLAY_LOOP);
    EXPECT_EQ(plays[i].args[2], 1);
  }
}

TEST_F(MusicTest, StopsEveryEntryIncludingFailedOnesAndReleasesOnlyLoadedOnes) {
  rec::set_directory("sound/bgm", {"a.mp3", "b.mp3", "c.ogg"});
  rec::fail_path("sound/bgm/b.mp3");
  load_music_list();
  rec::clear_log();
  stop_all_music();
  std::vector<double> stopped;
  for (const KitCall& c : rec::calls_of("stop_sound")) stopped.push_back(c.args[0]);
  // The middle entry is b.mp3, whose load failed: stopping passes its -1 on to the kit, while
  // releasing below makes two deletes for three entries.
  EXPECT_EQ(stopped, (std::vector<double>{double(music_list.handles[0].id), -1, double(music_list.handles[2].id)}));
  rec::clear_log();
  release_music_list();
  EXPECT_EQ(rec::calls_of("delete_sound").size(), 2u);
  EXPECT_EQ(rec::live_handles(), 0);
  EXPECT_EQ(music_list.count, 0);
  EXPECT_EQ(music_list.handles, nullptr);
  release_music_list();  // a second release is harmless
  stop_all_music();
  // The log was not cleared since the first release, so a count still at 2 shows that the second
  // one deleted nothing.
  EXPECT_EQ(rec::calls_of("delete_sound").size(), 2u);
}

TEST_F(MusicTest, NamesTooLongForThePathAreSkipped) {
  // 259 - 10 - 4 leaves 245 letters. The second file has one letter more and makes a path of 260;
  // z.mp3 stands behind it to show that a skipped name does not end the search.
  const std::string longest(259 - 10 - 4, 'n');  // "sound/bgm/" + name + ".mp3" is exactly 259 characters
  rec::set_directory("sound/bgm", {longest + ".mp3", longest + "x.mp3", "z.mp3"});
  load_music_list();
  EXPECT_EQ(loaded_paths(), (std::vector<std::string>{"sound/bgm/" + longest + ".mp3", "sound/bgm/z.mp3"}));
}

TEST(RandomGenerator, FollowsThePublishedMt19937Sequence) {
  struct Case { uint32_t seed; int index; uint32_t value; };  // index: 1 for the first output after seeding
  const Case cases[] = {
      {5489, 1, 3499211612u}, {5489, 2, 581869302u}, {5489, 10000, 4123659995u},
      {1, 1, 1791095845u},    {1, 2, 4282876139u},
  };
  for (const Case& c : cases) {
    // Each case seeds afresh, so its index counts from the first output. The 10000th lies far
    // beyond the 624 words of the generator's state, which makes the test cover the refilling of
    // that state as well.
    seed_random(c.seed);
    uint32_t v = 0;
    for (int i = 0; i < c.index; i++) v = next_random();
    EXPECT_EQ(v, c.value) << "seed " << c.seed << " output " << c.index;
  }
}

}  // namespace
