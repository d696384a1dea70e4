// Fuzzes watching: a host's watchers and a watcher over the simulated link, with the bytes choosing a sequence of
// frames, clock jumps, records confirmed and ended, and raw or well-formed datagrams (with the right token or
// without) put into the watcher's link or into the host's from any watcher slot. Neither side crashes or grows;
// the host never believes a watcher holds frames it was not sent; the watcher's record only grows in order, is
// written exactly as held, never runs past an end it was told and, while nothing forged carried its token, is the
// host's record byte for byte.
#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "kit_record.h"
#include "net/net_session.h"
#include "net/net_watch.h"
#include "net/net_watch_host.h"

namespace {

#define check(ok) check_at((ok), __LINE__)
void check_at(bool ok, int line) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_net_watch: check on line %d failed\n", line);
    __builtin_trap();
  }
}

constexpr int32_t FRAME_MS = 16;
constexpr int32_t PORT = 7655;
constexpr int32_t MAX_OPS = 3000;  // operations read from one input at most
constexpr uint64_t RULES = 0x5EED;

struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t u8() { return at < size ? data[at++] : 0; }
  uint32_t u32() { return u8() | (u8() << 8) | (u8() << 16) | (static_cast<uint32_t>(u8()) << 24); }
  bool done() const { return at >= size; }
};

// The watcher's game: it steps nothing, and the battle ends on a byte of 0xFF.
int32_t steps = 0;
void begin(void*, const int32_t*) { steps = 0; }
void nothing(void*, int32_t) {}
int32_t advance(void*, uint8_t byte, int32_t leave) {
  steps++;
  return byte == 0xFF || leave != 0 ? 1 : 0;
}
uint64_t no_hash(void*) { return 0; }

struct World {
  NetSession players;  // the host's session, as far as its watchers read it
  NetWatchHost host;
  NetWatch watch;
};
World* world = nullptr;  // large, so made once

NetWatchPacket crafted(Bytes& in, uint64_t token, int32_t near) {
  NetWatchPacket p{};
  p.kind = static_cast<NetWatchKind>(1 + in.u8() % 6);
  p.protocol = in.u8() % 4 == 0 ? in.u32() : NET_PROTOCOL;
  p.rules = in.u8() % 4 == 0 ? in.u32() : RULES;
  p.hp[1] = static_cast<int32_t>(in.u32() % 1000);
  p.hp[2] = static_cast<int32_t>(in.u32() % 1000);
  p.token = token;
  p.first_frame = std::clamp(near - static_cast<int32_t>(in.u8() % 40) + 20, 0, NET_WATCH_FRAMES - NET_WATCH_CHUNK);
  p.count = in.u8() % (NET_WATCH_CHUNK + 1);
  for (int32_t i = 0; i < p.count; i++) p.bytes[i] = in.u8();
  p.end = in.u8() % 4;
  p.end_frame = p.end == WatchGoing ? -1 : std::clamp(near + static_cast<int32_t>(in.u8() % 60) - 30, -1, 1000);
  p.have = std::clamp(near + static_cast<int32_t>(in.u8() % 60) - 30, -1, NET_WATCH_FRAMES - 1);
  p.knows_end = in.u8() % 2;
  return p;
}

std::vector<uint8_t> bytes_of(const NetWatchPacket& p) {
  uint8_t b[NET_WATCH_BYTES];
  return std::vector<uint8_t>(b, b + encode_watch_packet(p, b));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (world == nullptr) world = new World;
  rec::reset();
  Bytes in{data, size};
  rec::LinkConditions link{};
  link.latency_ms = in.u8() % 80;
  link.jitter_ms = in.u8() % 30;
  link.loss_percent = in.u8() % 20;
  link.duplicate_percent = in.u8() % 10;
  link.reorder_percent = in.u8() % 10;
  rec::set_link_conditions(link, in.u32());

  NetSession& s = world->players;
  s = NetSession{};
  s.phase = NetPlaying;
  s.confirmed = -1;
  s.end = EndNone;
  s.link = kit_link_host(PORT);
  const int32_t hp[3] = {0, 30, 40};
  world->host = NetWatchHost{};
  net_watch_host_start(world->host, s.link, 1 + in.u8() % LINK_WATCHERS, RULES, hp);
  const NetGame game{nullptr, begin, nothing, nothing, advance, no_hash, RULES};
  NetWatch& w = world->watch;
  net_watch_start(w, game, kit_link_watch("127.0.0.1", PORT), "replay/watch.dat", "replay/watch.txt", rec::clock());
  bool forged = false;  // a datagram with the watcher's token that the host did not send has reached it
  int32_t last_have = -1;

  for (int32_t op = 0; op < MAX_OPS && !in.done(); op++) {
    const uint8_t what = in.u8();
    switch (what % 8) {
      case 0:
      case 1: {  // the players confirm a few frames (or the match ends)
        if (s.phase != NetPlaying) break;
        const int32_t n = in.u8() % 8;
        for (int32_t i = 0; i < n; i++) {
          s.confirmed++;
          s.frame = s.confirmed + 1;
          s.bytes[s.confirmed % NET_RING] = static_cast<uint8_t>(in.u8() % 0xFF);  // never the battle's end
        }
        if (in.u8() % 50 == 0) {
          s.phase = NetFinishing;
          s.end = in.u8() % 2 == 0 ? EndMatchOver : EndPeerLeft;
        }
        break;
      }
      case 2:
        rec::advance_clock(static_cast<int32_t>(in.u8()) * 40);
        break;
      case 3: {  // into the watcher's link, as if from the host
        const bool tokened = in.u8() % 2 == 0;
        NetWatchPacket p = crafted(in, tokened ? w.token : in.u32(), w.have);
        if (tokened && w.token != 0 && p.kind == WatchData) forged = true;
        rec::inject_datagram(w.link.id, bytes_of(p));
        break;
      }
      case 4: {  // into the host's watchers' inbox, from any slot
        const int32_t slot = in.u8() % LINK_WATCHERS;
        const bool tokened = in.u8() % 2 == 0;
        NetWatchPacket p = crafted(in, tokened ? world->host.watchers[slot].token : in.u32(), world->host.known);
        rec::inject_watcher_datagram(s.link.id, slot, bytes_of(p));
        break;
      }
      case 5: {  // raw bytes into either
        std::vector<uint8_t> raw(in.u8() % 64);
        for (uint8_t& b : raw) b = in.u8();
        if (in.u8() % 2 == 0) rec::inject_datagram(w.link.id, raw);
        else rec::inject_watcher_datagram(s.link.id, in.u8() % LINK_WATCHERS, raw);
        break;
      }
      default:
        break;
    }
    // A frame on each side.
    net_watch_host_tick(world->host, s, rec::clock());
    net_watch_tick(w, rec::clock());
    rec::advance_clock(FRAME_MS);

    const NetWatchHost& h = world->host;
    check(h.known <= s.confirmed + 1 && h.known <= NET_WATCH_FRAMES);
    for (const NetWatcher& x : h.watchers)
      check(x.state != 2 || (x.have < h.known && x.next >= 0 && x.next <= h.known + 1));
    check(w.have >= last_have && w.have < NET_WATCH_FRAMES);
    last_have = w.have;
    check(w.played <= w.have + 1);
    check(w.end == WatchGoing || w.have <= w.end_frame);
    check(w.written <= w.have + 1);
    if (!forged) {
      check(w.have < h.known);
      for (int32_t f = 0; f <= w.have; f++) check(w.record[f] == h.record[f]);
    }
  }
  check(static_cast<int32_t>(rec::file_bytes("replay/watch.dat").size()) == w.written);
  net_watch_leave(w);
  kit_link_close(s.link);
  return 0;
}
