// The host's watchers: their handshake, the record sent to each in runs, and letting go of the silent and the slow.
#include "net/net_watch_host.h"

#include <algorithm>

namespace {

int32_t since(int32_t from, int32_t to) {
  return static_cast<int32_t>((static_cast<uint32_t>(to) - static_cast<uint32_t>(from)) & 0x7FFFFFFFu);
}

void send(NetWatchHost& h, int32_t slot, const NetWatchPacket& p) {
  uint8_t out[NET_WATCH_BYTES];
  const int32_t size = encode_watch_packet(p, out);
  kit_link_watcher_send(h.link, slot, out, size);
}

void let_go(NetWatchHost& h, int32_t slot) {
  kit_link_drop_watcher(h.link, slot);
  h.watchers[slot] = NetWatcher{};
  h.dropped++;
}

// The session's newly confirmed frames join the record; its end, once it has one, ends the record.
void take_record(NetWatchHost& h, const NetSession& s) {
  if (h.end != WatchGoing || s.phase == NetConnecting) return;
  const int32_t confirmed = std::min(s.confirmed, NET_WATCH_FRAMES - 1);
  // The session keeps the last NET_RING frames' bytes; the host takes them every frame, long before they go.
  for (int32_t f = h.known; f <= confirmed && s.frame - f < NET_RING; f++) h.record[f] = s.bytes[f % NET_RING];
  if (h.known <= confirmed && s.frame - h.known >= NET_RING) h.end = WatchStopped;  // never, but never wrong
  h.known = std::max(h.known, confirmed + 1);
  if (s.phase == NetFinishing || s.phase == NetOver) {
    h.end = s.end == EndMatchOver ? WatchOver : s.end == EndLeave ? WatchLeft : WatchStopped;
  } else if (h.known == NET_WATCH_FRAMES) {
    h.end = WatchStopped;  // a record longer than watching takes (no match is this long)
  }
}

void answer(NetWatchHost& h, int32_t slot, const NetWatchPacket& p, int32_t now_ms) {
  NetWatcher& w = h.watchers[slot];
  if (p.kind == WatchHello) {
    if (w.state == 0) return;
    NetWatchPacket reply{};
    reply.protocol = NET_PROTOCOL;
    reply.rules = h.rules;
    if (p.protocol != NET_PROTOCOL || p.rules != h.rules) {
      reply.kind = WatchRefuse;
      send(h, slot, reply);
      let_go(h, slot);
      return;
    }
    if (w.state == 1) {
      w.state = 2;
      w.token = kit_link_token();
      w.have = -1;
      w.next = 0;
      w.progress_ms = now_ms;
    }
    w.heard_ms = now_ms;
    reply.kind = WatchWelcome;
    reply.hp[1] = h.hp[1];
    reply.hp[2] = h.hp[2];
    reply.token = w.token;
    send(h, slot, reply);  // again for each Hello: the first Welcome may have been lost
    return;
  }
  if (w.state != 2 || p.token != w.token) {
    h.rejected++;
    return;
  }
  w.heard_ms = now_ms;
  if (p.kind == WatchBye) {
    kit_link_drop_watcher(h.link, slot);
    w = NetWatcher{};
  } else if (p.kind == WatchAck && p.have < h.known) {
    // A watcher can hold only frames it was sent, and know an end only once there is one.
    if (p.have > w.have) {
      w.have = p.have;
      w.progress_ms = now_ms;
    }
    if (p.knows_end != 0 && h.end != WatchGoing) w.knows_end = 1;
  }
}

void receive(NetWatchHost& h, int32_t now_ms) {
  uint8_t in[LINK_MAX_DATAGRAM];
  // At most a few datagrams per watcher and frame, so a flood cannot hold the host's frame.
  for (int32_t n = 0; n < 8 * LINK_WATCHERS; n++) {
    int32_t slot = -1;
    const int32_t size = kit_link_watcher_receive(h.link, &slot, in, static_cast<int32_t>(sizeof in));
    if (size <= 0) return;
    NetWatchPacket p;
    if (slot < 0 || slot >= LINK_WATCHERS || !decode_watch_packet(in, size, p) ||
        (p.kind != WatchHello && p.kind != WatchAck && p.kind != WatchBye)) {
      h.rejected++;
      continue;
    }
    answer(h, slot, p, now_ms);
  }
}

// Sends a watcher the frames after what it holds, in runs; once all are sent, from what it holds again (a run may
// have been lost), so no acknowledgement is waited for.
void serve(NetWatchHost& h, int32_t slot) {
  NetWatcher& w = h.watchers[slot];
  if (w.next <= w.have || w.next - w.have > WATCH_WINDOW) w.next = w.have + 1;
  for (int32_t n = 0; n < WATCH_SENDS; n++) {
    NetWatchPacket p{};
    p.kind = WatchData;
    p.token = w.token;
    p.first_frame = w.next;
    p.count = std::clamp(h.known - w.next, 0, NET_WATCH_CHUNK);
    std::copy(h.record + w.next, h.record + w.next + p.count, p.bytes);
    p.end = h.end;
    p.end_frame = h.end != WatchGoing ? h.known - 1 : -1;
    send(h, slot, p);
    w.next += p.count;
    if (w.next >= h.known) {
      w.next = w.have + 1;
      return;
    }
  }
}

}  // namespace

void net_watch_host_start(NetWatchHost& h, KitLink link, int32_t allow, uint64_t rules, const int32_t hp[3]) {
  h.link = link;
  h.allow = std::clamp(allow, 0, LINK_WATCHERS);
  h.rules = rules;
  h.hp[0] = 0;
  h.hp[1] = hp[1];
  h.hp[2] = hp[2];
  h.known = 0;
  h.end = WatchGoing;
  for (NetWatcher& w : h.watchers) w = NetWatcher{};
  h.dropped = 0;
  h.rejected = 0;
  if (h.allow > 0) kit_link_allow_watchers(link, h.allow);
}

void net_watch_host_tick(NetWatchHost& h, const NetSession& session, int32_t now_ms) {
  if (h.link.id == -1 || h.allow == 0) return;
  take_record(h, session);
  for (int32_t slot = 0; slot < LINK_WATCHERS; slot++) {
    NetWatcher& w = h.watchers[slot];
    const bool connected = kit_link_watcher_state(h.link, slot) == LINK_CONNECTED;
    if (!connected) {
      w = NetWatcher{};
    } else if (w.state == 0) {
      w.state = 1;
      w.since_ms = now_ms;
      w.heard_ms = now_ms;
    }
  }
  receive(h, now_ms);
  for (int32_t slot = 0; slot < LINK_WATCHERS; slot++) {
    NetWatcher& w = h.watchers[slot];
    if (w.state == 1 && since(w.since_ms, now_ms) > WATCH_HELLO_MS) let_go(h, slot);
    if (w.state != 2) continue;
    if (w.have >= h.known - 1) w.progress_ms = now_ms;  // holds everything there is
    if (since(w.heard_ms, now_ms) > WATCH_SILENCE_MS || since(w.progress_ms, now_ms) > WATCH_STALL_MS) {
      let_go(h, slot);
      continue;
    }
    serve(h, slot);
  }
}

bool net_watch_host_serving(const NetWatchHost& h) {
  if (h.link.id == -1 || h.allow == 0) return false;
  for (const NetWatcher& w : h.watchers)
    if (w.state == 2 && (w.have < h.known - 1 || w.knows_end == 0)) return true;
  return false;
}

int32_t net_watch_host_count(const NetWatchHost& h) {
  int32_t n = 0;
  for (const NetWatcher& w : h.watchers) n += w.state == 2 ? 1 : 0;
  return n;
}
