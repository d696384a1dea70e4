// The default boxers' files: written, read back by the model runtime, bound by name, the same bytes on every run.
#include <fstream>
#include <iterator>
#include "boxers_fixture.h"

using namespace boxers_test;

namespace {

std::vector<char> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> pack_files() {
  std::vector<std::string> names = {"/player_red.pmx", "/player_blue.pmx"};
  for (const char* stem : {"player_red", "player_blue"})
    for (int n = 0; n < 16; ++n) names.push_back(motion_path("", stem, n));
  return names;
}

}  // namespace

TEST(BoxersFiles, BothModelsAndAllMotionsReadBack) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  for (int s = 1; s <= 2; ++s) {
    EXPECT_EQ(g.side[s].model.version, 2.0f);
    EXPECT_GT(g.side[s].model.vertices.size(), 1000u);
    EXPECT_EQ(g.side[s].motions.size(), 16u);
  }
}

TEST(BoxersFiles, SameBytesOnEveryRun) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  char tmpl[] = "/tmp/kdz-boxers-again-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string error;
  ASSERT_TRUE(boxers::write_boxers(tmpl, error)) << error;
  for (const std::string& name : pack_files()) {
    const std::vector<char> first = file_bytes(g.dir + name), second = file_bytes(tmpl + name);
    EXPECT_FALSE(first.empty()) << name;
    EXPECT_TRUE(first == second) << name << " differs between two runs";
    std::remove((tmpl + name).c_str());
  }
  rmdir(tmpl);
}

TEST(BoxersFiles, UnusedStateNineIsTheStanceAndSidesShareMotions) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  EXPECT_TRUE(file_bytes(motion_path(g.dir, "player_red", 9)) == file_bytes(motion_path(g.dir, "player_red", 0)));
  for (int n = 0; n < 16; ++n)
    EXPECT_TRUE(file_bytes(motion_path(g.dir, "player_red", n)) == file_bytes(motion_path(g.dir, "player_blue", n)))
        << n;
}

TEST(BoxersFiles, EveryTrackDrivesABoneOfTheModel) {
  Generated& g = generated();
  ASSERT_EQ(g.error, "");
  const char* moved[] = {"センター", "上半身", "上半身2", "頭", "左腕", "左ひじ", "右腕", "右ひじ", "左足ＩＫ", "右足ＩＫ"};
  for (int s = 1; s <= 2; ++s) {
    for (size_t n = 0; n < 16; ++n) {
      const MmdBinding& b = g.side[s].bindings[n];
      EXPECT_EQ(b.unmatched_bone_tracks, 0) << "motion " << n;
      EXPECT_EQ(b.ambiguous_tracks, 0) << "motion " << n;
      for (const char* name : moved) {
        const int32_t bone = mmd_find_bone(g.side[s].rig, name);
        ASSERT_GE(bone, 0) << name;
        EXPECT_GE(b.bone_track[size_t(bone)], 0) << name << " in motion " << n;
      }
    }
  }
}
