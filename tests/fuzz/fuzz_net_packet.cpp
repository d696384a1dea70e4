// Fuzzes the netplay datagram reader, then a session fed the same bytes as datagrams: any bytes are either refused
// or read into fields within their ranges, a read packet writes back to the same bytes, and the session never
// crashes, never grows and keeps its frame numbers in order.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/records.h"
#include "base/settings.h"
#include "kit_record.h"
#include "match/snapshot.h"
#include "net/net_packet.h"
#include "net/net_session.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

NetSession* session = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NetPacket p;
  const int32_t n = size > 4096 ? 4096 : static_cast<int32_t>(size);
  if (decode_packet(data, n, p)) {
    check(p.count >= 0 && p.count <= NET_MAX_INPUTS);
    for (int32_t i = 0; i < p.count; i++) check((p.inputs[i] & ~NET_INPUT_BITS) == 0);
    uint8_t out[NET_PACKET_BYTES];
    const int32_t written = encode_packet(p, out);
    check(written == n && std::memcmp(out, data, static_cast<size_t>(n)) == 0);
  }

  // The same bytes cut into datagrams (a length byte, then that many bytes) and fed to a host in a match.
  if (session == nullptr) session = new NetSession;
  reset_records();
  rec::reset();
  settings.PLAYER_HP[1] = 100;
  settings.PLAYER_HP[2] = 100;
  const KitLink host = kit_link_host(7655);
  const KitLink join = kit_link_join("127.0.0.1", 7655);
  net_start(*session, NetConfig{1, 2, 8, "replay/fuzz.dat"}, host, 0);
  NetPacket hello{};
  hello.kind = NetHello;
  hello.protocol = NET_PROTOCOL;
  hello.rules = session->rules;
  uint8_t bytes[NET_PACKET_BYTES];
  kit_link_send(join, bytes, encode_packet(hello, bytes));
  size_t at = 0;
  int32_t clock = 0;
  int32_t last_frame = 0;
  while (at < size && session->phase != NetOver) {
    const size_t len = data[at++];
    const size_t take = len < size - at ? len : size - at;
    kit_link_send(join, data + at, static_cast<int32_t>(take));
    at += take;
    net_tick(*session, 0, clock);
    clock += 16;
    // The present only moves on, unless a rollback finds that the battle ended at an earlier frame (the peer's real
    // requests held R there): then it comes back to the frame after the end, and the session is finishing.
    check((session->frame >= last_frame || session->phase >= NetFinishing) && session->confirmed < session->frame);
    check(session->remote_known < session->confirmed + NET_RING);
    last_frame = session->frame;
  }
  net_close(*session);
  return 0;
}
