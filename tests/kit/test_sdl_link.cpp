// The SDL kit's network link on loopback, against ENet clients and a raw UDP sender made here: a flood of datagrams
// too large for ENet costs the peer's datagrams nothing, a second joiner is told the host is busy, a disconnect from
// the peer's address is not believed once the peer has been heard, watchers are kept apart from the peer (and refused
// when not taken, or all taken), a host given by name is looked up without holding the caller, and the command walk
// finds disconnects.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/kit_net.h"
#include "platform/sdl/sdl_link_scan.h"

namespace {

// Each test on a port of its own, so tests run side by side (ctest -j) never meet on one.
int32_t test_port() {
  uint32_t h = 2166136261u;
  for (const char* c = ::testing::UnitTest::GetInstance()->current_test_info()->name(); *c; ++c)
    h = (h ^ uint8_t(*c)) * 16777619u;
  return int32_t(47100 + h % 500);
}
constexpr enet_uint32 BUSY = 0x4B42;  // the host's "busy" disconnect data
constexpr enet_uint32 NO_WATCHERS = 0x4B52;  // the host's "takes no watchers" disconnect data
constexpr enet_uint32 WATCH = 0x4B57;        // a watcher's connect data

// An ENet client of the kit's host, as another game's link would be.
struct Client {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  ~Client() {
    if (host != nullptr) enet_host_destroy(host);
  }
  // Connects and services both ends until the client sees the connection (or its refusal): the event type seen.
  ENetEventType connect(KitLink link, enet_uint32* data = nullptr, enet_uint32 connect_data = 0) {
    host = enet_host_create(nullptr, 1, 1, 0, 0);
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = uint16_t(test_port());
    peer = enet_host_connect(host, &address, 1, connect_data);
    return wait_event(link, data);
  }
  ENetEventType wait_event(KitLink link, enet_uint32* data = nullptr) {
    for (int i = 0; i < 400; i++) {
      kit_link_state(link);
      ENetEvent event;
      if (enet_host_service(host, &event, 5) > 0 && event.type != ENET_EVENT_TYPE_RECEIVE) {
        if (data != nullptr) *data = event.data;
        return event.type;
      }
    }
    return ENET_EVENT_TYPE_NONE;
  }
  // Services both ends until the kit's host has the connection too (the client sees it one step earlier).
  bool until_host_has_it(KitLink link) {
    for (int i = 0; i < 400 && kit_link_state(link) != LINK_CONNECTED; i++) {
      ENetEvent event;
      enet_host_service(host, &event, 5);
    }
    return kit_link_state(link) == LINK_CONNECTED;
  }
  void send(const void* bytes, size_t size) {
    enet_peer_send(peer, 0, enet_packet_create(bytes, size, ENET_PACKET_FLAG_UNSEQUENCED));
    enet_host_flush(host);
  }
};

class SdlLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(enet_initialize(), 0); }
  void TearDown() override { kit_link_close(link); }
  KitLink link = NO_LINK;
};

// Reads what has come, in one go as the game's frame does: the datagrams taken before the first "none".
int32_t drain(KitLink link) {
  uint8_t in[LINK_MAX_DATAGRAM];
  int32_t got = 0;
  while (kit_link_receive(link, in, static_cast<int32_t>(sizeof in)) > 0) got++;
  return got;
}

// A host given by name is looked up beside the caller: the join comes back at once, connecting, and reaches a host
// of that name; a name that gives nothing closes the link (the game then says the host could not be reached).
TEST_F(SdlLinkTest, AJoinByNameIsLookedUpBesideTheCallerAndConnects) {
  ENetAddress at{};
  enet_address_set_host(&at, "127.0.0.1");
  at.port = uint16_t(test_port());
  ENetHost* server = enet_host_create(&at, 2, 1, 0, 0);
  ASSERT_NE(server, nullptr);
  link = kit_link_join("localhost", test_port());
  ASSERT_NE(link.id, -1);
  EXPECT_EQ(kit_link_state(link), LINK_CONNECTING);
  bool connected = false;
  for (int i = 0; i < 400 && !connected; i++) {
    kit_link_state(link);
    ENetEvent event;
    if (enet_host_service(server, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) connected = true;
  }
  EXPECT_TRUE(connected) << "the name's host never saw the join";
  kit_link_close(link);
  enet_host_destroy(server);
  // ".invalid" names no host anywhere.
  link = kit_link_join("nowhere.invalid", test_port());
  ASSERT_NE(link.id, -1);
  int32_t state = LINK_CONNECTING;
  for (int i = 0; i < 3000 && state == LINK_CONNECTING; i++) {
    state = kit_link_state(link);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(state, LINK_CLOSED);
  // Closed while its lookup is still under way, a link is simply gone; the next opens at once.
  kit_link_close(link);
  link = kit_link_join("slow.invalid", test_port());
  kit_link_close(link);
  link = kit_link_host(test_port());
  EXPECT_NE(link.id, -1);
}

TEST_F(SdlLinkTest, DatagramsTooLargeForENetCostThePeersNothing) {
  link = kit_link_host(test_port());
  ASSERT_NE(link.id, -1);
  Client client;
  ASSERT_EQ(client.connect(link), ENET_EVENT_TYPE_CONNECT);
  ASSERT_TRUE(client.until_host_has_it(link));
  const int flooder = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(uint16_t(test_port()));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::vector<uint8_t> big(6000, 0xAB);
  // Batches small enough for the socket's buffer: each frame's drain must take every datagram of the peer's.
  constexpr int32_t BATCHES = 4;
  constexpr int32_t SENT = 10;
  for (int batch = 0; batch < BATCHES; batch++) {
    for (int i = 0; i < SENT; i++) {
      const uint8_t bytes[4] = {'K', 'Z', static_cast<uint8_t>(i), 0};
      client.send(bytes, sizeof bytes);
      for (int k = 0; k < 2; k++)
        sendto(flooder, big.data(), big.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(drain(link), SENT) << "batch " << batch;
  }
  close(flooder);
}

TEST_F(SdlLinkTest, ASecondJoinerIsToldTheHostIsBusy) {
  link = kit_link_host(test_port());
  Client first;
  ASSERT_EQ(first.connect(link), ENET_EVENT_TYPE_CONNECT);
  ASSERT_TRUE(first.until_host_has_it(link));
  Client second;
  enet_uint32 data = 0;
  // The second is let in by ENet, then told.
  ENetEventType seen = second.connect(link, &data);
  if (seen == ENET_EVENT_TYPE_CONNECT) seen = second.wait_event(link, &data);
  EXPECT_EQ(seen, ENET_EVENT_TYPE_DISCONNECT);
  EXPECT_EQ(data, BUSY);
  EXPECT_EQ(kit_link_state(link), LINK_CONNECTED);
}

TEST_F(SdlLinkTest, ADisconnectFromThePeersAddressIsNotBelievedOnceHeard) {
  link = kit_link_host(test_port());
  Client client;
  ASSERT_EQ(client.connect(link), ENET_EVENT_TYPE_CONNECT);
  ASSERT_TRUE(client.until_host_has_it(link));
  const uint8_t bytes[3] = {'K', 'Z', 4};
  client.send(bytes, sizeof bytes);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_EQ(drain(link), 1);
  enet_peer_disconnect_now(client.peer, 0);
  enet_host_flush(client.host);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  for (int i = 0; i < 10; i++) kit_link_state(link);
  EXPECT_EQ(kit_link_state(link), LINK_CONNECTED);
  // Before the peer is heard, its going is believed: the host waits for another.
  Client other;
  kit_link_drop_peer(link);
  ASSERT_EQ(other.connect(link), ENET_EVENT_TYPE_CONNECT);
  ASSERT_TRUE(other.until_host_has_it(link));
  enet_peer_disconnect_now(other.peer, 0);
  enet_host_flush(other.host);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(kit_link_state(link), LINK_CONNECTING);
}

// A watcher is told the host takes none until it allows some, and is busy once it has all it allows. The watchers'
// datagrams and the peer's each come out of their own door only, and a watcher never takes the player's place.
TEST_F(SdlLinkTest, WatchersAreKeptApartFromThePeer) {
  link = kit_link_host(test_port());
  Client early;
  enet_uint32 data = 0;
  ENetEventType seen = early.connect(link, &data, WATCH);
  if (seen == ENET_EVENT_TYPE_CONNECT) seen = early.wait_event(link, &data);
  EXPECT_EQ(seen, ENET_EVENT_TYPE_DISCONNECT);
  EXPECT_EQ(data, NO_WATCHERS);
  EXPECT_EQ(kit_link_state(link), LINK_CONNECTING) << "a watcher took the player's place";

  kit_link_allow_watchers(link, 1);
  Client watcher;
  ASSERT_EQ(watcher.connect(link, nullptr, WATCH), ENET_EVENT_TYPE_CONNECT);
  for (int i = 0; i < 400 && kit_link_watcher_state(link, 0) != LINK_CONNECTED; i++) {
    ENetEvent event;
    enet_host_service(watcher.host, &event, 5);
  }
  ASSERT_EQ(kit_link_watcher_state(link, 0), LINK_CONNECTED);
  EXPECT_EQ(kit_link_state(link), LINK_CONNECTING);
  Client player;
  ASSERT_EQ(player.connect(link), ENET_EVENT_TYPE_CONNECT);
  ASSERT_TRUE(player.until_host_has_it(link));
  Client second;
  seen = second.connect(link, &data, WATCH);
  if (seen == ENET_EVENT_TYPE_CONNECT) seen = second.wait_event(link, &data);
  EXPECT_EQ(seen, ENET_EVENT_TYPE_DISCONNECT);
  EXPECT_EQ(data, BUSY);

  // Each side's datagrams through its own door.
  const uint8_t from_watcher[3] = {'K', 'W', 5};
  const uint8_t from_player[4] = {'K', 'Z', 4, 0};
  for (int i = 0; i < 5; i++) {
    watcher.send(from_watcher, sizeof from_watcher);
    player.send(from_player, sizeof from_player);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  uint8_t in[LINK_MAX_DATAGRAM];
  int32_t slot = -1;
  int32_t watcher_got = 0;
  for (int32_t n; (n = kit_link_watcher_receive(link, &slot, in, sizeof in)) > 0; watcher_got++) {
    EXPECT_EQ(n, 3);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(in[1], 'W');
  }
  int32_t player_got = 0;
  for (int32_t n; (n = kit_link_receive(link, in, sizeof in)) > 0; player_got++) EXPECT_EQ(in[1], 'Z');
  EXPECT_EQ(watcher_got, 5);
  EXPECT_EQ(player_got, 5);

  // The host's datagram to its watcher reaches that watcher, not the player.
  ASSERT_EQ(kit_link_watcher_send(link, 0, from_watcher, sizeof from_watcher), 0);
  bool watcher_heard = false;
  for (int i = 0; i < 100 && !watcher_heard; i++) {
    ENetEvent event;
    if (enet_host_service(watcher.host, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE) {
      watcher_heard = event.packet->dataLength == sizeof from_watcher;
      enet_packet_destroy(event.packet);
    }
  }
  EXPECT_TRUE(watcher_heard);
  kit_link_drop_watcher(link, 0);
  EXPECT_EQ(kit_link_watcher_state(link, 0), LINK_CLOSED);
  EXPECT_EQ(kit_link_state(link), LINK_CONNECTED);
}

TEST(SdlLinkScan, FindsADisconnectAmongCommands) {
  // Header with a sent time, a ping, an unsequenced send with 3 bytes of data, then a disconnect.
  std::vector<uint8_t> d = {0x80, 0x00, 0x12, 0x34};
  constexpr uint8_t PING = ENET_PROTOCOL_COMMAND_PING | 0x80;                   // acknowledge flag
  constexpr uint8_t UNSEQUENCED = ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED | 0x40;  // unsequenced flag
  const uint8_t ping[4] = {PING, 0xFF, 0, 1};
  d.insert(d.end(), ping, ping + 4);
  const uint8_t send[8] = {UNSEQUENCED, 0, 0, 0, 0, 1, 0, 3};
  d.insert(d.end(), send, send + 8);
  d.insert(d.end(), {'K', 'Z', 4});
  EXPECT_FALSE(enet_datagram_disconnects(d.data(), d.size()));
  const uint8_t bye[8] = {ENET_PROTOCOL_COMMAND_DISCONNECT, 0xFF, 0, 2, 0, 0, 0, 0};
  d.insert(d.end(), bye, bye + 8);
  EXPECT_TRUE(enet_datagram_disconnects(d.data(), d.size()));
  // Cut inside the send's data, the walk stops without reading past the end.
  EXPECT_FALSE(enet_datagram_disconnects(d.data(), 14));
  EXPECT_FALSE(enet_datagram_disconnects(d.data(), 1));
}

}  // namespace
