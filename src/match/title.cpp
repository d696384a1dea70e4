// The title screen: the ways into a battle (versus, against the computer, replay, demonstration) and the blinking
// title with its hint lines. Who plays each side of a live match is the caller's to settle (run_title_frame says which
// way the battle began).
#include "match/title.h"

#include "base/fonts.h"
#include "base/frame_counter.h"
#include "base/input.h"
#include "base/settings.h"
#include "audio/music.h"
#include "audio/sound_bank.h"
#include "match/match.h"
#include "platform/kit_core.h"
#include "platform/kit_draw.h"
#include "replay/replay.h"

Scene scene;
int32_t idle_frames;

namespace {

// Title frames without a start request before the record plays by itself.
constexpr int32_t DEMO_AFTER_IDLE_FRAMES = 900;

void draw_title() {
  kit_clear_screen();
  kit_fill_rect(0, 0, 800, 600, 0xFFFFFF);
  // Shown for 60 frames, hidden for 30.
  if ((frame_counter / 30u) % 3u != 0u) {
    kit_draw_format(220, 225, 0xFF8080, fonts.font40, "KAVRO");
    kit_draw_format(220, 275, 0xFF8080, fonts.font40, "DUMBRAX");
    kit_draw_format(220, 325, 0x8080FF, fonts.font40, "ZELVANO");
  }
  kit_draw_format(450, 550, 0xFFFFFF, fonts.font20, "Version 1.00");
  // Below everything else, out of the way of the texts above.
  kit_draw_format(16, 556, 0xA0A0A0, fonts.font16, "C: VS COMPUTER  V: COMPUTER AS RED  M: WATCH");
  kit_draw_format(16, 578, 0xA0A0A0, fonts.font16, "STAND STILL TO GUARD - HOOKS BREAK IT - UPPERCUT A HOOK");
}

// A live match, recorded like any versus match.
void start_live_match() {
  scene = Battle;
  start_match(Versus);
  play_random_music();
  create_replay_file();
  play_bank_sound(SND_DECIDE);
  idle_frames = 0;
}

}  // namespace

void reset_title() {
  scene = Title;
  idle_frames = 0;
}

TitleStart run_title_frame(TitleStart picked, bool enter_starts_versus) {
  // A versus start wins over P, and a frame with P in it is not an idle frame. A pick from the menu stands for its key.
  TitleStart started = TitleStay;
  const bool enter = enter_starts_versus && key_pressed(KEY_RETURN);
  if (read_jab(1) || read_jab(2) || enter || picked == TitleVersus) {
    started = TitleVersus;
  } else if (key_pressed(KEY_C) || picked == TitleRedVsComputer) {
    started = TitleRedVsComputer;  // Red plays, Blue is the computer
  } else if (key_pressed(KEY_V) || picked == TitleComputerVsBlue) {
    started = TitleComputerVsBlue;  // the computer takes Red
  } else if (key_pressed(KEY_M) || picked == TitleComputerVsComputer) {
    started = TitleComputerVsComputer;  // the computer against itself, to watch
  }
  if (started != TitleStay) {
    start_live_match();
  } else if (key_pressed(KEY_P) || picked == TitleWatchLast) {
    if (open_replay_for_playback() != -1) {
      scene = Battle;
      start_match(Replay);
      play_random_music();
      started = TitleWatchLast;
    }
    play_bank_sound(SND_DECIDE);
  } else {
    const int32_t idle_before = idle_frames;
    idle_frames += 1;
    if (idle_before >= DEMO_AFTER_IDLE_FRAMES) {
      if (open_replay_for_playback() != -1) {
        scene = Battle;
        start_match(Demo);
        started = TitleDemo;
      }
      idle_frames = 0;
    }
  }
  draw_title();
  return started;
}
