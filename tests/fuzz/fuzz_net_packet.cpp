// Fuzzes the netplay datagram reader: any bytes are either refused or read into fields within their ranges, and a
// read packet writes back to the same bytes. (A whole session over datagram sequences: fuzz_net_session.)
#include <cstdint>
#include <cstring>

#include "net/net_packet.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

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
  return 0;
}
