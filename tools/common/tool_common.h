// The command-line tools' shared habits: one argument convention, signals that stop a tool cleanly with status 128+N,
// and output files written under a scratch name and renamed over the final name only when whole.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tool {

// ---- arguments ----

// Looks for --help (or -h) and --version among the arguments (those after "--" are not looked at). With one of them
// it prints the usage or the version to `out` and returns 0 (the tool then ends with that status); otherwise -1.
int standard_args(const std::vector<std::string>& args, const char* name, const char* usage, std::string& out);
// The same for main's arguments, printing to standard output.
int standard_args(int argc, char** argv, const char* name, const char* usage);
// A wrong argument: "NAME: WHAT" and the usage on standard error. Returns 2, the status of wrong arguments.
int wrong_argument(const char* name, const std::string& what, const char* usage);
// The version line --version prints.
std::string version_line(const char* name);

// ---- signals ----

// SIGINT, SIGTERM, SIGHUP and SIGQUIT no longer end the process at once: stop_signal() turns non-zero and the tool
// stops at its next look, cleans up and ends with stopped_status(). A tool that does not look in time (or a second
// signal) is ended half a second later all the same, with its scratch file (below) removed first and a line on
// standard error that starts with `name`.
void catch_signals(const char* name);
// 0, or the signal that asked the tool to stop.
int stop_signal();
// 128 + the signal: a tool's exit status after a stop.
int stopped_status();
// The one scratch file a signal that ends the process removes first ("" for none); open_output sets it itself.
void remove_on_stop(const std::string& path);

// ---- output files ----

// An output file being written: a new scratch file beside the final name, renamed over it by commit_output.
struct Output {
  std::string path;     // the final name
  std::string scratch;  // "<stem>.partial-XXXXXX<extension>" in the same folder; empty once committed or discarded
  int fd = -1;          // the scratch file, open for writing (closed by commit_output or discard_output)
};

// Makes the scratch file, exclusively (a name already standing there, a link included, is never opened). While it
// exists a signal that ends the process removes it. False with the reason in `error`.
bool open_output(const std::string& path, Output& out, std::string& error);
// Closes the scratch file and renames it over the final name; a final name that is not a regular file (a folder, a
// link, a device) is left alone and the write refused. False with the reason (the scratch file is then removed).
bool commit_output(Output& out, std::string& error);
// Removes the scratch file (after a failure or a stop).
void discard_output(Output& out);
// A whole file's bytes the same way: open_output, write, commit_output. False with the reason.
bool write_output(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace tool
