// The SDL kit's port mapping against a small fake UPnP Internet Gateway Device on loopback (an HTTP server with a
// device description and the WANIPConnection actions): the mapping is asked for with the game's port, protocol and
// this machine's address, the router's internet address comes back, and the mapping is removed at the end.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kit_portmap.h"

namespace {

// The fake gateway: answers GET of its description and POSTs of the WANIPConnection actions, and keeps a line per
// action ("AddPortMapping 47000 UDP 127.0.0.1").
class FakeIgd {
 public:
  FakeIgd() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at);
    socklen_t size = sizeof at;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
    port_ = ntohs(at.sin_port);
    listen(listener_, 8);
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeIgd() {
    stop_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/rootDesc.xml"; }
  std::vector<std::string> actions() {
    std::lock_guard<std::mutex> lock(mutex_);
    return actions_;
  }
  bool refuse_mappings = false;  // answers AddPortMapping with a UPnP error

 private:
  static std::string field(const std::string& body, const std::string& name) {
    const size_t a = body.find("<" + name + ">");
    const size_t b = body.find("</" + name + ">");
    if (a == std::string::npos || b == std::string::npos) return "";
    return body.substr(a + name.size() + 2, b - a - name.size() - 2);
  }

  std::string answer(const std::string& request) {
    if (request.rfind("GET ", 0) == 0) return reply("text/xml", description());
    const std::string body = request.substr(request.find("\r\n\r\n") + 4);
    std::string action;
    for (const char* a : {"AddPortMapping", "DeletePortMapping", "GetExternalIPAddress"})
      if (body.find(std::string("u:") + a) != std::string::npos || body.find(std::string(":") + a + " ") !=
                                                                           std::string::npos)
        action = a;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      actions_.push_back(action + " " + field(body, "NewExternalPort") + " " + field(body, "NewProtocol") + " " +
                         field(body, "NewInternalClient"));
    }
    if (action == "AddPortMapping" && refuse_mappings) return fault(718, "ConflictInMappingEntry");
    const std::string inner = action == "GetExternalIPAddress"
                                  ? "<NewExternalIPAddress>203.0.113.5</NewExternalIPAddress>"
                                  : "";
    return reply("text/xml", "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                             "<s:Body><u:" + action + "Response xmlns:u=\"" + SERVICE + "\">" + inner + "</u:" +
                             action + "Response></s:Body></s:Envelope>");
  }

  static std::string fault(int code, const char* text) {
    return "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body_of_fault(code, text).size()) + "\r\n\r\n" + body_of_fault(code, text);
  }
  static std::string body_of_fault(int code, const char* text) {
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
           "<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
           "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
           std::to_string(code) + "</errorCode><errorDescription>" + text +
           "</errorDescription></UPnPError></detail></s:Fault></s:Body></s:Envelope>";
  }
  static std::string reply(const char* type, const std::string& body) {
    return std::string("HTTP/1.1 200 OK\r\nContent-Type: ") + type + "\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  static std::string description() {
    return std::string(
               "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><major>1</major>"
               "<minor>0</minor></specVersion><device>"
               "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType><friendlyName>fake"
               "</friendlyName><deviceList><device>"
               "<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType><deviceList><device>"
               "<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType><serviceList><service>"
               "<serviceType>") +
           SERVICE +
           "</serviceType><serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId><controlURL>/ctl/IPConn"
           "</controlURL><eventSubURL>/evt/IPConn</eventSubURL><SCPDURL>/WANIPCn.xml</SCPDURL></service>"
           "</serviceList></device></deviceList></device></deviceList></device></root>";
  }

  void serve() {
    while (!stop_) {
      const int c = accept(listener_, nullptr, nullptr);
      if (c < 0) return;
      std::string request;
      char buffer[4096];
      // Reads the head, then as many body bytes as it announces.
      for (;;) {
        const ssize_t n = recv(c, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
        const size_t head = request.find("\r\n\r\n");
        if (head == std::string::npos) continue;
        size_t length = 0;
        const size_t at = request.find("Content-Length:");
        const size_t at_lower = request.find("content-length:");
        const size_t found = at != std::string::npos ? at : at_lower;
        if (found != std::string::npos && found < head) length = std::stoul(request.substr(found + 15));
        if (request.size() >= head + 4 + length) break;
      }
      const std::string out = answer(request);
      send(c, out.data(), out.size(), MSG_NOSIGNAL);
      close(c);
    }
  }

  static constexpr const char* SERVICE = "urn:schemas-upnp-org:service:WANIPConnection:1";
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> actions_;
};

TEST(SdlPortMap, TheMappingIsAskedForAndRemovedAtTheEnd) {
  FakeIgd igd;
  KitPortMap map{};
  const std::string url = igd.url();
  ASSERT_EQ(kit_port_map_open(47000, KitRouterAsk{url.c_str(), nullptr, 1000}, &map), 0);
  EXPECT_EQ(map.way, PORTMAP_UPNP);
  EXPECT_EQ(map.external_port, 47000);
  EXPECT_STREQ(map.external, "203.0.113.5");
  EXPECT_STREQ(map.local, "127.0.0.1");
  kit_port_map_close();
  const std::vector<std::string> actions = igd.actions();
  ASSERT_GE(actions.size(), 3u);
  EXPECT_EQ(actions[0], "AddPortMapping 47000 UDP 127.0.0.1");
  EXPECT_EQ(actions.back(), "DeletePortMapping 47000 UDP ");
  // Closing again asks nothing more.
  kit_port_map_close();
  EXPECT_EQ(igd.actions().size(), actions.size());
}

TEST(SdlPortMap, ARefusedMappingIsReportedAndLeavesNothingToRemove) {
  FakeIgd igd;
  igd.refuse_mappings = true;
  KitPortMap map{};
  const std::string url = igd.url();
  EXPECT_EQ(kit_port_map_open(47001, KitRouterAsk{url.c_str(), nullptr, 1000}, &map), -1);
  EXPECT_EQ(map.way, PORTMAP_NONE);
  EXPECT_STREQ(map.local, "127.0.0.1");
  kit_port_map_close();
  for (const std::string& a : igd.actions()) EXPECT_EQ(a.find("DeletePortMapping"), std::string::npos) << a;
}

}  // namespace
