// Pause: a local match stops on P or a pad's Start and offers to resume or to go back to the title.
#include "app/menu_pause.h"

#include "ai/opponent.h"
#include "app/menu_list.h"
#include "app/training.h"
#include "audio/sound_bank.h"
#include "base/fonts.h"
#include "base/input.h"
#include "base/key_bindings.h"
#include "match/match.h"
#include "platform/kit.h"
#include "view/hud.h"

PauseMenu pause_menu;

namespace {

constexpr uint32_t PANEL_COLOUR = 0x303048;
constexpr uint32_t TEXT_COLOUR = 0xE0E0F0;
constexpr uint32_t KEYS_COLOUR = 0xB0B0C0;

// The keys of the battle paused, as bound: both sides' punches, or in training the player's punches and the keys that
// set the dummy up and rewind.
void draw_keys(bool in_training) {
  const KeyBindings& b = bindings;
  // In training you are Red, on the first pad when there is one (its keys do nothing then).
  const int32_t you = in_training && input.pad_count >= 1 ? 0 : 1;
  kit_draw_format(210, 320, KEYS_COLOUR, fonts.font16, "%s", bound_keys_line(b, you, true).c_str());
  if (in_training) {
    const int32_t* dummy = b.key[2];  // the dummy's side's keys set it up
    kit_draw_format(210, 342, KEYS_COLOUR, fonts.font16, "SET UP  %s %s FIELD  %s %s CHANGE",
                    short_key(dummy[BindUppercut]), short_key(dummy[BindStraight]), short_key(dummy[BindHook]),
                    short_key(dummy[BindJab]));
    kit_draw_format(210, 364, KEYS_COLOUR, fonts.font16, "BACKSPACE / PAD BACK  REWIND TWO SECONDS");
    return;
  }
  const KeyBindings d = default_bindings();
  bool arrows = true;
  for (int32_t punch = 0; punch < BOUND_PUNCHES; punch++) arrows = arrows && b.key[2][punch] == d.key[2][punch];
  if (arrows) kit_draw_format(210, 342, KEYS_COLOUR, fonts.font16, "BLUE  ARROWS: UP  LEFT  DOWN  RIGHT");
  else kit_draw_format(210, 342, KEYS_COLOUR, fonts.font16, "%s", bound_keys_line(b, 2, true).c_str());
  kit_draw_format(210, 364, KEYS_COLOUR, fonts.font16, "%s", bound_keys_line(b, 0, true).c_str());
}

// The battle as it stands, silent (its sounds played when the frame first ran), with the menu over it.
void draw_paused() {
  kit_clear_screen();
  kit_fill_rect(0, 0, 800, 600, 0xFFFFFF);
  bank_sounds_held = 1;
  draw_battle();
  bank_sounds_held = 0;
  if (training.on != 0) draw_training_panels();  // training's frame data stays readable under the pause
  kit_fill_rect(190, 160, 610, 440, PANEL_COLOUR);
  kit_draw_format(330, 176, TEXT_COLOUR, fonts.font40, "PAUSE");
  const char* texts[PAUSE_ENTRIES] = {"RESUME", "BACK TO TITLE"};
  for (int32_t entry = 0; entry < PAUSE_ENTRIES; entry++)
    draw_menu_entry(310, 240 + 30 * entry, texts[entry], entry == pause_menu.cursor, TEXT_COLOUR);
  draw_keys(training.on != 0);
  kit_draw_format(210, 396, KEYS_COLOUR, fonts.font16, "P / START RESUME   R TITLE   ESC QUIT");
}

}  // namespace

void reset_pause_menu() { pause_menu = PauseMenu{}; }

bool pause_allowed() { return match.play_mode == Versus && !(computer_plays(1) && computer_plays(2)); }

bool run_pause_frame() {
  const bool toggle = key_pressed(KEY_P) != 0 || pad_went_down(PAD_START_BIT) != 0;
  if (pause_menu.on == 0) {
    if (!toggle || !pause_allowed()) return false;
    pause_menu.on = 1;
    pause_menu.cursor = PauseResume;
    play_bank_sound(SND_DECIDE);
    draw_paused();
    return true;
  }
  const MenuKeys keys = read_menu_keys();
  pause_menu.cursor = move_cursor(pause_menu.cursor, keys.move, PAUSE_ENTRIES);
  if (key_pressed(KEY_R) != 0 || (keys.pick != 0 && !toggle && pause_menu.cursor == PauseToTitle)) {
    pause_menu.on = 0;
    draw_paused();
    return_to_title();
    close_battle();
    return true;
  }
  if (toggle || (keys.pick != 0 && pause_menu.cursor == PauseResume)) pause_menu.on = 0;
  draw_paused();
  return true;
}
