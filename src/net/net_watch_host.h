// The host's watchers: up to LINK_WATCHERS games that watch a network match. The host keeps the match's confirmed
// record and sends each watcher the part it lacks; it never waits for one, and a watcher's datagrams never reach the
// players' session.
#pragma once
#include <cstdint>

#include "net/net_session.h"
#include "net/net_watch_wire.h"
#include "platform/kit_net.h"

inline constexpr int32_t WATCH_HELLO_MS = 3000;    // a connected watcher that has not said Hello by then is let go
inline constexpr int32_t WATCH_SILENCE_MS = 3000;  // a watcher not heard from for this long is let go
inline constexpr int32_t WATCH_STALL_MS = 5000;    // a watcher that lacks bytes and holds no more for this long: too
inline constexpr int32_t WATCH_WINDOW = 1024;      // record bytes sent ahead of what a watcher says it holds
inline constexpr int32_t WATCH_SENDS = 2;          // datagrams a watcher is sent per frame at most

// One watcher slot, as the host sees it.
struct NetWatcher {
  int32_t state;         // 0: free, 1: connected, waiting for its Hello, 2: welcomed and watching
  uint64_t token;        // the token given in its Welcome, 0 before
  int32_t have;          // newest frame it holds with every frame before it, -1 none
  int32_t knows_end;     // 1 once it says it knows where the record ends
  int32_t next;          // the next frame to send it
  int32_t since_ms;      // clock when it connected
  int32_t heard_ms;      // clock when it was last heard from
  int32_t progress_ms;   // clock when `have` last moved on (or there was nothing to send)
};

struct NetWatchHost {
  KitLink link;          // the hosting link (the players' session's), -1 none
  int32_t allow;         // watchers taken at most (0: none; they are told so)
  uint64_t rules;        // the rules fingerprint watchers must share
  int32_t hp[3];         // the match's starting hit points, [1] Red, [2] Blue
  uint8_t record[NET_WATCH_FRAMES];  // the confirmed record so far
  int32_t known;         // frames of it held (0 .. NET_WATCH_FRAMES)
  uint8_t end;           // NetWatchEnd: how the match ended, WatchGoing while it runs
  NetWatcher watchers[LINK_WATCHERS];  // by slot
  int64_t dropped;       // watchers let go (silent, stalled, refused or too far behind)
  int64_t rejected;      // watchers' datagrams dropped as malformed or not theirs
};

// Starts serving watchers on a hosting link: allows `allow` of them (0 .. LINK_WATCHERS).
void net_watch_host_start(NetWatchHost& h, KitLink link, int32_t allow, uint64_t rules, const int32_t hp[3]);
// One frame, after the session's: takes the session's newly confirmed frames (and its end), answers the watchers
// and sends each what it lacks. Never waits.
void net_watch_host_tick(NetWatchHost& h, const NetSession& session, int32_t now_ms);
// True while a watcher still lacks part of an ended match's record (the link should stay open a little longer).
bool net_watch_host_serving(const NetWatchHost& h);
// Watchers welcomed and watching now.
int32_t net_watch_host_count(const NetWatchHost& h);
