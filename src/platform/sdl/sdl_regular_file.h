// Opening the game's data files: only regular files, never more than a bound, never blocking on a FIFO or device.
//
// Every reader of the SDL kit (models, motions, images, sounds, fonts) opens its file through here. A FIFO, a
// device (a link to /dev/zero), a folder or a socket in a data file's place is refused at once, as a file that cannot
// be opened: the open itself is non-blocking, so a FIFO without a writer does not stop the game, and the file's kind
// and size come from the opened descriptor, so nothing can be swapped in between the check and the read.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Opens `path` for reading when it names a regular file (links followed) of at most `max_size` bytes. A descriptor
// (close it with close()), or -1; then `why`, if given, says what was wrong ("not a regular file", "larger than ...",
// or the system's reason). `size`, if given, receives the file's size.
int sdlk_open_regular(const char* path, uint64_t max_size, uint64_t* size = nullptr, std::string* why = nullptr);

// Reads the whole of a regular file of at most `max_size` bytes into `out`. False, with `out` empty, otherwise.
bool sdlk_read_regular(const char* path, uint64_t max_size, std::vector<uint8_t>& out, std::string* why = nullptr);

// A buffered binary stream on a regular file of at most `max_size` bytes, for reading; null otherwise.
std::FILE* sdlk_fopen_regular(const char* path, uint64_t max_size, std::string* why = nullptr);

// An SDL stream on a regular file of at most `max_size` bytes, for readers that keep reading while they work
// (streamed music, fonts); closing the stream closes the file. Null otherwise.
SDL_RWops* sdlk_rw_open_regular(const char* path, uint64_t max_size, std::string* why = nullptr);
