// The inventory of the program-wide records: every reset, in order.
#include "app/records.h"

#include "ai/opponent.h"
#include "app/frame_clock.h"
#include "app/menu_keys.h"
#include "app/menu_network.h"
#include "app/menu_options.h"
#include "app/menu_pause.h"
#include "app/menu_replays.h"
#include "app/menu_title.h"
#include "app/netplay.h"
#include "app/training.h"
#include "audio/music.h"
#include "audio/sound_bank.h"
#include "base/fonts.h"
#include "base/frame_counter.h"
#include "base/input.h"
#include "base/key_bindings.h"
#include "base/settings.h"
#include "boxer/boxer.h"
#include "boxer/boxer_model.h"
#include "match/camera_shot.h"
#include "match/match.h"
#include "match/title.h"
#include "replay/history.h"
#include "replay/replay.h"
#include "view/effects.h"

void reset_play_records() {
  reset_frame_counter();
  reset_input();
  reset_fonts();
  reset_frame_clock();
  reset_title();
  reset_title_menu();
  reset_pause_menu();
  reset_replay_list();
  reset_network_menu();
  reset_match();
  reset_boxers();
  reset_replay();
  clear_input_history();
  reset_camera_shot();
  reset_boxer_models();
  reset_effect_sheets();
  reset_sound_bank();
  reset_music();
  reset_opponents();
  reset_netplay();
  reset_training();
}

void reset_records() {
  reset_settings();
  reset_options_screen();  // which settings the player's file holds goes with the settings
  reset_bindings();        // the keys as they came, and which of them the player's file holds
  reset_keys_screen();
  reset_play_records();
}
