// Start-up cost of the music list: load_music_list on the real kit with 50 tracks in sound/bgm/ against none.
// Usage: bench_music_startup [FOLDER_WITH_TRACKS]  (default run/sound/bgm: the default pack's MP3 and Ogg tracks,
// copied over and over into a temporary working folder until there are 50). Prints milliseconds for each case.
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/settings.h"
#include "audio/music.h"
#include "platform/kit.h"
#include "platform/sdl/sdl_internal.h"

namespace fs = std::filesystem;

namespace {

double median_ms(int runs) {
  std::vector<double> ms;
  for (int i = 0; i < runs; i++) {
    const auto t0 = std::chrono::steady_clock::now();
    load_music_list();
    const auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    release_music_list();
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path source = fs::absolute(argc > 1 ? argv[1] : "run/sound/bgm");
  std::vector<fs::path> tracks;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(source, ec)) {
    const std::string ext = e.path().extension().string();
    if (ext == ".mp3" || ext == ".ogg") tracks.push_back(e.path());
  }
  if (tracks.empty()) {
    std::fprintf(stderr, "bench_music_startup: no .mp3 or .ogg tracks in %s\n", source.c_str());
    return 1;
  }
  std::sort(tracks.begin(), tracks.end());
  char tmpl[] = "/tmp/kdz-bench-music.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path work = tmpl;
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  sdlk_sound_open();
  settings.BGM_VOLUME = 100;
  if (chdir(work.c_str()) != 0) return 1;

  const double none = median_ms(5);  // no sound/bgm folder at all
  fs::create_directories(work / "sound/bgm");
  for (int i = 0; i < MUSIC_MAX; i++) {
    const fs::path& t = tracks[size_t(i) % tracks.size()];
    char name[64];
    std::snprintf(name, sizeof name, "track%02d%s", i, t.extension().c_str());
    fs::copy_file(t, work / "sound/bgm" / name, ec);
  }
  const double fifty = median_ms(5);
  load_music_list();
  const int loaded = music_list.count;
  int failed = 0;
  for (int i = 0; i < music_list.count; i++) failed += music_list.handles[i].id == -1;
  release_music_list();
  sdlk_sound_close();
  fs::remove_all(work, ec);
  std::printf("music list at start-up (median of 5): no tracks %.2f ms, %d tracks %.2f ms (%d failed to open); "
              "difference %.2f ms\n", none, loaded, fifty, failed, fifty - none);
  return 0;
}
