// What the replay tools share: the --hp and --ini options, reading a replay file and finding its starting hit points
// (command line, settings file, or the record the game wrote beside the replay).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The longest a recorded match can be: nine rounds of a full Intro (181 frames), a full Fight (1800) and the long
// pause (240), then the 240 frames of the match's end. A recording stops when the battle does, so no replay is longer.
inline constexpr long LONGEST_MATCH = 9L * (181 + 1800 + 240) + 240;

// What the command line asked for.
struct ReplayChoice {
  const char* path = nullptr;  // the replay file
  const char* ini = nullptr;   // --ini FILE, or null for ./option.ini
  bool hp_given = false;       // --hp RED BLUE was given
  int32_t hp[2] = {0, 0};      // its values, Red then Blue
};

// A replay ready to play.
struct ReplaySource {
  std::vector<uint8_t> bytes;  // one byte of requests per battle frame (may be empty)
  int32_t hp[2] = {0, 0};      // starting hit points, Red then Blue
  std::string hp_from;         // where they came from, for the report
};

// Hands a file the tool read to the kit under the same path (the null kit keeps files in memory; a kit on the disk
// reads the file itself and needs nothing).
using StageFile = void (*)(const std::string& path, const std::vector<uint8_t>& bytes);

// A whole number in the signed 32-bit range, decimal.
bool parse_int32(const char* text, int32_t* out);
// Takes --hp RED BLUE or --ini FILE at argv[i]: the number of arguments used (0 when argv[i] is neither), or -1 after
// a message on stderr for bad values.
int parse_replay_option(int argc, char** argv, int i, const char* tool, ReplayChoice* choice);
// Reads a regular file of at most `cap` bytes. False with the reason in `why` (missing, a folder, too long, ...).
bool read_regular_file(const char* path, size_t cap, std::vector<uint8_t>* out, std::string* why);
// The path of the record the game writes beside a replay: the replay's name with ".txt" for its extension.
std::string record_path_for(const std::string& replay_path);
// Reads the replay and the settings (into the game's `settings`), picks the starting hit points and sets them in
// the settings. Notes (an empty file, a record that differs from the settings) go to `notes`. 0, or the exit status
// after a message on stderr: 1 the replay file is refused, 2 no usable starting hit points or settings file.
int load_replay_source(const ReplayChoice& choice, StageFile stage, const char* tool, std::FILE* notes,
                       ReplaySource* source);
