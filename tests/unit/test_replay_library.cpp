// The replay library: which matches a keep limit removes, and a match kept beside older ones (its bytes, its text
// file read back, the oldest unmarked ones removed, a marked one staying).
#include <cstdio>
#include <string>

#include "replay/library.h"
#include "rules_fixture.h"

namespace {

LibraryEntry with_keep(int32_t keep) {
  LibraryEntry e{};
  e.keep = keep;
  return e;
}

TEST(ReplayLibraryLimit, TheOldestUnmarkedGoFirstAndMarkedOnesAlwaysStay) {
  struct Case {
    const char* name;
    std::vector<int32_t> keep;     // oldest first
    int32_t limit;
    std::vector<uint8_t> removed;  // oldest first
  };
  const Case cases[] = {
      {"within the limit", {0, 0, 0}, 3, {0, 0, 0}},
      {"one over", {0, 0, 0, 0}, 3, {1, 0, 0, 0}},
      {"a marked oldest is passed over", {1, 0, 0, 0}, 3, {0, 1, 0, 0}},
      {"marked ones beyond the limit stay", {1, 1, 1, 0, 0}, 2, {0, 0, 0, 1, 1}},
      {"every one marked", {1, 1, 1}, 1, {0, 0, 0}},
      {"a limit of one keeps the newest", {0, 0, 0}, 1, {1, 1, 0}},
      {"nothing listed", {}, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LibraryEntry> entries;
    for (int32_t k : c.keep) entries.push_back(with_keep(k));
    std::vector<uint8_t> removed(entries.size() + 1, 9);
    const int32_t n = choose_removals(entries.data(), static_cast<int32_t>(entries.size()), c.limit, removed.data());
    removed.pop_back();
    EXPECT_EQ(removed, c.removed);
    int32_t flagged = 0;
    for (uint8_t r : c.removed) flagged += r;
    EXPECT_EQ(n, flagged);
  }
}

class ReplayLibraryFiles : public RulesTest {
 protected:
  // An older entry on disk: its replay and its text file.
  static void put_entry(int32_t number, int32_t keep) {
    char name[32];
    std::snprintf(name, sizeof name, "replay/library_%06d", static_cast<int>(number));
    rec::put_file(std::string(name) + ".dat", std::vector<uint8_t>{static_cast<uint8_t>(number)});
    rec::put_file(std::string(name) + ".txt",
                  "[Match]\nRULES=1\nPLAYER1_HP=1000\nPLAYER2_HP=1000\n[Library]\nDATE=20260101\nTIME=120000\nRED=0\n"
                  "BLUE=0\nRED_WINS=5\nBLUE_WINS=0\nFRAMES=1\nKEEP=" + std::to_string(keep) + "\n");
  }
};

TEST_F(ReplayLibraryFiles, AMatchIsKeptAsTheNextNumberAndTheLimitTrimsTheOldestUnmarked) {
  rec::make_folder("replay");
  put_entry(1, 1);  // marked
  put_entry(2, 0);
  put_entry(3, 0);
  rec::put_file("replay/notes.txt", "[Library]\nDATE=1\n");  // not an entry: left alone
  rec::set_directory("replay", {"library_000001.txt", "library_000002.txt", "library_000003.txt", "notes.txt"});
  const std::vector<uint8_t> bytes = {0x02, 0x00, 0x20, 0x16, 0x00};
  write_replay(bytes);
  rec::put_file(REPLAY_RECORD_PATH, "[Match]\nRULES=1\nPLAYER1_HP=700\nPLAYER2_HP=-5\n");

  LibraryEntry entry{};
  entry.date = 20261216;
  entry.time = 183012;
  entry.side_level[2] = 3;
  entry.wins[1] = 5;
  entry.wins[2] = 2;
  ASSERT_EQ(add_to_library(entry, 2), 0);
  EXPECT_EQ(rec::file_bytes("replay/library_000004.dat"), bytes);
  // Number 1 is marked and stays; 2 and 3 were the oldest unmarked over the limit of two.
  EXPECT_TRUE(rec::has_file("replay/library_000001.dat"));
  for (const char* gone : {"replay/library_000002.dat", "replay/library_000002.txt", "replay/library_000003.dat",
                           "replay/library_000003.txt"})
    EXPECT_FALSE(rec::has_file(gone)) << gone;
  EXPECT_TRUE(rec::has_file("replay/notes.txt"));

  // Read back as the list reads it, newest first; its record carries the match's hit points for the tools.
  rec::set_directory("replay", {"library_000001.txt", "library_000004.txt", "notes.txt"});
  ReplayLibrary library;
  read_library(library);
  ASSERT_EQ(library.count, 2);
  const LibraryEntry& kept = library.entries[0];
  EXPECT_STREQ(kept.name, "library_000004");
  EXPECT_EQ(kept.date, 20261216);
  EXPECT_EQ(kept.time, 183012);
  EXPECT_EQ(kept.side_level[1], 0);
  EXPECT_EQ(kept.side_level[2], 3);
  EXPECT_EQ(kept.wins[1], 5);
  EXPECT_EQ(kept.wins[2], 2);
  EXPECT_EQ(kept.frames, 5);
  EXPECT_EQ(kept.keep, 0);
  EXPECT_EQ(library.entries[1].keep, 1);
  ReplayRecord record{};
  ASSERT_TRUE(read_replay_record("replay/library_000004.txt", &record));
  EXPECT_EQ(record.hp[1], 700);
  EXPECT_EQ(record.hp[2], -5);

  // Marking it rewrites its text file only.
  ASSERT_EQ(mark_library_entry(kept, 1), 0);
  read_library(library);
  EXPECT_EQ(library.entries[0].keep, 1);
  EXPECT_EQ(rec::file_bytes("replay/library_000004.dat"), bytes);
  ASSERT_TRUE(read_replay_record("replay/library_000004.txt", &record));
  EXPECT_EQ(record.hp[1], 700);

  // No limit, no library; no replay folder, nothing kept and nothing half-written.
  EXPECT_EQ(add_to_library(entry, 0), -1);
  rec::remove_path(REPLAY_PATH);
  EXPECT_EQ(add_to_library(entry, 5), -1);
  EXPECT_FALSE(rec::has_file("replay/library_000005.dat"));
  EXPECT_FALSE(rec::has_file("replay/library_000005.txt"));
}

}  // namespace
