// option.ini: the reader's rules for ordinary and odd values, and the settings with their defaults.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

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
                                "[Gameplay]\nPLAYER1_HP=1000\nPLAYER2_HP=1500\nMOVE_CAMERA=1\nSHOW_EFFECT=3\nCPU_LEVEL=3\n"
                                "[Netplay]\nINPUT_DELAY=5\nMAX_ROLLBACK=3\n");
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
  EXPECT_EQ(settings.INPUT_DELAY, 5);
  EXPECT_EQ(settings.MAX_ROLLBACK, 3);

  // The same keys in the wrong sections count for nothing; a missing file leaves every setting 0 but the models'
  // physics, which is on unless the file switches it off, and the network match's delay.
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
  zero.INPUT_DELAY = 2;
  EXPECT_EQ(std::memcmp(&settings, &zero, sizeof settings), 0);
}

// One key as a document gives it: section, key and what a missing one reads as (-1000000 where it gives none).
using KeyRow = std::tuple<std::string, std::string, int32_t>;

std::string trimmed(const std::string& s, const char* strip = " `[]") {
  const size_t a = s.find_first_not_of(strip);
  const size_t b = s.find_last_not_of(strip);
  return a == std::string::npos ? std::string{} : s.substr(a, b - a + 1);
}

// The rows of the README's settings table: the table under "## Settings", up to the first line that is no row.
std::set<KeyRow> readme_rows(std::vector<std::string>* problems) {
  std::ifstream in(KDZ_SOURCE_DIR "/README.md");
  std::string line;
  while (std::getline(in, line) && line.rfind("## Settings", 0) != 0) {}
  while (std::getline(in, line) && line.rfind("| Section |", 0) != 0) {}
  std::getline(in, line);  // the line under the header
  std::set<KeyRow> rows;
  while (std::getline(in, line) && line.rfind("|", 0) == 0) {
    std::vector<std::string> cells;
    std::stringstream cut(line.substr(1));
    for (std::string cell; std::getline(cut, cell, '|');) cells.push_back(trimmed(cell));
    if (cells.size() < 4) {
      problems->push_back("a row of fewer than four cells: " + line);
      continue;
    }
    char* end = nullptr;
    const long missing = std::strtol(cells[2].c_str(), &end, 10);
    if (cells[2].empty() || *end != '\0') problems->push_back("a Missing cell that is no number: " + line);
    rows.insert({cells[0], cells[1], static_cast<int32_t>(missing)});
  }
  return rows;
}

// The keys of the pack's option.ini by section (with no missing value to give).
std::set<KeyRow> pack_rows(std::vector<std::string>* problems) {
  std::ifstream in(KDZ_SOURCE_DIR "/tools/assetgen/option.ini");
  std::string line, section;
  std::set<KeyRow> rows;
  while (std::getline(in, line)) {
    line = trimmed(line, " \r");
    // A key shown commented out ("; KEY=8") is given too: left out on purpose, reading as its missing value.
    static const std::regex commented_key(R"re(^;\s*([A-Z0-9_]+)\s*=)re");
    std::smatch m;
    if (std::regex_search(line, m, commented_key)) line = line.substr(line.find(m[1].str()));
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      section = trimmed(line);
    } else if (!rows.insert({section, trimmed(line.substr(0, line.find('='))), -1000000}).second) {
      problems->push_back("a key given twice: " + line);
    }
  }
  return rows;
}

// The settings have one home, the game's table of keys: the README's settings table gives every key with what a
// missing one reads as, and the pack's option.ini gives every key, each exactly once and nothing else.
TEST(SettingsTable, TheReadmeAndThePacksOptionIniHoldEveryKeyOfTheTable) {
  std::set<KeyRow> table, keys;
  for (const SettingKey& k : SETTING_KEYS) {
    table.insert({k.section, k.key, k.missing});
    keys.insert({k.section, k.key, -1000000});
  }
  ASSERT_EQ(table.size(), std::size(SETTING_KEYS)) << "a key twice in the table";
  std::vector<std::string> problems;
  EXPECT_EQ(readme_rows(&problems), table) << "the README's settings table (section, key, missing)";
  EXPECT_EQ(pack_rows(&problems), keys) << "the keys of tools/assetgen/option.ini";
  EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
  // Every key fills a field of its own.
  Settings filled{};
  int32_t value = 1;
  for (const SettingKey& k : SETTING_KEYS) k.field(filled) = value++;
  std::set<int32_t> seen;
  for (const SettingKey& k : SETTING_KEYS) seen.insert(k.field(filled));
  EXPECT_EQ(seen.size(), std::size(SETTING_KEYS));
}
