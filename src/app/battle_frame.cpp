// One battle frame, top to bottom: the frame's requests by play mode, the rules' step, the picture.
#include "app/battle_frame.h"

#include "ai/opponent.h"
#include "app/menu_pause.h"
#include "base/input.h"
#include "match/match.h"
#include "match/title.h"
#include "platform/kit.h"
#include "replay/replay.h"
#include "view/hud.h"

namespace {

// A side's nibble in a live match: the computer's when it plays the side, else the side's controls.
uint8_t live_side(int side) { return computer_plays(side) ? opponent_requests(side) : live_requests(side); }

}  // namespace

BattleRequests battle_requests() {
  BattleRequests requests{};
  const bool playback = match.play_mode != Versus;
  requests.byte = playback ? next_replay_byte() : pack_requests(live_side(1), live_side(2));
  // Only R leaves a versus match; a replay, a demo or a match the computer plays on both sides also gives way to a
  // live jab or Enter.
  // With nothing down (always so in a tool or a benchmark that plays a file) no key is polled.
  const bool watching = playback || (computer_plays(1) && computer_plays(2));
  const bool leave = input.active && (key_pressed(KEY_R) ||
                                      (watching && (read_jab(1) || read_jab(2) || key_pressed(KEY_RETURN))));
  requests.leave = leave ? 1 : 0;
  return requests;
}

void play_battle_step(const BattleRequests& requests) {
  step_battle(requests);
  if (match.play_mode == Versus) write_replay_frame();
  if (scene != Battle) close_battle();
}

void run_battle_frame() {
  if (run_pause_frame()) return;
  play_battle_step(battle_requests());
  kit_clear_screen();
  kit_fill_rect(0, 0, 800, 600, 0xFFFFFF);
  draw_battle();
}
