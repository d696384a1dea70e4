// The SDL kit's network link on ENet: one peer at a time (and, hosting, a few watchers beside it, each known by the
// data of its connect), datagrams sent unsequenced on one channel, and nothing taken in but from the peer and the
// watchers, each kept apart. A second joiner is told the host is busy; datagrams too large for ENet are dropped before
// ENet reads them, and once the peer's first datagram has come a disconnect from its address is ignored (the game
// says goodbye in its own datagrams, which an outsider cannot forge; a peer that is gone falls silent). A host given
// by name is looked up on a thread of its own, so that a slow resolver never holds a frame.
#include <enet/enet.h>
#include <sys/random.h>
#include <sys/socket.h>

#include <arpa/inet.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/kit_net.h"
#include "platform/sdl/sdl_link_scan.h"

namespace {

constexpr int32_t TIMEOUT_MIN_MS = 10000;  // ENet gives up on an unanswering peer after 10 to 20 seconds
constexpr int32_t TIMEOUT_MAX_MS = 20000;
constexpr size_t HOST_SLOTS = 1 + LINK_WATCHERS + 3;  // the peer, the watchers, and room to tell others no
constexpr enet_uint32 BUSY = 0x4B42;       // the disconnect's data that means "the host already has its player"
constexpr enet_uint32 NO_WATCHERS = 0x4B52;  // the disconnect's data that means "the host takes no watchers"
constexpr enet_uint32 WATCH = 0x4B57;      // a connect's data that means "I only watch"
constexpr int32_t QUEUE = 256;             // datagrams kept for the peer, and for the watchers, until read

// Datagrams taken off ENet's queue but not yet read, oldest first; when full, newer ones are dropped.
struct Queue {
  ENetPacket* packets[QUEUE] = {};  // the datagrams
  int32_t slots[QUEUE] = {};        // the watcher slot each came from (the peer's queue: 0)
  int32_t head = 0;                 // index of the oldest
  int32_t count = 0;                // datagrams held
};
constexpr int32_t SERVICE_ROUNDS = 512;    // ENet calls per service at most, so a flood cannot hang a frame

// A host name being looked up on a thread of its own (never waited for: a slow resolver holds no frame, and a link
// closed meanwhile simply forgets it).
struct Lookup {
  std::mutex mutex;        // guards the fields below
  bool done = false;       // the lookup has ended
  bool found = false;      // it gave an address
  enet_uint32 address = 0; // that address, as ENet keeps it
};

// The one link the kit keeps.
struct Link {
  bool open = false;        // a link is open
  bool hosting = false;     // opened by kit_link_host
  ENetHost* host = nullptr;  // the ENet host
  ENetPeer* peer = nullptr;  // the connected peer, or the one being joined
  int32_t state = LINK_CLOSED;
  bool heard = false;        // a datagram from the peer has come: from now on its disconnects are not believed
  bool enet_ready = false;   // enet_initialize done
  bool watching = false;     // opened by kit_link_watch
  int32_t allow = 0;         // hosting: watchers taken at most
  ENetPeer* watchers[LINK_WATCHERS] = {};  // hosting: the watcher in each slot, or null
  Queue from_peer;           // the peer's datagrams not yet read
  Queue from_watchers;       // the watchers' datagrams not yet read
  std::shared_ptr<Lookup> lookup;  // joining by name: the lookup under way, null once it has ended
  int32_t join_port = 0;           // joining by name: the port to connect to once found
  enet_uint32 join_data = 0;       // joining by name: the connect's data
};
Link the_link;

void push(Queue& q, ENetPacket* packet, int32_t slot) {
  if (q.count == QUEUE) {
    enet_packet_destroy(packet);
    return;
  }
  const int32_t at = (q.head + q.count) % QUEUE;
  q.packets[at] = packet;
  q.slots[at] = slot;
  q.count++;
}

ENetPacket* pop(Queue& q, int32_t* slot) {
  if (q.count == 0) return nullptr;
  ENetPacket* packet = q.packets[q.head];
  if (slot != nullptr) *slot = q.slots[q.head];
  q.head = (q.head + 1) % QUEUE;
  q.count--;
  return packet;
}

void clear(Queue& q) {
  while (ENetPacket* packet = pop(q, nullptr)) enet_packet_destroy(packet);
  q.head = 0;
}

int32_t watcher_slot(const ENetPeer* peer) {
  for (int32_t i = 0; i < LINK_WATCHERS; i++)
    if (peer != nullptr && the_link.watchers[i] == peer) return i;
  return -1;
}

// Hosting: a new watcher takes a free slot, or is told why not.
void take_watcher(ENetPeer* peer) {
  int32_t taken = 0;
  int32_t free_slot = -1;
  for (int32_t i = 0; i < LINK_WATCHERS; i++) {
    if (the_link.watchers[i] != nullptr) taken++;
    else if (free_slot == -1) free_slot = i;
  }
  if (the_link.allow == 0) {
    enet_peer_disconnect(peer, NO_WATCHERS);
  } else if (taken >= the_link.allow || free_slot == -1) {
    enet_peer_disconnect(peer, BUSY);
  } else {
    the_link.watchers[free_slot] = peer;
    enet_peer_timeout(peer, 0, TIMEOUT_MIN_MS, TIMEOUT_MAX_MS);
  }
}

bool start_enet() {
  if (!the_link.enet_ready) {
    if (enet_initialize() != 0) return false;
    the_link.enet_ready = true;
  }
  return true;
}

// Sees every datagram before ENet does: a disconnect from the connected peer's address, once it has been heard from,
// is dropped unread.
int ENET_CALLBACK intercept(ENetHost* host, ENetEvent*) {
  const ENetPeer* peer = the_link.peer;
  if (peer == nullptr || the_link.state != LINK_CONNECTED || !the_link.heard) return 0;
  if (host->receivedAddress.host != peer->address.host || host->receivedAddress.port != peer->address.port) return 0;
  return enet_datagram_disconnects(host->receivedData, host->receivedDataLength) ? 1 : 0;
}

// Drops the datagrams waiting on the socket that are larger than ENet can read (ENet would stop at each with an
// error), up to a bound.
void drop_oversized() {
  uint8_t probe = 0;
  for (int i = 0; i < SERVICE_ROUNDS; i++) {
    const ssize_t size = recv(the_link.host->socket, &probe, 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (size <= static_cast<ssize_t>(ENET_PROTOCOL_MAXIMUM_MTU)) return;
    recv(the_link.host->socket, &probe, 1, MSG_DONTWAIT);
  }
}

void on_event(const ENetEvent& event) {
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
      if (the_link.hosting && event.data == WATCH) {
        take_watcher(event.peer);
      } else if (the_link.hosting && the_link.peer == nullptr) {
        the_link.peer = event.peer;
        enet_peer_timeout(event.peer, 0, TIMEOUT_MIN_MS, TIMEOUT_MAX_MS);
        the_link.state = LINK_CONNECTED;
      } else if (event.peer == the_link.peer) {
        the_link.state = LINK_CONNECTED;
      } else {
        enet_peer_disconnect(event.peer, BUSY);  // anyone else is told the host is busy
      }
      break;
    case ENET_EVENT_TYPE_DISCONNECT:
      if (const int32_t slot = watcher_slot(event.peer); slot != -1) {
        the_link.watchers[slot] = nullptr;
      } else if (event.peer == the_link.peer) {
        // A host whose peer has gone waits for another; a joiner is closed, or told the host is busy.
        the_link.peer = nullptr;
        the_link.heard = false;
        if (the_link.hosting) the_link.state = LINK_CONNECTING;
        else if (event.data == BUSY) the_link.state = LINK_BUSY;
        else the_link.state = event.data == NO_WATCHERS && the_link.watching ? LINK_REFUSED : LINK_CLOSED;
      }
      break;
    case ENET_EVENT_TYPE_RECEIVE:
      if (event.peer == the_link.peer && the_link.state == LINK_CONNECTED) {
        push(the_link.from_peer, event.packet, 0);
        the_link.heard = true;
      } else if (const int32_t slot = watcher_slot(event.peer); slot != -1) {
        push(the_link.from_watchers, event.packet, slot);
      } else {
        enet_packet_destroy(event.packet);
      }
      break;
    default:
      break;
  }
}

// Handles ENet's events (a bounded number) until none is left, the peer's and the watchers' datagrams queued apart. A
// datagram ENet fails to read (one too large that came in between) costs one round, not the rest of the frame.
bool connect_to(enet_uint32 host, int32_t port, enet_uint32 data);

// A name looked up: the connect made to what it found, or the link closed when nothing was found.
void finish_lookup() {
  if (the_link.lookup == nullptr) return;
  bool found = false;
  enet_uint32 address = 0;
  {
    std::lock_guard<std::mutex> lock(the_link.lookup->mutex);
    if (!the_link.lookup->done) return;
    found = the_link.lookup->found;
    address = the_link.lookup->address;
  }
  the_link.lookup.reset();
  if (!found || !connect_to(address, the_link.join_port, the_link.join_data)) the_link.state = LINK_CLOSED;
}

void service() {
  if (the_link.open) finish_lookup();
  if (!the_link.open || the_link.host == nullptr) return;
  ENetEvent event;
  for (int round = 0; round < SERVICE_ROUNDS; round++) {
    drop_oversized();
    const int got = enet_host_service(the_link.host, &event, 0);
    if (got == 0) return;
    if (got > 0) on_event(event);
  }
}

bool valid(KitLink l) { return l.id == 1 && the_link.open; }

ENetHost* new_host(const ENetAddress* address, size_t slots) {
  ENetHost* host = enet_host_create(address, slots, 1, 0, 0);
  if (host != nullptr) host->intercept = intercept;
  return host;
}

}  // namespace

KitLink kit_link_host(int32_t port) {
  if (the_link.open || port < 1 || port > 65535 || !start_enet()) return NO_LINK;
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = static_cast<enet_uint16>(port);
  the_link.host = new_host(&address, HOST_SLOTS);
  if (the_link.host == nullptr) return NO_LINK;
  the_link.open = true;
  the_link.hosting = true;
  the_link.peer = nullptr;
  the_link.state = LINK_CONNECTING;
  return KitLink{1};
}

namespace {

// The joining end's ENet host and its connect to `host`:`port`: false when ENet cannot make them.
bool connect_to(enet_uint32 host, int32_t port, enet_uint32 data) {
  ENetAddress address{};
  address.host = host;
  address.port = static_cast<enet_uint16>(port);
  the_link.host = new_host(nullptr, 1);
  if (the_link.host == nullptr) return false;
  the_link.peer = enet_host_connect(the_link.host, &address, 1, data);
  if (the_link.peer == nullptr) {
    enet_host_destroy(the_link.host);
    the_link.host = nullptr;
    return false;
  }
  enet_peer_timeout(the_link.peer, 0, TIMEOUT_MIN_MS, TIMEOUT_MAX_MS);
  return true;
}

}  // namespace

// A dotted address is connected to at once; a name is looked up on a thread of its own, the link connecting
// meanwhile (and closed if the name gives nothing), so that a slow resolver never holds the caller.
static KitLink join(const char* host, int32_t port, enet_uint32 data) {
  if (the_link.open || host == nullptr || port < 1 || port > 65535 || !start_enet()) return NO_LINK;
  in_addr dotted{};
  if (inet_pton(AF_INET, host, &dotted) == 1) {
    if (!connect_to(dotted.s_addr, port, data)) return NO_LINK;
  } else {
    if (host[0] == '\0' || std::strlen(host) > 253) return NO_LINK;
    auto lookup = std::make_shared<Lookup>();
    the_link.lookup = lookup;
    the_link.join_port = port;
    the_link.join_data = data;
    std::thread([lookup, name = std::string(host)] {
      ENetAddress found{};
      const bool ok = enet_address_set_host(&found, name.c_str()) == 0;
      std::lock_guard<std::mutex> lock(lookup->mutex);
      lookup->found = ok;
      lookup->address = found.host;
      lookup->done = true;
    }).detach();
  }
  the_link.open = true;
  the_link.hosting = false;
  the_link.watching = data == WATCH;
  the_link.state = LINK_CONNECTING;
  return KitLink{1};
}

KitLink kit_link_join(const char* host, int32_t port) { return join(host, port, 0); }

int32_t kit_link_state(KitLink l) {
  if (!valid(l)) return LINK_CLOSED;
  service();
  return the_link.state;
}

int32_t kit_link_send(KitLink l, const void* bytes, int32_t size) {
  if (!valid(l) || the_link.state != LINK_CONNECTED || the_link.peer == nullptr) return -1;
  if (bytes == nullptr || size <= 0 || size > LINK_MAX_DATAGRAM) return -1;
  ENetPacket* packet = enet_packet_create(bytes, static_cast<size_t>(size), ENET_PACKET_FLAG_UNSEQUENCED);
  if (packet == nullptr) return -1;
  if (enet_peer_send(the_link.peer, 0, packet) != 0) {
    enet_packet_destroy(packet);
    return -1;
  }
  enet_host_flush(the_link.host);
  return 0;
}

int32_t kit_link_receive(KitLink l, void* bytes, int32_t capacity) {
  if (!valid(l)) return 0;
  for (;;) {
    if (the_link.from_peer.count == 0) service();
    ENetPacket* packet = pop(the_link.from_peer, nullptr);
    if (packet == nullptr) return 0;
    const size_t size = packet->dataLength;
    if (size == 0 || size > static_cast<size_t>(LINK_MAX_DATAGRAM) || size > static_cast<size_t>(capacity)) {
      enet_packet_destroy(packet);
      continue;  // dropped unread
    }
    std::memcpy(bytes, packet->data, size);
    enet_packet_destroy(packet);
    return static_cast<int32_t>(size);
  }
}

void kit_link_drop_peer(KitLink l) {
  if (!valid(l) || !the_link.hosting || the_link.peer == nullptr) return;
  clear(the_link.from_peer);
  enet_peer_disconnect_now(the_link.peer, 0);
  enet_host_flush(the_link.host);
  the_link.peer = nullptr;
  the_link.heard = false;
  the_link.state = LINK_CONNECTING;
}

void kit_link_close(KitLink l) {
  if (!valid(l)) return;
  clear(the_link.from_peer);
  clear(the_link.from_watchers);
  for (ENetPeer*& watcher : the_link.watchers) {
    if (watcher != nullptr) enet_peer_disconnect_now(watcher, 0);
    watcher = nullptr;
  }
  if (the_link.peer != nullptr && the_link.state == LINK_CONNECTED) {
    // Tell the peer, giving ENet a moment to send it; the peer's silence timer covers a lost goodbye.
    enet_peer_disconnect_now(the_link.peer, 0);
    enet_host_flush(the_link.host);
  }
  if (the_link.host != nullptr) enet_host_destroy(the_link.host);
  the_link.host = nullptr;
  the_link.peer = nullptr;
  the_link.lookup.reset();  // a lookup under way ends on its own and is forgotten
  the_link.open = false;
  the_link.heard = false;
  the_link.watching = false;
  the_link.allow = 0;
  the_link.state = LINK_CLOSED;
}

uint64_t kit_link_token() {
  uint64_t token = 0;
  while (token == 0) {
    if (getrandom(&token, sizeof token, 0) != static_cast<ssize_t>(sizeof token)) token = 0;
  }
  return token;
}

void kit_link_allow_watchers(KitLink l, int32_t count) {
  if (!valid(l) || !the_link.hosting) return;
  the_link.allow = count < 0 ? 0 : count > LINK_WATCHERS ? LINK_WATCHERS : count;
}

KitLink kit_link_watch(const char* host, int32_t port) { return join(host, port, WATCH); }

int32_t kit_link_watcher_state(KitLink l, int32_t slot) {
  if (!valid(l) || slot < 0 || slot >= LINK_WATCHERS) return LINK_CLOSED;
  service();
  return the_link.watchers[slot] != nullptr ? LINK_CONNECTED : LINK_CLOSED;
}

int32_t kit_link_watcher_send(KitLink l, int32_t slot, const void* bytes, int32_t size) {
  if (!valid(l) || slot < 0 || slot >= LINK_WATCHERS || the_link.watchers[slot] == nullptr) return -1;
  if (bytes == nullptr || size <= 0 || size > LINK_MAX_DATAGRAM) return -1;
  ENetPacket* packet = enet_packet_create(bytes, static_cast<size_t>(size), ENET_PACKET_FLAG_UNSEQUENCED);
  if (packet == nullptr) return -1;
  if (enet_peer_send(the_link.watchers[slot], 0, packet) != 0) {
    enet_packet_destroy(packet);
    return -1;
  }
  enet_host_flush(the_link.host);
  return 0;
}

int32_t kit_link_watcher_receive(KitLink l, int32_t* slot, void* bytes, int32_t capacity) {
  if (!valid(l)) return 0;
  for (;;) {
    if (the_link.from_watchers.count == 0) service();
    int32_t from = 0;
    ENetPacket* packet = pop(the_link.from_watchers, &from);
    if (packet == nullptr) return 0;
    const size_t size = packet->dataLength;
    // A watcher gone since its datagram came is not answered.
    if (the_link.watchers[from] == nullptr || size == 0 || size > static_cast<size_t>(LINK_MAX_DATAGRAM) ||
        size > static_cast<size_t>(capacity)) {
      enet_packet_destroy(packet);
      continue;
    }
    std::memcpy(bytes, packet->data, size);
    enet_packet_destroy(packet);
    if (slot != nullptr) *slot = from;
    return static_cast<int32_t>(size);
  }
}

void kit_link_drop_watcher(KitLink l, int32_t slot) {
  if (!valid(l) || slot < 0 || slot >= LINK_WATCHERS || the_link.watchers[slot] == nullptr) return;
  enet_peer_disconnect_now(the_link.watchers[slot], 0);
  enet_host_flush(the_link.host);
  the_link.watchers[slot] = nullptr;
}
