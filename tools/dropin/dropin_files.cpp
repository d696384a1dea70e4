// kdz-dropin's files: our own boxer's files, paths a model may name, where files land and what they would replace.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include "boxers_gen.h"
#include "dropin.h"
#include "platform/mmd/mmd_write.h"
#include "platform/mmd/model_files.h"
#include "tool_common.h"

namespace fs = std::filesystem;

namespace dropin {

namespace {

// Only ASCII letters are folded: the bytes of a UTF-8 name pass through unchanged and the locale
// plays no part.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool starts_nocase(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (lower(s[i]) != lower(prefix[i])) return false;
  return true;
}

// True when `inner` is `outer` or lies below it (both absolute and free of symlinks, "." and "..").
bool lies_within(const fs::path& inner, const fs::path& outer) {
  // Compared part by part, not as text: /a/work2 starts with the letters of /a/work, yet "work2"
  // differs from "work", so it lies outside.
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// What stands under a name, for telling later whether it changed: "none", or its kind, identity, size and time.
std::string describe(int result, const struct stat& st) {
  // After a failed look `st` was not filled in, so it must not be read.
  if (result != 0) return "none";
  char text[160];
  std::snprintf(text, sizeof text, "mode %o device %llu inode %llu size %lld time %lld.%09ld", unsigned(st.st_mode),
                (unsigned long long)st.st_dev, (unsigned long long)st.st_ino, (long long)st.st_size,
                (long long)st.st_mtim.tv_sec, long(st.st_mtim.tv_nsec));
  return text;
}

// lstat describes a link itself, not what it points to. check_destinations records this text and
// write_plan compares it with the overload below, so both must describe an untouched name
// identically.
std::string what_stands(const fs::path& path) {
  struct stat st;
  return describe(lstat(path.c_str(), &st), st);
}

std::string what_stands(int folder, const std::string& name) {
  struct stat st;
  return describe(fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW), st);
}

// True when the open folder `fd` lies within `root` (absolute, free of links): asked of the folder itself, so a
// link swapped in on the way after it was opened changes nothing.
bool folder_within(int fd, const fs::path& root) {
  std::error_code ec;
  // The link under /proc/self/fd gives the path of the folder the descriptor holds, whatever name
  // it was opened by. If it cannot be read, the answer is false.
  const fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  return !ec && real.is_absolute() && lies_within(real, root);
}

// Opens the folder `relative` below `root`, making its parts as needed, one part at a time; each part, once open,
// must lie within `root`. -1 with a message.
int open_folder_within(const fs::path& root, const fs::path& relative, std::string& error) {
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const fs::path& part : relative) {
    if (fd < 0) break;
    if (part.empty() || part == ".") continue;
    // A part that already exists is the ordinary case. For "models/red/a.pmx" the caller passes
    // "models/red": "models" is made and opened, then "red" is made inside that open folder.
    if (mkdirat(fd, part.c_str(), 0777) != 0 && errno != EEXIST) {
      error = "cannot make the folder " + relative.string() + ": " + std::strerror(errno);
      close(fd);
      return -1;
    }
    const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
    // A link that stays within `root` is accepted. The test comes before the next mkdirat, so no
    // folder is made inside one that lies outside.
    if (fd >= 0 && !folder_within(fd, root)) {
      error = relative.string() + " leads outside the working folder (a link on the way)";
      close(fd);
      return -1;
    }
  }
  if (fd < 0 && error.empty()) error = "cannot open the folder " + relative.string() + ": " + std::strerror(errno);
  return fd;
}

// Writes `bytes` to a new file in `folder` named "<name>.kdz-dropin-N", created exclusively and never through a
// link. Its name, or "" with a message.
std::string write_scratch(int folder, const fs::path& folder_path, const std::string& name,
                          const std::vector<uint8_t>& bytes, std::string& error) {
  // Counts on across calls, so files of one run get different scratch names; the process id keeps
  // concurrent runs apart.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string scratch =
        name + ".kdz-dropin-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    const int fd = openat(folder, scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      error = std::string("cannot create a file there: ") + std::strerror(errno);
      return {};
    }
    // Registered only once the exclusive open has succeeded, so a signal cannot remove a file that
    // was already there. The handler unlinks by path, hence the full path and not the name within
    // `folder`.
    tool::remove_on_stop((folder_path / scratch).string());
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += size_t(n);
    }
    // Flushed to disk before the caller renames it, so the final name is not given to contents
    // still unwritten.
    const bool whole = done == bytes.size() && fsync(fd) == 0;
    // Saved because close may overwrite errno; the error from close is reported only when
    // everything before it succeeded.
    const int why = errno;
    if (close(fd) != 0 || !whole) {
      error = std::string("cannot write: ") + std::strerror(whole ? errno : why);
      unlinkat(folder, scratch.c_str(), 0);
      tool::remove_on_stop("");
      return {};
    }
    // The scratch file is still registered for removal on a signal; write_plan renames or unlinks
    // it and then clears the entry.
    return scratch;
  }
  error = "cannot find a free scratch name beside it";
  return {};
}

}  // namespace

bool default_files(const std::string& side, DefaultFiles& out, std::string& error) {
  const boxers::Proportions p;
  out.model.clear();
  out.motions.assign(16, {});
  // Any side other than "blue" gets model 1. On failure the motions are left as sixteen empty
  // entries.
  if (!pmx_write(boxers::make_boxer_model(side == "blue" ? 2 : 1, p), out.model, error)) return false;
  for (int state = 0; state < 16; ++state) vmd_write(boxers::make_motion(state, p), out.motions[size_t(state)]);
  return true;
}

std::string unsafe_model_path(const std::string& path) {
  if (path.empty()) return "an empty path";
  if (path[0] == '/' || path[0] == '\\') return "an absolute path";
  if (path.size() >= 2 && path[1] == ':') return "a path with a drive letter";
  std::string part;
  // The added "/" closes the last part, so "tex/.." is caught as well. Only a whole part equal to
  // ".." counts: "a..b.png" passes.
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
  // Directory order is unspecified; sorting makes the first match below the first in byte order.
  std::sort(names.begin(), names.end());
  std::vector<std::string> found(16);
  for (int n = 15; n >= 0; --n) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", n);
    for (const std::string& name : names) {
      // The length test comes first because size() - 4 would wrap round on a shorter name. With
      // stem "red" and number 003, both "Red003.vmd" and "red003_jab.VMD" match, and the first
      // wins as "R" sorts before "r".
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
    // weakly_canonical resolves links in the part of the path that exists and keeps the rest, so a
    // file not yet made can be judged too. A destination equal to the folder itself is refused.
    const fs::path target = fs::weakly_canonical(root / fs::path(p.dest), ec);
    if (ec || !lies_within(target, root) || target == root) {
      refused += "  " + p.dest + " would land outside the working folder (a link on the way leads out)\n";
      continue;
    }
    const fs::path at = root / fs::path(p.dest);
    // Taken before the contents are read, so a change made during or after the reading shows up
    // when write_plan looks again.
    p.seen = what_stands(at);
    // symlink_status does not follow a link at the name itself, so a dangling link counts as
    // present and is refused below instead of passing as new.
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
  // `error` must come in empty, since it decides the result. The whole plan is examined first, so
  // one run reports every obstacle.
  return error.empty();
}

bool write_plan(const std::string& work, const std::vector<Planned>& plan, std::string& error,
                const std::function<void(const Planned&)>& before_rename) {
  std::error_code ec;
  const fs::path root = fs::canonical(fs::path(work), ec);
  if (ec) {
    error = "no working folder " + work;
    return false;
  }
  std::string written;  // what was already written when a later file fails
  for (const Planned& p : plan) {
    if (p.state == "unchanged") continue;
    // Looked at between files, so a stop leaves the files already renamed in place and starts no
    // further one.
    if (tool::stop_signal() != 0) {
      error = "stopped by signal " + std::to_string(tool::stop_signal());
      break;
    }
    const fs::path dest = fs::path(p.dest);
    const std::string name = dest.filename().string();
    std::string why;
    const int folder = open_folder_within(root, dest.parent_path(), why);
    if (folder < 0) {
      error = "cannot write " + p.dest + ": " + why;
      break;
    }
    const fs::path folder_path = root / dest.parent_path();
    const std::string scratch = write_scratch(folder, folder_path, name, p.bytes, why);
    if (!scratch.empty()) {
      // Called once the scratch file is whole but before the last look at the name, so whatever
      // changes there during the call is still noticed.
      if (before_rename) before_rename(p);
      // Looked at again at the rename: anything that came to stand under the name since the check is left alone.
      if (what_stands(folder, name) != p.seen) {
        why = "something else came to stand under its name while it was being written: left as it is";
      } else if (renameat(folder, scratch.c_str(), folder, name.c_str()) != 0) {
        why = std::strerror(errno);
      } else {
        written += "  " + p.dest + "\n";
      }
      // A reason in `why` means the rename did not happen and the scratch file is still there. The
      // signal entry is cleared only afterwards, so a signal in between still finds the file to
      // remove.
      if (!why.empty()) unlinkat(folder, scratch.c_str(), 0);
      tool::remove_on_stop("");
    }
    close(folder);
    if (!why.empty()) {
      error = "cannot write " + p.dest + ": " + why;
      break;
    }
  }
  if (error.empty()) return true;
  // Earlier files are not rolled back; the message lists them so the player knows what has
  // changed.
  error += written.empty() ? "\nnothing was written\n" : "\nwritten before that:\n" + written;
  return false;
}

}  // namespace dropin
