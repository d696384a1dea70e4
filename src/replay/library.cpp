// The replay library: every match played kept under replay/ as library_NNNNNN.dat with a text file of its date, sides
// and result beside it, a limit on how many stay, and a mark that keeps one for good.
#include "replay/library.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/settings.h"
#include "platform/kit_files.h"
#include "replay/replay.h"

namespace {

constexpr int32_t LARGEST_NUMBER = 999999;
constexpr int32_t COPY_CHUNK = 4096;
constexpr int32_t LONGEST_REPLAY = 1 << 20;  // bytes copied at most (a whole match is about 20,000)

std::string entry_path(const char* name, const char* extension) { return std::string("replay/") + name + extension; }

// The number of a name "library_NNNNNN.txt" (six digits exactly), or -1.
int32_t number_of(const char* file) {
  if (std::strlen(file) != 18 || std::strncmp(file, "library_", 8) != 0 || std::strcmp(file + 14, ".txt") != 0)
    return -1;
  int32_t n = 0;
  for (int k = 8; k < 14; k++) {
    if (file[k] < '0' || file[k] > '9') return -1;
    n = n * 10 + (file[k] - '0');
  }
  return n;
}

// Reads an entry's text file: false when a value is missing.
bool read_entry(int32_t number, LibraryEntry& entry) {
  entry = LibraryEntry{};
  std::snprintf(entry.name, sizeof entry.name, "library_%06d", static_cast<int>(number));
  entry.number = number;
  const std::string path = entry_path(entry.name, ".txt");
  bool found = true;
  auto value = [&](const char* key) {
    const int32_t low = read_ini_int("Library", key, INT_MIN, path.c_str());
    if (low == INT_MIN && read_ini_int("Library", key, INT_MAX, path.c_str()) == INT_MAX) found = false;
    return low;
  };
  entry.date = value("DATE");
  entry.time = value("TIME");
  entry.side_level[1] = value("RED");
  entry.side_level[2] = value("BLUE");
  entry.wins[1] = value("RED_WINS");
  entry.wins[2] = value("BLUE_WINS");
  entry.frames = value("FRAMES");
  entry.keep = value("KEEP") != 0 ? 1 : 0;
  return found;
}

// Writes an entry's text file: the match's record (rules, hit points) as replay_data.txt holds it, then the entry.
int32_t write_entry(const LibraryEntry& entry, const ReplayRecord& record) {
  char text[512];
  const int n = std::snprintf(
      text, sizeof text,
      "; a match of the replay library: %s.dat\n[Match]\nRULES=%d\nPLAYER1_HP=%d\nPLAYER2_HP=%d\n[Library]\n"
      "DATE=%d\nTIME=%d\nRED=%d\nBLUE=%d\nRED_WINS=%d\nBLUE_WINS=%d\nFRAMES=%d\nKEEP=%d\n",
      entry.name, static_cast<int>(record.rules), static_cast<int>(record.hp[1]), static_cast<int>(record.hp[2]),
      static_cast<int>(entry.date), static_cast<int>(entry.time), static_cast<int>(entry.side_level[1]),
      static_cast<int>(entry.side_level[2]), static_cast<int>(entry.wins[1]), static_cast<int>(entry.wins[2]),
      static_cast<int>(entry.frames), static_cast<int>(entry.keep));
  const KitFile file = kit_open_file(entry_path(entry.name, ".txt").c_str(), FILE_WRITE);
  if (file.id == -1) return -1;
  const int32_t written = kit_append_file(file, text, n);
  kit_close_file(file);
  return written;
}

// Copies a file's bytes (at most LONGEST_REPLAY): how many, or -1 when it could not be read or written whole.
int32_t copy_file(const char* from, const char* to) {
  const KitFile in = kit_open_file(from, FILE_READ);
  if (in.id == -1) return -1;
  const KitFile out = kit_open_file(to, FILE_WRITE);
  int32_t result = out.id == -1 ? -1 : 0;
  char chunk[COPY_CHUNK];
  int32_t total = 0;
  while (result == 0 && total < LONGEST_REPLAY) {
    const int32_t n = kit_read_file(in, chunk, COPY_CHUNK);
    if (n <= 0) {
      result = n;  // 0 at the end, -1 on a failed read
      break;
    }
    if (kit_append_file(out, chunk, n) != 0) result = -1;
    total += n;
  }
  kit_close_file(in);
  kit_close_file(out);
  return result == 0 ? total : -1;
}

// The records of every text file named like an entry, oldest first, and the highest number seen.
int32_t list_oldest_first(ReplayLibrary& library, int32_t& highest) {
  library.count = 0;
  highest = 0;
  char file[64];
  KitSearch search = kit_find_first(LIBRARY_PATTERN, file, sizeof file);
  if (search.id == -1) return 0;
  do {
    const int32_t number = number_of(file);
    if (number < 0) continue;
    if (number > highest) highest = number;
    LibraryEntry entry;
    if (!read_entry(number, entry)) continue;
    if (library.count == LIBRARY_MAX) {  // the oldest falls out of the list
      std::memmove(&library.entries[0], &library.entries[1], sizeof(LibraryEntry) * (LIBRARY_MAX - 1));
      library.count--;
    }
    library.entries[library.count++] = entry;
  } while (kit_find_next(search, file, sizeof file) == 0);
  kit_find_close(search);
  return library.count;
}

}  // namespace

void read_library(ReplayLibrary& library) {
  int32_t highest = 0;
  list_oldest_first(library, highest);
  for (int32_t a = 0, b = library.count - 1; a < b; a++, b--) {
    const LibraryEntry swap = library.entries[a];
    library.entries[a] = library.entries[b];
    library.entries[b] = swap;
  }
}

int32_t choose_removals(const LibraryEntry* oldest_first, int32_t count, int32_t limit, uint8_t* remove) {
  int32_t left = count, removed = 0;
  for (int32_t k = 0; k < count; k++) {
    remove[k] = 0;
    if (left > limit && oldest_first[k].keep == 0) {
      remove[k] = 1;
      left--;
      removed++;
    }
  }
  return removed;
}

int32_t add_to_library(const LibraryEntry& entry, int32_t limit) {
  if (limit <= 0) return -1;
  if (limit > LIBRARY_MAX) limit = LIBRARY_MAX;
  static ReplayLibrary library;  // a large table, kept off the stack
  int32_t highest = 0;
  list_oldest_first(library, highest);
  if (highest >= LARGEST_NUMBER) return -1;
  LibraryEntry kept = entry;
  kept.number = highest + 1;
  std::snprintf(kept.name, sizeof kept.name, "library_%06d", static_cast<int>(kept.number));
  ReplayRecord record{RULES_VERSION, {0, start_hp(1), start_hp(2)}};
  read_replay_record(REPLAY_RECORD_PATH, &record);
  const std::string dat = entry_path(kept.name, ".dat");
  kept.frames = copy_file(REPLAY_PATH, dat.c_str());
  if (kept.frames < 0 || write_entry(kept, record) != 0) {
    kit_remove_file(dat.c_str());
    kit_remove_file(entry_path(kept.name, ".txt").c_str());
    return -1;
  }
  if (library.count == LIBRARY_MAX) {
    std::memmove(&library.entries[0], &library.entries[1], sizeof(LibraryEntry) * (LIBRARY_MAX - 1));
    library.count--;
  }
  library.entries[library.count++] = kept;
  uint8_t remove[LIBRARY_MAX];
  choose_removals(library.entries, library.count, limit, remove);
  for (int32_t k = 0; k < library.count; k++) {
    if (remove[k] == 0) continue;
    kit_remove_file(entry_path(library.entries[k].name, ".dat").c_str());
    kit_remove_file(entry_path(library.entries[k].name, ".txt").c_str());
  }
  return 0;
}

int32_t mark_library_entry(const LibraryEntry& entry, int32_t keep) {
  ReplayRecord record{RULES_VERSION, {0, start_hp(1), start_hp(2)}};
  const std::string path = entry_path(entry.name, ".txt");
  read_replay_record(path.c_str(), &record);
  LibraryEntry marked = entry;
  marked.keep = keep != 0 ? 1 : 0;
  return write_entry(marked, record);
}
