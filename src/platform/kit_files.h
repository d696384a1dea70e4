// The kit's directory search: the files of one folder whose names match a "*.ext" pattern.
#pragma once
#include <cstddef>
#include <cstdint>

// Starts a search for a pattern of the form "folder/*.ext" and writes the first match's file name (without its
// folder) into `name`. A search handle, or -1 when nothing matches or the folder does not exist. Matches come in
// byte order of their names; names longer than `capacity` - 1 are skipped. Only regular files match. The name part
// may hold '*' (any run) and '?' (one character); letters match without regard to ASCII case, so "*.mp3" also finds
// "TRACK.MP3", as the Windows search the game was first made for does.
int32_t kit_find_first(const char* pattern, char* name, size_t capacity);
// The next match of a search: 0 and its name in `name` while another is found, -1 at the end.
int32_t kit_find_next(int32_t search, char* name, size_t capacity);
// Ends a search.
void kit_find_close(int32_t search);
