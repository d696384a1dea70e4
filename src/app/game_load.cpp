// The two bookends of a run: loading everything in its fixed order, and releasing it.
#include "app/game_load.h"

#include <ctime>

#include "app/records.h"
#include "audio/music.h"
#include "audio/sound_bank.h"
#include "base/fonts.h"
#include "base/frame_counter.h"
#include "base/input.h"
#include "boxer/boxer_model.h"
#include "match/match.h"
#include "match/title.h"
#include "platform/kit.h"
#include "replay/replay.h"
#include "view/effects.h"

void load_game() {
  reset_play_records();
  reset_frame_counter();
  reset_title();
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
