// The title screen: the ways into a battle (versus, against the computer, replay, demonstration) and the blinking
// title with its hint lines.
#include "match/title.h"

#include "ai/opponent.h"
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

// Who plays each side of the match about to start: 0 a player, else the computer's level.
void set_players(int32_t red_level, int32_t blue_level) {
  // Each side's generator starts from the frame count, so no two matches play alike; the music's is not touched.
  const uint64_t seed = 0x5DEECE66Dull * (static_cast<uint64_t>(frame_counter) + 1);
  start_opponent(1, red_level, seed ^ 0x1111);
  start_opponent(2, blue_level, seed ^ 0x2222);
}

// A live match, recorded like any versus match; the computer plays the sides given a level.
void start_live_match(int32_t red_level, int32_t blue_level) {
  scene = Battle;
  start_match(Versus);
  set_players(red_level, blue_level);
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

void run_title_frame() {
  // A versus start wins over P, and a frame with P in it is not an idle frame.
  const int32_t level = opponent_level_from_setting(settings.CPU_LEVEL);
  if (read_jab(1) || read_jab(2) || key_pressed(KEY_RETURN)) {
    start_live_match(0, 0);
  } else if (key_pressed(KEY_C)) {
    start_live_match(0, level);  // Red plays, Blue is the computer
  } else if (key_pressed(KEY_V)) {
    start_live_match(level, 0);  // the computer takes Red
  } else if (key_pressed(KEY_M)) {
    start_live_match(level, level);  // the computer against itself, to watch
  } else if (key_pressed(KEY_P)) {
    if (open_replay_for_playback() != -1) {
      scene = Battle;
      set_players(0, 0);
      start_match(Replay);
      play_random_music();
    }
    play_bank_sound(SND_DECIDE);
  } else {
    const int32_t idle_before = idle_frames;
    idle_frames += 1;
    if (idle_before >= DEMO_AFTER_IDLE_FRAMES) {
      if (open_replay_for_playback() != -1) {
        scene = Battle;
        set_players(0, 0);
        start_match(Demo);
      }
      idle_frames = 0;
    }
  }
  draw_title();
}
