// The recording kit's network link: endpoints in memory joined by port, with latency, jitter, loss, duplication and
// reordering drawn from a seeded generator on the virtual clock, so that a two-peer test is fast and repeatable.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kit_record.h"
#include "platform/kit_net.h"
#include "platform/kit_portmap.h"

namespace {

// One datagram on its way.
struct InFlight {
  int32_t arrives_ms;          // virtual clock time from which it can be received
  int64_t order;               // send order, to break ties
  std::vector<uint8_t> bytes;  // its content
  int32_t slot = -1;           // sent by the watcher in this slot of a host, -1: by the peer
};

// One end of a link.
struct Endpoint {
  int32_t port;                 // the port hosted, or the port joined
  bool hosting;                 // opened by kit_link_host
  int32_t peer;                 // the other end's id, -1 while none
  int32_t state;                // KitLinkState
  std::vector<InFlight> inbox;  // datagrams sent to this end, in any order
  bool watching = false;        // opened by kit_link_watch
  int32_t slot = -1;            // watching: the host's slot it holds
  int32_t allow = 0;            // hosting: watchers taken at most
  int32_t watchers[LINK_WATCHERS] = {-1, -1, -1, -1};  // hosting: the watcher end in each slot, -1 none
  std::vector<InFlight> watch_inbox;  // hosting: datagrams from the watchers
};

// The simulated home router.
struct Router {
  int32_t way = 0;       // KitPortMapWay it answers with, 0: opens nothing
  std::string external;  // its internet address
  std::string local;     // this machine's home address
  int32_t mapped = 0;    // 1 while a mapping is held
  int32_t delay_ms = 0;  // virtual milliseconds from a start to its answer
  int32_t asked = 0;     // 1 once a start was made and not closed
  int32_t asked_at = 0;  // the clock at that start
  int32_t port = 0;      // the port asked for
};

struct Net {
  std::map<int32_t, Endpoint> ends;
  Router router;
  int32_t next_id = 1;
  rec::LinkConditions conditions;
  std::mt19937 dice{1};
  int64_t order = 0;
  int64_t sent = 0;
  int64_t dropped = 0;
};
Net net;

bool roll(int32_t percent) { return percent > 0 && static_cast<int32_t>(net.dice() % 100u) < percent; }

Endpoint* end_of(KitLink link) {
  auto it = net.ends.find(link.id);
  return it == net.ends.end() ? nullptr : &it->second;
}

void deliver(Endpoint& to, const void* bytes, int32_t size, int32_t slot = -1) {
  const rec::LinkConditions& c = net.conditions;
  int32_t jitter = c.jitter_ms > 0 ? static_cast<int32_t>(net.dice() % static_cast<uint32_t>(c.jitter_ms + 1)) : 0;
  if (roll(c.reorder_percent)) jitter += 20 + static_cast<int32_t>(net.dice() % 41u);
  InFlight d{rec::clock() + c.latency_ms + jitter, net.order++, {}};
  d.bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
  d.slot = slot;
  (slot == -1 ? to.inbox : to.watch_inbox).push_back(std::move(d));
}

Endpoint new_end(int32_t port, bool hosting, int32_t state) {
  Endpoint e;
  e.port = port;
  e.hosting = hosting;
  e.peer = -1;
  e.state = state;
  return e;
}

// Sends over the simulated link's conditions.
int32_t send_to(Endpoint& to, const void* bytes, int32_t size, int32_t slot) {
  net.sent++;
  if (roll(net.conditions.loss_percent)) {
    net.dropped++;
    return 0;
  }
  deliver(to, bytes, size, slot);
  if (roll(net.conditions.duplicate_percent)) deliver(to, bytes, size, slot);
  return 0;
}

// Takes the earliest datagram that has arrived by now out of an inbox: its size, or 0; -1 when it was too big.
int32_t take(std::vector<InFlight>& inbox, void* bytes, int32_t capacity, int32_t* slot) {
  int best = -1;
  for (int i = 0; i < static_cast<int>(inbox.size()); i++) {
    const InFlight& d = inbox[i];
    if (d.arrives_ms - rec::clock() > 0) continue;
    if (best == -1 || d.arrives_ms < inbox[best].arrives_ms ||
        (d.arrives_ms == inbox[best].arrives_ms && d.order < inbox[best].order))
      best = i;
  }
  if (best == -1) return 0;
  InFlight d = std::move(inbox[best]);
  inbox.erase(inbox.begin() + best);
  if (static_cast<int32_t>(d.bytes.size()) > capacity) return -1;  // too big: dropped
  if (!d.bytes.empty()) std::memcpy(bytes, d.bytes.data(), d.bytes.size());  // an empty datagram copies nothing
  if (slot != nullptr) *slot = d.slot;
  return static_cast<int32_t>(d.bytes.size());
}

}  // namespace

namespace rec {

void set_link_conditions(const LinkConditions& conditions, uint32_t seed) {
  net.conditions = conditions;
  net.dice.seed(seed);
}

void reset_links() { net = Net{}; }

void set_router(int32_t way, const std::string& external, const std::string& local, int32_t delay_ms) {
  net.router.way = way;
  net.router.external = external;
  net.router.local = local;
  net.router.delay_ms = delay_ms;
}

int32_t router_mappings() { return net.router.mapped; }
int64_t link_datagrams_sent() { return net.sent; }
int64_t link_datagrams_dropped() { return net.dropped; }

void inject_datagram(int32_t link, const std::vector<uint8_t>& bytes) {
  auto it = net.ends.find(link);
  if (it == net.ends.end()) return;
  it->second.inbox.push_back(InFlight{rec::clock(), net.order++, bytes, -1});
}

void inject_watcher_datagram(int32_t link, int32_t slot, const std::vector<uint8_t>& bytes) {
  auto it = net.ends.find(link);
  if (it == net.ends.end()) return;
  it->second.watch_inbox.push_back(InFlight{rec::clock(), net.order++, bytes, slot});
}

}  // namespace rec

KitLink kit_link_host(int32_t port) {
  if (port < 1 || port > 65535) return NO_LINK;
  for (const auto& [id, e] : net.ends)
    if (e.hosting && e.port == port) return NO_LINK;  // the port is taken
  const int32_t id = net.next_id++;
  net.ends[id] = new_end(port, true, LINK_CONNECTING);
  rec::note("link_host", {double(port)});
  return KitLink{id};
}

KitLink kit_link_join(const char* host, int32_t port) {
  if (host == nullptr || port < 1 || port > 65535) return NO_LINK;
  const int32_t id = net.next_id++;
  net.ends[id] = new_end(port, false, LINK_CONNECTING);
  rec::note("link_join", {double(port)}, host);
  // The host answers at once when it is there and free, says it is busy when it has its peer; otherwise the join
  // fails.
  net.ends[id].state = LINK_CLOSED;
  for (auto& [hid, e] : net.ends) {
    if (!e.hosting || e.port != port) continue;
    if (e.peer != -1) {
      net.ends[id].state = LINK_BUSY;
      continue;
    }
    e.peer = id;
    e.state = LINK_CONNECTED;
    net.ends[id].peer = hid;
    net.ends[id].state = LINK_CONNECTED;
    break;
  }
  return KitLink{id};
}

int32_t kit_link_state(KitLink link) {
  const Endpoint* e = end_of(link);
  return e == nullptr ? LINK_CLOSED : e->state;
}

int32_t kit_link_send(KitLink link, const void* bytes, int32_t size) {
  Endpoint* e = end_of(link);
  if (e == nullptr || e->state != LINK_CONNECTED || size <= 0 || size > LINK_MAX_DATAGRAM) return -1;
  Endpoint* to = end_of(KitLink{e->peer});
  if (to == nullptr) return -1;
  return send_to(*to, bytes, size, e->watching ? e->slot : -1);
}

int32_t kit_link_receive(KitLink link, void* bytes, int32_t capacity) {
  Endpoint* e = end_of(link);
  if (e == nullptr) return 0;
  for (;;) {
    const int32_t size = take(e->inbox, bytes, capacity, nullptr);
    if (size >= 0) return size;
  }
}

void kit_link_drop_peer(KitLink link) {
  Endpoint* e = end_of(link);
  if (e == nullptr || !e->hosting || e->peer == -1) return;
  rec::note("link_drop_peer");
  if (Endpoint* peer = end_of(KitLink{e->peer})) peer->state = LINK_CLOSED;
  e->peer = -1;
  e->state = LINK_CONNECTING;
  e->inbox.clear();
}

uint64_t kit_link_token() {
  uint64_t t = 0;
  while (t == 0) t = (static_cast<uint64_t>(net.dice()) << 32) | net.dice();
  return t;
}

void kit_link_close(KitLink link) {
  Endpoint* e = end_of(link);
  if (e == nullptr) return;
  rec::note("link_close");
  for (const int32_t w : e->watchers)
    if (Endpoint* watcher = end_of(KitLink{w})) watcher->state = LINK_CLOSED;
  if (e->watching) {
    if (Endpoint* host = end_of(KitLink{e->peer}); host != nullptr && e->slot != -1) host->watchers[e->slot] = -1;
  } else if (Endpoint* peer = end_of(KitLink{e->peer})) {
    // A host whose peer has gone waits for another; a joiner whose host has gone is closed.
    peer->state = peer->hosting ? LINK_CONNECTING : LINK_CLOSED;
    peer->peer = -1;
  }
  net.ends.erase(link.id);
}

void kit_link_allow_watchers(KitLink link, int32_t count) {
  Endpoint* e = end_of(link);
  if (e != nullptr && e->hosting) e->allow = std::clamp(count, 0, LINK_WATCHERS);
}

KitLink kit_link_watch(const char* host, int32_t port) {
  if (host == nullptr || port < 1 || port > 65535) return NO_LINK;
  const int32_t id = net.next_id++;
  Endpoint w = new_end(port, false, LINK_CLOSED);
  w.watching = true;
  rec::note("link_watch", {double(port)}, host);
  // The host answers at once: a slot, or no watchers at all, or all it takes.
  for (auto& [hid, e] : net.ends) {
    if (!e.hosting || e.port != port) continue;
    w.state = e.allow == 0 ? LINK_REFUSED : LINK_BUSY;
    int32_t taken = 0;
    for (const int32_t other : e.watchers) taken += other != -1 ? 1 : 0;
    for (int32_t slot = 0; slot < LINK_WATCHERS && taken < e.allow; slot++) {
      if (e.watchers[slot] != -1) continue;
      e.watchers[slot] = id;
      w.slot = slot;
      w.peer = hid;
      w.state = LINK_CONNECTED;
      break;
    }
    break;
  }
  net.ends[id] = std::move(w);
  return KitLink{id};
}

int32_t kit_link_watcher_state(KitLink link, int32_t slot) {
  const Endpoint* e = end_of(link);
  if (e == nullptr || slot < 0 || slot >= LINK_WATCHERS) return LINK_CLOSED;
  return e->watchers[slot] != -1 ? LINK_CONNECTED : LINK_CLOSED;
}

int32_t kit_link_watcher_send(KitLink link, int32_t slot, const void* bytes, int32_t size) {
  Endpoint* e = end_of(link);
  if (e == nullptr || slot < 0 || slot >= LINK_WATCHERS || size <= 0 || size > LINK_MAX_DATAGRAM) return -1;
  Endpoint* to = end_of(KitLink{e->watchers[slot]});
  if (to == nullptr) return -1;
  return send_to(*to, bytes, size, -1);
}

int32_t kit_link_watcher_receive(KitLink link, int32_t* slot, void* bytes, int32_t capacity) {
  Endpoint* e = end_of(link);
  if (e == nullptr) return 0;
  for (;;) {
    int32_t from = -1;
    const int32_t size = take(e->watch_inbox, bytes, capacity, &from);
    if (size == 0) return 0;
    if (size < 0 || from < 0 || from >= LINK_WATCHERS || e->watchers[from] == -1) continue;
    if (slot != nullptr) *slot = from;
    return size;
  }
}

void kit_link_drop_watcher(KitLink link, int32_t slot) {
  Endpoint* e = end_of(link);
  if (e == nullptr || slot < 0 || slot >= LINK_WATCHERS || e->watchers[slot] == -1) return;
  rec::note("link_drop_watcher", {double(slot)});
  if (Endpoint* w = end_of(KitLink{e->watchers[slot]})) {
    w->state = LINK_CLOSED;
    w->peer = -1;
  }
  e->watchers[slot] = -1;
}

namespace {

// The simulated router's answer to the start made: the mapping is held from the moment it is read.
KitPortMap router_answer() {
  KitPortMap map{};
  std::snprintf(map.local, sizeof map.local, "%s", net.router.local.c_str());
  if (net.router.way != PORTMAP_NONE) {
    map.way = net.router.way;
    map.external_port = net.router.port;
    std::snprintf(map.external, sizeof map.external, "%s", net.router.external.c_str());
    net.router.mapped = 1;
  }
  return map;
}

}  // namespace

int32_t kit_port_map_start(int32_t port, const KitRouterAsk& ask) {
  rec::note("port_map_start", {double(port), double(ask.wait_ms)});
  net.router.mapped = 0;
  net.router.asked = 0;
  if (port < 1 || port > 65535 || ask.wait_ms < 0) return -1;
  net.router.asked = 1;
  net.router.asked_at = rec::clock();
  net.router.port = port;
  return 0;
}

int32_t kit_port_map_poll(KitPortMap* out) {
  if (net.router.asked == 0) return -1;
  if (((rec::clock() - net.router.asked_at) & 0x7FFFFFFF) < net.router.delay_ms) return 0;
  const KitPortMap map = router_answer();
  if (out != nullptr) *out = map;
  return 1;
}

int32_t kit_port_map_open(int32_t port, const KitRouterAsk& ask, KitPortMap* out) {
  KitPortMap map{};
  if (kit_port_map_start(port, ask) == 0) map = router_answer();
  if (out != nullptr) *out = map;
  return map.way != PORTMAP_NONE ? 0 : -1;
}

int32_t kit_local_address(char* out, int32_t size) {
  if (out == nullptr || size <= 0) return -1;
  std::snprintf(out, static_cast<size_t>(size), "%s", net.router.local.c_str());
  return net.router.local.empty() ? -1 : 0;
}

void kit_port_map_close() {
  rec::note("port_map_close");
  net.router.mapped = 0;
  net.router.asked = 0;
}
