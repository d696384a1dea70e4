// The video's sound track: decodes each sound the game loads (WAV, Ogg Vorbis, MP3) with FFmpeg into 48 kHz stereo,
// keeps the kit's rules for playing it (buffers that overlap and restart in turn, one looping stream at a time, the
// kit's volume curve and headroom) and mixes one battle frame at a time, ending with the kit's peak limiter.
#include "sound_mix.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "platform/kit_sound.h"
#include "platform/sdl/sdl_tools.h"

namespace {

// One loaded sound and its voices.
struct Track {
  std::string path;             // the file
  std::vector<float> samples;   // interleaved stereo at MIX_RATE
  bool streamed = false;        // loaded as music: one stream for all streamed handles
  std::vector<long> voices;     // per buffer: the next sample pair to play, or -1 when silent
  size_t next = 0;              // the buffer whose turn it is
  bool loop = false;            // the stream loops (streamed only)
  double level = 0.0;           // gain from the kit volume
};

// The mixer for the whole run.
struct Mix {
  std::map<int32_t, Track> tracks;  // by kit handle
  int32_t stream = -1;              // the streamed handle sounding, or -1
  long frame = 0;                   // battle frame being drawn
  size_t cap = 0;                   // most floats decoded of one file
  double limiter_gain = 1.0;        // the peak limiter's gain now
  std::vector<PlayedSound> played;
  std::vector<std::string> failed;
};
Mix mix;

// Decodes a whole file into interleaved stereo floats at MIX_RATE. False when FFmpeg cannot read it.
// Stops once `cap` floats are decoded: nothing past the video's length is ever heard.
bool decode(const char* path, size_t cap, std::vector<float>* out) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path, nullptr, nullptr) < 0) return false;
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> format_guard(
      format, [](AVFormatContext* f) { avformat_close_input(&f); });
  if (avformat_find_stream_info(format, nullptr) < 0) return false;
  const AVCodec* codec = nullptr;
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (index < 0 || codec == nullptr) return false;
  AVCodecContext* dec = avcodec_alloc_context3(codec);
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> dec_guard(dec, [](AVCodecContext* c) {
    avcodec_free_context(&c);
  });
  if (dec == nullptr || avcodec_parameters_to_context(dec, format->streams[index]->codecpar) < 0 ||
      avcodec_open2(dec, codec, nullptr) < 0)
    return false;
  if (dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&dec->ch_layout, dec->ch_layout.nb_channels);
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  SwrContext* swr = nullptr;
  if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, MIX_RATE, &dec->ch_layout, dec->sample_fmt,
                          dec->sample_rate, 0, nullptr) < 0 ||
      swr_init(swr) < 0) {
    swr_free(&swr);
    return false;
  }
  std::unique_ptr<SwrContext, void (*)(SwrContext*)> swr_guard(swr, [](SwrContext* s) { swr_free(&s); });
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto convert = [&](const uint8_t** in, int count) {
    const int room = swr_get_out_samples(swr, count);
    if (room <= 0) return;
    const size_t at = out->size();
    out->resize(at + static_cast<size_t>(room) * 2);
    uint8_t* dst = reinterpret_cast<uint8_t*>(out->data() + at);
    const int got = swr_convert(swr, &dst, room, in, count);
    out->resize(at + static_cast<size_t>(std::max(got, 0)) * 2);
  };
  auto drain = [&] {
    while (avcodec_receive_frame(dec, frame) == 0) {
      convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
      av_frame_unref(frame);
    }
  };
  while (out->size() < cap && av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == index && avcodec_send_packet(dec, packet) == 0) drain();
    av_packet_unref(packet);
  }
  avcodec_send_packet(dec, nullptr);
  drain();
  convert(nullptr, 0);  // what the resampler still holds
  av_frame_free(&frame);
  av_packet_free(&packet);
  return true;
}

bool on_loaded(KitSound sound, const char* path, int32_t data_type, int32_t buffers) {
  Track t;
  t.path = path;
  t.streamed = data_type == SOUND_STREAMED;
  t.voices.assign(t.streamed ? 1 : static_cast<size_t>(buffers), -1);
  t.level = sdlk_sound_level(255);
  if (!decode(path, mix.cap, &t.samples)) {
    mix.failed.push_back(path);
    return false;
  }
  mix.tracks[sound.id] = std::move(t);
  return true;
}

void on_volume(KitSound sound, int32_t volume) {
  auto it = mix.tracks.find(sound.id);
  if (it != mix.tracks.end()) it->second.level = sdlk_sound_level(volume);
}

void on_played(KitSound sound, int32_t play_type) {
  auto it = mix.tracks.find(sound.id);
  if (it == mix.tracks.end()) return;
  Track& t = it->second;
  mix.played.push_back(PlayedSound{mix.frame, t.path});
  if (t.streamed) {  // one stream sounds at a time
    if (mix.stream != -1 && mix.stream != sound.id) mix.tracks[mix.stream].voices[0] = -1;
    mix.stream = sound.id;
    t.voices[0] = 0;
    t.loop = play_type == PLAY_LOOP;
    return;
  }
  t.voices[t.next] = 0;  // a buffer still sounding starts again
  t.next = (t.next + 1) % t.voices.size();
}

void on_stopped(KitSound sound) {
  auto it = mix.tracks.find(sound.id);
  if (it == mix.tracks.end()) return;
  std::fill(it->second.voices.begin(), it->second.voices.end(), -1);
  if (mix.stream == sound.id) mix.stream = -1;
}

void on_deleted(KitSound sound) {
  if (mix.stream == sound.id) mix.stream = -1;
  mix.tracks.erase(sound.id);
}

const SdlkSoundListener LISTENER{on_loaded, on_volume, on_played, on_stopped, on_deleted};

}  // namespace

void mix_listen(long frames) {
  mix.cap = static_cast<size_t>(std::max(frames, 1L)) * SAMPLES_PER_FRAME * 2;
  sdlk_listen_to_sounds(&LISTENER);
}

void mix_set_frame(long frame) { mix.frame = frame; }

void mix_frame(std::vector<float>* out) {
  out->assign(static_cast<size_t>(SAMPLES_PER_FRAME) * 2, 0.0f);
  for (auto& [handle, t] : mix.tracks) {
    const long length = static_cast<long>(t.samples.size() / 2);
    for (long& at : t.voices) {
      if (at < 0) continue;
      for (int i = 0; i < SAMPLES_PER_FRAME; i++) {
        if (at >= length) {
          if (!(t.loop && length > 0)) {
            at = -1;
            break;
          }
          at = 0;
        }
        (*out)[2 * i] += static_cast<float>(t.samples[2 * at] * t.level);
        (*out)[2 * i + 1] += static_cast<float>(t.samples[2 * at + 1] * t.level);
        at++;
      }
    }
  }
  // The kit's limiter: the gain drops at once to keep a peak under -0.5 dBFS and recovers over a tenth of a second.
  constexpr double CEILING = 0.944;
  const double recover = 1.0 - std::exp(-1.0 / (0.1 * MIX_RATE));
  for (int i = 0; i < SAMPLES_PER_FRAME; i++) {
    const double peak = std::max(std::fabs((*out)[2 * i]), std::fabs((*out)[2 * i + 1]));
    const double need = peak > CEILING ? CEILING / peak : 1.0;
    mix.limiter_gain = need < mix.limiter_gain ? need : mix.limiter_gain + (1.0 - mix.limiter_gain) * recover;
    const double g = std::min(mix.limiter_gain, need);
    (*out)[2 * i] = static_cast<float>((*out)[2 * i] * g);
    (*out)[2 * i + 1] = static_cast<float>((*out)[2 * i + 1] * g);
  }
}

const std::vector<PlayedSound>& mix_played() { return mix.played; }
const std::vector<std::string>& mix_failed() { return mix.failed; }
