// Files kept in memory: the file streams of the kits that run without touching the disk (the null kit of the tools
// and the recording kit of the tests). Paths are plain strings; a folder exists when it was made.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit_handles.h"

namespace memory_files {

// No files, no folders but the working folder (""), no open streams.
void clear();
// A file with these bytes (its folder need not be made).
void put(const std::string& path, const std::vector<uint8_t>& bytes);
// A folder: files may be written into it; a folder opens as no file.
void make_folder(const std::string& path);
void remove(const std::string& path);
bool exists(const std::string& path);
// The bytes of a file; empty when there is none.
std::vector<uint8_t> bytes(const std::string& path);

// The kit's stream calls, as kit_files.h describes them.
KitFile open(const char* path, int32_t mode);
int32_t read(KitFile file, void* bytes, int32_t size);
int32_t append(KitFile file, const void* bytes, int32_t size);
int32_t flush(KitFile file);
void close(KitFile file);
// Streams open now.
int32_t open_count();

}  // namespace memory_files
