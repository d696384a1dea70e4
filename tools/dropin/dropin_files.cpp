// kdz-dropin's files: our own boxer's files, paths a model may name, where files land and what they would replace.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include "boxers_gen.h"
#include "dropin.h"
#include "platform/mmd/mmd_write.h"
#include "platform/mmd/model_files.h"

namespace fs = std::filesystem;

namespace dropin {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool starts_nocase(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (lower(s[i]) != lower(prefix[i])) return false;
  return true;
}

// True when `inner` is `outer` or lies below it (both absolute and free of symlinks, "." and "..").
bool lies_within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace

bool default_files(const std::string& side, DefaultFiles& out, std::string& error) {
  const boxers::Proportions p;
  out.model.clear();
  out.motions.assign(16, {});
  if (!pmx_write(boxers::make_boxer_model(side == "blue" ? 2 : 1, p), out.model, error)) return false;
  for (int state = 0; state < 16; ++state) vmd_write(boxers::make_motion(state, p), out.motions[size_t(state)]);
  return true;
}

std::string unsafe_model_path(const std::string& path) {
  if (path.empty()) return "an empty path";
  if (path[0] == '/' || path[0] == '\\') return "an absolute path";
  if (path.size() >= 2 && path[1] == ':') return "a path with a drive letter";
  std::string part;
  for (char c : path + "/") {
    if (c == '/' || c == '\\') {
      if (part == "..") return "a path that climbs out of the model's folder";
      part.clear();
    } else {
      part += c;
    }
  }
  return {};
}

bool read_bytes(const std::string& path, size_t max_size, std::vector<uint8_t>& out, std::string& error) {
  return mmd_read_file_bytes(path.c_str(), max_size, out, error);
}

std::vector<std::string> own_motions(const std::string& model_path) {
  const std::string folder = mmd_folder_of(model_path);
  const std::string stem = mmd_stem_of(model_path);
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
       !ec && it != fs::directory_iterator(); it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> found(16);
  for (int n = 15; n >= 0; --n) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", n);
    for (const std::string& name : names) {
      if (name.size() >= 4 && starts_nocase(name, stem + number) && starts_nocase(name.substr(name.size() - 4), ".vmd")) {
        found[size_t(n)] = folder + name;
        break;
      }
    }
  }
  return found;
}

bool check_destinations(const std::string& work, std::vector<Planned>& plan, bool force, std::string& error) {
  std::error_code ec;
  const fs::path root = fs::canonical(fs::path(work), ec);
  if (ec || !fs::is_directory(root, ec)) {
    error = "no working folder " + work;
    return false;
  }
  std::string refused, players;
  for (Planned& p : plan) {
    const fs::path target = fs::weakly_canonical(root / fs::path(p.dest), ec);
    if (ec || !lies_within(target, root) || target == root) {
      refused += "  " + p.dest + " would land outside the working folder (a link on the way leads out)\n";
      continue;
    }
    const fs::path at = root / fs::path(p.dest);
    if (!fs::exists(fs::symlink_status(at, ec))) {
      p.state = "new";
      continue;
    }
    std::vector<uint8_t> now;
    std::string unused;
    if (!fs::is_regular_file(at, ec) || !read_bytes(at.string(), size_t(1) << 30, now, unused)) {
      refused += "  " + p.dest + " is there but is not a readable file\n";
      continue;
    }
    if (now == p.bytes) {
      p.state = "unchanged";
    } else if (!p.ours.empty() && now == p.ours) {
      p.state = "replaces ours";
    } else {
      p.state = "replaces the player's";
      if (!force) players += "  " + p.dest + "\n";
    }
  }
  if (!refused.empty()) error += "refused:\n" + refused;
  if (!players.empty())
    error += "these are a player's own files (not ours, not the same); --force replaces them:\n" + players;
  return error.empty();
}

bool write_plan(const std::string& work, const std::vector<Planned>& plan, std::string& error) {
  for (const Planned& p : plan) {
    if (p.state == "unchanged") continue;
    const fs::path at = fs::path(work) / fs::path(p.dest);
    std::error_code ec;
    fs::create_directories(at.parent_path(), ec);
    // A new name first and then a rename, so that a failed write leaves the old file whole.
    const fs::path scratch = at.string() + ".kdz-dropin";
    {
      std::ofstream f(scratch, std::ios::binary | std::ios::trunc);
      f.write(reinterpret_cast<const char*>(p.bytes.data()), std::streamsize(p.bytes.size()));
      if (!f) error = "cannot write " + p.dest;
    }
    if (error.empty()) fs::rename(scratch, at, ec);
    if (error.empty() && ec) error = "cannot write " + p.dest + ": " + ec.message();
    if (!error.empty()) {
      fs::remove(scratch, ec);
      return false;
    }
  }
  return true;
}

}  // namespace dropin
