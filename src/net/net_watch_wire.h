// The watching datagrams: what a host and its watchers send each other, and the one place that writes and reads them.
#pragma once
#include <cstdint>

inline constexpr int32_t NET_WATCH_FRAMES = 1 << 17;  // frames a watched record may hold (a match is far shorter)
inline constexpr int32_t NET_WATCH_CHUNK = 200;       // record bytes one datagram carries at most
inline constexpr int32_t NET_WATCH_BYTES = 240;       // no watching datagram is larger

enum NetWatchKind : uint8_t {
  WatchHello = 1,    // watcher -> host: "I run these rules"
  WatchWelcome = 2,  // host -> watcher: same rules; the match's starting hit points and this watcher's token
  WatchRefuse = 3,   // host -> watcher: different rules; the host's versions follow
  WatchData = 4,     // host -> watcher: a run of the record's bytes and, once known, where the record ends
  WatchAck = 5,      // watcher -> host: the newest frame it holds with every frame before it
  WatchBye = 6,      // watcher -> host: the watcher has stopped watching
};

// How the watched match ended, as the host tells it.
enum NetWatchEnd : uint8_t {
  WatchGoing = 0,    // the match still runs
  WatchOver = 1,     // played to its end
  WatchLeft = 2,     // a player pressed R: the last frame was stepped with the leave flag
  WatchStopped = 3,  // stopped another way (a player gone, the games apart): the record ends where it was confirmed
};

// A watching datagram, decoded. Only the fields of its kind are meaningful; the rest stay zero.
struct NetWatchPacket {
  NetWatchKind kind;       // which datagram
  uint32_t protocol;       // Hello, Welcome, Refuse: the sender's NET_PROTOCOL
  uint64_t rules;          // Hello, Welcome, Refuse: the sender's rules fingerprint
  int32_t hp[3];           // Welcome: the host's starting hit points, [1] Red, [2] Blue (0 .. NET_MAX_HP)
  uint64_t token;          // Welcome: the token the host gave this watcher; Data, Ack, Bye: that token
  int32_t first_frame;     // Data: the frame of bytes[0]
  int32_t count;           // Data: bytes carried, 0 .. NET_WATCH_CHUNK
  uint8_t bytes[NET_WATCH_CHUNK];  // Data: the record's bytes for first_frame, first_frame + 1, ...
  uint8_t end;             // Data: NetWatchEnd
  int32_t end_frame;       // Data: with `end` set, the record's last frame (-1: an empty record)
  int32_t have;            // Ack: the newest frame held with all before it, -1 none
  uint8_t knows_end;       // Ack: 1 once the watcher has been told where the record ends
};

// Writes a packet into `out` (NET_WATCH_BYTES of room): its size, which every packet of the game fits.
int32_t encode_watch_packet(const NetWatchPacket& packet, uint8_t* out);
// Reads a datagram: true and `out` filled only when its size, kind and every field are as the game writes them.
bool decode_watch_packet(const uint8_t* bytes, int32_t size, NetWatchPacket& out);
