// The options screen: every change in effect at once and kept in the player's own file, read over option.ini at the
// next start; option.ini is never written, and a file that cannot be written leaves the old one whole.
#include "ai/opponent.h"
#include "app/menu_list.h"
#include "app/menu_options.h"
#include "menu_fixture.h"

namespace {

class Options : public MenuTest {
 protected:
  static std::string file_text(const std::string& path) {
    const std::vector<uint8_t> bytes = rec::file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST_F(Options, TakeEffectAtOnceAndLiveInThePlayersFileOverOptionIni) {
  const std::string ini = "[General]\nSE_VOLUME=80\nSHOW_FPS=0\nIMPACT=1\n[Gameplay]\nPLAYER1_HP=1000\nPLAYER2_HP=1000\n";
  rec::put_file("option.ini", ini);
  rec::put_file(PLAYER_SETTINGS_PATH, "[General]\nIMPACT=0\n");
  read_settings("option.ini");
  read_player_settings(PLAYER_SETTINGS_PATH);
  EXPECT_EQ(settings.IMPACT, 0) << "the player's file wins";
  EXPECT_EQ(settings.SE_VOLUME, 80) << "keys it does not hold stay as option.ini gave them";
  // OPTIONS (the ninth entry), then the frame rate (row 12) on, and Red's hit points (row 4) down twice (A and Left).
  tap(KEY_DOWN, 8);
  tap(KEY_RETURN);
  ASSERT_EQ(options_screen.on, 1);
  tap(KEY_DOWN, 12);
  tap(KEY_RIGHT);
  EXPECT_EQ(settings.SHOW_FPS, 1);
  game_frame();
  EXPECT_FALSE(rec::calls_of_in_frame("draw_text_default", rec::frame() - 1).empty()) << "the frame rate shows at once";
  tap(KEY_UP, 8);
  tap(KEY_A);
  tap(KEY_LEFT);
  EXPECT_EQ(settings.PLAYER_HP[1], 800);
  // Effects volume (row 1) down: the bank's sounds get the new volume at once.
  tap(KEY_UP, 3);
  const size_t volumes = rec::calls_of("set_sound_volume").size();
  tap(KEY_LEFT);
  EXPECT_EQ(settings.SE_VOLUME, 70);
  EXPECT_GT(rec::calls_of("set_sound_volume").size(), volumes);
  tap(MENU_KEY_BACKSPACE);
  EXPECT_EQ(options_screen.on, 0);
  EXPECT_EQ(scene, Title);
  // The file holds what the player set and nothing else; option.ini is as it was; no scratch file is left.
  const std::string file = file_text(PLAYER_SETTINGS_PATH);
  for (const char* line : {"IMPACT=0\n", "SHOW_FPS=1\n", "SE_VOLUME=70\n", "PLAYER1_HP=800\n"})
    EXPECT_NE(file.find(line), std::string::npos) << line << " in\n" << file;
  for (const char* key : {"PLAYER2_HP", "BGM_VOLUME", "CPU_LEVEL"}) EXPECT_EQ(file.find(key), std::string::npos) << key;
  EXPECT_LT(file.find("[General]"), file.find("SHOW_FPS"));
  EXPECT_LT(file.find("[Gameplay]"), file.find("PLAYER1_HP")) << "each key under its own section";
  EXPECT_EQ(file_text("option.ini"), ini);
  EXPECT_FALSE(rec::has_file("player.ini.new"));
  // The next start reads both files as the game does: the same settings again.
  reset_settings();
  read_settings("option.ini");
  read_player_settings(PLAYER_SETTINGS_PATH);
  EXPECT_EQ(settings.SHOW_FPS, 1);
  EXPECT_EQ(settings.PLAYER_HP[1], 800);
  EXPECT_EQ(settings.PLAYER_HP[2], 1000);
  EXPECT_EQ(settings.SE_VOLUME, 70);
  EXPECT_EQ(settings.IMPACT, 0);
}

// Values at the ends of their ranges, and the computer's level that 0 means the middle of.
TEST_F(Options, ValuesStepWithinTheirRanges) {
  settings.CPU_LEVEL = 0;
  settings.SCENE_SCALE = 0;
  settings.PLAYER_HP[2] = 9900;
  tap(KEY_DOWN, 8);
  tap(KEY_RETURN);
  tap(KEY_DOWN, 3);
  tap(KEY_RIGHT);
  EXPECT_EQ(settings.CPU_LEVEL, OPPONENT_MIDDLE_LEVEL + 1) << "from the middle level, which 0 stands for";
  tap(KEY_DOWN, 2);
  tap(KEY_RIGHT);
  EXPECT_EQ(settings.PLAYER_HP[2], 9900) << "no higher";
  tap(KEY_DOWN, 4);
  tap(KEY_RIGHT);
  EXPECT_EQ(settings.SCENE_SCALE, 50) << "from automatic to the lowest scale";
  tap(KEY_LEFT);
  EXPECT_EQ(settings.SCENE_SCALE, 0);
}

// A player's file that cannot be replaced (a folder stands at the scratch file's name): the change holds for the
// game, the old file stays whole, and the screen says so.
TEST_F(Options, AFileThatCannotBeWrittenLeavesTheOldOneWhole) {
  rec::put_file(PLAYER_SETTINGS_PATH, "[General]\nSHOW_FPS=0\n");
  rec::make_folder("player.ini.new");
  tap(KEY_DOWN, 8);
  tap(KEY_RETURN);
  tap(KEY_DOWN, 12);
  tap(KEY_RIGHT);
  EXPECT_EQ(settings.SHOW_FPS, 1);
  EXPECT_EQ(options_screen.unsaved, 1);
  EXPECT_EQ(file_text(PLAYER_SETTINGS_PATH), "[General]\nSHOW_FPS=0\n");
  bool told = false;
  for (const KitCall& c : rec::calls_of("draw_text"))
    if (c.text.find("COULD NOT SAVE") != std::string::npos) told = true;
  EXPECT_TRUE(told);
}

}  // namespace
