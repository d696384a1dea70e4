// Watching a network match: the handshake with the host, the record taken in order, the replay file and the frames
// stepped behind it.
#include "net/net_watch.h"

#include <algorithm>

#include "platform/kit_files.h"
#include "replay/replay.h"

namespace {

constexpr int32_t HELLO_EVERY_MS = 250;    // a Hello is sent again this often until the Welcome
constexpr int32_t RECEIVE_PER_TICK = 256;  // datagrams taken in per frame at most, so a flood cannot hang it
constexpr int32_t BYE_COPIES = 3;          // a Bye is sent this many times, as it may be lost

int32_t since(int32_t from, int32_t to) {
  return static_cast<int32_t>((static_cast<uint32_t>(to) - static_cast<uint32_t>(from)) & 0x7FFFFFFFu);
}

void send(NetWatch& w, const NetWatchPacket& p) {
  uint8_t out[NET_WATCH_BYTES];
  kit_link_send(w.link, out, encode_watch_packet(p, out));
}

void finish(NetWatch& w, NetWatchResult why) {
  if (w.phase == WatchDone) return;
  w.phase = WatchDone;
  w.result = why;
  kit_close_file(w.file);
  w.file = NO_FILE;
}

bool holds_all(const NetWatch& w) { return w.end != WatchGoing && w.have == w.end_frame; }

// A run of the record: taken only where it carries on from what is held, never past the end the host told.
void take_data(NetWatch& w, const NetWatchPacket& p) {
  if (w.end == WatchGoing && p.end != WatchGoing) {
    if (p.end_frame < w.have) {
      w.rejected++;  // an end before frames already sent: not the host's record
      return;
    }
    w.end = p.end;
    w.end_frame = p.end_frame;
  }
  const int32_t last = p.first_frame + p.count - 1;
  if (w.end != WatchGoing && last > w.end_frame) {
    w.rejected++;
    return;
  }
  if (p.first_frame > w.have + 1) return;  // a gap: the host sends it again
  for (int32_t f = w.have + 1; f <= last; f++) w.record[f] = p.bytes[f - p.first_frame];
  w.have = std::max(w.have, last);
}

void handle(NetWatch& w, const NetWatchPacket& p, int32_t now_ms) {
  switch (p.kind) {
    case WatchWelcome:
      if (w.token != 0) break;  // the first Welcome's token stands
      if (p.protocol != NET_PROTOCOL || p.rules != w.game.rules || p.token == 0) {
        finish(w, WatchResultRulesDiffer);
        return;
      }
      w.token = p.token;
      w.hp[1] = p.hp[1];
      w.hp[2] = p.hp[2];
      w.phase = WatchWaiting;
      break;
    case WatchRefuse:
      if (w.token == 0) finish(w, WatchResultRulesDiffer);
      return;
    case WatchData:
      if (w.token == 0 || p.token != w.token) {
        w.rejected++;
        return;
      }
      take_data(w, p);
      break;
    default:
      w.rejected++;
      return;
  }
  w.received++;
  w.heard_ms = now_ms;
}

void receive(NetWatch& w, int32_t now_ms) {
  uint8_t in[LINK_MAX_DATAGRAM];
  for (int32_t n = 0; n < RECEIVE_PER_TICK && w.phase != WatchDone; n++) {
    const int32_t size = kit_link_receive(w.link, in, static_cast<int32_t>(sizeof in));
    if (size <= 0) return;
    NetWatchPacket p;
    if (!decode_watch_packet(in, size, p)) {
      w.rejected++;
      continue;
    }
    handle(w, p, now_ms);
  }
}

void begin(NetWatch& w) {
  w.phase = WatchPlaying;
  w.game.begin(w.game.context, w.hp);
  w.file = kit_open_file(w.record_path, FILE_WRITE);
  if (w.file.id != -1 && w.info_path != nullptr) write_replay_record(w.info_path, w.hp[1], w.hp[2]);
}

void write_record(NetWatch& w) {
  if (w.file.id == -1 || w.written > w.have) return;
  kit_append_file(w.file, w.record + w.written, w.have + 1 - w.written);
  kit_flush_file(w.file);
  w.written = w.have + 1;
}

// Steps the frames due: one a frame while a few are held beyond it, two while more pile up, and a run at once when
// far behind (a late start); with the end told, the last frames too.
void play(NetWatch& w) {
  const int32_t last = w.end != WatchGoing ? std::min(w.end_frame, w.have) : w.have - WATCH_BUFFER;
  const int32_t due = last - w.played + 1;
  const int32_t steps = due > WATCH_HURRY ? std::min(due, WATCH_CATCH_UP) : due > WATCH_BUFFER ? 2 : std::min(due, 1);
  w.last_steps = 0;
  for (int32_t i = 0; i < steps; i++) {
    const int32_t f = w.played;
    const int32_t leave = w.end == WatchLeft && f == w.end_frame ? 1 : 0;
    const int32_t ended = w.game.advance(w.game.context, w.record[f], leave);
    w.played++;
    w.last_steps++;
    if (ended != 0) {
      finish(w, w.end == WatchStopped ? WatchResultStopped : WatchResultOver);
      return;
    }
  }
  if (w.end != WatchGoing && w.played > w.end_frame)
    finish(w, w.end == WatchStopped ? WatchResultStopped : WatchResultOver);
}

}  // namespace

void net_watch_start(NetWatch& w, const NetGame& game, KitLink link, const char* record_path, const char* info_path,
                     int32_t now_ms) {
  w.game = game;
  w.link = link;
  w.record_path = record_path;
  w.info_path = info_path;
  w.phase = WatchConnecting;
  w.result = WatchResultNone;
  w.ticked = 0;
  w.started_ms = now_ms;
  w.heard_ms = now_ms;
  w.hello_ms = now_ms - HELLO_EVERY_MS;
  w.token = 0;
  w.hp[0] = w.hp[1] = w.hp[2] = 0;
  w.have = -1;
  w.written = 0;
  w.played = 0;
  w.end = WatchGoing;
  w.end_frame = -1;
  w.last_steps = 0;
  w.file = NO_FILE;
  w.received = 0;
  w.rejected = 0;
}

void net_watch_tick(NetWatch& w, int32_t now_ms) {
  if (w.phase == WatchDone) return;
  // The deadline counts from the first frame the link is served (loading may take a while before it).
  if (w.ticked == 0) {
    w.ticked = 1;
    w.started_ms = now_ms;
    w.heard_ms = now_ms;
    w.hello_ms = now_ms - HELLO_EVERY_MS;
  }
  receive(w, now_ms);
  if (w.phase == WatchDone) return;
  const int32_t state = kit_link_state(w.link);
  if (w.phase == WatchConnecting) {
    if (state == LINK_REFUSED) finish(w, WatchResultRefused);
    else if (state == LINK_BUSY) finish(w, WatchResultFull);
    else if (state == LINK_CLOSED || since(w.started_ms, now_ms) > NET_JOIN_MS) finish(w, WatchResultNoHost);
    else if (state == LINK_CONNECTED && since(w.hello_ms, now_ms) >= HELLO_EVERY_MS) {
      w.hello_ms = now_ms;
      NetWatchPacket p{};
      p.kind = WatchHello;
      p.protocol = NET_PROTOCOL;
      p.rules = w.game.rules;
      send(w, p);
    }
    return;
  }
  if (w.phase == WatchWaiting && (w.have >= 0 || w.end != WatchGoing)) begin(w);
  write_record(w);
  if (state == LINK_CONNECTED) {
    NetWatchPacket ack{};
    ack.kind = WatchAck;
    ack.token = w.token;
    ack.have = w.have;
    ack.knows_end = w.end != WatchGoing ? 1 : 0;
    send(w, ack);
  }
  // Once the whole record is here the host may go: the rest is played from what is held.
  if (!holds_all(w) && (state != LINK_CONNECTED || since(w.heard_ms, now_ms) > NET_SILENCE_MS)) {
    finish(w, WatchResultHostGone);
    return;
  }
  if (w.phase == WatchPlaying) play(w);
}

void net_watch_leave(NetWatch& w) {
  if (w.token != 0 && kit_link_state(w.link) == LINK_CONNECTED) {
    NetWatchPacket bye{};
    bye.kind = WatchBye;
    bye.token = w.token;
    for (int i = 0; i < BYE_COPIES; i++) send(w, bye);
  }
  finish(w, WatchResultLeft);
  kit_link_close(w.link);
  w.link = NO_LINK;
}

bool net_watch_in_match(const NetWatch& w) { return w.phase == WatchPlaying; }
