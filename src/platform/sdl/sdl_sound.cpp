// The kit's sounds on SDL2_mixer: decoded sounds on mixer channels of their own, streamed sounds as mixer music.
//
// A decoded handle (data type 0) owns its Mix_Chunk and as many mixer channels as it has buffers; each play takes
// the next channel in turn, and a channel still sounding is restarted from the start, so a sound overlaps itself at
// most `buffers` times. A streamed handle (data type 3) owns a Mix_Music, which SDL_mixer reads and decodes while it
// plays; the mixer has one music stream, so starting one streamed handle silences any other that was sounding (the
// game plays one track at a time). When no audio device could be opened every operation does nothing and loads
// answer -1.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "platform/kit.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_regular_file.h"

namespace {

constexpr int32_t MAX_BUFFERS = 16;  // more buffers than this per handle are not kept
// Sound files above these sizes are refused without being read: a decoded sound is held whole in memory (64 MiB is
// some six minutes of CD-quality WAV); a streamed one is read as it plays.
constexpr uint64_t MAX_DECODED_FILE = uint64_t(64) << 20;
constexpr uint64_t MAX_STREAMED_FILE = uint64_t(2) << 30;

// The stream type SDL_mixer would take from the file name; the rest is told by the file's first bytes.
Mix_MusicType music_type_of(const char* path) {
  const char* dot = std::strrchr(path, '.');
  if (dot != nullptr && SDL_strcasecmp(dot, ".mp3") == 0) return MUS_MP3;
  if (dot != nullptr && SDL_strcasecmp(dot, ".ogg") == 0) return MUS_OGG;
  return MUS_NONE;
}

// One loaded sound.
struct Sound {
  Mix_Chunk* chunk = nullptr;   // decoded data; null for a streamed sound
  Mix_Music* music = nullptr;   // the opened stream; null for a decoded sound
  std::vector<int> channels;    // mixer channels of a decoded sound, one per buffer
  size_t next = 0;              // index into `channels` of the buffer whose turn it is
  int volume = MIX_MAX_VOLUME;  // mixer volume 0..MIX_MAX_VOLUME for every later play
};

// The mixer and every handle; one for the program.
struct Mixer {
  bool open = false;                 // the audio device is open
  bool subsystem = false;            // SDL's audio subsystem was started here
  int32_t data_type = SOUND_DECODED; // for later loads
  std::map<int32_t, Sound> sounds;   // by handle
  int32_t next_handle = 0;           // handles are never reused
  std::vector<int> free_channels;    // mixer channels released by deleted sounds
  int channel_count = 0;             // mixer channels allocated
  int32_t music_playing = -1;        // the streamed handle last started, or -1
};
Mixer mixer;

Sound* find(int32_t handle) {
  if (!mixer.open || handle < 0) return nullptr;
  auto it = mixer.sounds.find(handle);
  return it == mixer.sounds.end() ? nullptr : &it->second;
}

// Takes `n` mixer channels for a new decoded sound, reusing released ones first.
std::vector<int> take_channels(int n) {
  std::vector<int> taken;
  while (int(taken.size()) < n && !mixer.free_channels.empty()) {
    taken.push_back(mixer.free_channels.back());
    mixer.free_channels.pop_back();
  }
  const int more = n - int(taken.size());
  if (more > 0) {
    Mix_AllocateChannels(mixer.channel_count + more);
    for (int i = 0; i < more; i++) taken.push_back(mixer.channel_count + i);
    mixer.channel_count += more;
  }
  return taken;
}

void free_sound(Sound& s) {
  for (int ch : s.channels) {
    Mix_HaltChannel(ch);
    Mix_Volume(ch, MIX_MAX_VOLUME);
    mixer.free_channels.push_back(ch);
  }
  s.channels.clear();
  if (s.chunk) Mix_FreeChunk(s.chunk);  // halts any channel still playing it
  if (s.music) Mix_FreeMusic(s.music);  // halts the stream if it is this one
  s.chunk = nullptr;
  s.music = nullptr;
}

}  // namespace

// The kit's 0..255 volume on the mixer's 0..128 scale. Loudness is heard roughly logarithmically, so the curve is
// the square of the fraction (255 is full, 128 about -12 dB, 64 about -24 dB); every volume above 0 keeps at least
// the mixer's smallest step, so only 0 and below are silent, and a larger volume is never quieter.
int sdlk_mixer_volume(int32_t volume) {
  if (volume <= 0) return 0;
  if (volume >= 255) return MIX_MAX_VOLUME;
  const double f = double(volume) / 255.0;
  const int v = int(std::lround(f * f * MIX_MAX_VOLUME));
  return std::clamp(v, 1, MIX_MAX_VOLUME);
}

void sdlk_sound_open() {
  if (mixer.open) return;
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no audio at all: the game runs silent
    mixer.subsystem = true;
  }
  Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);  // what it cannot start simply fails to load later
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    Mix_Quit();
    if (mixer.subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    mixer.subsystem = false;
    return;
  }
  Mix_AllocateChannels(0);
  mixer.channel_count = 0;
  mixer.free_channels.clear();
  mixer.data_type = SOUND_DECODED;
  mixer.music_playing = -1;
  mixer.open = true;
  sdlk_on_end(sdlk_sound_close);
}

void sdlk_sound_close() {
  if (!mixer.open) return;
  Mix_HaltMusic();
  Mix_HaltChannel(-1);
  for (auto& [handle, s] : mixer.sounds) free_sound(s);
  mixer.sounds.clear();
  mixer.free_channels.clear();
  mixer.channel_count = 0;
  mixer.music_playing = -1;
  Mix_CloseAudio();
  Mix_Quit();
  if (mixer.subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  mixer.subsystem = false;
  mixer.open = false;
}

void kit_set_sound_data_type(int32_t type) {
  if (type < 0 || type > 3) return;
  mixer.data_type = type;
}

int32_t kit_load_sound(const char* path, int32_t buffers, int32_t /*unused*/) {
  if (!mixer.open || path == nullptr || path[0] == '\0') return -1;
  Sound s;
  if (mixer.data_type == SOUND_STREAMED) {
    SDL_RWops* rw = sdlk_rw_open_regular(path, MAX_STREAMED_FILE);
    s.music = rw ? Mix_LoadMUSType_RW(rw, music_type_of(path), 1) : nullptr;  // the stream now owns the file
    if (s.music == nullptr) return -1;
  } else {
    SDL_RWops* rw = sdlk_rw_open_regular(path, MAX_DECODED_FILE);
    s.chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (s.chunk == nullptr) return -1;
    s.channels = take_channels(std::clamp(buffers, 1, MAX_BUFFERS));
  }
  const int32_t handle = mixer.next_handle++;
  mixer.sounds.emplace(handle, std::move(s));
  return handle;
}

void kit_set_sound_volume(int32_t volume, int32_t sound) {
  Sound* s = find(sound);
  if (s == nullptr) return;
  s->volume = sdlk_mixer_volume(volume);
  for (int ch : s->channels) Mix_Volume(ch, s->volume);
  if (s->music && mixer.music_playing == sound) Mix_VolumeMusic(s->volume);
}

// `from_start` is accepted for both values; every play starts at the beginning.
int32_t kit_play_sound(int32_t sound, int32_t play_type, int32_t /*from_start*/) {
  Sound* s = find(sound);
  if (s == nullptr) return -1;
  const bool loop = play_type == PLAY_LOOP;
  if (s->music) {
    Mix_VolumeMusic(s->volume);
    if (Mix_PlayMusic(s->music, loop ? -1 : 1) != 0) return -1;
    mixer.music_playing = sound;
    return 0;
  }
  if (s->channels.empty()) return -1;
  const int ch = s->channels[s->next];
  s->next = (s->next + 1) % s->channels.size();
  Mix_Volume(ch, s->volume);
  return Mix_PlayChannel(ch, s->chunk, loop ? -1 : 0) == ch ? 0 : -1;  // a sounding channel restarts
}

void kit_stop_sound(int32_t sound) {
  Sound* s = find(sound);
  if (s == nullptr) return;
  for (int ch : s->channels) Mix_HaltChannel(ch);
  if (s->music && mixer.music_playing == sound) {
    Mix_HaltMusic();
    mixer.music_playing = -1;
  }
}

void kit_delete_sound(int32_t sound) {
  Sound* s = find(sound);
  if (s == nullptr) return;
  if (mixer.music_playing == sound) mixer.music_playing = -1;
  free_sound(*s);
  mixer.sounds.erase(sound);
}
