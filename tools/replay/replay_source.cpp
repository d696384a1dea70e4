// The replay tools' shared start: options, the replay file, the settings file and the replay's record.
#include "replay_source.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/settings.h"
#include "replay/replay.h"

// Turns what the command line asked for into a replay ready to play: its bytes and two starting
// hit points. parse_replay_option fills a ReplayChoice, one option a call. load_replay_source then
// takes the replay, the settings file and the record beside the replay through read_regular_file,
// and passes the last two to `stage` before the game's readers are called with the same paths. Hit
// points come from the command line, else the record (unless --ini was given), else the settings.
// They end up both in the ReplaySource and in the global `settings`.
bool parse_int32(const char* text, int32_t* out) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  // strtoll reports overflow only through errno, which it never clears, hence the reset above. No
  // digits leave end at text, and "12x" stops at the x. 2147483648 fits a long long, so only the
  // range test refuses it. *out is untouched on failure.
  if (errno != 0 || end == text || *end != '\0' || v < -2147483648LL || v > 2147483647LL) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

int parse_replay_option(int argc, char** argv, int i, const char* tool, ReplayChoice* choice) {
  const std::string a = argv[i];
  // With too few arguments after it, --hp falls through to 0, and the caller handles it like an
  // option it doesn't know.
  if (a == "--hp" && i + 2 < argc) {
    if (!parse_int32(argv[i + 1], &choice->hp[0]) || !parse_int32(argv[i + 2], &choice->hp[1])) {
      std::fprintf(stderr, "%s: --hp takes two whole numbers from -2147483648 to 2147483647, not '%s' '%s'\n", tool,
                   argv[i + 1], argv[i + 2]);
      return -1;
    }
    choice->hp_given = true;
    // The count includes the option itself, so a caller whose loop also steps i adds one less.
    return 3;
  }
  if (a == "--ini" && i + 1 < argc) {
    choice->ini = argv[i + 1];
    return 2;
  }
  return 0;
}

bool read_regular_file(const char* path, size_t cap, std::vector<uint8_t>* out, std::string* why) {
  struct stat st {};
  if (stat(path, &st) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  // Checked before fopen, because opening a named pipe for reading would wait for a writer.
  if (!S_ISREG(st.st_mode)) {
    *why = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
    return false;
  }
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    *why = std::strerror(errno);
    return false;
  }
  // The one byte beyond cap tells a file of exactly cap bytes from a longer one without trusting
  // the size stat gave.
  out->assign(cap + 1, 0);
  const size_t n = std::fread(out->data(), 1, out->size(), f);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    *why = "it cannot be read";
    return false;
  }
  if (n > cap) {
    *why = "too long";
    // `out` keeps its cap + 1 bytes here, and load_replay_source relies on that for long settings
    // files. It also compares the text "too long", so the two must change together.
    return false;
  }
  out->resize(n);
  return true;
}

std::string record_path_for(const std::string& replay_path) {
  // A dot that starts the file's name (".x") is part of the name, not an extension.
  const size_t slash = replay_path.find_last_of('/');
  const size_t name = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = replay_path.find_last_of('.');
  // "run/m.rep" gives "run/m.txt". In "a.b/rep" the last dot is at 1, before the name at 4, so
  // ".txt" is added to the whole path.
  if (dot != std::string::npos && dot > name) return replay_path.substr(0, dot) + ".txt";
  return replay_path + ".txt";
}

int load_replay_source(const ReplayChoice& choice, StageFile stage, const char* tool, std::FILE* notes,
                       ReplaySource* source) {
  std::string why;
  // The replay: one byte per battle frame, no longer than the longest match.
  if (!read_regular_file(choice.path, static_cast<size_t>(LONGEST_MATCH), &source->bytes, &why)) {
    if (why == "too long")
      std::fprintf(stderr,
                   "%s: %s: not a replay: more than %ld bytes, and no match lasts more than %ld battle frames\n", tool,
                   choice.path, LONGEST_MATCH, LONGEST_MATCH);
    else
      std::fprintf(stderr, "%s: cannot open %s: %s\n", tool, choice.path, why.c_str());
    return 1;
  }

  // The settings file: named by --ini, else ./option.ini when there is one. One that is there but no file is refused.
  const char* ini = choice.ini ? choice.ini : "option.ini";
  std::vector<uint8_t> text;
  // With the cap one below the game's, a "too long" read leaves exactly SETTINGS_MAX_BYTES bytes
  // in `text`.
  bool have_settings = read_regular_file(ini, static_cast<size_t>(SETTINGS_MAX_BYTES) - 1, &text, &why);
  if (!have_settings && why == "too long") {  // the game reads such a file up to its cap; so does the tool
    text.resize(static_cast<size_t>(SETTINGS_MAX_BYTES));
    have_settings = true;
  }
  // Only a missing default option.ini is let through; a file named by --ini must be usable.
  if (!have_settings && (choice.ini != nullptr || why != std::strerror(ENOENT))) {
    std::fprintf(stderr, "%s: cannot use the settings file %s: %s\n", tool, ini, why.c_str());
    return 2;
  }
  reset_settings();
  if (have_settings) {
    stage(ini, text);
    read_settings(ini);
  }
  // Reading the record reuses `why`, so the settings file's reason is kept for the last error
  // message.
  const std::string settings_why = why;

  // The record the game wrote beside the replay at the versus start, when there is one.
  const std::string record_path = record_path_for(choice.path);
  std::vector<uint8_t> record_text;
  ReplayRecord record{};
  bool have_record = false;
  if (read_regular_file(record_path.c_str(), 4096, &record_text, &why)) {
    stage(record_path, record_text);
    have_record = read_replay_record(record_path.c_str(), &record);
  }
  if (have_record && record.rules != RULES_VERSION)
    std::fprintf(notes, "warning: %s says the match was recorded under rules version %d; this build plays version %d\n",
                 record_path.c_str(), record.rules, RULES_VERSION);

  if (choice.hp_given) {
    source->hp[0] = choice.hp[0];
    source->hp[1] = choice.hp[1];
    source->hp_from = "the command line";
  } else if (have_record && choice.ini == nullptr) {
    // The record and the settings count players from 1 (Red 1, Blue 2), while ReplaySource counts
    // from 0.
    source->hp[0] = record.hp[1];
    source->hp[1] = record.hp[2];
    source->hp_from = "the replay's record " + record_path;
    if (have_settings && (settings.PLAYER_HP[1] != record.hp[1] || settings.PLAYER_HP[2] != record.hp[2]))
      std::fprintf(notes,
                   "note: %s gives Red %d, Blue %d, but the match was recorded with Red %d, Blue %d (from %s); "
                   "playing it as recorded (--ini %s plays it with the settings)\n",
                   ini, settings.PLAYER_HP[1], settings.PLAYER_HP[2], record.hp[1], record.hp[2], record_path.c_str(),
                   ini);
  } else if (have_settings) {
    source->hp[0] = settings.PLAYER_HP[1];
    source->hp[1] = settings.PLAYER_HP[2];
    source->hp_from = std::string("the settings file ") + ini;
  } else {
    std::fprintf(stderr, "%s: no starting hit points: no record beside the replay and cannot read %s (%s); "
                 "give --hp RED BLUE\n", tool, ini, settings_why.c_str());
    return 2;
  }
  // Written back so that a match started from `settings` has the chosen hit points, whichever
  // source won.
  settings.PLAYER_HP[1] = source->hp[0];
  settings.PLAYER_HP[2] = source->hp[1];

  if (source->bytes.empty())
    std::fprintf(notes, "note: %s is empty: the game plays an empty replay as a whole match with no punches "
                 "(byte 0 on every battle frame), and so does this tool\n", choice.path);
  return 0;
}
