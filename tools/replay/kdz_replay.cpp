// kdz-replay: plays a replay file through the game's own rules, as fast as it can, and reports how each round ended.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "app/battle_frame.h"
#include "app/records.h"
#include "base/settings.h"
#include "boxer/boxer.h"
#include "match/match.h"
#include "match/snapshot.h"
#include "match/title.h"
#include "platform/memory/memory_files.h"
#include "replay/replay.h"
#include "replay_source.h"
#include "tool_common.h"

namespace {

constexpr const char* USAGE =
               "usage: kdz-replay [--hp RED BLUE | --ini FILE] [--trace] [--play-on] REPLAY_FILE\n"
               "       kdz-replay --help | --version\n"
               "  Plays REPLAY_FILE (one byte of punch requests per battle frame) through the game's rules and\n"
               "  prints how each round ended, on which battle frame and with what hit points, then the result.\n"
               "  --hp RED BLUE  starting hit points of Red and Blue\n"
               "  --ini FILE     read them from PLAYER1_HP and PLAYER2_HP of a settings file\n"
               "                 (without either option: the record the game wrote beside the replay, e.g.\n"
               "                 replay/replay_data.txt beside replay/replay_data.dat, else ./option.ini)\n"
               "  --trace        one line per battle frame with the match, both boxers and their gauges, then every\n"
               "                 number of the rules' state (named on the first line) and its hash (equal states,\n"
               "                 equal hashes)\n"
               "  --play-on      a file that ends before the match does (a match left with R, or the game closed)\n"
               "                 is played on to the match's end with its last byte standing, as the game's P plays\n"
               "                 it; without it the report ends where the file does, with the match left there\n"
               "Exit status: 0 the match was played, 1 the file is not a usable replay, 2 wrong arguments or no\n"
               "usable settings file, 3 the report could not be written, 128+N stopped by signal N.\n";

void print_boxer(const char* name, const Boxer& b) {
  std::printf(" | %s %s sf %d %s hp %d queued %d stun %d reversal %d/%d critical %d/%d", name,
              boxer_state_name(b.state), b.state_frame, defence_name(b.defence), b.hp,
              b.queued_action, b.stun_frames, b.reversal_notice, b.reversal_timer, b.critical_notice,
              b.critical_timer);
}

// One number of the rules, exactly (doubles with 17 significant digits).
template <class T>
void print_number(const T& value) {
  if constexpr (std::is_floating_point_v<T>) {
    std::printf(" %.17g", static_cast<double>(value));
  } else {
    std::printf(" %lld", static_cast<long long>(value));
  }
}

void print_trace(long frame) {
  // The drift and the gauges are sums of binary fractions: 17 significant digits give each value exactly.
  std::printf("frame %ld %s pf %d timer %d round %d wins %d-%d drift %.17g", frame,
              phase_name(match.phase), match.phase_frame, match.round_timer, match.round_number,
              match.red_wins, match.blue_wins, match.ring_drift);
  print_boxer("red", boxers[1]);
  print_boxer("blue", boxers[2]);
  std::printf(" | shown red %.17g blue %.17g", boxers[1].shown_hp, boxers[2].shown_hp);
  // Every number of the rules' records, in the order the first line names them.
  std::printf(" | rules");
  for_each_rule_field([](const std::string&, const auto& value) { print_number(value); });
  std::printf(" | hash %016llx\n", static_cast<unsigned long long>(hash_rules()));
}

// The trace's first line: the names of the rules column.
void print_trace_names() {
  std::printf("trace rules:");
  for_each_rule_field([](const std::string& name, const auto&) { std::printf(" %s", name.c_str()); });
  std::printf("\n");
}

// How the Fight that just ended was decided, from the phase it gave way to and the wins it added.
std::string round_outcome(int32_t phase, int32_t red_gain, int32_t blue_gain) {
  const char* winner = red_gain && blue_gain ? "both sides score" : red_gain ? "Red wins" : "Blue wins";
  if (phase == KnockOut) return std::string("knock-out, ") + winner;
  if (phase == DoubleKnockOut) return std::string("double knock-out, ") + winner;
  return std::string("time-up, ") + winner;
}


// The null kit keeps files in memory: a file the tool read is handed to it under the same path.
void stage_in_memory(const std::string& path, const std::vector<uint8_t>& bytes) { memory_files::put(path, bytes); }

// The report's last word: a report that did not reach its file (a full disk) is a failure.
int finish(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "kdz-replay: the report could not be written: %s\n", std::strerror(errno));
    return 3;
  }
  return status;
}

// What the command line asked for.
struct ReplayArgs {
  ReplayChoice choice;   // the replay and where its starting hit points come from
  bool trace = false;    // one line per battle frame
  bool play_on = false;  // past the file's end to the match's
};

// The command line: -1 to go on, or the exit status (2 for wrong arguments).
int parse_args(int argc, char** argv, ReplayArgs* args) {
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    const int used = parse_replay_option(argc, argv, i, "kdz-replay", &args->choice);
    if (used < 0) return 2;
    if (used > 0) {
      i += used - 1;
    } else if (a == "--trace") {
      args->trace = true;
    } else if (a == "--play-on") {
      args->play_on = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return tool::wrong_argument("kdz-replay", "unknown or incomplete option '" + a + "'", USAGE);
    } else if (args->choice.path == nullptr) {
      args->choice.path = argv[i];
    } else {
      return tool::wrong_argument("kdz-replay", "one replay file at a time, not also '" + a + "'", USAGE);
    }
  }
  if (args->choice.path == nullptr) return tool::wrong_argument("kdz-replay", "a replay file is needed", USAGE);
  return -1;
}

// How far the match went.
struct Played {
  long frame = 0;    // battle frames stepped
  long cap = 0;      // the most a match can last, and more
  long left_at = 0;  // where the file was left (cap when it is played on)
};

// Plays the replay through the game's own playback, saying how each round ended (and with --trace every frame):
// -1 when it was played, or the exit status (1 no playback, 128+N stopped by signal N).
int play_match(const ReplayArgs& args, const ReplaySource& source, Played* played) {
  const std::vector<uint8_t>& bytes = source.bytes;
  const size_t size = bytes.size();
  std::printf("%s: %zu battle frames recorded; starting hit points Red %d, Blue %d\n", args.choice.path, size,
              source.hp[0], source.hp[1]);
  if (!args.choice.hp_given) std::printf("note: starting hit points from %s\n", source.hp_from.c_str());
  // The game's own playback: the file, handed to the kit, stands in for both sides' controls, one byte per frame.
  memory_files::make_folder("replay");
  memory_files::put(REPLAY_PATH, bytes);
  if (open_replay_for_playback() == -1) {
    std::fprintf(stderr, "kdz-replay: cannot set up playback\n");
    return 1;
  }
  scene = Battle;
  start_match(Replay);

  long& frame = played->frame;
  if (args.trace) print_trace_names();
  // Every round ends by time-up at the latest, so a match cannot outlast this; the cap only guards the loop.
  played->cap = LONGEST_MATCH + 1000;
  // A file that ends before the match does was left there (R, or the game closed); an empty one is played whole.
  played->left_at = args.play_on || size == 0 ? played->cap : static_cast<long>(size);
  while (scene == Battle && frame < played->cap && frame < played->left_at) {
    if (tool::stop_signal() != 0) {
      std::fprintf(stderr, "kdz-replay: stopped by signal %d on battle frame %ld\n", tool::stop_signal(), frame);
      return tool::stopped_status();
    }
    const int32_t phase = match.phase;
    const int32_t red_wins = match.red_wins, blue_wins = match.blue_wins;
    step_battle(battle_requests());
    frame++;
    if (args.trace) print_trace(frame);
    if (phase == Fight && match.phase != Fight) {
      std::printf("round %d: %s, on battle frame %ld (Red %d hp, Blue %d hp)\n", match.round_number,
                  round_outcome(match.phase, match.red_wins - red_wins, match.blue_wins - blue_wins).c_str(), frame,
                  boxers[1].hp, boxers[2].hp);
    }
  }
  release_replay_file();
  return -1;
}

// The match's result, and how the file's length compares with it: the exit status.
int report_match(const ReplaySource& source, const Played& played) {
  const std::vector<uint8_t>& bytes = source.bytes;
  const size_t size = bytes.size();
  const long frame = played.frame;
  if (scene == Battle && frame == played.left_at) {
    std::printf("match: left after battle frame %ld, where the file ends, in round %d with Red %d wins, Blue %d wins "
                "(Red %d hp, Blue %d hp); --play-on plays on with its last byte standing, as the game's P does\n",
                frame, match.round_number, match.red_wins, match.blue_wins, boxers[1].hp, boxers[2].hp);
    return 0;
  }
  if (scene == Battle) {
    std::printf("the match did not end within %ld battle frames\n", played.cap);
    return 1;
  }
  const char* result = match.red_wins >= 5 && match.blue_wins >= 5 ? "draw"
                       : match.red_wins >= 5                       ? "Red wins the match"
                                                                   : "Blue wins the match";
  std::printf("match: %s, Red %d wins, Blue %d wins, over after battle frame %ld\n", result, match.red_wins,
              match.blue_wins, frame);
  if (static_cast<size_t>(frame) < size) {
    std::printf("warning: the last %zu bytes were never played: the file was recorded with other starting hit "
                "points, or it is not a replay\n",
                size - static_cast<size_t>(frame));
  } else if (static_cast<size_t>(frame) > size && size > 0) {
    std::printf("note: the file ends after battle frame %zu; its last byte 0x%02X stood for the %zu frames after "
                "(a match left early, or other starting hit points)\n",
                size, bytes.back(), static_cast<size_t>(frame) - size);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  tool::catch_signals("kdz-replay");
  const int asked = tool::standard_args(argc, argv, "kdz-replay", USAGE);
  if (asked >= 0) return finish(asked);
  ReplayArgs args;
  if (const int wrong = parse_args(argc, argv, &args); wrong >= 0) return wrong;
  reset_records();
  ReplaySource source;
  const int refused = load_replay_source(args.choice, stage_in_memory, "kdz-replay", stdout, &source);
  if (refused != 0) return finish(refused);
  Played played;
  if (const int failed = play_match(args, source, &played); failed >= 0) return failed;
  return finish(report_match(source, played));
}
