// Placeholder for the replay until it is written; deleted by the files that replace it.
#include "replay/replay.h"
std::FILE* replay_file;
uint8_t replay_byte;
InputHistory input_history;
void create_replay_file() {}
int32_t open_replay_for_playback() { return -1; }
void record_replay_frame() {}
void play_replay_frame() {}
void release_replay_file() {}
void clear_input_history() {}
