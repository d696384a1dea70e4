// The options screen: the settings a player changes in the game, in effect at once and kept in the player's own file
// (player.ini beside option.ini, read after it; option.ini is never written).
#include "app/menu_options.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/opponent.h"
#include "app/menu_keys.h"
#include "app/menu_list.h"
#include "app/menu_title.h"
#include "audio/music.h"
#include "audio/sound_bank.h"
#include "base/fonts.h"
#include "base/input.h"
#include "base/key_bindings.h"
#include "base/settings.h"
#include "platform/kit.h"
#include "replay/library.h"

OptionsScreen options_screen;

namespace {

// One row: the setting it shows (its section in the file comes from SETTING_KEYS) and how it steps.
struct OptionRow {
  const char* label;         // shown
  const char* key;           // the file's key, as SETTING_KEYS spells it
  int32_t Settings::*field;  // the setting (null: the hit points of side `side`)
  int32_t side;              // 1 or 2 for the hit points
  int32_t low, high;         // its range on this screen
  int32_t step;              // one press of left or right
};

const OptionRow ROWS[] = {
    {"MUSIC VOLUME", "BGM_VOLUME", &Settings::BGM_VOLUME, 0, 0, 100, 10},
    {"EFFECTS VOLUME", "SE_VOLUME", &Settings::SE_VOLUME, 0, 0, 100, 10},
    {"VOICE VOLUME", "VOICE_VOLUME", &Settings::VOICE_VOLUME, 0, 0, 100, 10},
    {"COMPUTER LEVEL", "CPU_LEVEL", &Settings::CPU_LEVEL, 0, 1, OPPONENT_LEVELS, 1},
    {"RED HIT POINTS", "PLAYER1_HP", nullptr, 1, 100, 9900, 100},
    {"BLUE HIT POINTS", "PLAYER2_HP", nullptr, 2, 100, 9900, 100},
    {"CAMERA SHOTS", "MOVE_CAMERA", &Settings::MOVE_CAMERA, 0, 0, 1, 1},
    {"SPARKS", "SHOW_EFFECT", &Settings::SHOW_EFFECT, 0, 0, 1, 1},
    {"IMPACT EFFECTS", "IMPACT", &Settings::IMPACT, 0, 0, 1, 1},
    {"SCENE SCALE", "SCENE_SCALE", &Settings::SCENE_SCALE, 0, 0, 100, 10},
    {"PHYSICS", "MODEL_PHYSICS", &Settings::MODEL_PHYSICS, 0, 0, 1, 1},
    {"FULL SCREEN", "FULL_SCREEN", &Settings::FULL_SCREEN, 0, 0, 1, 1},
    {"FRAME RATE", "SHOW_FPS", &Settings::SHOW_FPS, 0, 0, 1, 1},
    {"REPLAYS KEPT", "REPLAY_KEEP", &Settings::REPLAY_KEEP, 0, 0, LIBRARY_MAX, 10},
};
constexpr int32_t ROW_COUNT = static_cast<int32_t>(sizeof ROWS / sizeof ROWS[0]);
constexpr int32_t KEYS_ROW = ROW_COUNT;      // opens the keys screen
constexpr int32_t BACK_ROW = ROW_COUNT + 1;
constexpr uint32_t ROW_COLOUR = 0x8080A0;
constexpr const char* SCRATCH_PATH = "./player.ini.new";  // written whole, then put in the file's place
constexpr uint32_t KEYS_COLOUR = 0x909090;

// The row's section in the file, from the one table of the settings.
const char* section_of(const OptionRow& row) {
  for (const SettingKey& k : SETTING_KEYS)
    if (std::strcmp(k.key, row.key) == 0) return k.section;
  return "General";
}

int32_t& value_of(const OptionRow& row) {
  return row.field != nullptr ? settings.*row.field : settings.PLAYER_HP[row.side];
}

// The value one step on, held in the row's range (a value from a file outside it comes to the nearest end first).
int32_t stepped(const OptionRow& row, int32_t value, int32_t move) {
  if (row.field == &Settings::CPU_LEVEL) value = opponent_level_from_setting(value);  // 0 or less is the middle
  if (row.field == &Settings::SCENE_SCALE) {  // 0 (automatic), then 50 to 100
    if (value < 50) return move > 0 ? 50 : 0;
    if (value == 50 && move < 0) return 0;
  }
  int64_t v = static_cast<int64_t>(value) + static_cast<int64_t>(move) * row.step;
  if (v < row.low) v = row.low;
  if (v > row.high) v = row.high;
  return static_cast<int32_t>(v);
}

std::string shown(const OptionRow& row, int32_t value) {
  if (row.high == 1 && row.low == 0) return value != 0 ? "ON" : "OFF";
  if (row.field == &Settings::SCENE_SCALE && value <= 0) return "AUTO";
  if (row.field == &Settings::CPU_LEVEL) return std::to_string(opponent_level_from_setting(value));
  return std::to_string(value);
}

}  // namespace

void write_player_settings() {
  std::string text = "; your own settings, written by the game's options screen and read after option.ini\n";
  for (const char* section : {"General", "Gameplay"}) {
    text += std::string("[") + section + "]\n";
    for (int32_t k = 0; k < ROW_COUNT; k++)
      if ((options_screen.mine >> k & 1u) != 0 && std::string(section_of(ROWS[k])) == section)
        text += std::string(ROWS[k].key) + "=" + std::to_string(value_of(ROWS[k])) + "\n";
  }
  if (keys_screen.mine != 0)
    text += std::string("[") + BINDINGS_SECTION + "]\n" + bindings_text(bindings, keys_screen.mine);
  const KitFile file = kit_open_file(SCRATCH_PATH, FILE_WRITE);
  const bool written = file.id != -1 && kit_append_file(file, text.data(), static_cast<int32_t>(text.size())) == 0 &&
                       kit_flush_file(file) == 0;
  kit_close_file(file);
  const bool saved = written && kit_replace_file(SCRATCH_PATH, PLAYER_SETTINGS_PATH) == 0;
  if (!saved) kit_remove_file(SCRATCH_PATH);
  options_screen.unsaved = saved ? 0 : 1;
}

namespace {

// What a change does at once, beyond the setting itself.
void apply(const OptionRow& row) {
  if (row.field == &Settings::SE_VOLUME) {
    set_bank_volumes();
    play_bank_sound(SND_DECIDE);
  } else if (row.field == &Settings::VOICE_VOLUME) {
    set_bank_volumes();
    play_bank_sound(SND_FIGHT);
  } else if (row.field == &Settings::BGM_VOLUME) {
    set_music_volume();
    stop_all_music();
    play_random_music();  // heard while the screen shows
  } else if (row.field == &Settings::SCENE_SCALE) {
    kit_set_scene_scale(settings.SCENE_SCALE);
  } else if (row.field == &Settings::MODEL_PHYSICS) {
    kit_set_model_physics(settings.MODEL_PHYSICS != 0 ? 1 : 0);
  } else if (row.field == &Settings::IMPACT) {
    release_sound_bank();  // the impact's own sounds are in the bank only with IMPACT on
    load_sound_bank();
    play_bank_sound(SND_CURSOR);
  } else if (row.field == &Settings::FULL_SCREEN) {
    kit_set_full_screen(settings.FULL_SCREEN != 0 ? 1 : 0);
    play_bank_sound(SND_CURSOR);
  } else if (row.field == &Settings::CPU_LEVEL) {
    title_menu.level = 0;  // the title's level follows the setting again
  } else {
    play_bank_sound(SND_CURSOR);
  }
}

void draw_options() {
  kit_clear_screen();
  kit_fill_rect(0, 0, 800, 600, 0xFFFFFF);
  kit_draw_format(40, 30, 0xFF8080, fonts.font40, "OPTIONS");
  for (int32_t k = 0; k <= BACK_ROW; k++) {
    const int32_t y = 84 + 28 * k;
    const bool on = k == options_screen.cursor;
    if (k == KEYS_ROW) {
      draw_menu_entry(70, y, "KEYS", on, ROW_COLOUR);
      continue;
    }
    if (k == BACK_ROW) {
      draw_menu_entry(70, y, "BACK", on, ROW_COLOUR);
      continue;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%-18s %s", ROWS[k].label, shown(ROWS[k], value_of(ROWS[k])).c_str());
    draw_menu_entry(70, y, text, on, ROW_COLOUR);
  }
  kit_draw_format(40, 540, KEYS_COLOUR, fonts.font16, "UP DOWN MOVE   LEFT RIGHT (A D) CHANGE   BACKSPACE BACK");
  kit_draw_format(40, 560, KEYS_COLOUR, fonts.font16, "KEPT IN PLAYER.INI BESIDE OPTION.INI, WHICH STAYS AS IT IS");
  if (options_screen.unsaved != 0)
    kit_draw_format(40, 580, 0xFF4040, fonts.font16, "COULD NOT SAVE PLAYER.INI: THE CHANGE HOLDS UNTIL THE GAME ENDS");
}

}  // namespace

void reset_options_screen() { options_screen = OptionsScreen{}; }

void read_player_settings(const char* path) {
  for (int32_t k = 0; k < ROW_COUNT; k++) {
    const OptionRow& row = ROWS[k];
    const int32_t low = read_ini_int(section_of(row), row.key, INT_MIN, path);
    if (low == INT_MIN && read_ini_int(section_of(row), row.key, INT_MAX, path) == INT_MAX) continue;  // not there
    value_of(row) = low;
    options_screen.mine |= 1u << k;
  }
  read_player_bindings(path);
}

void open_options() {
  options_screen.on = 1;
  options_screen.cursor = 0;
}

void run_options() {
  if (keys_screen.on != 0) {
    run_keys_screen();
    return;
  }
  const MenuKeys keys = read_menu_keys();
  options_screen.cursor = move_cursor(options_screen.cursor, keys.move, BACK_ROW + 1);
  const bool left = key_pressed(KEY_LEFT) != 0 || key_pressed(KEY_A) != 0;
  const bool right = key_pressed(KEY_RIGHT) != 0 || key_pressed(KEY_D) != 0;
  const int32_t k = options_screen.cursor;
  if (k < ROW_COUNT && left != right) {
    int32_t& value = value_of(ROWS[k]);
    const int32_t next = stepped(ROWS[k], value, right ? 1 : -1);
    if (next != value) {
      value = next;
      options_screen.mine |= 1u << k;
      apply(ROWS[k]);
      write_player_settings();
    }
  }
  if (keys.pick != 0 && k == KEYS_ROW) {
    play_bank_sound(SND_DECIDE);
    open_keys_screen();
    run_keys_screen();  // the keys screen's first frame in place of this one
    return;
  }
  if (keys.back != 0 || (keys.pick != 0 && k == BACK_ROW)) {
    options_screen.on = 0;
    stop_all_music();
    play_bank_sound(SND_CURSOR);
  }
  draw_options();
}
