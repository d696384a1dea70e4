// One battle frame, top to bottom: the frame's requests by play mode, the rules' step, the picture.
#include "app/battle_frame.h"

#include "base/input.h"
#include "match/match.h"
#include "platform/kit.h"
#include "replay/replay.h"
#include "view/hud.h"

BattleRequests battle_requests() {
  BattleRequests requests{};
  const bool playback = match.play_mode != Versus;
  requests.byte = playback ? next_replay_byte() : pack_requests(live_requests(1), live_requests(2));
  // Only R leaves a versus match; a replay or a demo also gives way to a live jab or Enter.
  const bool leave = key_pressed(KEY_R) || (playback && (read_jab(1) || read_jab(2) || key_pressed(KEY_RETURN)));
  requests.leave = leave ? 1 : 0;
  return requests;
}

void run_battle_frame() {
  step_battle(battle_requests());
  kit_clear_screen();
  kit_fill_rect(0, 0, 800, 600, 0xFFFFFF);
  draw_battle();
}
