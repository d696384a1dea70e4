// Background music: the list of tracks found in sound/bgm/, the random pick per match, and the random generator.
#include "audio/music.h"

#include <cstring>
#include <random>

#include "audio/sound_bank.h"
#include "base/settings.h"
#include "platform/kit_files.h"
#include "platform/kit_sound.h"

MusicList music_list = {nullptr, 0};

namespace {

constexpr const char* MUSIC_FOLDER = "sound/bgm/";
// A track's path is the folder and the found name, at most this many characters.
constexpr size_t MUSIC_PATH_MAX = 259;
// Room for a found name: names whose path would pass MUSIC_PATH_MAX are skipped by the search itself.
constexpr size_t MUSIC_NAME_CAPACITY = MUSIC_PATH_MAX - 10 + 1;  // 10 = strlen(MUSIC_FOLDER)

// Music ducked under the announcer: the tracks' volume is this share of BGM_VOLUME's (about -8 dB on the kit's
// square-law curve).
constexpr int64_t DUCK_PERCENT = 63;
bool music_ducked = false;  // the tracks' volume is the ducked one

// The program's one random generator, used only to pick the music. Default-constructed it holds the published
// default seed 5489, so a draw before any seeding follows that sequence.
std::mt19937 generator;

// Loads every file of one search pattern into the list, in the order found, until the list is full.
void add_tracks(const char* pattern, int32_t volume) {
  if (music_list.count >= MUSIC_MAX) return;
  char name[MUSIC_NAME_CAPACITY];
  const KitSearch search = kit_find_first(pattern, name, sizeof name);
  if (search.id == -1) return;
  for (int32_t found = 0; found == 0 && music_list.count < MUSIC_MAX; found = kit_find_next(search, name, sizeof name)) {
    char path[MUSIC_PATH_MAX + 1];
    const size_t folder = std::strlen(MUSIC_FOLDER);
    const void* end = std::memchr(name, '\0', sizeof name);
    const size_t length = end ? size_t(static_cast<const char*>(end) - name) : sizeof name;
    if (folder + length > MUSIC_PATH_MAX) continue;  // the kit never hands out such a name; be safe anyway
    std::memcpy(path, MUSIC_FOLDER, folder);
    std::memcpy(path + folder, name, length);
    path[folder + length] = '\0';
    const KitSound handle = kit_load_sound(path, 3, -1);
    music_list.handles[music_list.count] = handle;
    kit_set_sound_volume(volume, handle);
    music_list.count++;
  }
  kit_find_close(search);
}

// The list's table freed; nothing loaded.
void reset_music_list() {
  delete[] music_list.handles;
  music_list.handles = nullptr;
  music_list.count = 0;
}

}  // namespace

void load_music_list() {
  if (music_list.handles == nullptr) music_list.handles = new KitSound[MUSIC_MAX];
  for (int i = 0; i < MUSIC_MAX; i++) music_list.handles[i] = NO_SOUND;
  music_list.count = 0;
  kit_set_sound_data_type(SOUND_STREAMED);
  const int32_t volume = percent_to_volume(settings.BGM_VOLUME);
  add_tracks("sound/bgm/*.mp3", volume);
  add_tracks("sound/bgm/*.ogg", volume);
}

void play_random_music() {
  if (music_list.count <= 0 || music_list.handles == nullptr) return;
  const uint32_t index = next_random() % uint32_t(music_list.count);
  kit_play_sound(music_list.handles[index], PLAY_LOOP, 1);
}

void stop_all_music() {
  if (music_list.handles == nullptr) return;
  for (int32_t i = 0; i < music_list.count; i++) kit_stop_sound(music_list.handles[i]);
  duck_music(0);  // the next track starts at its full volume
}

void set_music_volume() {
  if (music_list.handles == nullptr) return;
  music_ducked = !music_ducked;  // duck_music below sets the volume whichever way it stands
  duck_music(music_ducked ? 0 : 1);
}

void duck_music(int32_t on) {
  const bool want = on != 0;
  if (want == music_ducked || music_list.handles == nullptr) return;
  music_ducked = want;
  const int32_t full = percent_to_volume(settings.BGM_VOLUME);
  const int32_t volume = want ? int32_t(int64_t(full) * DUCK_PERCENT / 100) : full;
  for (int32_t i = 0; i < music_list.count; i++)
    if (music_list.handles[i].id != -1) kit_set_sound_volume(volume, music_list.handles[i]);
}

void release_music_list() {
  if (music_list.handles != nullptr)
    for (int32_t i = 0; i < music_list.count; i++)
      if (music_list.handles[i].id != -1) kit_delete_sound(music_list.handles[i]);
  reset_music_list();
}

void reset_music() {
  reset_music_list();
  music_ducked = false;
  generator.seed(std::mt19937::default_seed);
}


void seed_random(uint32_t seed) { generator.seed(seed); }

uint32_t next_random() { return uint32_t(generator()); }
