// The game's own sources reach the machine only through the kit: every include of the game library is one of its own
// headers, a kit header or a header of the C++ standard library; and its folders' floors only run down.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "include_rules.h"

namespace {

// Every line of each .cpp and .h file under the listed folders goes through disallowed_include,
// which gives an empty string for a line that is fine. Offenders are collected instead of failing
// at once, so one run names them all with file and line.
TEST(GameIncludes, OnlyTheKitAndTheStandardLibrary) {
  const std::filesystem::path src = KDZ_SOURCE_DIR "/src";
  std::vector<std::string> found;
  int32_t files = 0;
  for (const char* folder : GAME_FOLDERS) {
    // recursive_directory_iterator throws on a missing folder; stopping here names the folder
    // instead.
    ASSERT_TRUE(std::filesystem::is_directory(src / folder)) << folder;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src / folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      files++;
      std::ifstream in(entry.path());
      std::string line;
      // Counting starts at 1 so the reported position matches what an editor shows.
      for (int32_t number = 1; std::getline(in, line); number++) {
        const std::string wrong = disallowed_include(line);
        if (!wrong.empty())
          found.push_back(std::filesystem::relative(entry.path(), src).string() + ":" + std::to_string(number) + ": " +
                          wrong);
      }
    }
  }
  // Without this floor the test would also pass when the walk found no files at all, since found
  // would be empty.
  EXPECT_GT(files, 30);
  // The lambda is called on the spot, but the streamed part of a passing expectation is not
  // evaluated, so the list is joined only on failure.
  EXPECT_TRUE(found.empty()) << [&] {
    std::string all;
    for (const auto& f : found) all += "\n  " + f;
    return "includes from outside the kit and the standard library:" + all;
  }();
}

// The rule itself, on lines a source might hold.
TEST(GameIncludes, TheRuleTellsKitAndStandardHeadersFromEverythingElse) {
  struct Case { const char* line; bool allowed; };
  // The pairs mark the rule's edges: spaces around the # and a trailing comment are accepted,
  // <cstdint> passes while <stdio.h> does not, and a path that climbs with ".." is refused even
  // though it ends in platform/kit.h.
  const Case cases[] = {
      {"#include <cstdint>", true},
      {"#include <random>", true},
      {"  #  include   <string_view>  // comment", true},
      {"#include \"platform/kit.h\"", true},
      {"#include \"platform/kit_files.h\"", true},
      {"#include \"match/match.h\"", true},
      {"#include \"base/request.h\"", true},
      {"#include <SDL2/SDL.h>", false},
      {"#include <GL/gl.h>", false},
      {"#include <unistd.h>", false},
      {"#include <stdio.h>", false},
      {"#include <xxhash.h>", false},
      {"#include \"platform/sdl/sdl_internal.h\"", false},
      {"#include \"platform/mmd/pmx.h\"", false},
      {"#include \"platform/memory/memory_files.h\"", false},
      {"#include \"../platform/kit.h\"", false},
      {"#include \"kit_record.h\"", false},
      {"// #include <SDL2/SDL.h> in a comment is no include", true},
      {"int x = 1;", true},
  };
  for (const Case& c : cases) EXPECT_EQ(disallowed_include(c.line).empty(), c.allowed) << c.line;
}

// Floors only run down: no source includes a header of a floor above its own.
TEST(GameIncludes, FloorsOnlyRunDown) {
  const std::filesystem::path src = KDZ_SOURCE_DIR "/src";
  // A set reports a file that includes the same header twice only once, and keeps the failures
  // sorted by file.
  std::set<std::pair<std::string, std::string>> upward;
  for (const char* folder : GAME_FOLDERS) {
    // A negative floor means the folder has none; the test stops there, before judging its files
    // against a floor that does not exist.
    ASSERT_GE(floor_of(folder), 0) << folder << " has no floor";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src / folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream in(entry.path());
      std::string line;
      while (std::getline(in, line)) {
        // The floor comes from the listed folder, not from the file's own path, so a file in a
        // subfolder is judged by the folder above it.
        const std::string up = upward_include(folder, line);
        if (!up.empty()) upward.insert({std::filesystem::relative(entry.path(), src).string(), up});
      }
    }
  }
  // ADD_FAILURE does not end the test, so each pair gets its own message.
  for (const auto& [file, header] : upward) ADD_FAILURE() << file << " includes " << header << " from a floor above";
}

// "file: line" for every quoted include in the C++ sources under `root` whose path `bad` picks out.
template <class Bad>
std::vector<std::string> source_lines(const std::filesystem::path& root, Bad bad) {
  static const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream in(entry.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_search(line, m, quoted) && bad(m[1].str()))
        found.push_back(std::filesystem::relative(entry.path(), root).string() + ": " + line);
  }
  return found;
}

// The kit and the model runtime under platform/ are the bottom floor: they include no header of the game's folders.
TEST(GameIncludes, TheKitIncludesNoGameFolder) {
  const auto found = source_lines(KDZ_SOURCE_DIR "/src/platform", [](const std::string& path) {
    return path.find('/') != std::string::npos && floor_of(path.substr(0, path.find('/'))) >= 0;
  });
  EXPECT_TRUE(found.empty()) << "includes of a game folder's header under platform/: " << testing::PrintToString(found);
}

// The tools reach the SDL kit through its door for tools (sdl_tools.h), never through the kit's internals.
TEST(GameIncludes, ToolsUseTheSdlKitsDoor) {
  const auto found = source_lines(KDZ_SOURCE_DIR "/tools", [](const std::string& path) {
    return path.rfind("platform/sdl/", 0) == 0 && path != "platform/sdl/sdl_tools.h";
  });
  EXPECT_TRUE(found.empty()) << testing::PrintToString(found);
}

// The floor rule on lines a source might hold.
TEST(GameIncludes, TheFloorRuleTellsDownFromUp) {
  struct Case { const char* folder; const char* line; bool up; };
  // Together the cases fix part of the order: match stands above boxer, and ai above match and
  // view. Kit and standard headers never count as a step up.
  const Case cases[] = {
      {"boxer", "#include \"match/match.h\"", true},
      {"base", "#include \"replay/replay.h\"", true},
      {"match", "#include \"ai/opponent.h\"", true},
      {"net", "#include \"app/records.h\"", true},
      {"view", "#include \"ai/sight.h\"", true},
      {"match", "#include \"boxer/boxer.h\"", false},
      {"boxer", "#include \"audio/sound_bank.h\"", false},  // a floor below
      {"audio", "#include \"replay/replay.h\"", false},     // the same floor
      {"ai", "#include \"net/net_session.h\"", false},
      {"app", "#include \"net/net_session.h\"", false},
      {"boxer", "#include \"boxer/blows.h\"", false},
      {"boxer", "#include \"platform/kit.h\"", false},
      {"base", "#include <cstdint>", false},
      {"boxer", "// #include \"match/match.h\" in a comment", false},
  };
  for (const Case& c : cases) EXPECT_EQ(!upward_include(c.folder, c.line).empty(), c.up) << c.folder << ": " << c.line;
}

}  // namespace
