// The SDL kit's file streams on real files: bytes written come back in order, and only a regular file opens, so a
// folder, a pipe or a device in a file's place can neither block a read nor feed it without end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kit_files.h"

namespace {

namespace fs = std::filesystem;

class SdlFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kdz-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Everything left in a file opened for reading, a few bytes at a time.
  static std::vector<uint8_t> read_all(KitFile file) {
    std::vector<uint8_t> out;
    uint8_t block[3];
    for (int32_t n; (n = kit_read_file(file, block, sizeof block)) > 0;) out.insert(out.end(), block, block + n);
    return out;
  }
  std::string dir;
};

TEST_F(SdlFiles, WrittenBytesReadBackInOrderAndAWriteStartsTheFileAfresh) {
  const std::string path = dir + "/replay_data.dat";
  std::ofstream(path) << "an old, longer record";
  const std::vector<uint8_t> bytes = {0x00, 0x12, 0xFF, 0x80, 0x00, 0x7E, 0x01};
  const KitFile out = kit_open_file(path.c_str(), FILE_WRITE);
  ASSERT_GE(out.id, 0);
  EXPECT_EQ(fs::file_size(path), 0u) << "opening for writing empties the file";
  for (uint8_t b : bytes) {
    EXPECT_EQ(kit_append_file(out, &b, 1), 0);
    EXPECT_EQ(kit_flush_file(out), 0);
  }
  EXPECT_EQ(fs::file_size(path), bytes.size()) << "every flushed byte is on disk while the file is still open";
  EXPECT_EQ(kit_append_file(out, bytes.data(), 0), 0);
  EXPECT_EQ(kit_read_file(out, std::vector<uint8_t>(4).data(), 4), -1) << "a write stream gives nothing to read";
  kit_close_file(out);

  const KitFile in = kit_open_file(path.c_str(), FILE_READ);
  ASSERT_GE(in.id, 0);
  EXPECT_NE(in.id, out.id) << "a closed handle is not handed out again";
  EXPECT_EQ(read_all(in), bytes);
  uint8_t b = 0;
  EXPECT_EQ(kit_read_file(in, &b, 1), 0) << "at the end";
  EXPECT_EQ(kit_read_file(in, &b, 0), 0);
  EXPECT_EQ(kit_append_file(in, &b, 1), -1) << "a read stream takes no bytes";
  kit_close_file(in);
  // Two streams on one file read independently.
  const KitFile a = kit_open_file(path.c_str(), FILE_READ), c = kit_open_file(path.c_str(), FILE_READ);
  ASSERT_GE(a.id, 0);
  ASSERT_GE(c.id, 0);
  EXPECT_EQ(kit_read_file(a, &b, 1), 1);
  EXPECT_EQ(read_all(c), bytes);
  kit_close_file(a);
  kit_close_file(c);
}

TEST_F(SdlFiles, OnlyRegularFilesOpen) {
  ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0644), 0);
  std::ofstream(dir + "/file") << "x";
  std::ofstream(dir + "/outside.txt") << "outside";
  fs::create_symlink(dir + "/outside.txt", dir + "/link.dat");
  struct Case {
    const char* what;
    std::string path;
    int32_t mode;
  };
  const Case cases[] = {
      {"a folder, read", dir + "/folder", FILE_READ},
      {"a folder, written", dir + "/folder", FILE_WRITE},
      {"a pipe with nobody at its other end, read", dir + "/pipe", FILE_READ},
      {"a pipe with nobody at its other end, written", dir + "/pipe", FILE_WRITE},
      {"a device, read", "/dev/zero", FILE_READ},
      {"a device, written", "/dev/null", FILE_WRITE},
      {"a missing file", dir + "/missing.dat", FILE_READ},
      {"a missing folder", dir + "/no-folder/replay_data.dat", FILE_WRITE},
      {"a link at the name, written", dir + "/link.dat", FILE_WRITE},
      {"an empty path", "", FILE_READ},
      {"an unknown mode", dir + "/file", 2},
      {"a negative mode", dir + "/file", -1},
  };
  testing::internal::CaptureStderr();
  for (const Case& c : cases) EXPECT_EQ(kit_open_file(c.path.c_str(), c.mode).id, -1) << c.what;
  EXPECT_EQ(kit_open_file((dir + "/pipe").c_str(), FILE_READ).id, -1);
  const std::string told = testing::internal::GetCapturedStderr();
  // Something there that is no regular file is said, once a path (option.ini as a FIFO would read as all zeros); a
  // missing file is nothing to say.
  EXPECT_NE(told.find("kit: " + dir + "/pipe is not a regular file (a FIFO, a socket or a device): not read\n"),
            std::string::npos) << told;
  EXPECT_EQ(told.find(dir + "/pipe"), told.rfind(dir + "/pipe")) << "said twice: " << told;
  EXPECT_NE(told.find("kit: " + dir + "/folder is not a regular file (a folder)"), std::string::npos) << told;
  EXPECT_NE(told.find("kit: /dev/zero is not a regular file"), std::string::npos) << told;
  EXPECT_EQ(told.find("missing"), std::string::npos) << told;
  EXPECT_EQ(kit_open_file(nullptr, FILE_READ).id, -1);
  EXPECT_FALSE(fs::exists(dir + "/no-folder")) << "writing never makes a folder";
  EXPECT_EQ(fs::file_size(dir + "/file"), 1u) << "a refused open leaves the file alone";
  EXPECT_EQ(fs::file_size(dir + "/outside.txt"), 7u) << "a file was written through a link at its name";
  EXPECT_NE(told.find("kit: " + dir + "/link.dat is a link: not written through"), std::string::npos) << told;
  const KitFile read_through = kit_open_file((dir + "/link.dat").c_str(), FILE_READ);
  EXPECT_NE(read_through.id, -1) << "reading follows a link";
  kit_close_file(read_through);
}

TEST_F(SdlFiles, CallsOnNoFileOrAClosedOneDoNothing) {
  const std::string path = dir + "/f.dat";
  const KitFile closed = kit_open_file(path.c_str(), FILE_WRITE);
  ASSERT_GE(closed.id, 0);
  kit_close_file(closed);
  uint8_t b = 7;
  for (KitFile f : {NO_FILE, closed, KitFile{123456}}) {
    EXPECT_EQ(kit_read_file(f, &b, 1), -1) << f.id;
    EXPECT_EQ(kit_append_file(f, &b, 1), -1) << f.id;
    EXPECT_EQ(kit_flush_file(f), -1) << f.id;
    kit_close_file(f);  // no harm
  }
  EXPECT_EQ(b, 7);
  EXPECT_EQ(fs::file_size(path), 0u);
  // A live stream refuses a missing buffer or a negative size.
  const KitFile out = kit_open_file(path.c_str(), FILE_WRITE);
  ASSERT_GE(out.id, 0);
  EXPECT_EQ(kit_append_file(out, nullptr, 1), -1);
  EXPECT_EQ(kit_append_file(out, &b, -1), -1);
  kit_close_file(out);
  const KitFile in = kit_open_file(path.c_str(), FILE_READ);
  ASSERT_GE(in.id, 0);
  EXPECT_EQ(kit_read_file(in, nullptr, 1), -1);
  EXPECT_EQ(kit_read_file(in, &b, -1), -1);
  kit_close_file(in);
}

}  // namespace

namespace {

std::string text_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file put in another's place: the whole of it, in one step; a missing source or a folder in the way moves
// nothing, and a link at the target is replaced itself, never written through.
TEST_F(SdlFiles, AFileReplacesAnotherWholeOrNotAtAll) {
  const std::string from = dir + "/player.ini.new", to = dir + "/player.ini", outside = dir + "/outside.txt";
  std::ofstream(from) << "NEW";
  std::ofstream(to) << "OLD";
  EXPECT_EQ(kit_replace_file(from.c_str(), to.c_str()), 0);
  EXPECT_EQ(text_of(to), "NEW");
  EXPECT_FALSE(fs::exists(from));
  EXPECT_EQ(kit_replace_file(from.c_str(), to.c_str()), -1) << "no source";
  EXPECT_EQ(text_of(to), "NEW");
  // A folder at the target stays.
  std::ofstream(from) << "AGAIN";
  fs::create_directory(dir + "/folder");
  EXPECT_EQ(kit_replace_file(from.c_str(), (dir + "/folder").c_str()), -1);
  EXPECT_TRUE(fs::is_directory(dir + "/folder"));
  // A link at the target: the link goes, the file it pointed at keeps its bytes.
  std::ofstream(outside) << "KEEP";
  fs::create_symlink(outside, dir + "/link.ini");
  EXPECT_EQ(kit_replace_file(from.c_str(), (dir + "/link.ini").c_str()), 0);
  EXPECT_FALSE(fs::is_symlink(dir + "/link.ini"));
  EXPECT_EQ(text_of(dir + "/link.ini"), "AGAIN");
  EXPECT_EQ(text_of(outside), "KEEP");
  // A link as the source is not moved.
  fs::create_symlink(outside, from);
  EXPECT_EQ(kit_replace_file(from.c_str(), to.c_str()), -1);
  EXPECT_EQ(text_of(to), "NEW");
}

}  // namespace
