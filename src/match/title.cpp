// The title screen: the three ways into a battle (versus, replay, demonstration) and the blinking title.
#include "match/title.h"

#include "base/fonts.h"
#include "base/frame_counter.h"
#include "base/input.h"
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
}

}  // namespace

void reset_title() {
  scene = Title;
  idle_frames = 0;
}

void run_title_frame() {
  // A versus start wins over P, and a frame with P in it is not an idle frame.
  if (read_jab(1) || read_jab(2) || key_pressed(KEY_RETURN)) {
    scene = Battle;
    start_match(Versus);
    play_random_music();
    create_replay_file();
    play_bank_sound(SND_DECIDE);
    idle_frames = 0;
  } else if (key_pressed(KEY_P)) {
    if (open_replay_for_playback() != -1) {
      scene = Battle;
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
        start_match(Demo);
      }
      idle_frames = 0;
    }
  }
  draw_title();
}
