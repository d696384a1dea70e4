// The kit's sounds on SDL2_mixer: decoded sounds on mixer channels of their own, streamed sounds as mixer music.
//
// A decoded handle (data type 0) owns its Mix_Chunk and as many mixer channels as it has buffers; each play takes
// the next channel in turn, and a channel still sounding is restarted from the start, so a sound overlaps itself at
// most `buffers` times. A streamed handle (data type 3) owns a Mix_Music, which SDL_mixer reads and decodes while it
// plays; the mixer has one music stream, so starting one streamed handle silences any other that was sounding (the
// game plays one track at a time). When no audio device could be opened every operation does nothing and loads
// answer -1, and one line on stderr says why the game runs silent.
//
// Headroom: every sound is mixed at half its level and the finished mix is brought back up by a peak limiter, so
// that sounds overlapping at full volume (two falls under an announcer's call over the music) never clip; a sound
// playing alone comes out at its own level.
//
// A tool that mixes the sound itself (sdl_tools.h, sdlk_listen_to_sounds) takes the device's place: the handles and
// the kit's checks stay, and each call is told to the tool instead of SDL_mixer.
#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_regular_file.h"
#include "platform/sdl/sdl_tools.h"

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
  int out_channels = 2;              // interleaved channels of the mix the limiter sees
  double limiter_gain = 1.0;         // the limiter's gain now (audio thread only), 0..1
  const SdlkSoundListener* listener = nullptr;  // a tool's mixer in place of the device (sdl_tools.h)
  bool listening = false;            // open with the listener and no device
};
Mixer mixer;

// A mixer volume with 6 dB of headroom: half, yet never 0 for a volume above 0.
int with_headroom(int volume) { return volume <= 0 ? 0 : std::max(1, (volume + 1) / 2); }

// The limiter on the finished mix (16-bit, interleaved): doubles the level, takes the gain down at once when a
// frame would pass the ceiling (-0.5 dBFS) and lets it recover over about a tenth of a second.
void limit_mix(void* /*unused*/, Uint8* stream, int len) {
  constexpr double CEILING = 32767.0 * 0.944;
  const double recover = 1.0 - std::exp(-1.0 / (0.1 * 44100.0));
  const int ch = std::max(1, mixer.out_channels);
  Sint16* s = reinterpret_cast<Sint16*>(stream);
  const int frames = len / int(sizeof(Sint16)) / ch;
  for (int f = 0; f < frames; f++, s += ch) {
    double peak = 0.0;
    for (int c = 0; c < ch; c++) peak = std::max(peak, std::fabs(2.0 * s[c]));
    const double need = peak > CEILING ? CEILING / peak : 1.0;
    mixer.limiter_gain = need < mixer.limiter_gain ? need : mixer.limiter_gain + (1.0 - mixer.limiter_gain) * recover;
    const double g = std::min(mixer.limiter_gain, need);
    for (int c = 0; c < ch; c++) s[c] = Sint16(std::lround(2.0 * s[c] * g));
  }
}

// Runs `start` with stderr sent to /dev/null, unless KDZ_AUDIO_LOG is set: the audio libraries' own complaints
// about missing devices stay out of the player's terminal.
template <typename F>
bool quietly(F start) {
  const char* log = std::getenv("KDZ_AUDIO_LOG");
  if (log != nullptr && log[0] != '\0' && log[0] != '0') return start();
  std::fflush(stderr);
  const int saved = dup(2);
  const int null = open("/dev/null", O_WRONLY);
  if (saved >= 0 && null >= 0) dup2(null, 2);
  if (null >= 0) close(null);
  const bool ok = start();
  std::fflush(stderr);
  if (saved >= 0) {
    dup2(saved, 2);
    close(saved);
  }
  return ok;
}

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

void sdlk_listen_to_sounds(const SdlkSoundListener* listener) { mixer.listener = listener; }

double sdlk_sound_level(int32_t volume) { return 2.0 * with_headroom(sdlk_mixer_volume(volume)) / MIX_MAX_VOLUME; }

void sdlk_sound_open() {
  if (mixer.open) return;
  if (mixer.listener != nullptr) {  // a tool mixes the sound: no device, no SDL_mixer
    mixer.data_type = SOUND_DECODED;
    mixer.listening = true;
    mixer.open = true;
    sdlk_on_end(sdlk_sound_close);
    return;
  }
  std::string why;
  const bool opened = quietly([&] {
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return false;
      }
      mixer.subsystem = true;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);  // what it cannot start simply fails to load later
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
      why = Mix_GetError();
      Mix_Quit();
      if (mixer.subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
      mixer.subsystem = false;
      return false;
    }
    return true;
  });
  if (!opened) {
    std::fprintf(stderr,
                 "kit: no sound device could be opened (%s); the game runs silent "
                 "(KDZ_AUDIO_LOG=1 shows the audio library's own messages)\n",
                 why.empty() ? "no reason given" : why.c_str());
    return;
  }
  int freq = 0, channels = 2;
  Uint16 format = 0;
  Mix_QuerySpec(&freq, &format, &channels);
  mixer.out_channels = channels;
  mixer.limiter_gain = 1.0;
  if (format == AUDIO_S16SYS) Mix_SetPostMix(limit_mix, nullptr);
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
  if (mixer.listening) {
    for (auto& [handle, s] : mixer.sounds) mixer.listener->deleted(KitSound{handle});
    mixer.sounds.clear();
    mixer.listening = false;
    mixer.open = false;
    return;
  }
  Mix_SetPostMix(nullptr, nullptr);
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

KitSound kit_load_sound(const char* path, int32_t buffers, int32_t /*unused*/) {
  if (!mixer.open || path == nullptr || path[0] == '\0') return NO_SOUND;
  Sound s;
  if (mixer.listening) {
    const int32_t handle = mixer.next_handle;
    if (!mixer.listener->loaded(KitSound{handle}, path, mixer.data_type, std::clamp(buffers, 1, MAX_BUFFERS)))
      return NO_SOUND;
    mixer.next_handle++;
    mixer.sounds.emplace(handle, std::move(s));
    return KitSound{handle};
  }
  if (mixer.data_type == SOUND_STREAMED) {
    SDL_RWops* rw = sdlk_rw_open_regular(path, MAX_STREAMED_FILE);
    s.music = rw ? Mix_LoadMUSType_RW(rw, music_type_of(path), 1) : nullptr;  // the stream now owns the file
    if (s.music == nullptr) return NO_SOUND;
  } else {
    SDL_RWops* rw = sdlk_rw_open_regular(path, MAX_DECODED_FILE);
    s.chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (s.chunk == nullptr) return NO_SOUND;
    s.channels = take_channels(std::clamp(buffers, 1, MAX_BUFFERS));
  }
  const int32_t handle = mixer.next_handle++;
  mixer.sounds.emplace(handle, std::move(s));
  return KitSound{handle};
}

void kit_set_sound_volume(int32_t volume, KitSound handle) {
  const int32_t sound = handle.id;
  Sound* s = find(sound);
  if (s == nullptr) return;
  if (mixer.listening) return mixer.listener->volume(handle, volume);
  s->volume = sdlk_mixer_volume(volume);
  for (int ch : s->channels) Mix_Volume(ch, with_headroom(s->volume));
  if (s->music && mixer.music_playing == sound) Mix_VolumeMusic(with_headroom(s->volume));
}

// `from_start` is accepted for both values; every play starts at the beginning.
int32_t kit_play_sound(KitSound handle, int32_t play_type, int32_t /*from_start*/) {
  const int32_t sound = handle.id;
  Sound* s = find(sound);
  if (s == nullptr) return -1;
  const bool loop = play_type == PLAY_LOOP;
  if (mixer.listening) {
    mixer.listener->played(handle, loop ? PLAY_LOOP : PLAY_BACK);
    return 0;
  }
  if (s->music) {
    Mix_VolumeMusic(with_headroom(s->volume));
    if (Mix_PlayMusic(s->music, loop ? -1 : 1) != 0) return -1;
    mixer.music_playing = sound;
    return 0;
  }
  if (s->channels.empty()) return -1;
  const int ch = s->channels[s->next];
  s->next = (s->next + 1) % s->channels.size();
  Mix_Volume(ch, with_headroom(s->volume));
  return Mix_PlayChannel(ch, s->chunk, loop ? -1 : 0) == ch ? 0 : -1;  // a sounding channel restarts
}

void kit_stop_sound(KitSound handle) {
  const int32_t sound = handle.id;
  Sound* s = find(sound);
  if (s == nullptr) return;
  if (mixer.listening) return mixer.listener->stopped(handle);
  for (int ch : s->channels) Mix_HaltChannel(ch);
  if (s->music && mixer.music_playing == sound) {
    Mix_HaltMusic();
    mixer.music_playing = -1;
  }
}

void kit_delete_sound(KitSound handle) {
  const int32_t sound = handle.id;
  Sound* s = find(sound);
  if (s == nullptr) return;
  if (mixer.listening) {
    mixer.listener->deleted(handle);
    mixer.sounds.erase(sound);
    return;
  }
  if (mixer.music_playing == sound) mixer.music_playing = -1;
  free_sound(*s);
  mixer.sounds.erase(sound);
}
