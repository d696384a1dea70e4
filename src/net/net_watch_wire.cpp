// The watching datagrams in bytes: a two-byte mark of their own (a player's session never takes one for its own),
// the kind, then the kind's fields, least significant byte first.
#include "net/net_watch_wire.h"

#include "base/bytes.h"
#include "net/net_packet.h"

namespace {

constexpr uint8_t MARK0 = 'K';
constexpr uint8_t MARK1 = 'W';
constexpr int32_t HEADER = 3;  // mark and kind
// The largest datagram, Data with a whole chunk, fits the buffer encode_watch_packet is given.
static_assert(HEADER + 8 + 4 + 1 + NET_WATCH_CHUNK + 1 + 4 <= NET_WATCH_BYTES);

bool frame_or_none(int32_t f) { return f >= -1 && f < NET_WATCH_FRAMES; }

}  // namespace

int32_t encode_watch_packet(const NetWatchPacket& p, uint8_t* out) {
  ByteWriter w(out, NET_WATCH_BYTES);
  w.u8(MARK0);
  w.u8(MARK1);
  w.u8(p.kind);
  switch (p.kind) {
    case WatchHello:
    case WatchRefuse:
      w.u32(p.protocol);
      w.u64(p.rules);
      break;
    case WatchWelcome:
      w.u32(p.protocol);
      w.u64(p.rules);
      w.i32(p.hp[1]);
      w.i32(p.hp[2]);
      w.u64(p.token);
      break;
    case WatchData: {
      const int32_t count = p.count < 0 ? 0 : p.count > NET_WATCH_CHUNK ? NET_WATCH_CHUNK : p.count;
      w.u64(p.token);
      w.i32(p.first_frame);
      w.u8(static_cast<uint8_t>(count));
      for (int32_t i = 0; i < count; i++) w.u8(p.bytes[i]);
      w.u8(p.end);
      w.i32(p.end_frame);
      break;
    }
    case WatchAck:
      w.u64(p.token);
      w.i32(p.have);
      w.u8(p.knows_end);
      break;
    case WatchBye:
      w.u64(p.token);
      break;
  }
  return w.ok() ? static_cast<int32_t>(w.size()) : 0;
}

bool decode_watch_packet(const uint8_t* bytes, int32_t size, NetWatchPacket& out) {
  out = NetWatchPacket{};
  if (bytes == nullptr || size < HEADER || size > NET_WATCH_BYTES) return false;
  ByteReader r(bytes, static_cast<size_t>(size));
  if (r.u8() != MARK0 || r.u8() != MARK1) return false;
  const uint8_t kind = r.u8();
  switch (kind) {
    case WatchHello:
    case WatchRefuse:
      out.protocol = r.u32();
      out.rules = r.u64();
      break;
    case WatchWelcome:
      out.protocol = r.u32();
      out.rules = r.u64();
      out.hp[1] = r.i32();
      out.hp[2] = r.i32();
      out.token = r.u64();
      if (out.hp[1] < 0 || out.hp[1] > NET_MAX_HP || out.hp[2] < 0 || out.hp[2] > NET_MAX_HP) return false;
      break;
    case WatchData:
      out.token = r.u64();
      out.first_frame = r.i32();
      out.count = r.u8();
      if (out.first_frame < 0 || out.count > NET_WATCH_CHUNK) return false;
      if (out.first_frame > NET_WATCH_FRAMES - out.count) return false;
      for (int32_t i = 0; i < out.count; i++) out.bytes[i] = r.u8();
      out.end = r.u8();
      out.end_frame = r.i32();
      if (out.end > WatchStopped || !frame_or_none(out.end_frame)) return false;
      if (out.end == WatchGoing && out.end_frame != -1) return false;
      break;
    case WatchAck:
      out.token = r.u64();
      out.have = r.i32();
      out.knows_end = r.u8();
      if (!frame_or_none(out.have) || out.knows_end > 1) return false;
      break;
    case WatchBye:
      out.token = r.u64();
      break;
    default:
      return false;
  }
  // Every byte read, none short, none left over.
  if (!r.done()) return false;
  out.kind = static_cast<NetWatchKind>(kind);
  return true;
}
