// The command-line tools' argument convention, their signal handling and their scratch output files.
#include "tool_common.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "replay/replay.h"

namespace tool {

namespace {

volatile sig_atomic_t stop_requested = 0;  // the signal that asked for a stop, 0 before one
char scratch_path[4096];                    // removed by a signal that ends the process; "" for none
char stop_message[256];                     // the line written when a signal ends the process
timespec first_stop{};                      // when the first stop signal came (monotonic clock)

// Half a second after a stop was asked for, or at a second signal: the scratch file goes and the process ends.
// A second signal within 100 ms of the first is the same request: `timeout` sends its signal to the tool and then
// again to the tool's process group, and a stop must not turn into an abrupt end because of it.
void end_now(int) {
  if (scratch_path[0] != '\0') unlink(scratch_path);
  if (write(STDERR_FILENO, stop_message, std::strlen(stop_message)) < 0) {}
  _exit(128 + (stop_requested != 0 ? int(stop_requested) : SIGTERM));
}

void on_stop(int sig) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
  if (stop_requested != 0) {
    const long long ms = (now.tv_sec - first_stop.tv_sec) * 1000LL + (now.tv_nsec - first_stop.tv_nsec) / 1000000;
    if (ms >= 100) end_now(sig);
    return;
  }
  first_stop = now;
  stop_requested = sig;
  itimerval later{};
  later.it_value.tv_usec = 500000;
  setitimer(ITIMER_REAL, &later, nullptr);
}

// The permissions a file created the ordinary way would get: 0666 less the umask.
mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string version_line(const char* name) {
  return std::string(name) + " (KavroDumbraxZELVANO) rules version " + std::to_string(RULES_VERSION) + "\n";
}

int standard_args(const std::vector<std::string>& args, const char* name, const char* usage, std::string& out) {
  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "--help" || a == "-h") {
      out += usage;
      return 0;
    }
    if (a == "--version") {
      out += version_line(name);
      return 0;
    }
  }
  return -1;
}

int standard_args(int argc, char** argv, const char* name, const char* usage) {
  std::string out;
  const int status = standard_args(std::vector<std::string>(argv + 1, argv + argc), name, usage, out);
  std::fputs(out.c_str(), stdout);
  return status;
}

int wrong_argument(const char* name, const std::string& what, const char* usage) {
  std::fprintf(stderr, "%s: %s\n%s", name, what.c_str(), usage);
  return 2;
}

void catch_signals(const char* name) {
  std::snprintf(stop_message, sizeof stop_message,
                "%s: stopped by a signal; an unfinished output was removed, nothing was written under its name\n", name);
  // SDL, where a tool starts it, would otherwise turn these signals into a quit event the tool never reads.
  setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
  struct sigaction stop{};
  stop.sa_handler = on_stop;
  sigemptyset(&stop.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &stop, nullptr);
  struct sigaction alarm{};
  alarm.sa_handler = end_now;
  sigemptyset(&alarm.sa_mask);
  sigaction(SIGALRM, &alarm, nullptr);
}

int stop_signal() { return int(stop_requested); }
int stopped_status() { return 128 + int(stop_requested); }

void remove_on_stop(const std::string& path) {
  // Signals held while the name changes, so the handler never reads half of it.
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  if (path.size() < sizeof scratch_path) std::memcpy(scratch_path, path.c_str(), path.size() + 1);
  else scratch_path[0] = '\0';
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

bool open_output(const std::string& path, Output& out, std::string& error) {
  out = Output{};
  out.path = path;
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string file = path.substr(folder.size());
  const size_t dot = file.find_last_of('.');
  const std::string ext = dot == std::string::npos || dot == 0 ? "" : file.substr(dot);
  if (file.empty()) {
    error = path + ": not a file name";
    return false;
  }
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    error = path + " is there and is not a regular file (a folder, a link or a device): left alone";
    return false;
  }
  std::string name = folder + file.substr(0, file.size() - ext.size()) + ".partial-XXXXXX" + ext;
  // mkstemps opens with O_CREAT | O_EXCL: a link standing at the name is never followed.
  const int fd = mkostemps(name.data(), int(ext.size()), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot create a file beside " + path + ": " + std::strerror(errno);
    return false;
  }
  fchmod(fd, new_file_mode());  // mkostemps makes it private; the output gets an ordinary file's permissions
  out.scratch = name;
  out.fd = fd;
  remove_on_stop(name);
  return true;
}

bool commit_output(Output& out, std::string& error) {
  if (out.scratch.empty()) {
    error = out.path + ": nothing to write";
    return false;
  }
  bool ok = true;
  if (out.fd >= 0) {
    ok = fsync(out.fd) == 0 || errno == EINVAL;
    if (close(out.fd) != 0) ok = false;
    out.fd = -1;
    if (!ok) error = "cannot write " + out.path + ": " + std::strerror(errno);
  }
  // Looked at again at the rename: what stands under the final name now may have changed since open_output.
  struct stat st;
  if (ok && lstat(out.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    error = out.path + " has become something other than a regular file (a folder, a link or a device): left alone";
    ok = false;
  }
  if (ok && std::rename(out.scratch.c_str(), out.path.c_str()) != 0) {
    error = "cannot write " + out.path + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    discard_output(out);
    return false;
  }
  remove_on_stop("");
  out.scratch.clear();
  return true;
}

void discard_output(Output& out) {
  if (out.fd >= 0) close(out.fd);
  out.fd = -1;
  if (!out.scratch.empty()) unlink(out.scratch.c_str());
  out.scratch.clear();
  remove_on_stop("");
}

bool write_output(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  Output out;
  if (!open_output(path, out, error)) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(out.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "cannot write " + path + ": " + std::strerror(n < 0 ? errno : ENOSPC);
      discard_output(out);
      return false;
    }
    done += size_t(n);
  }
  return commit_output(out, error);
}

}  // namespace tool
