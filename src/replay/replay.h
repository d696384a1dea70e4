// The replay file: one byte of punch requests per battle frame, recorded in Versus and read back in Replay and Demo.
#pragma once
#include <cstdint>

#include "platform/kit_handles.h"

inline constexpr const char* REPLAY_PATH = "replay/replay_data.dat";
// The replay's record of its match, a small settings-style text file beside it, written at every versus start:
//   [Match]  RULES=  PLAYER1_HP=  PLAYER2_HP=
// It lets a player's tools replay the file with the hit points it was recorded with. The game itself never reads it.
inline constexpr const char* REPLAY_RECORD_PATH = "replay/replay_data.txt";
// The version of the fighting rules; a replay plays out the same only under the rules it was recorded with.
inline constexpr int32_t RULES_VERSION = 1;

// The open replay file, or -1. Playback reads ahead from it, so a program that opens a file of its own here calls
// release_replay_file() first, which also forgets what was read ahead of the old one.
extern KitFile replay_file;
extern uint8_t replay_byte;  // this battle frame's requests: Red low nibble, Blue high nibble (base/request.h)

// Opens a new, empty replay file for a versus match (no file when the replay folder is missing) and writes the
// match's record beside it (starting hit points from the settings, the rules version).
void create_replay_file();
// Writes a record file: the rules version and these starting hit points (a network match's, the host's).
void write_replay_record(const char* path, int32_t hp_red, int32_t hp_blue);
// The record of a replay's match, as read back from its text file.
struct ReplayRecord {
  int32_t rules;      // RULES: the rules version it was recorded under
  int32_t hp[3];      // PLAYER1_HP, PLAYER2_HP by side ([1] Red, [2] Blue); [0] unused
};
// Reads a record file: true when it opens and names all three values.
bool read_replay_record(const char* path, ReplayRecord* record);
// Opens the replay file for playback: 0, or -1 when it cannot be opened.
int32_t open_replay_for_playback();
// The same for another replay file (one of the library's).
int32_t open_replay_path_for_playback(const char* path);
// Playback takes its bytes from a block read ahead from the file: a whole match fits in one block, so a frame's byte
// costs no call to the kit. The block is emptied whenever the file is opened or released.
inline constexpr int32_t READ_AHEAD_BYTES = 1 << 16;
struct ReplayReadAhead {
  int32_t at;                        // the next byte of bytes to play
  int32_t end;                       // bytes held in bytes
  uint8_t bytes[READ_AHEAD_BYTES];   // the file's next bytes
};
extern ReplayReadAhead replay_read_ahead;
// Reads the next block from the open file and plays its first byte (next_replay_byte past its block).
uint8_t refill_replay_byte();
// The next recorded byte of a playback; past the end of the file (or with none open) the last byte stands.
inline uint8_t next_replay_byte() {
  ReplayReadAhead& r = replay_read_ahead;
  return r.at < r.end ? r.bytes[r.at++] : refill_replay_byte();
}
// The replay step of a versus frame: the frame's byte becomes replay_byte (write_replay_frame takes it to the file).
void record_replay_frame(uint8_t byte);
// The last byte recorded goes to the file being recorded, at once (nothing without one).
void write_replay_frame();
// The replay step of a playback frame: the byte read becomes replay_byte and both sides' requests join the history.
void play_replay_frame(uint8_t byte);
void release_replay_file();
// No file open and replay_byte 0, as at start-up (the history is reset beside it, replay/history.h).
void reset_replay();
