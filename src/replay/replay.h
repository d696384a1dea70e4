// The replay file: one byte of punch requests per battle frame, recorded in Versus and read back in Replay and Demo.
#pragma once
#include <cstdint>

#include "platform/kit_handles.h"

inline constexpr const char* REPLAY_PATH = "replay/replay_data.dat";

extern KitFile replay_file;  // the open replay file, or -1
extern uint8_t replay_byte;  // this battle frame's requests: Red low nibble, Blue high nibble (base/request.h)

// Opens a new, empty replay file for a versus match (no file when the replay folder is missing).
void create_replay_file();
// Opens the replay file for playback: 0, or -1 when it cannot be opened.
int32_t open_replay_for_playback();
// The next recorded byte of a playback; past the end of the file (or with none open) the last byte stands.
uint8_t next_replay_byte();
// The replay step of a versus frame: the frame's byte becomes replay_byte and goes to the file at once.
void record_replay_frame(uint8_t byte);
// The replay step of a playback frame: the byte read becomes replay_byte and both sides' requests join the history.
void play_replay_frame(uint8_t byte);
void release_replay_file();
// No file open and replay_byte 0, as at start-up (the history is reset beside it, replay/history.h).
void reset_replay();
