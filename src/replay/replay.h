// The replay file: one byte of punch requests per battle frame, recorded in Versus and read back in Replay and Demo.
#pragma once
#include <cstdint>
#include <cstdio>

inline constexpr const char* REPLAY_PATH = "replay/replay_data.dat";

extern std::FILE* replay_file;  // the open replay file, or null
extern uint8_t replay_byte;     // this battle frame's requests: Red low nibble, Blue high nibble

// Each side's last 16 non-empty request nibbles, newest in entry 0 (bit 0 Uppercut, 1 Jab, 2 Straight, 3 Hook).
struct InputHistory {
  uint8_t red[16];
  uint8_t blue[16];
};
extern InputHistory input_history;

void create_replay_file();
int32_t open_replay_for_playback();
void record_replay_frame();
void play_replay_frame();
void release_replay_file();
void clear_input_history();
// Draws the two lists at the screen's edges (Replay only).
void draw_input_history();
