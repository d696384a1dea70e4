// The title menu: the ways into the game as a list over the title, and who plays each side of the match it starts.
#include "app/menu_title.h"

#include <cctype>
#include <cstdio>

#include "ai/opponent.h"
#include "app/menu_list.h"
#include "app/menu_network.h"
#include "app/menu_options.h"
#include "app/menu_replays.h"
#include "app/training.h"
#include "audio/sound_bank.h"
#include "base/fonts.h"
#include "base/frame_counter.h"
#include "base/key_bindings.h"
#include "base/settings.h"
#include "platform/kit.h"

TitleMenu title_menu;

namespace {

constexpr int32_t LIST_X = 540;        // the list's left edge
constexpr int32_t LIST_Y = 96;         // its first entry's top
constexpr int32_t LIST_STEP = 28;      // from one entry to the next
constexpr uint32_t ENTRY_COLOUR = 0xA0A0C0;
constexpr uint32_t KEYS_COLOUR = 0x909090;

// The start an entry stands for (TitleStay for the entries that start nothing).
TitleStart entry_start(int32_t entry) {
  switch (entry) {
    case EntryVersus: return TitleVersus;
    case EntryRedVsComputer: return TitleRedVsComputer;
    case EntryComputerVsBlue: return TitleComputerVsBlue;
    case EntryComputerVsComputer: return TitleComputerVsComputer;
    case EntryWatchLast: return TitleWatchLast;
    default: return TitleStay;
  }
}

void draw_title_menu() {
  char level[64];
  const char* name = OPPONENT_LEVEL[computer_level()].name;
  int32_t n = std::snprintf(level, sizeof level, "COMPUTER LEVEL %d ", static_cast<int>(computer_level()));
  for (int32_t k = 0; name[k] != '\0' && n < static_cast<int32_t>(sizeof level) - 1; k++)
    level[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[k])));
  level[n] = '\0';
  const char* texts[TITLE_ENTRIES] = {"VERSUS",     "RED VS COMPUTER",  "COMPUTER VS BLUE", "COMPUTER VS COMPUTER",
                                      level,        "WATCH LAST MATCH", "REPLAYS",          "TRAINING",
                                      "OPTIONS",    "NETWORK",          "QUIT"};
  for (int32_t entry = 0; entry < TITLE_ENTRIES; entry++)
    draw_menu_entry(LIST_X, LIST_Y + LIST_STEP * entry, texts[entry], entry == title_menu.cursor, ENTRY_COLOUR);
  // Each side's keys as bound, below the list and clear of the title's own texts.
  kit_draw_format(16, 430, KEYS_COLOUR, fonts.font16, "%s", bound_keys_line(bindings, 1, false).c_str());
  kit_draw_format(16, 452, KEYS_COLOUR, fonts.font16, "%s", bound_keys_line(bindings, 2, false).c_str());
  kit_draw_format(16, 474, KEYS_COLOUR, fonts.font16, "%s  START PAUSE", bound_keys_line(bindings, 0, false).c_str());
  kit_draw_format(16, 496, KEYS_COLOUR, fonts.font16, "MENU  UP DOWN (W S) MOVE  ENTER CHOOSE  P PAUSE  R TITLE");
}

}  // namespace

void reset_title_menu() { title_menu = TitleMenu{}; }

int32_t computer_level() {
  return title_menu.level != 0 ? title_menu.level : opponent_level_from_setting(settings.CPU_LEVEL);
}

void start_players(TitleStart started) {
  const bool red = started == TitleComputerVsBlue || started == TitleComputerVsComputer;
  const bool blue = started == TitleRedVsComputer || started == TitleComputerVsComputer;
  // Each side's generator starts from the frame count, so no two matches play alike; the music's is not touched.
  const uint64_t seed = 0x5DEECE66Dull * (static_cast<uint64_t>(frame_counter) + 1);
  start_opponent(1, red ? computer_level() : 0, seed ^ 0x1111);
  start_opponent(2, blue ? computer_level() : 0, seed ^ 0x2222);
  if (started != TitleWatchLast && started != TitleDemo)
    begin_live_match(red ? computer_level() : 0, blue ? computer_level() : 0);
}

void run_title_screen() {
  if (title_menu.on_title == 0) {
    title_menu.cursor = EntryVersus;
    title_menu.on_title = 1;
  }
  const MenuKeys keys = read_menu_keys();
  const int32_t was = title_menu.cursor;
  title_menu.cursor = move_cursor(title_menu.cursor, keys.move, TITLE_ENTRIES);
  // A player moving through the menu is not idle: the demonstration waits (a key that moves nothing still counts).
  const bool busy = title_menu.cursor != was || keys.pick != 0;
  TitleStart picked = TitleStay;
  if (keys.pick != 0) {
    picked = entry_start(title_menu.cursor);
    if (title_menu.cursor == EntryLevel) {
      title_menu.level = computer_level() % OPPONENT_LEVELS + 1;
      play_bank_sound(SND_CURSOR);
    }
    if (title_menu.cursor == EntryQuit) title_menu.quit = 1;
    if (title_menu.cursor == EntryOptions) {
      play_bank_sound(SND_DECIDE);
      open_options();
    }
    if (title_menu.cursor == EntryNetwork) {
      play_bank_sound(SND_DECIDE);
      open_network_menu();
    }
    if (title_menu.cursor == EntryReplays) {
      play_bank_sound(SND_DECIDE);
      open_replay_list();
    }
  }
  // Enter is the title's versus start only while it picks VERSUS.
  const TitleStart started = run_title_frame(picked, title_menu.cursor == EntryVersus);
  if (started != TitleStay) {
    start_players(started);
    title_menu.on_title = 0;
  } else if (keys.pick != 0 && title_menu.cursor == EntryTraining) {
    start_training();
    title_menu.on_title = 0;
  } else if (busy) {
    idle_frames = 0;
  }
  draw_title_menu();
}
