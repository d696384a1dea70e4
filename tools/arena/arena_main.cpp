// kdz-arena: plays many matches between the computer opponent and other players through the game's own rules, with
// no window and no pacing, and reports how they went; any match can be written out as a replay file.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ai/opponent.h"
#include "app/battle_frame.h"
#include "app/records.h"
#include "arena_players.h"
#include "base/settings.h"
#include "boxer/boxer.h"
#include "match/match.h"
#include "match/title.h"
#include "platform/memory/memory_files.h"
#include "replay/replay.h"
#include "tool_common.h"

namespace {

// Longer than any match can last (nine full rounds and every pause); only guards the loop.
constexpr long FRAME_CAP = 9L * (181 + 1800 + 240) + 240 + 1000;

// What one pairing's matches came to, seen from player A.
struct Tally {
  // A match is added here only once it has played to its end, so matches is the sum of a_wins,
  // b_wins and draws.
  long matches = 0, a_wins = 0, b_wins = 0, draws = 0;
  // One finished round raises exactly one of these seven counters; ko_a is a round A won by
  // knock-out, time_both one where time ran out and both sides scored.
  long ko_a = 0, ko_b = 0, double_ko = 0, time_a = 0, time_b = 0, time_both = 0;  // rounds, by how they ended
  double hp_a = 0, hp_b = 0;  // hit points left at the rounds' ends, summed
  long rounds = 0;
  // The punch index is the attacker's state minus Jab, so it leans on Jab to Uppercut being
  // consecutive and in the order of the names in print_pairing.
  long dealt[2][4][3] = {};  // hit points dealt by A [0] and B [1], by punch, guarded / landed / countered
};

// Filled by parse_args and read-only afterwards. The defaults are also spelled out in USAGE, so
// change both together.
struct Options {
  long matches = 300;
  uint64_t seed = 1;
  // Indexed by side, 1 Red and 2 Blue; slot 0 is unused.
  int32_t hp[3] = {0, 1000, 1000};
  long save_match = -1;        // 0-based match to write out, -1 none
  const char* save_path = nullptr;
  bool table = false;
  bool quiet = false;
  int32_t exploit = 0;         // the level the exploit search plays against, 0 none
  bool all = false;            // the exploit search prints every plan's line
  bool blows = false;          // also the hit points each side dealt, by punch and how
};

// Printed for --help and passed along with argument errors. The option names and defaults are kept
// by hand, so they must follow parse_args and Options.
constexpr const char* USAGE =
      "usage: kdz-arena [options] PLAYER_A PLAYER_B\n"
      "       kdz-arena [options] --table\n"
      "       kdz-arena --help | --version\n"
      "  Plays matches between two players through the game's rules at full speed and prints A's win rate, how the\n"
      "  rounds ended and the mean hit points left at their ends; the brackets hold the 95% (Wilson) interval of\n"
      "  A's share of wins. A plays Red in even-numbered matches and Blue in odd ones (numbered from 0).\n"
      "Players: cpu1 to cpu5 (the computer: beginner, novice, middle, skilled, champion), idle, mashN (a random punch on N per cent\n"
      "  of frames), jab straight hook uppercut (that key tapped on every other frame), hold-jab hold-straight\n"
      "  hold-hook hold-uppercut (a pad button held), quick (a human who answers 12 frames after what it sees),\n"
      "  stdio (a program on standard input and output; see below).\n"
      "Options:\n"
      "  --matches N       matches per pairing (default 300)\n"
      "  --seed S          the run's seed (default 1); match k's generators come from S and k, mixed apart\n"
      "  --hp RED BLUE     starting hit points (default 1000 1000)\n"
      "  --save K FILE     write match K (from 0) as a replay file, playable by kdz-replay and the game's P\n"
      "  --table           the standard pairings, one line each\n"
      "  --exploit LEVEL   the exploit search: every simple strategy (one key held, tapped or on a beat; turtles that\n"
      "                    answer with reactions of 10 to 16 frames; chip leads; openers; reversals; baits; jab\n"
      "                    pressure; players who mix their punches at random) against the computer at LEVEL;\n"
      "                    prints each family's best and the best overall.\n"
      "                    Each plan's name is also a player for the two-player form\n"
      "  --all             with --exploit: every plan's line\n"
      "  --blows           also the hit points each side dealt per match, by punch: guarded, landed, countered\n"
      "Line protocol of stdio: each battle frame the arena writes one line\n"
      "  frame F phase PHASE pf N timer T wins R B | red STATE SF HP/START | blue STATE SF HP/START\n"
      "  and reads one line back: any of the letters U J S H (uppercut, jab, straight, hook), or nothing.\n"
      "  Report lines go to standard error while a stdio player plays.\n"
      "Exit status: 0 played, 1 a match did not finish or the replay could not be written, 2 wrong arguments,\n"
      "128+N stopped by signal N.\n";

// SplitMix64's output function: every input bit reaches every output bit.
uint64_t mix64(uint64_t z) {
  // Each step can be undone, so different inputs give different outputs. Zero stays zero, which is
  // why callers add or xor a constant before mixing.
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Match k's seed: the run's seed and the match number mixed apart, so no two matches share a stretch of draws.
uint64_t match_seed(uint64_t seed, long k) {
  // For one run seed, different k give different results, since no step merges two values. The
  // seed depends on nothing but the run's seed and k, so match 250 starts from the same seed
  // whatever the match count is. With a plain sum, seed 1 with match 2 and seed 2 with match 1
  // would be the same.
  return mix64(mix64(seed ^ 0x243F6A8885A308D3ull) ^ mix64(static_cast<uint64_t>(k) + 0x13198A2E03707344ull));
}

// The 95% Wilson interval of a share of n, in per cent.
void wilson(long hits, long n, double* lo, double* hi) {
  // With no matches nothing is known about the share, so the whole range is returned, and the
  // divisions by n below are avoided.
  if (n <= 0) {
    *lo = 0;
    *hi = 100;
    return;
  }
  // z is the normal distribution's two-sided 95% point. As an example, 150 wins of 300 give about
  // 44.4 to 55.6 per cent.
  const double z = 1.959963984540054, p = static_cast<double>(hits) / static_cast<double>(n);
  const double nn = static_cast<double>(n), d = 1 + z * z / nn;
  const double centre = (p + z * z / (2 * nn)) / d;
  // The z * z term keeps the width above zero at the extremes: 0 wins of 300 still give 0 to about
  // 1.3 per cent. The clamps below hold back rounding past 0 or 1.
  const double half = z * std::sqrt(p * (1 - p) / nn + z * z / (4 * nn * nn)) / d;
  *lo = 100.0 * std::max(0.0, centre - half);
  *hi = 100.0 * std::min(1.0, centre + half);
}

// Accepts a text only if all of it is one decimal number that fits a long: an empty text, "12x"
// and an overflowing number are refused, and *out is then left alone. A minus sign passes, so
// callers check the range themselves.
bool parse_long(const char* text, long* out) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an older error would
  // otherwise be taken for this call's.
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return false;
  *out = v;
  return true;
}

// How a match ended for the arena.
enum class Played { Whole, RanPast, NotSaved, Stopped };

// One match; `a_side` is the side player A plays. RanPast if it ran past the cap, NotSaved if it was to be written
// out and could not be (the reason said), Stopped if a stop signal came during it.
Played play_match(const ArenaPlayer& a, const ArenaPlayer& b, int a_side, uint64_t seed, const Options& opt,
                Tally& tally, bool save) {
  // Records, settings and the in-memory files are global and carry over between matches. They are
  // set afresh here, so that the replay read at the end holds this match alone.
  reset_records();
  settings.PLAYER_HP[1] = opt.hp[1];
  settings.PLAYER_HP[2] = opt.hp[2];
  memory_files::clear();
  memory_files::make_folder("replay");
  // Turns A and B into sides: with a_side 2, slot 1 (Red) is B and slot 2 (Blue) is A. The frame
  // loop then works by side and leaves A and B to the tally.
  const ArenaPlayer* by_side[3] = {nullptr, a_side == 1 ? &a : &b, a_side == 1 ? &b : &a};
  ScriptState scripts[3];
  scene = Battle;
  start_match(Versus);
  for (int side = 1; side <= 2; side++) {
    // The side number goes into the mix, so the two sides draw from different seeds even when the
    // same player sits on both. The script's seed is altered once more to keep it apart from the
    // opponent's.
    const uint64_t side_seed = mix64(seed + static_cast<uint64_t>(side) * 0x9E3779B97F4A7C15ull);
    start_opponent(side, by_side[side]->kind == PlayerComputer ? by_side[side]->level : 0, side_seed);
    start_script(scripts[side], side_seed ^ 0xA5A5A5A5ull);
  }
  create_replay_file();
  long frame = 0;
  // The match is over when the rules move the scene away from Battle. The cap comes to 21229
  // frames; reaching it leaves the scene at Battle, which is how RanPast is told below.
  while (scene == Battle && frame < FRAME_CAP) {
    if (tool::stop_signal() != 0) break;  // a long match must not outlast the stop's half-second grace
    // Taken once, before either side chooses, so scripted players on both sides answer the same
    // picture. The rules step only after both nibbles are in.
    const Sight now = look_at_battle();
    uint8_t nibble[3] = {0, 0, 0};
    for (int side = 1; side <= 2; side++) {
      nibble[side] = computer_plays(side) ? opponent_requests(side)
                                          : script_requests(*by_side[side], scripts[side], side, now);
    }
    // The step overwrites the phase, the wins and the hit points, so they are copied first; blows
    // and round ends are found by comparing afterwards.
    const int32_t phase = match.phase, red_wins = match.red_wins, blue_wins = match.blue_wins;
    const int32_t hp_before[3] = {0, boxers[1].hp, boxers[2].hp};
    play_battle_step(BattleRequests{pack_requests(nibble[1], nibble[2]), 0});
    for (int side = 1; side <= 2; side++) {
      const Boxer& hit = boxers[side];
      const Boxer& by = boxers[3 - side];
      // Zero or less means no blow, or hit points that went up, as when they are refilled. A loss
      // is booked to the other boxer's punch, so it is passed over unless that boxer is in a punch
      // state after the step.
      const int32_t lost = hp_before[side] - hit.hp;
      if (lost <= 0 || by.state < Jab || by.state > Uppercut) continue;
      // A guard reaction is tested first and wins over a counter. A counter's notice counts while
      // its timer is at 0; with the timer further on, the blow is booked as simply landed.
      const int how = hit.state == GuardLight || hit.state == GuardHeavy ? 0 : by.critical_notice && by.critical_timer == 0 ? 2 : 1;
      // 3 - side is the attacker. With A on Red (1) and Blue (2) hit, 3 - 2 equals a_side, so the
      // loss goes to A's row 0.
      tally.dealt[(3 - side) == a_side ? 0 : 1][by.state - Jab][how] += lost;
    }
    frame++;
    // True on the single frame that leaves Fight, so a round is counted once, and the hit points
    // summed below are those at its end.
    if (phase == Fight && match.phase != Fight) {
      const int b_side = 3 - a_side;
      // Scoring is read as a rise in wins over the copies made before the step, so the rules must
      // raise the wins in the same step that ends the Fight.
      const bool a_scored = (a_side == 1 ? match.red_wins - red_wins : match.blue_wins - blue_wins) > 0;
      const bool b_scored = (a_side == 1 ? match.blue_wins - blue_wins : match.red_wins - red_wins) > 0;
      tally.rounds++;
      tally.hp_a += boxers[a_side].hp;
      tally.hp_b += boxers[b_side].hp;
      // The double knock-out comes first because a_scored cannot name one winner there. Any other
      // way out of Fight is counted as time running out.
      if (match.phase == DoubleKnockOut) tally.double_ko++;
      else if (match.phase == KnockOut) (a_scored ? tally.ko_a : tally.ko_b)++;
      else if (a_scored && b_scored) tally.time_both++;
      else (a_scored ? tally.time_a : tally.time_b)++;
    }
  }
  // Released on every way out of the loop, and before the bytes are read back for saving.
  release_replay_file();
  // Must come before the scene test: a stop breaks the loop with the scene still at Battle, which
  // would otherwise be reported as running past the cap.
  if (tool::stop_signal() != 0) return Played::Stopped;
  if (scene == Battle) return Played::RanPast;
  const int32_t a_wins = a_side == 1 ? match.red_wins : match.blue_wins;
  const int32_t b_wins = a_side == 1 ? match.blue_wins : match.red_wins;
  tally.matches++;
  // Five wins take the match, and both sides can reach five in the same round, which is a draw.
  // The last branch takes whatever is left as B's win.
  if (a_wins >= 5 && b_wins >= 5) tally.draws++;
  else if (a_wins >= 5) tally.a_wins++;
  else tally.b_wins++;
  if (save) {
    // The match was recorded in memory; this copies it to a real file. The recording has one byte
    // per battle frame, so its size is reported as the frame count.
    const std::vector<uint8_t> bytes = memory_files::bytes(REPLAY_PATH);
    std::string why;
    if (!tool::write_output(opt.save_path, bytes, why)) {
      std::fprintf(stderr, "kdz-arena: %s\n", why.c_str());
      return Played::NotSaved;
    }
    std::fprintf(stderr, "kdz-arena: match %ld written to %s (%zu battle frames, A as %s)\n", opt.save_match,
                 opt.save_path, bytes.size(), a_side == 1 ? "Red" : "Blue");
  }
  return Played::Whole;
}

// Plays one pairing's matches into `t`; false when a match did not finish or could not be written out.
bool play_pairing(const ArenaPlayer& a, const ArenaPlayer& b, const Options& opt, Tally& t) {
  for (long k = 0; k < opt.matches; k++) {
    if (tool::stop_signal() != 0) {
      std::fprintf(stderr, "kdz-arena: stopped by signal %d after %ld matches\n", tool::stop_signal(), k);
      return false;
    }
    // Changing sides evens out any advantage of Red or Blue; with an odd number of matches A plays
    // Red once more than Blue.
    const int a_side = k % 2 == 0 ? 1 : 2;
    // save_match is -1 when nothing is to be saved, and k never equals that.
    const Played played = play_match(a, b, a_side, match_seed(opt.seed, k), opt, t, k == opt.save_match);
    if (played == Played::RanPast)
      std::fprintf(stderr, "kdz-arena: match %ld of %s against %s did not finish\n", k, a.name.c_str(),
                   b.name.c_str());
    if (played == Played::Stopped)
      std::fprintf(stderr, "kdz-arena: stopped by signal %d during match %ld\n", tool::stop_signal(), k);
    // NotSaved gets no message here because play_match has already printed the reason. Any failure
    // ends the pairing.
    if (played != Played::Whole) return false;
  }
  return true;
}

void print_pairing(const std::string& a, const std::string& b, const Tally& t, std::FILE* out, bool blows) {
  // A divisor of 1 in place of 0 makes an empty tally print zeros instead of NaN.
  const double m = t.matches > 0 ? static_cast<double>(t.matches) : 1.0;
  const double r = t.rounds > 0 ? static_cast<double>(t.rounds) : 1.0;
  double lo = 0, hi = 0;
  // The interval is over all matches, so a draw counts as a match A did not win.
  wilson(t.a_wins, t.matches, &lo, &hi);
  std::fprintf(out,
               "%-8s vs %-13s matches %4ld  A wins %5.1f%% [%5.1f, %5.1f]  B wins %5.1f%%  draws %4.1f%% | rounds %5ld:"
               " KO A %5ld  KO B %5ld  double KO %3ld  time-up A %4ld  B %4ld  both %4ld | mean hp left A %4.0f"
               "  B %4.0f\n",
               a.c_str(), b.c_str(), t.matches, 100.0 * t.a_wins / m, lo, hi, 100.0 * t.b_wins / m,
               100.0 * t.draws / m, t.rounds, t.ko_a, t.ko_b, t.double_ko, t.time_a, t.time_b, t.time_both,
               t.hp_a / r, t.hp_b / r);
  if (blows) {
    static const char* const kinds[4] = {"jab", "straight", "hook", "uppercut"};
    for (int who = 0; who < 2; who++) {
      std::fprintf(out, "  %s dealt per match:", who == 0 ? "A" : "B");
      for (int k = 0; k < 4; k++)
        std::fprintf(out, "  %s %.0f/%.0f/%.0f", kinds[k], t.dealt[who][k][0] / m, t.dealt[who][k][1] / m,
                     t.dealt[who][k][2] / m);
      std::fprintf(out, "  (guarded/landed/countered)\n");
    }
  }
  // Flushed per pairing, so a long run shows its lines as they are ready even when the output goes
  // to a file or pipe.
  std::fflush(out);
}

// A pairing that is stopped or fails prints no line, so a partial tally is never shown as a
// result.
bool run_pairing(const ArenaPlayer& a, const ArenaPlayer& b, const Options& opt, std::FILE* out) {
  Tally t;
  if (!play_pairing(a, b, opt, t)) return false;
  print_pairing(a.name, b.name, t, out, opt.blows);
  return true;
}

// Every plan of the exploit search against the computer at `level`: each family's best, then the best overall.
bool run_exploit(int32_t level, const Options& opt, std::FILE* out) {
  ArenaPlayer cpu;
  if (!parse_player("cpu" + std::to_string(level), &cpu)) return false;
  std::vector<std::pair<const Plan*, Tally>> rows;
  for (const Plan& p : exploit_plans()) {
    // The plan's address is kept in the player and in rows, so the list behind exploit_plans must
    // outlive this function. Plans all meet the same match seeds, which makes their results
    // comparable.
    const ArenaPlayer a{PlayerPlan, 0, 0, ActionNone, p.name, &p};
    Tally t;
    if (!play_pairing(a, cpu, opt, t)) return false;
    if (opt.all) print_pairing(p.name, cpu.name, t, out, opt.blows);
    rows.emplace_back(&p, t);
  }
  // Win counts can be compared directly because every plan played opt.matches matches. Plans with
  // equal wins stay in the list's order.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& x, const auto& y) { return x.second.a_wins > y.second.a_wins; });
  std::fprintf(out, "exploit search against %s: %zu plans; each family's best:\n", cpu.name.c_str(), rows.size());
  std::vector<std::string> families;
  for (const auto& [p, t] : rows) {
    // The rows run from most wins to fewest, so the first one met of a family is its best and
    // later ones are skipped.
    if (std::find(families.begin(), families.end(), p->family) != families.end()) continue;
    families.push_back(p->family);
    std::fprintf(out, "%-10s ", p->family.c_str());
    print_pairing(p->name, cpu.name, t, out, opt.blows);
  }
  double lo = 0, hi = 0;
  // The first row is the best overall; this counts on there being at least one plan.
  wilson(rows[0].second.a_wins, rows[0].second.matches, &lo, &hi);
  std::fprintf(out, "best: %s wins %.1f%% [%.1f, %.1f] of %ld matches against %s\n", rows[0].first->name.c_str(),
               100.0 * rows[0].second.a_wins / static_cast<double>(rows[0].second.matches), lo, hi,
               rows[0].second.matches, cpu.name.c_str());
  return true;
}

// The command line into `opt` and the players named: -1 to go on, or the exit status (2 for wrong arguments).
int parse_args(int argc, char** argv, Options* opt, std::vector<std::string>* names) {
  // A value option matches only with its values present and in range. Otherwise it falls through
  // to the test for a leading dash: "--matches 0" fails v > 0 and ends as an unknown or incomplete
  // option. Values are skipped with i, so they are not read as players.
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    long v = 0, w = 0;
    if (arg == "--matches" && i + 1 < argc && parse_long(argv[i + 1], &v) && v > 0 && v <= 1000000) {
      opt->matches = v;
      i++;
    } else if (arg == "--seed" && i + 1 < argc && parse_long(argv[i + 1], &v) && v >= 0) {
      opt->seed = static_cast<uint64_t>(v);
      i++;
    } else if (arg == "--hp" && i + 2 < argc && parse_long(argv[i + 1], &v) && parse_long(argv[i + 2], &w) &&
               v > 0 && w > 0 && v <= 1000000000 && w <= 1000000000) {
      opt->hp[1] = static_cast<int32_t>(v);
      opt->hp[2] = static_cast<int32_t>(w);
      i += 2;
    } else if (arg == "--save" && i + 2 < argc && parse_long(argv[i + 1], &v) && v >= 0) {
      // Only the lower bound is checked here, since --matches may still follow; main compares the
      // two once everything is read.
      opt->save_match = v;
      opt->save_path = argv[i + 2];
      i += 2;
    } else if (arg == "--exploit" && i + 1 < argc && parse_long(argv[i + 1], &v) && v >= 1 && v <= OPPONENT_LEVELS) {
      opt->exploit = static_cast<int32_t>(v);
      i++;
    } else if (arg == "--all") {
      opt->all = true;
    } else if (arg == "--blows") {
      opt->blows = true;
    } else if (arg == "--table") {
      opt->table = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return tool::wrong_argument("kdz-arena", "unknown or incomplete option '" + arg + "'", USAGE);
    } else {
      names->push_back(arg);
    }
  }
  return -1;
}

// The pairings the command line asks for (--table's, or the two players named), each side parsed: -1 to go on, or
// the exit status (2 for wrong arguments). `outside`: a side is played on standard input.
int choose_pairings(const Options& opt, const std::vector<std::string>& names,
                    std::vector<std::pair<ArenaPlayer, ArenaPlayer>>* players, bool* outside) {
  std::vector<std::pair<std::string, std::string>> pairings;
  if (opt.table) {
    if (!names.empty()) return tool::wrong_argument("kdz-arena", "--table takes no players", USAGE);
    pairings = {{"cpu2", "cpu1"},   {"cpu3", "cpu2"},     {"cpu4", "cpu3"},      {"cpu5", "cpu4"},
                {"quick", "cpu1"},  {"quick", "cpu2"},    {"quick", "cpu3"},     {"quick", "cpu4"},
                {"quick", "cpu5"},  {"mash15", "cpu5"},   {"mash40", "cpu5"},    {"hold-hook", "cpu2"},
                {"hook", "cpu2"},   {"hold-jab", "cpu2"}, {"hold-uppercut", "cpu2"}, {"idle", "cpu5"}};
  } else if (names.size() == 2) {
    pairings = {{names[0], names[1]}};
  } else {
    return tool::wrong_argument(
        "kdz-arena", names.size() < 2 ? "two players are needed (or --table)" : "two players, not also '" + names[2] + "'",
        USAGE);
  }
  for (const auto& [x, y] : pairings) {
    ArenaPlayer a, b;
    if (!parse_player(x, &a) || !parse_player(y, &b)) {
      // Parses x again to find the culprit; if both names are wrong, x is the one reported.
      return tool::wrong_argument("kdz-arena", "unknown player '" + (parse_player(x, &a) ? y : x) + "'", USAGE);
    }
    // Two outside players would have to share one standard input and output, and their lines could
    // not be told apart.
    if (a.kind == PlayerOutside && b.kind == PlayerOutside) {
      std::fprintf(stderr, "kdz-arena: only one side can be played on standard input\n");
      return 2;
    }
    *outside = *outside || a.kind == PlayerOutside || b.kind == PlayerOutside;
    players->emplace_back(a, b);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  tool::catch_signals("kdz-arena");
  const int asked = tool::standard_args(argc, argv, "kdz-arena", USAGE);
  if (asked >= 0) return asked;
  Options opt;
  std::vector<std::string> names;
  // Zero or more is an exit status to return at once; -1 means go on.
  if (const int wrong = parse_args(argc, argv, &opt, &names); wrong >= 0) return wrong;
  if (opt.exploit > 0) {
    if (!names.empty() || opt.table || opt.save_match >= 0)
      return tool::wrong_argument("kdz-arena", "--exploit takes no players, --table or --save", USAGE);
    std::fprintf(stdout, "kdz-arena: %ld matches per plan, seed %llu\n", opt.matches,
                 static_cast<unsigned long long>(opt.seed));
    // A false result has two meanings: after a stop signal the exit status is the signal's,
    // otherwise it is 1.
    return run_exploit(opt.exploit, opt, stdout) ? 0 : tool::stop_signal() != 0 ? tool::stopped_status() : 1;
  }
  std::vector<std::pair<ArenaPlayer, ArenaPlayer>> players;
  bool outside = false;
  if (const int wrong = choose_pairings(opt, names, &players, &outside); wrong >= 0) return wrong;
  // Matches are numbered from 0, so with 300 matches the last that can be saved is 299.
  if (opt.save_match >= opt.matches) {
    std::fprintf(stderr, "kdz-arena: --save %ld: only %ld matches are played\n", opt.save_match, opt.matches);
    return 2;
  }
  // With a player on standard output, the report goes to standard error.
  std::FILE* out = outside ? stderr : stdout;
  std::fprintf(out, "kdz-arena: %ld matches per pairing, seeds from %llu, starting hit points %d and %d\n",
               opt.matches, static_cast<unsigned long long>(opt.seed), opt.hp[1], opt.hp[2]);
  // The first pairing that fails ends the run, and the pairings after it are not played.
  for (const auto& [a, b] : players)
    if (!run_pairing(a, b, opt, out)) return tool::stop_signal() != 0 ? tool::stopped_status() : 1;
  return 0;
}
