// The replay file: one byte of both sides' punch requests per battle frame.
#include "replay/replay.h"

#include "base/request.h"
#include "platform/kit_files.h"
#include "replay/history.h"

KitFile replay_file = NO_FILE;
uint8_t replay_byte;

void create_replay_file() {
  release_replay_file();
  // Fails quietly when the replay folder is missing: the match is played all the same, unrecorded.
  replay_file = kit_open_file(REPLAY_PATH, FILE_WRITE);
}

int32_t open_replay_for_playback() {
  release_replay_file();
  replay_file = kit_open_file(REPLAY_PATH, FILE_READ);
  if (replay_file.id == -1) return -1;
  clear_input_history();
  return 0;
}

uint8_t next_replay_byte() {
  uint8_t byte = 0;
  if (replay_file.id != -1 && kit_read_file(replay_file, &byte, 1) == 1) return byte;
  return replay_byte;
}

void record_replay_frame(uint8_t byte) {
  replay_byte = byte;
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
}

void reset_replay() {
  release_replay_file();
  replay_byte = 0;
}
