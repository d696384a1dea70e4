// option.ini: the reader's rules for ordinary and odd values, and the settings with their defaults.
#include <cstring>

#include "app_fixture.h"

namespace {

struct IniCase {
  const char* what;
  const char* file;  // option.ini's bytes
  const char* section;
  const char* key;
  int32_t expected;  // read with fallback 0, except where noted by `fallback`
  int32_t fallback;
  size_t length = 0;  // bytes of `file` when it holds a NUL; 0: up to its end
};

const IniCase INI_CASES[] = {
  {"plain", "[General]\nSHOW_FPS=1\n", "General", "SHOW_FPS", 1, 0},
  {"negative", "[General]\nFULL_SCREEN=-1\n", "General", "FULL_SCREEN", -1, 0},
  {"plus sign", "[General]\nSE_VOLUME=+70\n", "General", "SE_VOLUME", 70, 0},
  {"digits then letters", "[General]\nBGM_VOLUME=12abc\n", "General", "BGM_VOLUME", 12, 0},
  {"no digits", "[General]\nBGM_VOLUME=abc\n", "General", "BGM_VOLUME", 7, 7},
  {"empty value", "[General]\nBGM_VOLUME=\n", "General", "BGM_VOLUME", 7, 7},
  {"sign alone", "[General]\nBGM_VOLUME=-\n", "General", "BGM_VOLUME", 7, 7},
  {"blanks around", "[ General ]\n  BGM_VOLUME \t=  42  \n", "General", "BGM_VOLUME", 42, 0},
  {"too large", "[Gameplay]\nPLAYER1_HP=99999999999\n", "Gameplay", "PLAYER1_HP", 2147483647, 0},
  {"just past 32 bits", "[Gameplay]\nPLAYER1_HP=2147483648\n", "Gameplay", "PLAYER1_HP", 2147483647, 0},
  {"too small", "[Gameplay]\nPLAYER1_HP=-99999999999999999999\n", "Gameplay", "PLAYER1_HP", INT32_MIN, 0},
  {"smallest", "[Gameplay]\nPLAYER1_HP=-2147483648\n", "Gameplay", "PLAYER1_HP", INT32_MIN, 0},
  {"key twice: first wins", "[General]\nSHOW_FPS=3\nSHOW_FPS=5\n", "General", "SHOW_FPS", 3, 0},
  {"section twice", "[General]\nA=1\n[Gameplay]\nB=2\n[General]\nSHOW_FPS=9\n", "General", "SHOW_FPS", 9, 0},
  {"windows line endings", "[General]\r\nSHOW_FPS=4\r\n[Gameplay]\r\nPLAYER2_HP=800\r\n", "Gameplay", "PLAYER2_HP",
   800, 0},
  {"byte-order mark", "\xEF\xBB\xBF[General]\nSHOW_FPS=6\n", "General", "SHOW_FPS", 6, 0},
  {"case of names", "[general]\nshow_fps=8\n", "General", "SHOW_FPS", 8, 0},
  {"key in another section", "[Gameplay]\nSHOW_FPS=1\n", "General", "SHOW_FPS", 0, 0},
  {"key before any section", "SHOW_FPS=1\n[General]\n", "General", "SHOW_FPS", 0, 0},
  {"comment line", "[General]\n;SHOW_FPS=1\n", "General", "SHOW_FPS", 0, 0},
  {"trailing comment", "[General]\nSHOW_FPS=2 ; on\n", "General", "SHOW_FPS", 2, 0},
  {"quoted", "[General]\nSHOW_FPS=\"3\"\n", "General", "SHOW_FPS", 3, 0},
  {"hex is not read", "[General]\nSHOW_FPS=0x10\n", "General", "SHOW_FPS", 0, 0},
  {"no final newline", "[General]\nSHOW_FPS=5", "General", "SHOW_FPS", 5, 0},
  {"missing section", "[Other]\nSHOW_FPS=5\n", "General", "SHOW_FPS", 0, 0},
  {"NUL byte ends the value", "[General]\nSHOW_FPS=5\0" "7\n", "General", "SHOW_FPS", 5, 0, 22},
  {"line after a NUL byte still reads", "[General]\nA=5\0" "7\nSHOW_FPS=4\n", "General", "SHOW_FPS", 4, 0, 27},
};

}  // namespace

TEST_F(ShellTest, IniValuesFollowTheReadingRules) {
  for (const auto& c : INI_CASES) {
    std::string bytes(c.file, c.length ? c.length : std::strlen(c.file));
    std::string path = write_file("case.ini", bytes);
    EXPECT_EQ(read_ini_int(c.section, c.key, c.fallback, path.c_str()), c.expected) << c.what;
  }
}

TEST_F(ShellTest, IniMissingFileGivesTheFallback) {
  rec::make_folder("folder.ini");
  EXPECT_EQ(read_ini_int("General", "SHOW_FPS", 0, "none.ini"), 0);
  EXPECT_EQ(read_ini_int("General", "SHOW_FPS", 5, "folder.ini"), 5);  // a folder, not a file
  EXPECT_EQ(rec::open_files(), 0);
}

// Only the first megabyte of the file is read, so an endless file cannot hold the game up; what lies before the
// bound reads as usual.
TEST_F(ShellTest, IniReadingStopsAtItsBound) {
  std::string file = "[General]\nSHOW_FPS=7\n";
  file += std::string(SETTINGS_MAX_BYTES - file.size() - 4, ';') + "\nSE_VOLUME=9\n";
  write_file("big.ini", file);
  EXPECT_EQ(read_ini_int("General", "SHOW_FPS", 0, "big.ini"), 7);
  EXPECT_EQ(read_ini_int("General", "SE_VOLUME", 3, "big.ini"), 3);
  EXPECT_EQ(rec::open_files(), 0);
}

TEST_F(ShellTest, IniOverlongLineIsCutAndTheNextLineStillReads) {
  std::string file = "[General]\nBGM_VOLUME=" + std::string(10000, '9') + "\nSHOW_FPS=1\n";
  std::string path = write_file("long.ini", file);
  EXPECT_EQ(read_ini_int("General", "BGM_VOLUME", 0, path.c_str()), 2147483647);
  EXPECT_EQ(read_ini_int("General", "SHOW_FPS", 0, path.c_str()), 1);
}

TEST_F(ShellTest, TheSettingsReadFromTheirSections) {
  std::string path = write_file("option.ini",
                                "[General]\nFULL_SCREEN=2\nBGM_VOLUME=10\nSE_VOLUME=20\nVOICE_VOLUME=30\nSHOW_FPS=1\n"
                                "KEEP_MODEL_SIZE=1\nMODEL_PHYSICS=0\nSCENE_SCALE=75\nIMPACT=4\n"
                                "[Gameplay]\nPLAYER1_HP=1000\nPLAYER2_HP=1500\nMOVE_CAMERA=1\nSHOW_EFFECT=3\nCPU_LEVEL=3\n");
  read_settings(path.c_str());
  EXPECT_EQ(settings.FULL_SCREEN, 2);
  EXPECT_EQ(settings.BGM_VOLUME, 10);
  EXPECT_EQ(settings.SE_VOLUME, 20);
  EXPECT_EQ(settings.VOICE_VOLUME, 30);
  EXPECT_EQ(settings.SHOW_FPS, 1);
  EXPECT_EQ(settings.MODEL_PHYSICS, 0);
  EXPECT_EQ(settings.SCENE_SCALE, 75);
  EXPECT_EQ(start_hp(1), 1000);
  EXPECT_EQ(start_hp(2), 1500);
  EXPECT_EQ(start_hp(0), 0);
  EXPECT_EQ(start_hp(3), 0);
  EXPECT_EQ(settings.MOVE_CAMERA, 1);
  EXPECT_EQ(settings.SHOW_EFFECT, 3);
  EXPECT_EQ(settings.CPU_LEVEL, 3);
  EXPECT_EQ(settings.KEEP_MODEL_SIZE, 1);
  EXPECT_EQ(settings.IMPACT, 4);

  // The same keys in the wrong sections count for nothing; a missing file leaves every setting 0 but the models'
  // physics, which is on unless the file switches it off.
  path = write_file("swapped.ini",
                    "[Gameplay]\nSHOW_FPS=1\nFULL_SCREEN=1\nSCENE_SCALE=60\nIMPACT=1\n[General]\nPLAYER1_HP=9\n");
  read_settings(path.c_str());
  EXPECT_EQ(settings.SHOW_FPS, 0);
  EXPECT_EQ(settings.FULL_SCREEN, 0);
  EXPECT_EQ(settings.SCENE_SCALE, 0);
  EXPECT_EQ(settings.IMPACT, 0);
  EXPECT_EQ(start_hp(1), 0);
  settings.SE_VOLUME = 55;
  read_settings("missing.ini");
  EXPECT_EQ(settings.MODEL_PHYSICS, 1);
  Settings zero{};
  zero.MODEL_PHYSICS = 1;
  EXPECT_EQ(std::memcmp(&settings, &zero, sizeof settings), 0);
}
