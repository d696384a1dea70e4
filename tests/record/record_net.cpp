// The recording kit's network link: endpoints in memory joined by port, with latency, jitter, loss, duplication and
// reordering drawn from a seeded generator on the virtual clock, so that a two-peer test is fast and repeatable.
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
};

// One end of a link.
struct Endpoint {
  int32_t port;                 // the port hosted, or the port joined
  bool hosting;                 // opened by kit_link_host
  int32_t peer;                 // the other end's id, -1 while none
  int32_t state;                // KitLinkState
  std::vector<InFlight> inbox;  // datagrams sent to this end, in any order
};

// The simulated home router.
struct Router {
  int32_t way = 0;       // KitPortMapWay it answers with, 0: opens nothing
  std::string external;  // its internet address
  std::string local;     // this machine's home address
  int32_t mapped = 0;    // 1 while a mapping is held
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

void deliver(Endpoint& to, const void* bytes, int32_t size) {
  const rec::LinkConditions& c = net.conditions;
  int32_t jitter = c.jitter_ms > 0 ? static_cast<int32_t>(net.dice() % static_cast<uint32_t>(c.jitter_ms + 1)) : 0;
  if (roll(c.reorder_percent)) jitter += 20 + static_cast<int32_t>(net.dice() % 41u);
  InFlight d{rec::clock() + c.latency_ms + jitter, net.order++, {}};
  d.bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
  to.inbox.push_back(std::move(d));
}

}  // namespace

namespace rec {

void set_link_conditions(const LinkConditions& conditions, uint32_t seed) {
  net.conditions = conditions;
  net.dice.seed(seed);
}

void reset_links() { net = Net{}; }

void set_router(int32_t way, const std::string& external, const std::string& local) {
  net.router.way = way;
  net.router.external = external;
  net.router.local = local;
}

int32_t router_mappings() { return net.router.mapped; }
int64_t link_datagrams_sent() { return net.sent; }
int64_t link_datagrams_dropped() { return net.dropped; }

void inject_datagram(int32_t link, const std::vector<uint8_t>& bytes) {
  auto it = net.ends.find(link);
  if (it == net.ends.end()) return;
  it->second.inbox.push_back(InFlight{rec::clock(), net.order++, bytes});
}

}  // namespace rec

KitLink kit_link_host(int32_t port) {
  if (port < 1 || port > 65535) return NO_LINK;
  for (const auto& [id, e] : net.ends)
    if (e.hosting && e.port == port) return NO_LINK;  // the port is taken
  const int32_t id = net.next_id++;
  net.ends[id] = Endpoint{port, true, -1, LINK_CONNECTING, {}};
  rec::note("link_host", {double(port)});
  return KitLink{id};
}

KitLink kit_link_join(const char* host, int32_t port) {
  if (host == nullptr || port < 1 || port > 65535) return NO_LINK;
  const int32_t id = net.next_id++;
  net.ends[id] = Endpoint{port, false, -1, LINK_CONNECTING, {}};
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
  net.sent++;
  if (roll(net.conditions.loss_percent)) {
    net.dropped++;
    return 0;
  }
  deliver(*to, bytes, size);
  if (roll(net.conditions.duplicate_percent)) deliver(*to, bytes, size);
  return 0;
}

int32_t kit_link_receive(KitLink link, void* bytes, int32_t capacity) {
  Endpoint* e = end_of(link);
  if (e == nullptr) return 0;
  for (;;) {
    // The earliest datagram that has arrived by now.
    int best = -1;
    for (int i = 0; i < static_cast<int>(e->inbox.size()); i++) {
      const InFlight& d = e->inbox[i];
      if (d.arrives_ms - rec::clock() > 0) continue;
      if (best == -1 || d.arrives_ms < e->inbox[best].arrives_ms ||
          (d.arrives_ms == e->inbox[best].arrives_ms && d.order < e->inbox[best].order))
        best = i;
    }
    if (best == -1) return 0;
    InFlight d = std::move(e->inbox[best]);
    e->inbox.erase(e->inbox.begin() + best);
    if (static_cast<int32_t>(d.bytes.size()) > capacity) continue;  // too big: dropped
    if (!d.bytes.empty()) std::memcpy(bytes, d.bytes.data(), d.bytes.size());  // an empty datagram copies nothing
    return static_cast<int32_t>(d.bytes.size());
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
  if (Endpoint* peer = end_of(KitLink{e->peer})) {
    // A host whose peer has gone waits for another; a joiner whose host has gone is closed.
    peer->state = peer->hosting ? LINK_CONNECTING : LINK_CLOSED;
    peer->peer = -1;
  }
  net.ends.erase(link.id);
}

int32_t kit_port_map_open(int32_t port, const char*, int32_t, KitPortMap* out) {
  rec::note("port_map_open", {double(port)});
  KitPortMap map{};
  std::snprintf(map.local, sizeof map.local, "%s", net.router.local.c_str());
  if (net.router.way != PORTMAP_NONE && port >= 1 && port <= 65535) {
    map.way = net.router.way;
    map.external_port = port;
    std::snprintf(map.external, sizeof map.external, "%s", net.router.external.c_str());
    net.router.mapped = 1;
  }
  if (out != nullptr) *out = map;
  return map.way != PORTMAP_NONE ? 0 : -1;
}

void kit_port_map_close() {
  rec::note("port_map_close");
  net.router.mapped = 0;
}
