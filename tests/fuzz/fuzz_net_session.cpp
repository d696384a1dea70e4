// Fuzzes a whole network match: two real sessions over the simulated link, with the bytes choosing the link's
// conditions and then a sequence of frames, clock jumps, R presses, raw datagrams and well-formed datagrams (with
// the session's token or without) put into either side's link. Neither side crashes or grows; frame numbers stay
// in order and the record holds exactly the confirmed frames; when nothing carried the token, two sides that both
// finish the match have the same record; and once the joiner stops, the host ends within its deadlines.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/records.h"
#include "base/settings.h"
#include "kit_record.h"
#include "match/snapshot.h"
#include "net/net_game.h"
#include "net/net_packet.h"
#include "net/net_session.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

constexpr int32_t FRAME_MS = 16;
constexpr int32_t MAX_OPS = 3000;  // operations read from one input at most

struct Side {
  NetSession session;
  NetRulesSlots slots;
  RuleSnapshot world;
  int32_t last_frame = 0;
};

struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t u8() { return at < size ? data[at++] : 0; }
  uint32_t u32() { return u8() | (u8() << 8) | (u8() << 16) | (static_cast<uint32_t>(u8()) << 24); }
  bool done() const { return at >= size; }
};

Side* sides = nullptr;  // [0] host, [1] joiner: large, so made once

void tick(Side& side, uint8_t input) {
  NetSession& s = side.session;
  if (s.phase == NetOver) return;
  restore_rules(side.world);
  net_tick(s, input, rec::clock());
  save_rules(side.world);
  // The present moves on, unless a rollback finds the battle ended earlier (then the session is finishing).
  check(s.frame >= side.last_frame || s.phase >= NetFinishing);
  check(s.confirmed < s.frame || s.frame == 0);
  check(s.remote_known < s.confirmed + NET_RING);
  // Requests run at most the input delay ahead of the present while playing; a rollback that finds the end earlier
  // brings the present back behind requests already sent, and nothing is stepped after it.
  check(s.phase >= NetFinishing || s.local_known - s.frame <= NET_MAX_DELAY);
  side.last_frame = s.frame;
}

// A well-formed datagram of any kind with fields from the bytes; the token is the side's own when `tokened`.
NetPacket crafted(Bytes& in, const NetSession& s, bool tokened) {
  NetPacket p{};
  p.kind = static_cast<NetKind>(1 + in.u8() % 5);
  p.protocol = in.u8() % 4 == 0 ? in.u32() : NET_PROTOCOL;
  p.rules = s.game.rules;
  p.hp[1] = static_cast<int32_t>(in.u32() % (NET_MAX_HP + 1));
  p.hp[2] = static_cast<int32_t>(in.u32() % (NET_MAX_HP + 1));
  const int32_t base = s.remote_known + 1 - static_cast<int32_t>(in.u8() % 40);
  p.first_frame = std::max(0, base) % NET_MAX_FRAME;
  p.count = in.u8() % (NET_MAX_INPUTS + 1);
  for (int32_t i = 0; i < p.count; i++) p.inputs[i] = in.u8() & NET_INPUT_BITS;
  p.ack_frame = in.u8() % 2 == 0 ? static_cast<int32_t>(in.u32() % NET_MAX_FRAME)
                                 : std::max(-1, s.local_known - static_cast<int32_t>(in.u8() % 8));
  p.present = static_cast<int32_t>(in.u32() % NET_MAX_FRAME);
  p.hash_frame = in.u8() % 2 == 0 ? std::max(-1, s.confirmed - static_cast<int32_t>(in.u8() % 8))
                                  : static_cast<int32_t>(in.u32() % NET_MAX_FRAME);
  p.hash = in.u8() % 2 == 0 ? s.hashes[std::max(0, p.hash_frame) % NET_RING] : in.u32();
  p.stamp = in.u32();
  p.echo = in.u32();
  p.seq = in.u32();
  p.reason = in.u8() % 2;
  p.token = tokened ? s.token : (s.token ^ (1ull << (in.u8() % 64)));
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (sides == nullptr) sides = new Side[2];
  Bytes in{data, size};
  reset_records();
  rec::reset();
  settings.PLAYER_HP[1] = 20 + in.u8() % 40;
  settings.PLAYER_HP[2] = 20 + in.u8() % 40;
  rec::LinkConditions link;
  link.latency_ms = in.u8() % 160;
  link.jitter_ms = in.u8() % 50;
  link.loss_percent = in.u8() % 30;
  link.duplicate_percent = in.u8() % 20;
  link.reorder_percent = in.u8() % 30;
  rec::set_link_conditions(link, in.u32());
  const int32_t rollback = in.u8() % (NET_MAX_ROLLBACK + 1);
  const int32_t delay = in.u8() % 4;
  const KitLink host = kit_link_host(7655);
  const KitLink join = kit_link_join("127.0.0.1", 7655);
  for (int i = 0; i < 2; i++) {
    Side& side = sides[i];
    side.last_frame = 0;
    save_rules(side.world);
    const NetConfig config{i + 1, delay, rollback, i == 0 ? "replay/a.dat" : "replay/b.dat", nullptr,
                           {0, settings.PLAYER_HP[1], settings.PLAYER_HP[2]}};
    net_start(side.session, config, rules_net_game(side.slots), i == 0 ? host : join, 0);
  }
  bool tokened_sent = false;
  for (int32_t op = 0; op < MAX_OPS && !in.done(); op++) {
    const uint8_t what = in.u8();
    const int target = (what >> 4) & 1;
    NetSession& s = sides[target].session;
    switch (what % 7) {
      case 0:
      case 1: {  // frames of both sides
        const int32_t frames = 1 + in.u8() % 32;
        const uint8_t input = in.u8() & NET_INPUT_BITS;
        for (int32_t f = 0; f < frames; f++) {
          tick(sides[0], f == 0 ? input : 0);
          tick(sides[1], f == 0 ? static_cast<uint8_t>(input >> 1) : 0);
          rec::advance_clock(FRAME_MS);
        }
        break;
      }
      case 2:  // one side's frame alone
        tick(sides[target], in.u8() & NET_INPUT_BITS);
        rec::advance_clock(FRAME_MS);
        break;
      case 3:  // a clock jump (a machine that stalled)
        rec::advance_clock(static_cast<int32_t>(in.u8()) * 40);
        break;
      case 4: {  // raw bytes
        const size_t len = in.u8();
        std::vector<uint8_t> raw;
        for (size_t k = 0; k < len && !in.done(); k++) raw.push_back(in.u8());
        if (s.link.id != -1) rec::inject_datagram(s.link.id, raw);
        break;
      }
      case 5:
      case 6: {  // a well-formed datagram, with the token or without
        const bool tokened = what % 7 == 6 && (what & 0x20) != 0;
        tokened_sent = tokened_sent || tokened;
        const NetPacket p = crafted(in, s, tokened);
        uint8_t bytes[NET_PACKET_BYTES];
        const int32_t n = encode_packet(p, bytes);
        if (s.link.id != -1) rec::inject_datagram(s.link.id, std::vector<uint8_t>(bytes, bytes + n));
        break;
      }
    }
    for (int i = 0; i < 2; i++) {
      const NetSession& t = sides[i].session;
      if (t.phase == NetPlaying) check(static_cast<int32_t>(rec::file_bytes(t.config.record_path).size()) == t.confirmed + 1);
    }
  }
  const NetSession& a = sides[0].session;
  const NetSession& b = sides[1].session;
  const bool finished = (a.end == EndMatchOver || a.end == EndLeave) && (b.end == EndMatchOver || b.end == EndLeave);
  if (!tokened_sent && finished) check(rec::file_bytes("replay/a.dat") == rec::file_bytes("replay/b.dat"));
  // The joiner stops: a host past its handshake ends within its longest deadline.
  if (a.phase != NetConnecting && a.phase != NetOver) {
    const int32_t limit = (std::max({NET_SILENCE_MS, NET_STALL_MS, NET_FINISH_MS}) + 1000) / FRAME_MS;
    for (int32_t f = 0; f < limit && sides[0].session.phase != NetOver; f++) {
      tick(sides[0], 0);
      rec::advance_clock(FRAME_MS);
    }
    check(sides[0].session.phase == NetOver);
  }
  net_close(sides[0].session);
  net_close(sides[1].session);
  return 0;
}
