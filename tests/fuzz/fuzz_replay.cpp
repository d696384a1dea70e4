// Fuzzes the replay playback with whole matches: any bytes and any small starting hit points must play a match that
// ends in time and keeps every boxer and the match within their ranges.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "app/battle_frame.h"
#include "app/records.h"
#include "base/settings.h"
#include "boxer/boxer.h"
#include "kit_record.h"
#include "match/match.h"
#include "match/title.h"
#include "replay/replay.h"

namespace {

// Nine full rounds and the match's end: no match lasts longer, whatever the requests.
constexpr long LONGEST_MATCH = 9L * (181 + 1800 + 240) + 240;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Starting hit points outside 0..1020, for the byte values 0xF0 and up: below zero, the limits of 32 bits, large.
constexpr int32_t ODD_HP[16] = {-1, -15, -139, -1000, INT32_MIN, INT32_MIN + 1, 1020, 1021,
                                1 << 16, 1000000, INT32_MAX - 139, INT32_MAX - 1, INT32_MAX, 1, 14, 15};

int32_t start_hp_of(uint8_t b) { return b < 0xF0 ? b * 4 : ODD_HP[b - 0xF0]; }

void check_boxer(const Boxer& b, int32_t start) {
  // A start below 0 stands until the first blow, which knocks the boxer out at 0: hit points rise to 0 then, and the
  // gauge follows them up a frame later.
  check(b.hp == start || (b.hp >= 0 && b.hp <= std::max(start, 0)));
  check(b.shown_hp >= b.hp || start < 0);
  check(b.state >= 0 && b.state <= 15 && b.state != 9);
  check(b.defence >= 0 && b.defence <= 5);
  check(b.pending_attack == -1);
  check(b.queued_action >= -1 && b.queued_action <= 3);
  if (b.knocked_out) check(b.hp == 0 && b.state >= 12 && b.defence == 5);
  check(b.reversal_timer >= 0 && b.reversal_timer < 90 && b.critical_timer >= 0 && b.critical_timer < 90);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the starting hit points (0 to 956 in steps of 4, or one of ODD_HP); the rest is the
  // record.
  settings.PLAYER_HP[1] = start_hp_of(data[0]);
  settings.PLAYER_HP[2] = start_hp_of(data[1]);
  std::vector<uint8_t> record(data + 2, data + size);
  if (record.empty()) record.push_back(0);

  // Every record as at start-up but the settings just chosen; the record is the replay file of the recording kit's
  // files in memory, opened for playback as the title does.
  reset_play_records();
  rec::reset();
  rec::put_file(REPLAY_PATH, record);
  check(open_replay_for_playback() == 0);
  scene = Battle;
  start_match(Replay);
  long frames = 0;
  while (scene == Battle) {
    play_battle_step(battle_requests());  // as the game plays it: leaving the battle lets the file go
    frames++;
    check(frames <= LONGEST_MATCH);
    check_boxer(boxers[1], settings.PLAYER_HP[1]);
    check_boxer(boxers[2], settings.PLAYER_HP[2]);
    check(match.ring_drift >= -10.0 && match.ring_drift <= 10.0);
    check(match.round_number >= 1 && match.round_number <= 9);
    check(match.red_wins <= 5 && match.blue_wins <= 5);
    if (frames % 4096 == 0) rec::clear_log();
  }
  check(match.phase == MatchOver && (match.red_wins >= 5 || match.blue_wins >= 5));
  check(replay_file.id == -1 && rec::open_files() == 0);
  return 0;
}
