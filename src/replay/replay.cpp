// The replay file: one byte of both sides' punch requests per battle frame.
#include "replay/replay.h"

#include <climits>
#include <string>

#include "base/request.h"
#include "base/settings.h"
#include "platform/kit_files.h"
#include "replay/history.h"

KitFile replay_file = NO_FILE;
uint8_t replay_byte;

ReplayReadAhead replay_read_ahead;

namespace {

void empty_read_ahead() {
  replay_read_ahead.at = 0;
  replay_read_ahead.end = 0;
}

}  // namespace

void create_replay_file() {
  release_replay_file();
  // Fails quietly when the replay folder is missing: the match is played all the same, unrecorded.
  replay_file = kit_open_file(REPLAY_PATH, FILE_WRITE);
  if (replay_file.id == -1) return;
  write_replay_record(REPLAY_RECORD_PATH, start_hp(1), start_hp(2));
}

void write_replay_record(const char* path, int32_t hp_red, int32_t hp_blue) {
  const std::string text = "; the match recorded in replay_data.dat\n[Match]\nRULES=" + std::to_string(RULES_VERSION) +
                           "\nPLAYER1_HP=" + std::to_string(hp_red) + "\nPLAYER2_HP=" + std::to_string(hp_blue) +
                           "\n";
  const KitFile record = kit_open_file(path, FILE_WRITE);
  kit_append_file(record, text.data(), static_cast<int32_t>(text.size()));
  kit_close_file(record);
}

bool read_replay_record(const char* path, ReplayRecord* record) {
  // A key is missing when two reads with different fallbacks both answer their fallback.
  bool found = true;
  auto value = [path, &found](const char* key) {
    const int32_t low = read_ini_int("Match", key, INT_MIN, path);
    if (low == INT_MIN && read_ini_int("Match", key, INT_MAX, path) == INT_MAX) found = false;
    return low;
  };
  ReplayRecord r{};
  r.rules = value("RULES");
  r.hp[1] = value("PLAYER1_HP");
  r.hp[2] = value("PLAYER2_HP");
  if (!found || record == nullptr) return false;
  *record = r;
  return true;
}

int32_t open_replay_for_playback() { return open_replay_path_for_playback(REPLAY_PATH); }

int32_t open_replay_path_for_playback(const char* path) {
  release_replay_file();  // empties the read-ahead too
  replay_file = kit_open_file(path, FILE_READ);
  if (replay_file.id == -1) return -1;
  clear_input_history();
  return 0;
}

uint8_t refill_replay_byte() {
  ReplayReadAhead& r = replay_read_ahead;
  if (replay_file.id == -1) return replay_byte;
  // Asked again at the end of the file, so bytes that reach it later still play, as they would byte by byte.
  const int32_t n = kit_read_file(replay_file, r.bytes, READ_AHEAD_BYTES);
  if (n <= 0) return replay_byte;
  r.at = 1;
  r.end = n;
  return r.bytes[0];
}

void record_replay_frame(uint8_t byte) { replay_byte = byte; }

void write_replay_frame() {
  if (replay_file.id == -1) return;
  kit_append_file(replay_file, &replay_byte, 1);
  // Each frame goes to the file at once, so a game that ends in any way leaves every frame played on disk.
  kit_flush_file(replay_file);
}

void play_replay_frame(uint8_t byte) {
  replay_byte = byte;
  push_input_history(replay_byte);
}

void release_replay_file() {
  kit_close_file(replay_file);
  replay_file = NO_FILE;
  empty_read_ahead();
}

void reset_replay() {
  release_replay_file();
  replay_byte = 0;
}
