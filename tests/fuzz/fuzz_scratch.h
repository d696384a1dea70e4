// A scratch folder for the fuzz targets that search real folders: made once per process, emptied between inputs.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// The process's scratch folder (under TMPDIR), removed at exit.
inline const std::string& fuzz_scratch_root() {
  static char made[4096];  // outlives the exit handlers, unlike a static string
  static const std::string root = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::snprintf(made, sizeof made, "%s/kdz-fuzz-XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (mkdtemp(made) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(made, ec);
    });
    return std::string(made);
  }();
  return root;
}

// An empty folder inside the scratch folder, emptied afresh on every call.
inline std::string fuzz_empty_folder(const char* name) {
  const std::string folder = fuzz_scratch_root() + "/" + name;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directory(folder, ec);
  return folder;
}

// Puts an entry into a folder: kind 0 an empty regular file, 1 a folder, 2 a FIFO, 3 a link to /dev/zero.
inline void fuzz_make_entry(const std::string& path, int kind) {
  std::error_code ec;
  switch (kind & 3) {
    case 0: { FILE* f = std::fopen(path.c_str(), "wb"); if (f) std::fclose(f); break; }
    case 1: std::filesystem::create_directory(path, ec); break;
    case 2: mkfifo(path.c_str(), 0600); break;
    default: std::filesystem::create_symlink("/dev/zero", path, ec); break;
  }
}

// A file name from fuzz bytes: no '/', no NUL, at most 200 bytes, never "." or ".."; empty when nothing is left.
inline std::string fuzz_file_name(std::string s) {
  std::string out;
  for (char c : s)
    if (c != '/' && c != '\0' && out.size() < 200) out += c;
  if (out == "." || out == "..") out.clear();
  return out;
}
