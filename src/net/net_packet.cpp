// The netplay datagrams in bytes: a two-byte mark, the kind, then the kind's fields, least significant byte first.
#include "net/net_packet.h"

#include "base/bytes.h"

namespace {

constexpr uint8_t MARK0 = 'K';
constexpr uint8_t MARK1 = 'Z';
constexpr int32_t HEADER = 3;         // mark and kind
// The largest datagram, Inputs with every frame it may carry, fits the buffer encode_packet is given.
static_assert(HEADER + 4 + 1 + NET_MAX_INPUTS + 4 + 4 + 4 + 8 + 4 + 4 + 4 + 8 <= NET_PACKET_BYTES);

bool frame_ok(int32_t f) { return f >= 0 && f < NET_MAX_FRAME; }
bool frame_or_none(int32_t f) { return f == -1 || frame_ok(f); }

}  // namespace

int32_t encode_packet(const NetPacket& p, uint8_t* out) {
  ByteWriter w(out, NET_PACKET_BYTES);
  w.u8(MARK0);
  w.u8(MARK1);
  w.u8(p.kind);
  switch (p.kind) {
    case NetHello:
    case NetRefuse:
      w.u32(p.protocol);
      w.u64(p.rules);
      break;
    case NetWelcome:
      w.u32(p.protocol);
      w.u64(p.rules);
      w.i32(p.hp[1]);
      w.i32(p.hp[2]);
      w.u64(p.token);
      break;
    case NetInputs: {
      const int32_t count = p.count < 0 ? 0 : p.count > NET_MAX_INPUTS ? NET_MAX_INPUTS : p.count;
      w.i32(p.first_frame);
      w.u8(static_cast<uint8_t>(count));
      for (int32_t i = 0; i < count; i++) w.u8(p.inputs[i] & NET_INPUT_BITS);
      w.i32(p.ack_frame);
      w.i32(p.present);
      w.i32(p.hash_frame);
      w.u64(p.hash);
      w.u32(p.stamp);
      w.u32(p.echo);
      w.u32(p.seq);
      w.u64(p.token);
      break;
    }
    case NetBye:
      w.u8(p.reason);
      w.i32(p.hash_frame);
      w.u64(p.token);
      break;
  }
  return w.ok() ? static_cast<int32_t>(w.size()) : 0;
}

bool decode_packet(const uint8_t* bytes, int32_t size, NetPacket& out) {
  out = NetPacket{};
  if (bytes == nullptr || size < HEADER || size > NET_PACKET_BYTES) return false;
  ByteReader r(bytes, static_cast<size_t>(size));
  if (r.u8() != MARK0 || r.u8() != MARK1) return false;
  const uint8_t kind = r.u8();
  switch (kind) {
    case NetHello:
    case NetRefuse:
      out.protocol = r.u32();
      out.rules = r.u64();
      break;
    case NetWelcome:
      out.protocol = r.u32();
      out.rules = r.u64();
      out.hp[1] = r.i32();
      out.hp[2] = r.i32();
      out.token = r.u64();
      if (out.hp[1] < 0 || out.hp[1] > NET_MAX_HP || out.hp[2] < 0 || out.hp[2] > NET_MAX_HP) return false;
      break;
    case NetInputs: {
      out.first_frame = r.i32();
      out.count = r.u8();
      if (!frame_ok(out.first_frame) || out.count > NET_MAX_INPUTS) return false;
      if (out.first_frame + out.count > NET_MAX_FRAME) return false;
      for (int32_t i = 0; i < out.count; i++) {
        out.inputs[i] = r.u8();
        if ((out.inputs[i] & ~NET_INPUT_BITS) != 0) return false;
      }
      out.ack_frame = r.i32();
      out.present = r.i32();
      out.hash_frame = r.i32();
      out.hash = r.u64();
      out.stamp = r.u32();
      out.echo = r.u32();
      out.seq = r.u32();
      out.token = r.u64();
      if (!frame_or_none(out.ack_frame) || !frame_ok(out.present) || !frame_or_none(out.hash_frame)) return false;
      break;
    }
    case NetBye:
      out.reason = r.u8();
      out.hash_frame = r.i32();
      out.token = r.u64();
      if (out.reason > ByeDesync || !frame_or_none(out.hash_frame)) return false;
      break;
    default:
      return false;
  }
  // Every byte read, none short, none left over.
  if (!r.done()) return false;
  out.kind = static_cast<NetKind>(kind);
  return true;
}
