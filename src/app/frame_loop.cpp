// The paced frame loop: input, the Esc test, the scene, the frame-rate overlay, then counting, measuring and pacing.
#include "app/frame_loop.h"

#include "app/battle_frame.h"
#include "app/game_load.h"
#include "app/menu_network.h"
#include "app/menu_options.h"
#include "app/menu_replays.h"
#include "app/menu_title.h"
#include "app/netplay.h"
#include "app/training.h"
#include "base/frame_counter.h"
#include "base/input.h"
#include "base/settings.h"
#include "match/title.h"
#include "platform/kit.h"

int32_t run_frame_loop(const NetplayRequest* request) {
  load_game();
  if (request != nullptr && !start_netplay(*request)) {
    unload_game();
    return -1;
  }
  frame_clock.last_frame_ms = kit_clock_ms();
  if (kit_pump_messages() != -1) {
    for (;;) {
      sample_input();
      // Esc down in this sample or the last one ends the game before the frame runs (unless a typed field has it).
      if (input.key_now[KEY_ESCAPE] + 2 * input.key_prev[KEY_ESCAPE] != 0 && !network_menu_takes_escape()) break;
      run_scene();
      if (scene == Title) keep_live_match();  // a match just ended goes to the replay library
      if (title_menu.quit != 0) break;        // QUIT picked on the title menu
      count_frame();
      measure_frame_rate();
      pace_frame();
      if (kit_pump_messages() == -1) break;
    }
  }
  end_netplay();
  keep_live_match();  // a match left by ending the game is kept too
  unload_game();
  return 0;
}

void run_scene() {
  frame_clock.extra_ms = 0;
  if (netplay_running()) {
    frame_clock.extra_ms = run_netplay_frame();
    if (settings.SHOW_FPS != 0) {
      kit_draw_format_default(1, 1, 0x000000, "FPS: %4.1f", frame_clock.fps);
      draw_netplay_figures();
    }
    kit_present();
    return;
  }
  switch (scene) {
    case Title:
      if (replay_list.on != 0) run_replay_list();
      else if (options_screen.on != 0) run_options();
      else if (network_menu.on != 0) run_network_menu();
      else run_title_screen();
      break;
    case Battle:
      if (training.on != 0) run_training_frame();
      else run_battle_frame();
      break;
    default:
      return;  // no scene: nothing is drawn or presented
  }
  if (settings.SHOW_FPS != 0) kit_draw_format_default(1, 1, 0x000000, "FPS: %4.1f", frame_clock.fps);
  kit_present();
}
