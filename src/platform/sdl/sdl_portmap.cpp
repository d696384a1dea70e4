// The SDL kit's port mapping: UPnP IGD through miniupnpc (found by searching, or named by its description's
// address), else NAT-PMP through libnatpmp on the default gateway, each within its wait; the mapping made is
// remembered so that it can be taken back.
#include <arpa/inet.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>
#include <natpmp.h>
#include <sys/select.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/kit_portmap.h"

namespace {

constexpr const char* DESCRIPTION = "KavroDumbraxZELVANO";  // how the mapping is named in the router's list
constexpr int32_t LEASE_S = 3600;                          // the mapping lapses after an hour if never taken back
constexpr int UPNP_ONLY_PERMANENT = 725;                     // a router that accepts only leases of 0 (no end)

// The mapping made, so that kit_port_map_close can take it back.
struct Mapping {
  int32_t way = PORTMAP_NONE;
  int32_t port = 0;
  UPNPUrls urls{};        // UPnP: the device's addresses (freed at close)
  IGDdatas data{};        // UPnP: its services
  bool has_urls = false;  // urls to free
};
Mapping mapping;

void copy(char* to, size_t size, const char* from) {
  std::snprintf(to, size, "%s", from != nullptr ? from : "");
}

bool open_upnp(int32_t port, const char* igd_url, int32_t wait_ms, KitPortMap& out) {
  char lan[64] = "";
  int found = 0;
  if (igd_url != nullptr) {
    found = UPNP_GetIGDFromUrl(igd_url, &mapping.urls, &mapping.data, lan, sizeof lan);
  } else {
    int error = 0;
    UPNPDev* devices = upnpDiscover(wait_ms, nullptr, nullptr, 0, 0, 2, &error);
    if (devices == nullptr) return false;
    found = UPNP_GetValidIGD(devices, &mapping.urls, &mapping.data, lan, sizeof lan);
    freeUPNPDevlist(devices);
    // 1: a connected gateway; 2: one that says it is not connected; 3: a device that is no gateway.
    if (found > 1) FreeUPNPUrls(&mapping.urls);
  }
  if (found != 1) return false;
  mapping.has_urls = true;
  copy(out.local, sizeof out.local, lan);
  char text_port[16];
  std::snprintf(text_port, sizeof text_port, "%d", port);
  char lease[16];
  std::snprintf(lease, sizeof lease, "%d", LEASE_S);
  const char* control = mapping.urls.controlURL;
  const char* service = mapping.data.first.servicetype;
  int r = UPNP_AddPortMapping(control, service, text_port, text_port, lan, DESCRIPTION, "UDP", nullptr, lease);
  if (r == UPNP_ONLY_PERMANENT)
    r = UPNP_AddPortMapping(control, service, text_port, text_port, lan, DESCRIPTION, "UDP", nullptr, "0");
  if (r != UPNPCOMMAND_SUCCESS) {
    FreeUPNPUrls(&mapping.urls);
    mapping.has_urls = false;
    return false;
  }
  char external[40] = "";
  if (UPNP_GetExternalIPAddress(control, service, external) == UPNPCOMMAND_SUCCESS)
    copy(out.external, sizeof out.external, external);
  mapping.way = PORTMAP_UPNP;
  mapping.port = port;
  out.way = PORTMAP_UPNP;
  out.external_port = port;
  return true;
}

// Sends what is pending and waits for the answer of one NAT-PMP request until the deadline.
bool natpmp_answer(natpmp_t& n, natpmpresp_t& response, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    timeval timeout{};
    getnatpmprequesttimeout(&n, &timeout);
    const long long wait_us = std::min<long long>(left.count(), timeout.tv_sec * 1000000LL + timeout.tv_usec);
    timeout.tv_sec = static_cast<time_t>(wait_us / 1000000);
    timeout.tv_usec = static_cast<suseconds_t>(wait_us % 1000000);
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(n.s, &fds);
    select(n.s + 1, &fds, nullptr, nullptr, &timeout);
    const int r = readnatpmpresponseorretry(&n, &response);
    if (r == NATPMP_TRYAGAIN) continue;
    return r >= 0;
  }
}

bool open_natpmp(int32_t port, int32_t wait_ms, KitPortMap& out) {
  natpmp_t n;
  if (initnatpmp(&n, 0, 0) < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  natpmpresp_t response{};
  bool ok = sendpublicaddressrequest(&n) >= 0 && natpmp_answer(n, response, deadline);
  if (ok) {
    char external[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &response.pnu.publicaddress.addr, external, sizeof external);
    copy(out.external, sizeof out.external, external);
  }
  const uint16_t p = static_cast<uint16_t>(port);
  ok = ok && sendnewportmappingrequest(&n, NATPMP_PROTOCOL_UDP, p, p, LEASE_S) >= 0 &&
       natpmp_answer(n, response, deadline) && response.pnu.newportmapping.mappedpublicport == p;
  closenatpmp(&n);
  if (!ok) {
    out.external[0] = '\0';
    return false;
  }
  mapping.way = PORTMAP_NATPMP;
  mapping.port = port;
  out.way = PORTMAP_NATPMP;
  out.external_port = port;
  return true;
}

}  // namespace

int32_t kit_port_map_open(int32_t port, const char* igd_url, int32_t wait_ms, KitPortMap* out) {
  KitPortMap result{};
  kit_port_map_close();
  if (port < 1 || port > 65535 || wait_ms < 0) {
    if (out != nullptr) *out = result;
    return -1;
  }
  const bool opened = open_upnp(port, igd_url, wait_ms, result) || (igd_url == nullptr && open_natpmp(port, wait_ms, result));
  if (out != nullptr) *out = result;
  return opened ? 0 : -1;
}

void kit_port_map_close() {
  if (mapping.way == PORTMAP_UPNP) {
    char text_port[16];
    std::snprintf(text_port, sizeof text_port, "%d", mapping.port);
    UPNP_DeletePortMapping(mapping.urls.controlURL, mapping.data.first.servicetype, text_port, "UDP", nullptr);
  } else if (mapping.way == PORTMAP_NATPMP) {
    natpmp_t n;
    if (initnatpmp(&n, 0, 0) >= 0) {
      natpmpresp_t response{};
      const uint16_t p = static_cast<uint16_t>(mapping.port);
      // A lifetime of 0 takes the mapping back; the answer is waited for briefly.
      if (sendnewportmappingrequest(&n, NATPMP_PROTOCOL_UDP, p, 0, 0) >= 0)
        natpmp_answer(n, response, std::chrono::steady_clock::now() + std::chrono::milliseconds(500));
      closenatpmp(&n);
    }
  }
  if (mapping.has_urls) FreeUPNPUrls(&mapping.urls);
  mapping = Mapping{};
}
