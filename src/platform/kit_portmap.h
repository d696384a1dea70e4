// The kit's door to the home router: asking it to forward a UDP port to this machine (UPnP IGD, else NAT-PMP), and
// taking the forwarding back.
#pragma once
#include <cstdint>

enum KitPortMapWay : int32_t {
  PORTMAP_NONE = 0,    // nothing was opened
  PORTMAP_UPNP = 1,    // a UPnP Internet Gateway Device forwards the port
  PORTMAP_NATPMP = 2,  // a NAT-PMP gateway forwards the port
};

// What the router said.
struct KitPortMap {
  int32_t way;             // KitPortMapWay
  int32_t external_port;   // the port the internet reaches (the one asked for), 0 when nothing was opened
  char external[64];       // the router's address on the internet, dotted, "" when it did not say
  char local[64];          // this machine's address on the home network, "" when not found
};

// Asks the router to forward UDP `port` to this machine, waiting `wait_ms` at most for each way. `igd_url` names a
// UPnP device description to use instead of searching the network for one (null: search). 0 and `out` filled when a
// way opened it; -1 when none did (`out` still holds the local address when one was found). One mapping at a time.
int32_t kit_port_map_open(int32_t port, const char* igd_url, int32_t wait_ms, KitPortMap* out);
// Takes back the forwarding made by kit_port_map_open, if any.
void kit_port_map_close();
