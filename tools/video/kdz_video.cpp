// kdz-video: renders a replay to a video file with the game's own drawing and sounds, offscreen, faster than real time.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "app/battle_frame.h"
#include "app/game_load.h"
#include "app/records.h"
#include "audio/music.h"
#include "audio/sound_bank.h"
#include "base/frame_counter.h"
#include "base/request.h"
#include "base/settings.h"
#include "match/match.h"
#include "match/title.h"
#include "platform/kit.h"
#include "platform/kit_start.h"
#include "platform/sdl/sdl_tools.h"
#include "replay/replay.h"
#include "encoder.h"
#include "replay_source.h"
#include "sound_mix.h"
#include "tool_common.h"

namespace {

// What the command line asked for beyond the replay and its hit points.
struct VideoChoice {
  const char* out = nullptr;  // the video file
  const char* game = nullptr;  // the game's folder (assets, option.ini), or null for the working folder
  int32_t first_round = 1;    // rounds kept, inclusive
  int32_t last_round = INT_MAX;
  uint32_t seed = 1;          // the music's random generator is seeded with this, so a video comes out the same
  bool cues = false;          // list every sound played with its battle frame and time
  bool quiet = false;         // no progress bar
  std::string replay_path;    // the replay, the video and the settings file as absolute paths (--game moves the
  std::string out_path;       // working folder)
  std::string ini_path;
};

// What a run did, for its report.
struct VideoRun {
  long first = -1;            // battle frames kept, 1-based
  long last = -1;
  long kept = 0;              // their count
  double seconds = 0.0;       // the whole rendering
  double spent[4] = {};       // seconds drawing, finishing and reading back, mixing, taking pictures to the encoder
  double encoding = 0.0;      // seconds encoding, beside the drawing
  double encoding_cpu = 0.0;  // the encoding thread's processor time in seconds
};

constexpr const char* USAGE =
    "usage: kdz-video [--hp RED BLUE | --ini FILE] [--rounds A[-B]] [--game DIR] [--seed N] [--cues]\n"
    "                 [--quiet] REPLAY_FILE OUT.mp4|OUT.webm\n"
    "       kdz-video --help | --version\n"
    "  Renders REPLAY_FILE as the game shows it with P (boxers, HUD, announcements, sparks, camera shots,\n"
    "  the REPLAY label and the input history) with its sounds and a music track, without a display or a\n"
    "  sound card: 800x600 at the game's 62.5 frames a second (one battle frame, 16 ms, per video frame),\n"
    "  MP4 with H.264 and AAC or WebM with VP9 and Opus, by the file's extension.\n"
    "  --hp, --ini    starting hit points, as for kdz-replay (without either: the record the game wrote\n"
    "                 beside the replay, else the settings file)\n"
    "  --rounds A-B   only rounds A to B (each with its Intro and the pause after it; the match's last\n"
    "                 round with its end); --rounds A is round A alone. Earlier frames are played\n"
    "                 through unseen\n"
    "  --game DIR     the game's folder: models, effects, sounds, music, font and option.ini (volumes,\n"
    "                 MOVE_CAMERA, SHOW_EFFECT, MODEL_PHYSICS); default the working folder\n"
    "  --seed N       seed of the music's choice (default 1)\n"
    "  --cues         list every sound played with its battle frame and its time in the video\n"
    "  --quiet        no progress bar\n"
    "Exit status: 0 written, 1 the replay is refused or cannot be rendered, 2 wrong arguments or no usable\n"
    "settings, 3 the video could not be written, 128+N stopped by signal N. The video is written under a\n"
    "scratch name beside OUT (NAME.partial-XXXXXX.mp4) and takes OUT's name only once it is whole.\n";

bool parse_rounds(const char* text, VideoChoice* v) {
  const std::string s = text;
  const size_t dash = s.find('-');
  int32_t a = 0, b = 0;
  if (!parse_int32(s.substr(0, dash).c_str(), &a)) return false;
  if (dash == std::string::npos) b = a;
  else if (!parse_int32(s.substr(dash + 1).c_str(), &b)) return false;
  if (a < 1 || b < a) return false;
  v->first_round = a;
  v->last_round = b;
  return true;
}

// A path that stays right after --game changes the working folder.
std::string absolute(const char* path) {
  if (path == nullptr || path[0] == '/') return path ? path : "";
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) return path;
  return std::string(here) + "/" + path;
}

void no_stage(const std::string&, const std::vector<uint8_t>&) {}  // the SDL kit reads files from the disk

// The rules alone, once through, for each battle frame's round: which frames the video keeps and how long it is.
std::vector<int32_t> rounds_by_frame(const std::vector<uint8_t>& bytes) {
  scene = Battle;
  start_match(Replay);
  std::vector<int32_t> rounds;
  size_t next = 0;
  const long cap = LONGEST_MATCH + 1000;
  while (scene == Battle && static_cast<long>(rounds.size()) < cap) {
    // As the game reads the file: past its end the last byte stands.
    const uint8_t byte = next < bytes.size() ? bytes[next++] : replay_byte;
    step_battle(BattleRequests{byte, 0});
    rounds.push_back(match.round_number);
  }
  return rounds;
}

// The calling thread's processor time so far.
double thread_cpu_seconds() {
  timespec t{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0.0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void progress(long done, long total, double seconds) {
  const int width = 40;
  const int filled = total > 0 ? static_cast<int>(width * done / total) : width;
  const double video_seconds = done * 0.016;
  std::fprintf(stderr, "\r[%.*s%*s] %3ld%% frame %ld/%ld, %.1fx real time", filled,
               "########################################", width - filled, "", total > 0 ? 100 * done / total : 100,
               done, total, seconds > 0 ? video_seconds / seconds : 0.0);
  std::fflush(stderr);
}

// Encodes on a thread of its own, so that the next frames are drawn while the last ones are encoded. The pictures
// live in a few buffers that go round: the drawing takes a free one, fills it and queues it; the encoder hands it
// back once encoded. The drawing waits while every buffer is taken.
struct EncodeQueue {
  static constexpr int BUFFERS = 3;
  static constexpr int ENCODER_NICENESS = 10;  // how much further back the encoding thread stands
  Encoder* encoder = nullptr;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::vector<uint8_t>> free;                                  // pictures ready to be filled
  std::deque<std::pair<std::vector<uint8_t>, std::vector<float>>> frames;  // pictures and their sound, in order
  bool closing = false;   // no more frames will come
  bool failed = false;    // encoding failed; `why` says why
  std::string why;
  double seconds = 0.0;   // time spent encoding
  double cpu = 0.0;       // the encoding thread's processor time, in seconds
  std::thread worker;

  void run() {
    // The drawing and the renderer's threads carry every frame; the encoder fills the time they leave. Yielding to
    // them on a machine of few cores made the whole run 15% faster on two. (On Linux the call sets this thread's
    // priority alone; a refusal leaves it as it was.)
    errno = 0;
    const int priority = getpriority(PRIO_PROCESS, 0);
    if (errno == 0 && setpriority(PRIO_PROCESS, 0, priority + ENCODER_NICENESS) != 0) errno = 0;
    for (;;) {
      std::unique_lock<std::mutex> hold(lock);
      changed.wait(hold, [this] { return !frames.empty() || closing; });
      if (frames.empty()) {
        cpu = thread_cpu_seconds();
        return;
      }
      auto frame = std::move(frames.front());
      frames.pop_front();
      hold.unlock();
      const auto t = std::chrono::steady_clock::now();
      std::string reason;
      const bool ok = failed || encode_frame(encoder, frame.first.data(), frame.second, &reason);
      hold.lock();
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
      if (!ok && !failed) {
        failed = true;
        why = reason;
      }
      free.push_back(std::move(frame.first));
      changed.notify_all();
    }
  }
  void start(Encoder* e, size_t picture_bytes) {
    encoder = e;
    for (int k = 0; k < BUFFERS; k++) free.emplace_back(picture_bytes);
    worker = std::thread([this] { run(); });
  }
  // A picture buffer to fill, once one is free.
  std::vector<uint8_t> take() {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return !free.empty(); });
    std::vector<uint8_t> picture = std::move(free.back());
    free.pop_back();
    return picture;
  }
  // Queues a filled picture with its sound. False once encoding has failed.
  bool push(std::vector<uint8_t> picture, std::vector<float> sound) {
    std::lock_guard<std::mutex> hold(lock);
    if (failed) return false;
    frames.emplace_back(std::move(picture), std::move(sound));
    changed.notify_all();
    return true;
  }
  // Waits for every frame to be encoded. False when one failed.
  bool finish() {
    {
      std::lock_guard<std::mutex> hold(lock);
      closing = true;
      changed.notify_all();
    }
    if (worker.joinable()) worker.join();
    return !failed;
  }
};

// Frames whose picture is on its way back from GL, oldest first: each waits in its read slot with its sound.
struct ReadsInFlight {
  struct Read {
    int32_t slot;              // the kit's read slot
    std::vector<float> sound;  // the frame's sound
  };
  std::deque<Read> reads;
  int32_t next_slot = 0;

  // Sends the next frame's drawing into the next free slot. False when the kit cannot.
  bool draw_next() { return sdlk_draw_into_slot(next_slot); }
  // Queues the frame just drawn to be read back. False when the kit cannot.
  bool begin(std::vector<float> sound) {
    const int32_t slot = next_slot;
    next_slot = (next_slot + 1) % SDLK_READ_SLOTS;
    if (!sdlk_read_frame_begin(slot)) return false;
    reads.push_back(Read{slot, std::move(sound)});
    return true;
  }
  // Takes the oldest frame's picture into a free buffer and queues it for encoding. False when it cannot be read
  // (`why` says so) or encoding has failed.
  bool end_oldest(EncodeQueue& queue, std::string* why) {
    Read read = std::move(reads.front());
    reads.pop_front();
    std::vector<uint8_t> picture = queue.take();
    if (!sdlk_read_frame_end(read.slot, picture.data())) {
      *why = "cannot read the picture back";
      return false;
    }
    return queue.push(std::move(picture), std::move(read.sound));
  }
};

// The command line: -1 to go on, or the exit status (2 for wrong arguments).
int parse_video_args(int argc, char** argv, ReplayChoice* choice, VideoChoice* v) {
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    const int used = parse_replay_option(argc, argv, i, "kdz-video", choice);
    if (used < 0) return 2;
    if (used > 0) {
      i += used - 1;
    } else if (a == "--rounds" && i + 1 < argc) {
      if (!parse_rounds(argv[++i], v))
        return tool::wrong_argument("kdz-video", std::string("--rounds takes A or A-B with 1 <= A <= B, not '") +
                                                     argv[i] + "'", USAGE);
    } else if (a == "--game" && i + 1 < argc) {
      v->game = argv[++i];
    } else if (a == "--seed" && i + 1 < argc) {
      int32_t seed = 0;
      if (!parse_int32(argv[++i], &seed))
        return tool::wrong_argument("kdz-video", std::string("--seed takes a whole number, not '") + argv[i] + "'",
                                    USAGE);
      v->seed = static_cast<uint32_t>(seed);
    } else if (a == "--cues") {
      v->cues = true;
    } else if (a == "--quiet") {
      v->quiet = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return tool::wrong_argument("kdz-video", "unknown or incomplete option '" + a + "'", USAGE);
    } else if (choice->path == nullptr) {
      choice->path = argv[i];
    } else if (v->out == nullptr) {
      v->out = argv[i];
    } else {
      return tool::wrong_argument("kdz-video", "one replay file and one video file, not also '" + a + "'", USAGE);
    }
  }
  if (choice->path == nullptr || v->out == nullptr)
    return tool::wrong_argument("kdz-video", choice->path == nullptr ? "a replay file and a video file are needed"
                                                                     : "a video file (OUT.mp4 or OUT.webm) is needed",
                                USAGE);
  const std::string name = v->out;
  const size_t dot = name.find_last_of('.');
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  if (ext != ".mp4" && ext != ".MP4" && ext != ".webm" && ext != ".WEBM") {
    std::fprintf(stderr, "kdz-video: %s: the video's name must end in .mp4 (H.264 and AAC) or .webm (VP9 and Opus)\n",
                 v->out);
    return 2;
  }
  v->replay_path = absolute(choice->path);
  v->out_path = absolute(v->out);
  v->ini_path = absolute(choice->ini);
  choice->path = v->replay_path.c_str();
  if (choice->ini != nullptr) choice->ini = v->ini_path.c_str();
  return -1;
}

// Which battle frames the rounds asked for cover, said on stdout with the replay's length and hit points: 0, or 2
// when the match has none of them.
int choose_frames(const ReplayChoice& choice, const ReplaySource& source, const std::vector<int32_t>& rounds,
                  const VideoChoice& v, VideoRun* run) {
  for (size_t k = 0; k < rounds.size(); k++) {
    if (rounds[k] < v.first_round || rounds[k] > v.last_round) continue;
    if (run->first < 0) run->first = static_cast<long>(k) + 1;
    run->last = static_cast<long>(k) + 1;
  }
  if (run->first < 0) {
    std::fprintf(stderr, "kdz-video: the match has no round %d (it has %d)\n", v.first_round, rounds.back());
    return 2;
  }
  run->kept = run->last - run->first + 1;
  std::printf("%s: %zu battle frames recorded; starting hit points Red %d, Blue %d (from %s)\n", choice.path,
              source.bytes.size(), source.hp[0], source.hp[1], source.hp_from.c_str());
  std::printf("video: battle frames %ld to %ld of %zu (rounds %d to %d), %ld frames, %.3f s\n", run->first, run->last,
              rounds.size(), rounds[run->first - 1], rounds[run->last - 1], run->kept, run->kept * 0.016);
  std::fflush(stdout);
  return 0;
}

// The game's start-up, offscreen, with the tool's mixer in place of a sound device, then P on the title: the
// replay, a music track, the decide sound. 0, or 1 (the kit is ended again) when it cannot start or open the replay.
int start_playback(const ReplayChoice& choice, const VideoChoice& v, const Settings& wanted, long last) {
  mix_listen(last + 1);
  reset_records();
  settings = wanted;
  KitStartup startup;
  startup.title = "KavroDumbraxZELVANO";
  startup.offscreen = true;
  startup.battle_view = true;
  if (kit_start(startup) == -1) {
    std::fprintf(stderr, "kdz-video: cannot start offscreen drawing (OpenGL 3.3 through EGL is needed)\n");
    return 1;
  }
  // The models' physics as the game sets it; the scene scale stays at the kit's full picture whatever SCENE_SCALE
  // says, since a video is not drawn against the clock (the automatic scale would make it depend on the machine).
  kit_set_model_physics(settings.MODEL_PHYSICS != 0 ? 1 : 0);
  load_game();
  seed_random(v.seed);
  for (const std::string& f : mix_failed())
    std::printf("note: cannot decode %s; it stays silent, as in the game\n", f.c_str());

  mix_set_frame(0);
  release_replay_file();
  replay_file = kit_open_file(choice.path, FILE_READ);
  if (replay_file.id == -1) {
    std::fprintf(stderr, "kdz-video: cannot open %s for playback\n", choice.path);
    kit_end();
    return 1;
  }
  scene = Battle;
  start_match(Replay);
  play_random_music();
  play_bank_sound(SND_DECIDE);
  return 0;
}

// Renders the video: the replay read, the frames chosen, the game started and every frame drawn, mixed and encoded.
// 0, or the exit status.
int render_video(ReplayChoice& choice, const VideoChoice& v, VideoRun* run) {
  if (v.game != nullptr && chdir(v.game) != 0) {
    std::fprintf(stderr, "kdz-video: cannot use the game folder %s: %s\n", v.game, std::strerror(errno));
    return 2;
  }
  reset_records();
  ReplaySource source;
  const int refused = load_replay_source(choice, no_stage, "kdz-video", stdout, &source);
  if (refused != 0) return refused;
  const Settings wanted = settings;  // the settings and the hit points the video is made with

  const std::vector<int32_t> rounds = rounds_by_frame(source.bytes);
  if (const int none = choose_frames(choice, source, rounds, v, run); none != 0) return none;
  const long first = run->first, last = run->last, kept = run->kept;

  av_log_set_level(AV_LOG_ERROR);  // the codecs' statistics stay out of the terminal
  if (const int failed = start_playback(choice, v, wanted, last); failed != 0) return failed;

  // Written under a scratch name beside the video's and renamed only once whole: a stop, a full disk or a failure
  // leaves nothing under the video's name.
  std::string why;
  tool::Output output;
  Encoder* encoder = nullptr;
  if (tool::open_output(v.out_path, output, why)) {
    encoder = open_encoder(output.scratch, SDLK_SCREEN_W, SDLK_SCREEN_H, &why);
    if (encoder == nullptr) tool::discard_output(output);
  }
  if (encoder == nullptr) {
    std::fprintf(stderr, "kdz-video: %s\n", why.c_str());
    kit_end();
    return 3;
  }
  std::vector<float> sound;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  double* spent = run->spent;  // seconds drawing, finishing and reading back, mixing, taking pictures to the encoder
  auto lap = [](Clock::time_point* since) {
    const auto now = Clock::now();
    const double s = std::chrono::duration<double>(now - *since).count();
    *since = now;
    return s;
  };
  bool ok = true;
  EncodeQueue queue;
  queue.start(encoder, static_cast<size_t>(SDLK_SCREEN_W) * SDLK_SCREEN_H * 4);
  // A frame's picture is taken this many frames after it was drawn, so the renderer finishes it while the next ones
  // are drawn (READ_LAG + 1 slots are in use at once).
  constexpr size_t READ_LAG = 2;
  static_assert(READ_LAG < SDLK_READ_SLOTS, "a slot is drawn into again only once its frame was taken");
  ReadsInFlight reads;
  for (long frame = 1; frame <= last && ok && tool::stop_signal() == 0; frame++) {
    auto t = Clock::now();
    const bool keep = frame >= first;
    // The frames before the video's first are drawn for the state they leave (poses, physics, the camera's moves,
    // the sounds played) but rasterise nothing.
    if (frame == 1 && !keep) sdlk_draw_unseen(true);
    if (frame == first && first > 1) sdlk_draw_unseen(false);
    if (keep && !reads.draw_next()) {
      why = "cannot draw the picture offscreen";
      ok = false;
      break;
    }
    mix_set_frame(frame);
    run_battle_frame();
    spent[0] += lap(&t);
    mix_frame(&sound);
    spent[2] += lap(&t);
    if (keep && !reads.begin(std::move(sound))) {  // mix_frame fills it again
      why = "cannot read the picture back";
      ok = false;
    }
    sdlk_end_frame_unshown();
    count_frame();
    spent[1] += lap(&t);
    while (ok && (reads.reads.size() > READ_LAG || (frame == last && !reads.reads.empty())))
      ok = reads.end_oldest(queue, &why);
    spent[3] += lap(&t);
    const long done = frame - first + 1;
    if (!v.quiet && keep && (done % 25 == 0 || frame == last))
      progress(done, kept, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (!v.quiet) std::fprintf(stderr, "\n");
  const bool encoded = queue.finish();
  if (!encoded) why = queue.why;
  const bool stopped = tool::stop_signal() != 0;
  if (stopped) why = "stopped by signal " + std::to_string(tool::stop_signal());
  ok = ok && encoded && !stopped ? close_encoder(encoder, &why) : (abandon_encoder(encoder), false);
  ok = ok ? tool::commit_output(output, why) : (tool::discard_output(output), false);
  run->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run->encoding = queue.seconds;
  run->encoding_cpu = queue.cpu;
  release_replay_file();
  unload_game();
  kit_end();
  if (!ok) {
    std::fprintf(stderr, "kdz-video: %s: %s; nothing was written under its name\n", v.out_path.c_str(), why.c_str());
    return stopped ? tool::stopped_status() : 3;
  }
  return 0;
}

// The run's report on stdout: the sounds played (with --cues) and the figures. 0, or 3 when stdout fails.
int report_video(const VideoChoice& v, const VideoRun& run) {
  const long first = run.first, last = run.last, kept = run.kept;
  if (v.cues) {
    for (const PlayedSound& p : mix_played()) {
      if (p.frame > last || (p.frame < first && !(first == 1 && p.frame == 0))) continue;
      const long at = p.frame == 0 ? 0 : p.frame - first;  // video frame where it starts (title sounds: the first)
      std::printf("sound: battle frame %ld, video %.3f s: %s\n", p.frame, at * 0.016, p.path.c_str());
    }
  }
  // The processor time of the whole run, every thread (the software rasteriser's and the encoders') included.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double cpu =
      usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::printf("wrote %s: %ld frames, %.3f s, rendered in %.2f s (%.2fx real time; drawing %.2f s, finishing and "
              "reading back %.2f s, mixing %.2f s, encoding %.2f s beside it (%.2f s of processor time), taking "
              "pictures to the encoder %.2f s; processor time of the run %.2f s)\n",
              v.out, kept, kept * 0.016, run.seconds, run.seconds > 0 ? kept * 0.016 / run.seconds : 0.0, run.spent[0],
              run.spent[1], run.spent[2], run.encoding, run.encoding_cpu, run.spent[3], cpu);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 3;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  tool::catch_signals("kdz-video");
  const int asked = tool::standard_args(argc, argv, "kdz-video", USAGE);
  if (asked >= 0) return asked;
  ReplayChoice choice;
  VideoChoice v;
  if (const int wrong = parse_video_args(argc, argv, &choice, &v); wrong >= 0) return wrong;
  VideoRun run;
  if (const int failed = render_video(choice, v, &run); failed != 0) return failed;
  return report_video(v, run);
}
