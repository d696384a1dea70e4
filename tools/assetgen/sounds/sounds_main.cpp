// kdz-gen-sounds: makes the default pack's effect sounds, shapes spoken calls into the announcer's voice, and
// renders the music tracks as WAV for the encoders.
//   kdz-gen-sounds effects DIR        DIR/attack/*.wav and DIR/select/*.wav
//   kdz-gen-sounds voice IN.wav OUT.wav   the announcer's shaping of one spoken call
//   kdz-gen-sounds calls              the spoken calls, one "stem<TAB>words" line each
//   kdz-gen-sounds music DIR          DIR/<track>.wav, 44.1 kHz stereo, each a seamless loop
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "sounds_effects.h"
#include "sounds_music.h"
#include "sounds_voice.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: kdz-gen-sounds effects DIR | voice IN.wav OUT.wav | calls | music DIR\n");
  return 2;
}

bool put(const std::string& path, const snd::Mono& m) {
  if (snd::write_wav(path, m)) return true;
  std::fprintf(stderr, "kdz-gen-sounds: cannot write %s\n", path.c_str());
  return false;
}

int effects(const std::string& dir) {
  mkdir((dir + "/attack").c_str(), 0755);
  mkdir((dir + "/select").c_str(), 0755);
  bool ok = put(dir + "/attack/jab.wav", snd::jab()) && put(dir + "/attack/straight.wav", snd::straight()) &&
            put(dir + "/attack/hook.wav", snd::hook()) && put(dir + "/attack/uppercut.wav", snd::uppercut()) &&
            put(dir + "/attack/air.wav", snd::air()) &&
            put(dir + "/attack/swing.wav", snd::swing()) && put(dir + "/attack/heavy.wav", snd::heavy()) && put(dir + "/attack/guard.wav", snd::guard()) &&
            put(dir + "/attack/down.wav", snd::down()) && put(dir + "/select/cursor.wav", snd::cursor()) &&
            put(dir + "/select/decide.wav", snd::decide());
  return ok ? 0 : 1;
}

int voice(const std::string& in, const std::string& out) {
  snd::Mono spoken;
  int rate = 0;
  std::string error;
  if (!snd::read_wav(in, spoken, rate, error)) {
    std::fprintf(stderr, "kdz-gen-sounds: %s\n", error.c_str());
    return 1;
  }
  if (snd::peak_of(spoken) <= 0) {
    std::fprintf(stderr, "kdz-gen-sounds: %s is silent\n", in.c_str());
    return 1;
  }
  return put(out, snd::announcer(spoken, rate)) ? 0 : 1;
}

int music(const std::string& dir) {
  for (const snd::Tune& t : snd::tunes()) {
    const snd::Stereo s = snd::compose(t);
    const std::string path = dir + "/" + t.name + ".wav";
    if (!snd::write_wav(path, s.l, &s.r)) {
      std::fprintf(stderr, "kdz-gen-sounds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string what = argv[1];
  if (what == "effects" && argc == 3) return effects(argv[2]);
  if (what == "voice" && argc == 4) return voice(argv[2], argv[3]);
  if (what == "music" && argc == 3) return music(argv[2]);
  if (what == "calls" && argc == 2) {
    for (const snd::Call& c : snd::CALLS) std::printf("%s\t%s\n", c.stem, c.words);
    return 0;
  }
  return usage();
}
