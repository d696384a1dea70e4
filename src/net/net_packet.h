// The netplay datagrams: their kinds, their fields and the one place that writes and reads their bytes.
#pragma once
#include <cstdint>

inline constexpr uint32_t NET_PROTOCOL = 2;     // bumped whenever the datagrams change (2: the session token)
inline constexpr int32_t NET_MAX_INPUTS = 32;   // a side's frames of requests one datagram carries at most
inline constexpr int32_t NET_MAX_FRAME = 1 << 22;  // frame numbers run 0 .. NET_MAX_FRAME - 1 (a match is far shorter)
inline constexpr int32_t NET_PACKET_BYTES = 96;    // no datagram the game sends is larger
inline constexpr int32_t NET_MAX_HP = 1000000;      // the largest starting hit points a Welcome carries
inline constexpr uint8_t NET_INPUT_BITS = 0x1F;    // a frame's request nibble and, in bit 4, leaving with R

enum NetKind : uint8_t {
  NetHello = 1,    // joiner -> host: "I run these rules"
  NetWelcome = 2,  // host -> joiner: same rules; the match's starting hit points and the session token
  NetRefuse = 3,   // either way: different rules; the sender's versions follow
  NetInputs = 4,   // either way, every frame: requests, acknowledgement, a confirmed hash, clock stamps
  NetBye = 5,      // either way: the sender has stopped (NetByeReason)
};

enum NetByeReason : uint8_t {
  ByeLeft = 0,    // Esc, the window closed, or the program ends
  ByeDesync = 1,  // the sender found the two sides' rules apart at `frame`
};

// A datagram, decoded. Only the fields of its kind are meaningful; the rest stay zero.
struct NetPacket {
  NetKind kind;            // which datagram
  uint32_t protocol;       // Hello, Welcome, Refuse: NET_PROTOCOL of the sender
  uint64_t rules;          // Hello, Welcome, Refuse: the sender's rules fingerprint
  int32_t hp[3];           // Welcome: starting hit points, [1] Red, [2] Blue (0 .. NET_MAX_HP)
  int32_t first_frame;     // Inputs: frame of inputs[0]
  int32_t count;           // Inputs: requests carried, 0 .. NET_MAX_INPUTS
  uint8_t inputs[NET_MAX_INPUTS];  // Inputs: the sender's request bits for first_frame, first_frame + 1, ...
  int32_t ack_frame;       // Inputs: the newest frame of the receiver's requests the sender holds, -1 none
  int32_t present;         // Inputs: the frame the sender will step next
  int32_t hash_frame;      // Inputs: a frame both sides' requests are known for, -1 none; Bye: the frame named
  uint64_t hash;           // Inputs: the rules' hash after that frame
  uint32_t stamp;          // Inputs: the sender's clock in ms
  uint32_t echo;           // Inputs: the last stamp the sender received, sent back for the round trip
  uint32_t seq;            // Inputs: the sender's datagram number, counting from 1 (for the loss figure)
  uint8_t reason;          // Bye: NetByeReason
  uint64_t token;          // Welcome: the session token the host chose; Inputs, Bye: that token, or the datagram is
                           // not the peer's
};

// Writes a packet into `out` (NET_PACKET_BYTES of room): its size, which every packet of the game fits.
int32_t encode_packet(const NetPacket& packet, uint8_t* out);
// Reads a datagram: true and `out` filled only when its size, kind and every field are as the game writes them.
bool decode_packet(const uint8_t* bytes, int32_t size, NetPacket& out);
