// The entry point and the two bookends of the game: start-up and end of the kit, loading and releasing everything.
#include <ctime>

#include "app/frame_loop.h"
#include "app/game.h"
#include "app/input.h"
#include "app/settings.h"
#include "audio/music.h"
#include "audio/sound_bank.h"
#include "boxer/boxer_model.h"
#include "match/match.h"
#include "match/title.h"
#include "platform/kit.h"
#include "replay/replay.h"
#include "view/effects.h"

int game_main() {
  read_settings("./option.ini");
  kit_set_log(0);
  if (settings.FULL_SCREEN == 0) kit_set_windowed(1);
  kit_set_screen_mode(800, 600, 32, 60);
  kit_set_window_text("KavroDumbraxZELVANO");
  if (kit_init() == -1) return -1;
  kit_set_always_run(1);
  kit_select_back_buffer();  // resets the camera and clip range, so they come after
  kit_set_clip_range(1.0f, 100.0f);
  kit_set_camera(KitVec3{-20.0f, 8.5f, 0.0f}, KitVec3{0.0f, 8.5f, 0.0f});
  kit_set_lighting(0);
  run_frame_loop();
  kit_end();
  return 0;
}

void load_game() {
  frame_counter = 0;
  scene = Title;
  for (int pad = 0; pad < 2; pad++) {
    input.pad_now[pad] = 0;
    input.pad_prev[pad] = 0;
    input.pad_x[pad] = 0;
    input.pad_y[pad] = 0;
  }
  input.pad_count = kit_joypad_count();
  load_boxer_models();
  load_effect_sheets();
  if (kit_add_private_font(FONT_PATH) <= 0) kit_message_box("フォント読込失敗");
  create_fonts();
  load_music_list();
  load_sound_bank();
  seed_random(static_cast<uint32_t>(std::time(nullptr)));
  start_match(Versus);
  idle_frames = 0;
}

void unload_game() {
  stop_all_music();
  release_replay_file();
  release_effect_sheets();
  if (kit_remove_private_font(FONT_PATH) == 0) kit_message_box("remove failure");
  release_music_list();
  release_sound_bank();
}

void create_fonts() {
  fonts.font16 = kit_create_font(FONT_FACE, 16, 1, 1);
  fonts.font20 = kit_create_font(FONT_FACE, 20, 1, 2);
  fonts.font40 = kit_create_font(FONT_FACE, 40, 1, 2);
  fonts.font80 = kit_create_font(FONT_FACE, 80, 1, 4);
}
