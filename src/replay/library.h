// The replay library: every match played kept under replay/ as library_NNNNNN.dat with a text file of its date, sides
// and result beside it, a limit on how many stay, and a mark that keeps one for good.
#pragma once
#include <cstdint>

inline constexpr const char* LIBRARY_PATTERN = "replay/*.txt";  // searched, then only library_NNNNNN.txt taken
inline constexpr int32_t LIBRARY_MAX = 500;  // the most matches listed (and the highest keep limit)

// One kept match, as its text file describes it. Its replay is replay/<name>.dat, read like replay_data.dat.
struct LibraryEntry {
  char name[24];          // "library_000012": the files' name without folder and extension
  int32_t number;         // 12: the order the matches were played in
  int32_t date;           // DATE: the day it ended, YYYYMMDD (local time)
  int32_t time;           // TIME: the time it ended, HHMMSS
  int32_t side_level[3];  // RED, BLUE by side ([1], [2]): 0 a player, else the computer's level
  int32_t wins[3];        // RED_WINS, BLUE_WINS: rounds won by each side
  int32_t frames;         // FRAMES: battle frames recorded
  int32_t keep;           // KEEP: 1 when the player marked it, so no limit removes it
};

struct ReplayLibrary {
  LibraryEntry entries[LIBRARY_MAX];  // newest first
  int32_t count;                      // entries filled
};

// Lists the library (at most LIBRARY_MAX, the newest); text files that do not read as an entry are left out.
void read_library(ReplayLibrary& library);
// Copies the last match (replay/replay_data.dat, with the hit points of replay_data.txt) into the library as the next
// number, with `entry`'s date, sides and result (its frames are the bytes copied), then removes the oldest unmarked matches over `limit`.
// Does nothing when `limit` is 0 or less (no library). 0 when the match was kept, -1 otherwise.
int32_t add_to_library(const LibraryEntry& entry, int32_t limit);
// Rewrites an entry's text file with its mark set to `keep` (0 or 1). 0, or -1 when the file could not be written.
int32_t mark_library_entry(const LibraryEntry& entry, int32_t keep);
// Which matches a limit removes: of `count` entries listed oldest first, flags `remove` (count bytes) for the oldest
// unmarked ones while more than `limit` would remain; marked ones always stay. Returns how many were flagged.
int32_t choose_removals(const LibraryEntry* oldest_first, int32_t count, int32_t limit, uint8_t* remove);
