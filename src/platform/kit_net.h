// The kit's network door: one datagram link to one peer, hosted on a UDP port or joined at an address.
#pragma once
#include <cstdint>

struct KitLink {
  int32_t id;  // an open link (hosting, joining or connected), -1 none
};
inline constexpr KitLink NO_LINK{-1};

enum KitLinkState : int32_t {
  LINK_REFUSED = -3,    // watching: the host takes no watchers
  LINK_BUSY = -2,       // joining: the host answered that it already has its player (watching: all its watchers)
  LINK_CLOSED = -1,     // never opened, shut by either side, or the peer could not be reached
  LINK_CONNECTING = 0,  // hosting and waiting for a peer, or joining and waiting for the host's answer
  LINK_CONNECTED = 1,   // one peer is connected: datagrams flow both ways
};

// The largest datagram sent or taken in; anything bigger is dropped unread.
inline constexpr int32_t LINK_MAX_DATAGRAM = 1200;

// Waits for one peer on a UDP port (1..65535) of every address of the machine. A second peer is told the host is
// busy (its link reads LINK_BUSY) while the first is connected, and nothing from any other address is taken in; when
// the peer goes, the link waits for another (LINK_CONNECTING). A link, or -1 (port taken, no network).
KitLink kit_link_host(int32_t port);
// Joins a host by name or dotted address and port. A link, or -1 (no such name, bad port, no network).
KitLink kit_link_join(const char* host, int32_t port);
// Where the link stands (KitLinkState); LINK_CLOSED for -1.
int32_t kit_link_state(KitLink link);
// Sends one datagram to the connected peer, unreliably: it may be lost, doubled or come after later ones.
// 0, or -1 (not connected, empty or larger than LINK_MAX_DATAGRAM).
int32_t kit_link_send(KitLink link, const void* bytes, int32_t size);
// Takes the next datagram from the connected peer into `bytes`: its size, or 0 when none is waiting. Datagrams
// larger than `capacity` are dropped. Never blocks.
int32_t kit_link_receive(KitLink link, void* bytes, int32_t capacity);
// Hosting: lets the connected peer go (it is told, when it can) and waits for another. Anything else does nothing.
void kit_link_drop_peer(KitLink link);
// Closes the link (telling the peer, when it can) and forgets it. -1 does nothing.
void kit_link_close(KitLink link);

// ---- watchers: further peers of a hosting link that only watch. Their datagrams come and go apart from the
// peer's: kit_link_receive never hands one out, and the peer's never reach kit_link_watcher_receive.
inline constexpr int32_t LINK_WATCHERS = 4;  // watchers a hosting link takes at most
// Hosting: takes up to `count` watchers (0 .. LINK_WATCHERS) from now on; a watcher beyond them is told the host is
// busy. Until called (or with 0) a watcher is told the host takes none, and the link is as it always was.
void kit_link_allow_watchers(KitLink link, int32_t count);
// Joins a host as a watcher: a link that sends to and takes in from the host alone, like a joined one; it reads
// LINK_REFUSED when the host takes no watchers and LINK_BUSY when it has all it takes. A link, or -1.
KitLink kit_link_watch(const char* host, int32_t port);
// Hosting: LINK_CONNECTED while a watcher holds slot 0 .. LINK_WATCHERS - 1, else LINK_CLOSED.
int32_t kit_link_watcher_state(KitLink link, int32_t slot);
// Hosting: sends one datagram to the watcher in a slot, unreliably: 0, or -1 (no such watcher, empty, too large).
int32_t kit_link_watcher_send(KitLink link, int32_t slot, const void* bytes, int32_t size);
// Hosting: takes the next datagram from any watcher: its size (its slot in `slot`), or 0 when none is waiting.
// Datagrams larger than `capacity` are dropped. Never blocks.
int32_t kit_link_watcher_receive(KitLink link, int32_t* slot, void* bytes, int32_t capacity);
// Hosting: lets the watcher in a slot go (it is told, when it can).
void kit_link_drop_watcher(KitLink link, int32_t slot);

// 64 bits that no one else can guess (the machine's random source), never 0: a session token.
uint64_t kit_link_token();
