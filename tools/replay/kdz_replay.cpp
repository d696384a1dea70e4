// kdz-replay: plays a replay file through the game's own rules, as fast as it can, and reports how each round ended.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

namespace {

// The longest a recorded match can be: nine rounds of a full Intro (181 frames), a full Fight (1800) and the long
// pause (240), then the 240 frames of the match's end. A recording stops when the battle does, so no replay is longer.
constexpr long LONGEST_MATCH = 9L * (181 + 1800 + 240) + 240;

const char* const PHASE_NAMES[] = {"Intro", "Fight", "KnockOut", "DoubleKnockOut", "TimeUp", "MatchOver"};
const char* const STATE_NAMES[] = {"Stance", "Jab", "Straight", "Hook", "Uppercut", "HitByJab", "HitByStraight",
                                   "HitByHook", "HitByUppercut", "State9", "GuardLight", "GuardHeavy", "DownByJab",
                                   "DownByStraight", "DownByHook", "DownByUppercut"};
const char* const DEFENCE_NAMES[] = {"Guard", "Exposed", "CounterExposed", "Recovering", "Staggered", "Invulnerable"};

const char* name_of(const char* const* names, int count, int32_t value) {
  return value >= 0 && value < count ? names[value] : "?";
}

void usage(std::FILE* out) {
  std::fprintf(out,
               "usage: kdz-replay [--hp RED BLUE | --ini FILE] [--trace] REPLAY_FILE\n"
               "  Plays REPLAY_FILE (one byte of punch requests per battle frame) through the game's rules and\n"
               "  prints how each round ended, on which battle frame and with what hit points, then the result.\n"
               "  --hp RED BLUE  starting hit points of Red and Blue\n"
               "  --ini FILE     read them from PLAYER1_HP and PLAYER2_HP of a settings file\n"
               "                 (without either option: ./option.ini)\n"
               "  --trace        one line per battle frame with the match and both boxers, ending with a hash of\n"
               "                 the rules' state (equal states, equal hashes)\n"
               "Exit status: 0 the match was played, 1 the file is not a usable replay, 2 wrong arguments.\n");
}

bool parse_int(const char* text, int32_t* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < -2147483647L || v > 2147483647L) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

void print_boxer(const char* name, const Boxer& b) {
  std::printf(" | %s %s sf %d %s hp %d queued %d stun %d reversal %d/%d critical %d/%d", name,
              name_of(STATE_NAMES, 16, b.state), b.state_frame, name_of(DEFENCE_NAMES, 6, b.defence), b.hp,
              b.queued_action, b.stun_frames, b.reversal_notice, b.reversal_timer, b.critical_notice,
              b.critical_timer);
}

void print_trace(long frame) {
  std::printf("frame %ld %s pf %d timer %d round %d wins %d-%d drift %.6f", frame,
              name_of(PHASE_NAMES, 6, match.phase), match.phase_frame, match.round_timer, match.round_number,
              match.red_wins, match.blue_wins, match.ring_drift);
  print_boxer("red", boxers[1]);
  print_boxer("blue", boxers[2]);
  std::printf(" | hash %016llx\n", static_cast<unsigned long long>(hash_rules()));
}

// How the Fight that just ended was decided, from the phase it gave way to and the wins it added.
std::string round_outcome(int32_t phase, int32_t red_gain, int32_t blue_gain) {
  const char* winner = red_gain && blue_gain ? "both sides score" : red_gain ? "Red wins" : "Blue wins";
  if (phase == KnockOut) return std::string("knock-out, ") + winner;
  if (phase == DoubleKnockOut) return std::string("double knock-out, ") + winner;
  return std::string("time-up, ") + winner;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = nullptr;
  const char* ini = nullptr;
  bool hp_given = false, trace = false;
  int32_t hp[2] = {0, 0};
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    } else if (a == "--trace") {
      trace = true;
    } else if (a == "--hp" && i + 2 < argc) {
      if (!parse_int(argv[i + 1], &hp[0]) || !parse_int(argv[i + 2], &hp[1])) {
        std::fprintf(stderr, "kdz-replay: --hp takes two whole numbers, not '%s' '%s'\n", argv[i + 1], argv[i + 2]);
        return 2;
      }
      hp_given = true;
      i += 2;
    } else if (a == "--ini" && i + 1 < argc) {
      ini = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "kdz-replay: unknown or incomplete option '%s'\n", a.c_str());
      usage(stderr);
      return 2;
    } else if (path == nullptr) {
      path = argv[i];
    } else {
      std::fprintf(stderr, "kdz-replay: one replay file at a time ('%s' and '%s')\n", path, argv[i]);
      return 2;
    }
  }
  if (path == nullptr) {
    usage(stderr);
    return 2;
  }

  reset_records();

  // Starting hit points: the command line, else a settings file, read by the game's own reader through the kit.
  if (!hp_given) {
    const char* from = ini ? ini : "option.ini";
    std::FILE* probe = std::fopen(from, "rb");
    if (probe == nullptr) {
      std::fprintf(stderr, "kdz-replay: no starting hit points: cannot read %s (%s); give --hp RED BLUE\n", from,
                   std::strerror(errno));
      return 2;
    }
    std::vector<uint8_t> text(static_cast<size_t>(SETTINGS_MAX_BYTES));
    text.resize(std::fread(text.data(), 1, text.size(), probe));
    std::fclose(probe);
    memory_files::put(from, text);
    read_settings(from);
    hp[0] = settings.PLAYER_HP[1];
    hp[1] = settings.PLAYER_HP[2];
  }
  settings.PLAYER_HP[1] = hp[0];
  settings.PLAYER_HP[2] = hp[1];

  // The whole file, read with a cap: anything longer than the longest match is no replay.
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "kdz-replay: cannot open %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  std::vector<unsigned char> bytes(static_cast<size_t>(LONGEST_MATCH) + 1);
  const size_t size = std::fread(bytes.data(), 1, bytes.size(), f);
  const bool read_failed = std::ferror(f) != 0;
  std::fclose(f);
  if (read_failed) {
    std::fprintf(stderr, "kdz-replay: cannot read %s (is it a folder?)\n", path);
    return 1;
  }
  if (size == 0) {
    std::printf("%s: empty: a replay holds one byte per battle frame and this one holds none; nothing to play\n",
                path);
    return 1;
  }
  if (size > static_cast<size_t>(LONGEST_MATCH)) {
    std::printf("%s: not a replay: more than %ld bytes, and no match lasts more than %ld battle frames\n", path,
                LONGEST_MATCH, LONGEST_MATCH);
    return 1;
  }
  bytes.resize(size);

  std::printf("%s: %zu battle frames recorded; starting hit points Red %d, Blue %d\n", path, size, hp[0], hp[1]);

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
  // Every round ends by time-up at the latest, so a match cannot outlast this; the cap only guards the loop.
  const long cap = LONGEST_MATCH + 1000;
  while (scene == Battle && frame < cap) {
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

  if (scene == Battle) {
    std::printf("the match did not end within %ld battle frames\n", cap);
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
  } else if (static_cast<size_t>(frame) > size) {
    std::printf("note: the file ends after battle frame %zu; its last byte 0x%02X stood for the %zu frames after "
                "(a match left early, or other starting hit points)\n",
                size, bytes.back(), static_cast<size_t>(frame) - size);
  }
  return 0;
}
