// Shared set-up for the fight's tests: fresh records, chosen starting hit points, the recording kit's files.
#pragma once
#include <string>
#include <vector>

#include "app/battle_frame.h"
#include "app/frame_loop.h"
#include "app/menu_title.h"
#include "base/frame_counter.h"
#include "base/request.h"
#include "base/input.h"
#include "base/settings.h"
#include "audio/sound_bank.h"
#include "boxer/blows.h"
#include "boxer/boxer.h"
#include "game_fixture.h"
#include "match/match.h"
#include "match/title.h"
#include "platform/kit.h"
#include "replay/history.h"
#include "replay/replay.h"

// Replay-byte bits of each side's requests.
namespace bits {
constexpr uint8_t RED_UPPERCUT = REQUEST_UPPERCUT, RED_JAB = REQUEST_JAB, RED_STRAIGHT = REQUEST_STRAIGHT,
                  RED_HOOK = REQUEST_HOOK;
constexpr uint8_t BLUE_UPPERCUT = RED_UPPERCUT << 4, BLUE_JAB = RED_JAB << 4, BLUE_STRAIGHT = RED_STRAIGHT << 4,
                  BLUE_HOOK = RED_HOOK << 4;
}  // namespace bits

// A side's request bit for an Action (Jab, Straight, Hook, Uppercut) in the byte.
inline uint8_t side_bit(int side, int32_t action) {
  return side == 1 ? pack_requests(request_bit(action), 0) : pack_requests(0, request_bit(action));
}

class RulesTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    scene = Title;
    set_start_hp(1000, 1000);
  }

  static void set_start_hp(int32_t red, int32_t blue) {
    settings.PLAYER_HP[1] = red;
    settings.PLAYER_HP[2] = blue;
  }

  // A battle in play-back mode fed by hand: with no file open, replay_byte is whatever the test puts there.
  static void start_fed_match(PlayMode mode = Replay) {
    start_match(mode);
    scene = Battle;
  }

  // Both boxers as the Fight leaves them: controls free, blows hurt.
  static void start_fed_fight() {
    start_fed_match();
    for (int side = 1; side <= 2; side++) {
      boxers[side].controls_locked = 0;
      boxers[side].no_damage = 0;
    }
    match.phase = Fight;
    match.phase_frame = 0;
  }

  // One boxer's frame as the exchange runs it, with its side's request from replay_byte, and the floor's scroll.
  static void step_boxer(Boxer& boxer) {
    const double drift = update_boxer(boxer, read_action(side_requests(replay_byte, boxer.side)));
    if (drift != 0.0) drift_ring(drift);
  }

  // One battle frame of the rules alone, with the requests of the byte.
  static void exchange(uint8_t byte) { exchange_blows(byte); }

  // One whole battle frame's rules as the frame loop runs them: input, the requests, the step, the end of the frame.
  static void battle_frame() {
    sample_input();
    play_battle_step(battle_requests());
    kit_present();
  }
  // One battle frame of a hand-fed playback: the byte stands for the file's.
  static void fed_frame(uint8_t byte) {
    play_battle_step(BattleRequests{byte, 0});
    kit_present();
  }
  static void title_frame() {
    sample_input();
    run_title_screen();
    kit_present();
  }

  static void write_replay(const std::vector<uint8_t>& bytes) { rec::put_file(REPLAY_PATH, bytes); }
  static std::vector<uint8_t> read_replay() { return rec::file_bytes(REPLAY_PATH); }
};
