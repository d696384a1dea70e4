// The entry point: reads the settings, starts the kit, runs the frame loop and ends the kit.
#include "app/game.h"

#include <cstdio>

#include "app/frame_loop.h"
#include "app/menu_options.h"
#include "app/netplay.h"
#include "app/records.h"
#include "base/settings.h"
#include "platform/kit.h"
#include "platform/kit_start.h"

int game_main() { return game_main(0, nullptr); }

int game_main(int argc, char** argv) {
  // The game takes no arguments, but for a network match: --host [PORT] or --join HOST[:PORT].
  NetplayRequest request{};
  char error[512];
  if (!parse_netplay_args(argc, argv, request, error, static_cast<int32_t>(sizeof error))) {
    std::fprintf(stderr, "%s\n", error);
    return 2;
  }
  reset_records();
  read_settings("./option.ini");
  read_player_settings(PLAYER_SETTINGS_PATH);  // the player's own choices over it (only the keys the file holds)
  KitStartup startup;
  startup.title = "KavroDumbraxZELVANO";
  startup.windowed = settings.FULL_SCREEN == 0;
  startup.battle_view = true;
  if (kit_start(startup) == -1) return -1;
  kit_set_model_physics(settings.MODEL_PHYSICS != 0 ? 1 : 0);
  kit_set_scene_scale(settings.SCENE_SCALE);
  // A network match whose link cannot be opened ends the game with 3 (the reason is printed).
  const int32_t loop = run_frame_loop(request.mode != 0 ? &request : nullptr);
  kit_end();
  return loop == 0 ? 0 : 3;
}
