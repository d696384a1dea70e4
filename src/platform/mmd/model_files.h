// Finding a model's files on a case-sensitive file system: texture paths as the model stores them, numbered motions.
#pragma once
#include <string>
#include <vector>

// The folder part of a path ("" for a bare name; otherwise ending in '/').
std::string mmd_folder_of(const std::string& path);
// A file's name without its folder and without its last extension.
std::string mmd_stem_of(const std::string& path);

// Resolves `relative` (either '\' or '/' separators, any letter case) under `folder`: each part is taken as it is if
// that exists, else the one entry of the folder whose name equals it without regard to ASCII case (the first in byte
// order when several do). "." parts are skipped and ".." goes up. An empty string when nothing matches.
std::string mmd_find_file_nocase(const std::string& folder, const std::string& relative);
// The same path found whatever stands there (a regular file, a folder, a FIFO, a device): to say why a name that
// exists cannot be used. An empty string when nothing matches.
std::string mmd_find_path_nocase(const std::string& folder, const std::string& relative);

// The motions beside a model: for NNN = 000, 001, ... the files "<stem>NNN*.vmd" of the model's folder (name and
// extension without regard to case), the first in byte order for each number, until the first number with none.
// Paths are the folder joined with the file name.
std::vector<std::string> mmd_find_motions(const std::string& model_path);
