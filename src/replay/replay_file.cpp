// The replay file: one byte of both sides' punch requests per battle frame, and the lists of recent requests.
#include "replay/replay.h"

#include <cstring>

#include "app/input.h"
#include "boxer/boxer.h"

std::FILE* replay_file;
uint8_t replay_byte;
InputHistory input_history;

namespace {

// A side's four requests as a nibble: bit 0 Uppercut, 1 Jab, 2 Straight, 3 Hook.
uint8_t request_nibble(const Boxer& boxer) {
  uint8_t n = 0;
  if (read_uppercut(boxer)) n |= 0x01;
  if (read_jab(boxer)) n |= 0x02;
  if (read_straight(boxer)) n |= 0x04;
  if (read_hook(boxer)) n |= 0x08;
  return n;
}

void push_history(uint8_t (&list)[16], uint8_t nibble) {
  if (nibble == 0) return;
  std::memmove(list + 1, list, 15);
  list[0] = nibble;
}

}  // namespace

void create_replay_file() {
  release_replay_file();
  // Fails quietly when the replay folder is missing: the match is played all the same, unrecorded.
  replay_file = std::fopen(REPLAY_PATH, "wb");
}

int32_t open_replay_for_playback() {
  release_replay_file();
  replay_file = std::fopen(REPLAY_PATH, "rb");
  if (replay_file == nullptr) return -1;
  clear_input_history();
  return 0;
}

void record_replay_frame() {
  replay_byte = static_cast<uint8_t>(request_nibble(boxers[1]) | (request_nibble(boxers[2]) << 4));
  if (replay_file == nullptr) return;
  std::fputc(replay_byte, replay_file);
  // Each frame goes to the file at once, so a game that ends in any way leaves every frame played on disk.
  std::fflush(replay_file);
}

void play_replay_frame() {
  if (replay_file != nullptr) {
    // Past the end of the file the last byte stands.
    const int c = std::fgetc(replay_file);
    if (c != EOF) replay_byte = static_cast<uint8_t>(c);
  }
  push_history(input_history.red, replay_byte & 0x0F);
  push_history(input_history.blue, static_cast<uint8_t>(replay_byte >> 4));
}

void release_replay_file() {
  if (replay_file != nullptr) std::fclose(replay_file);
  replay_file = nullptr;
}

void clear_input_history() { std::memset(&input_history, 0, sizeof input_history); }
