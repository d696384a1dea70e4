// The kit's files: byte streams of files in the working folder, and the directory search.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/kit_handles.h"

// ---- file streams ----

enum KitFileMode : int32_t {
  FILE_READ = 0,   // reading from the start
  FILE_WRITE = 1,  // a new, empty file (an existing one is emptied); bytes are appended
};
// Opens a file. Only a regular file opens: a folder, a device or a pipe in its place is a file that cannot be opened,
// so nothing can make a read block or run on for ever. For writing, the file's folder must exist. A handle, or -1.
KitFile kit_open_file(const char* path, int32_t mode);
// Reads up to `size` bytes into `bytes`: the number read, 0 at the end of the file, -1 on failure or a bad handle.
int32_t kit_read_file(KitFile file, void* bytes, int32_t size);
// Appends `size` bytes to a file opened for writing: 0, or -1 when they could not all be written.
int32_t kit_append_file(KitFile file, const void* bytes, int32_t size);
// Hands everything appended so far to the system, so that it outlives the program however it ends. 0 or -1.
int32_t kit_flush_file(KitFile file);
// Closes a file (and flushes it). A handle of -1 does nothing.
void kit_close_file(KitFile file);
// Deletes a regular file (a folder, a link or anything else in its place is left alone): 0, or -1 when nothing was
// deleted.
int32_t kit_remove_file(const char* path);

// Puts the regular file `from` in the place of `to` in one step (rename): `to` then holds the whole of `from`'s bytes,
// or, when this fails, stays exactly as it was. 0, or -1 (nothing moved).
int32_t kit_replace_file(const char* from, const char* to);

// ---- directory search ----

// Starts a search for a pattern of the form "folder/*.ext" and writes the first match's file name (without its
// folder) into `name`. A search handle, or -1 when nothing matches or the folder does not exist. Matches come in
// byte order of their names; names longer than `capacity` - 1 are skipped. Only regular files match. The name part
// may hold '*' (any run) and '?' (one character); letters match without regard to ASCII case, so "*.mp3" also finds
// "TRACK.MP3", as the Windows search the game was first made for does.
KitSearch kit_find_first(const char* pattern, char* name, size_t capacity);
// The next match of a search: 0 and its name in `name` while another is found, -1 at the end.
int32_t kit_find_next(KitSearch search, char* name, size_t capacity);
// Ends a search.
void kit_find_close(KitSearch search);
