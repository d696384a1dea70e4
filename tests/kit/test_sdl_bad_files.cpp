// The SDL kit's readers given a FIFO, a link to /dev/zero or a folder in place of a data file: each answers at once
// as for a file that cannot be opened. Also the message box's fallback to standard error and the picture size limit.
#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "kit_start.h"
#include "model_fixture.h"
#include "platform/kit.h"
#include "platform/sdl/sdl_image_file.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_model_internal.h"

namespace {

enum class Bad { Fifo, DevZero, Folder };
const Bad ALL_BAD[] = {Bad::Fifo, Bad::DevZero, Bad::Folder};
const char* name_of(Bad b) { return b == Bad::Fifo ? "a FIFO" : b == Bad::DevZero ? "a link to /dev/zero" : "a folder"; }

// Puts a FIFO (with no writer), a link to /dev/zero or a folder at `path`.
bool make_bad(const std::string& path, Bad b) {
  std::remove(path.c_str());
  if (b == Bad::Fifo) return mkfifo(path.c_str(), 0600) == 0;
  if (b == Bad::DevZero) return symlink("/dev/zero", path.c_str()) == 0;
  return mkdir(path.c_str(), 0700) == 0;
}

// A reader that blocks on a FIFO or reads /dev/zero for ever would hang the test run: end it with a message.
void on_alarm(int) {
  const char text[] = "a reader did not come back within 10 seconds\n";
  (void)!write(2, text, sizeof text - 1);
  _exit(1);
}

class SdlBadFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ready = kit_start_once("bad files");
    dir = modeltest::temp_folder();
    signal(SIGALRM, on_alarm);
  }
  static void TearDownTestSuite() {
    kit_end();
    if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
  }
  void SetUp() override {
    ASSERT_TRUE(ready && !dir.empty()) << "the kit did not start under the offscreen driver";
    alarm(10);
  }
  void TearDown() override { alarm(0); }
  static bool ready;
  static std::string dir;
};
bool SdlBadFiles::ready = false;
std::string SdlBadFiles::dir;

TEST_F(SdlBadFiles, ModelImageSoundAndFontReadersRefuseWhatIsNotARegularFile) {
  for (Bad b : ALL_BAD) {
    SCOPED_TRACE(name_of(b));
    const std::string stem = dir + "/bad" + std::to_string(int(b));
    ASSERT_TRUE(make_bad(stem + ".pmx", b));
    EXPECT_EQ(kit_load_model((stem + ".pmx").c_str()).id, -1);
    ASSERT_TRUE(make_bad(stem + ".png", b));
    KitImage h[8];
    for (KitImage& i : h) i = KitImage{-7};
    EXPECT_EQ(kit_load_divided_image((stem + ".png").c_str(), 8, 8, 1, 200, 200, h, 1), -1);
    EXPECT_EQ(h[0].id, -7);
    for (const char* ext : {".wav", ".ogg", ".mp3"}) {
      ASSERT_TRUE(make_bad(stem + ext, b));
      for (int32_t type : {SOUND_DECODED, SOUND_STREAMED}) {
        kit_set_sound_data_type(type);
        EXPECT_EQ(kit_load_sound((stem + ext).c_str(), 3, -1).id, -1) << ext << " as data type " << type;
      }
    }
    kit_set_sound_data_type(SOUND_DECODED);
    ASSERT_TRUE(make_bad(stem + ".ttf", b));
    EXPECT_EQ(kit_add_private_font((stem + ".ttf").c_str()), 0);
  }
}

// A motion in a bad file keeps its number and fails to attach; the motions after it are still found. A bad texture
// leaves its material untextured and the model loads.
TEST_F(SdlBadFiles, ABadMotionOrTextureLeavesTheRestOfTheModel) {
  for (Bad b : ALL_BAD) {
    SCOPED_TRACE(name_of(b));
    const std::string folder = dir + "/model" + std::to_string(int(b));
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    modeltest::BoxOptions o;
    o.front_texture = "face.png";
    ASSERT_TRUE(modeltest::write_model(folder + "/boxer.pmx", modeltest::box_model(o)));
    ASSERT_TRUE(make_bad(folder + "/face.png", b));
    for (const char* n : {"000", "002"})
      ASSERT_TRUE(modeltest::write_motion(folder + "/boxer" + n + ".vmd",
                                          modeltest::slide_motion({0, 0, 0}, {0, 1, 0}, 10)));
    ASSERT_TRUE(make_bad(folder + "/boxer001.vmd", b));
    const KitModel model = kit_load_model((folder + "/boxer.pmx").c_str());
    ASSERT_GE(model.id, 0);
    const SdlkModel* m = sdlk_model(model.id);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->textures.size(), 1u);
    EXPECT_EQ(m->textures[0], 0u);
    EXPECT_GE(kit_attach_motion(model, 0).id, 0);
    EXPECT_EQ(kit_attach_motion(model, 1).id, -1);
    EXPECT_GE(kit_attach_motion(model, 2).id, 0);
    kit_draw_model(model);
  }
}

// Runs `body` with standard error going to a file and answers what was written there.
template <typename F>
std::string capture_stderr(const std::string& file, F body) {
  std::fflush(stderr);
  const int saved = dup(2);
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(fd, 2);
  close(fd);
  body();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The offscreen driver has no message boxes: the text reaches standard error, whole, and the call returns.
TEST_F(SdlBadFiles, AMessageBoxThatCannotBeShownGoesToStandardError) {
  const std::string text = "\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xB3\xE3\x83\x88\xE8\xAA\xAD\xE8\xBE\xBC\xE5\xA4\xB1\xE6\x95\x97";
  const std::string out = capture_stderr(dir + "/stderr.txt", [&] { kit_message_box(text.c_str()); });
  EXPECT_EQ(out, text + "\n");
}

// Writes a real PNG of w by h pixels (opaque grey).
bool write_png(const std::string& path, int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (s == nullptr) return false;
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 128, 128, 128, 255));
  const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

// Pictures whose header gives a side above 8192 or more than 16 M pixels are refused before decoding; a side of
// 8192 loads. A picture in another format, or cut short, is refused too.
TEST_F(SdlBadFiles, PicturesLargerThanTheKitTakesAreRefusedFromTheirHeader) {
  struct Case {
    int w, h;
    bool loads;
  };
  for (const Case& c : {Case{8192, 2, true}, Case{8193, 2, false}, Case{2, 8193, false}}) {
    SCOPED_TRACE(std::to_string(c.w) + " by " + std::to_string(c.h));
    const std::string path = dir + "/size.png";
    ASSERT_TRUE(write_png(path, c.w, c.h));
    std::string why;
    SDL_Surface* s = sdlk_load_image(path.c_str(), &why);
    EXPECT_EQ(s != nullptr, c.loads) << why;
    if (s) SDL_FreeSurface(s);
    if (!c.loads) {
      EXPECT_NE(why.find("larger than the kit takes"), std::string::npos) << why;
    }
  }
  // Within the sides but above 16 M pixels: refused from the header alone (the rest of this file is missing).
  {
    const std::string path = dir + "/pixels.png";
    std::ofstream(path, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x10\x01\0\0\x10\0", 24);
    std::string why;
    EXPECT_EQ(sdlk_load_image(path.c_str(), &why), nullptr);
    EXPECT_NE(why.find("4097 by 4096 pixels is larger than the kit takes"), std::string::npos) << why;
  }
  // Headers of each format, read without decoding: the size as the file states it.
  struct Header {
    std::string bytes;
    const char* name;
    const char* type;
    int64_t w, h;
  };
  const std::string png_mark("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  const Header headers[] = {
      {png_mark + std::string("\0\0\x40\0\0\0\x40\0", 8), "a.png", "PNG", 16384, 16384},
      {std::string("\xFF\xD8\xFF\xE0\0\x04\0\0\xFF\xC2\0\x0b\x08\x20\x00\x40\x01\x01\x01\x11\0", 21), "a.jpg", "JPG",
       16385, 8192},
      {std::string("BM") + std::string(12, '\0') + std::string("\x28\0\0\0\x01\x20\0\0\x00\xFF\xFF\xFF", 12), "a.bmp",
       "BMP", 8193, 256},
      {std::string(12, '\0') + std::string("\xFF\xFF\x02\x00\x00\x00", 6), "a.TGA", "TGA", 65535, 2},
  };
  for (const Header& h : headers) {
    SdlkImageHeader got;
    ASSERT_TRUE(sdlk_image_header(reinterpret_cast<const uint8_t*>(h.bytes.data()), h.bytes.size(), h.name, got))
        << h.name;
    EXPECT_STREQ(got.type, h.type);
    EXPECT_EQ(got.width, h.w) << h.name;
    EXPECT_EQ(got.height, h.h) << h.name;
  }
  SdlkImageHeader got;
  EXPECT_FALSE(sdlk_image_header(reinterpret_cast<const uint8_t*>(png_mark.data()), png_mark.size(), "a.png", got));
  EXPECT_FALSE(sdlk_image_header(reinterpret_cast<const uint8_t*>("GIF89a\x01\0\x01\0"), 10, "a.gif", got));
  EXPECT_FALSE(sdlk_image_header(reinterpret_cast<const uint8_t*>(headers[3].bytes.data()), 18, "a.png", got));
}

}  // namespace
