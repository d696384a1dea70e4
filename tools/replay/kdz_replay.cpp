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

const char* const PHASE_NAMES[] = {"Intro", "Fight", "KnockOut", "DoubleKnockOut", "TimeUp", "MatchOver"};
const char* const STATE_NAMES[] = {"Stance", "Jab", "Straight", "Hook", "Uppercut", "HitByJab", "HitByStraight",
                                   "HitByHook", "HitByUppercut", "State9", "GuardLight", "GuardHeavy", "DownByJab",
                                   "DownByStraight", "DownByHook", "DownByUppercut"};
const char* const DEFENCE_NAMES[] = {"Guard", "Exposed", "CounterExposed", "Recovering", "Staggered", "Invulnerable"};

const char* name_of(const char* const* names, int count, int32_t value) {
  return value >= 0 && value < count ? names[value] : "?";
}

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
              name_of(STATE_NAMES, 16, b.state), b.state_frame, name_of(DEFENCE_NAMES, 6, b.defence), b.hp,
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
              name_of(PHASE_NAMES, 6, match.phase), match.phase_frame, match.round_timer, match.round_number,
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

}  // namespace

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

int main(int argc, char** argv) {
  tool::catch_signals("kdz-replay");
  const int asked = tool::standard_args(argc, argv, "kdz-replay", USAGE);
  if (asked >= 0) return finish(asked);
  ReplayChoice choice;
  bool trace = false, play_on = false;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    const int used = parse_replay_option(argc, argv, i, "kdz-replay", &choice);
    if (used < 0) return 2;
    if (used > 0) {
      i += used - 1;
    } else if (a == "--trace") {
      trace = true;
    } else if (a == "--play-on") {
      play_on = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return tool::wrong_argument("kdz-replay", "unknown or incomplete option '" + a + "'", USAGE);
    } else if (choice.path == nullptr) {
      choice.path = argv[i];
    } else {
      return tool::wrong_argument("kdz-replay", "one replay file at a time, not also '" + a + "'", USAGE);
    }
  }
  if (choice.path == nullptr) return tool::wrong_argument("kdz-replay", "a replay file is needed", USAGE);

  reset_records();
  ReplaySource source;
  const int refused = load_replay_source(choice, stage_in_memory, "kdz-replay", stdout, &source);
  if (refused != 0) return finish(refused);
  const char* path = choice.path;
  const std::vector<uint8_t>& bytes = source.bytes;
  const size_t size = bytes.size();
  const int32_t* hp = source.hp;

  std::printf("%s: %zu battle frames recorded; starting hit points Red %d, Blue %d\n", path, size, hp[0], hp[1]);
  if (!choice.hp_given) std::printf("note: starting hit points from %s\n", source.hp_from.c_str());
  // The game's own playback: the file, handed to the kit, stands in for both sides' controls, one byte per frame.
  memory_files::make_folder("replay");
  memory_files::put(REPLAY_PATH, bytes);
  if (open_replay_for_playback() == -1) {
    std::fprintf(stderr, "kdz-replay: cannot set up playback\n");
    return 1;
  }
  scene = Battle;
  start_match(Replay);

  long frame = 0;
  if (trace) print_trace_names();
  // Every round ends by time-up at the latest, so a match cannot outlast this; the cap only guards the loop.
  const long cap = LONGEST_MATCH + 1000;
  // A file that ends before the match does was left there (R, or the game closed); an empty one is played whole.
  const long left_at = play_on || size == 0 ? cap : static_cast<long>(size);
  while (scene == Battle && frame < cap && frame < left_at) {
    if (tool::stop_signal() != 0) {
      std::fprintf(stderr, "kdz-replay: stopped by signal %d on battle frame %ld\n", tool::stop_signal(), frame);
      return tool::stopped_status();
    }
    const int32_t phase = match.phase;
    const int32_t red_wins = match.red_wins, blue_wins = match.blue_wins;
    step_battle(battle_requests());
    frame++;
    if (trace) print_trace(frame);
    if (phase == Fight && match.phase != Fight) {
      std::printf("round %d: %s, on battle frame %ld (Red %d hp, Blue %d hp)\n", match.round_number,
                  round_outcome(match.phase, match.red_wins - red_wins, match.blue_wins - blue_wins).c_str(), frame,
                  boxers[1].hp, boxers[2].hp);
    }
  }
  release_replay_file();

  if (scene == Battle && frame == left_at) {
    std::printf("match: left after battle frame %ld, where the file ends, in round %d with Red %d wins, Blue %d wins "
                "(Red %d hp, Blue %d hp); --play-on plays on with its last byte standing, as the game's P does\n",
                frame, match.round_number, match.red_wins, match.blue_wins, boxers[1].hp, boxers[2].hp);
    return finish(0);
  }
  if (scene == Battle) {
    std::printf("the match did not end within %ld battle frames\n", cap);
    return finish(1);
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
  return finish(0);
}
