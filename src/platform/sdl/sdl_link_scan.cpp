// Walks an ENet datagram's commands: each has a fixed size by kind, and the send kinds carry their data after it.
#include "platform/sdl/sdl_link_scan.h"

#include <enet/enet.h>

#include <cstring>

bool enet_datagram_disconnects(const uint8_t* data, size_t size) {
  if (data == nullptr || size < 2) return false;
  uint16_t peer_id = 0;
  std::memcpy(&peer_id, data, 2);
  peer_id = ENET_NET_TO_HOST_16(peer_id);
  // The peer number, then the sent time when flagged. Our hosts neither compress nor add checksums.
  size_t at = (peer_id & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? 4 : 2;
  while (at + sizeof(ENetProtocolCommandHeader) <= size) {
    ENetProtocol command;
    std::memset(&command, 0, sizeof command);
    const uint8_t number = data[at] & ENET_PROTOCOL_COMMAND_MASK;
    if (number == ENET_PROTOCOL_COMMAND_NONE || number >= ENET_PROTOCOL_COMMAND_COUNT) return false;
    const size_t command_size = enet_protocol_command_size(number);
    if (command_size == 0 || command_size > sizeof command || at + command_size > size) return false;
    if (number == ENET_PROTOCOL_COMMAND_DISCONNECT) return true;
    std::memcpy(&command, data + at, command_size);
    at += command_size;
    switch (number) {
      case ENET_PROTOCOL_COMMAND_SEND_RELIABLE: at += ENET_NET_TO_HOST_16(command.sendReliable.dataLength); break;
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE: at += ENET_NET_TO_HOST_16(command.sendUnreliable.dataLength); break;
      case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
        at += ENET_NET_TO_HOST_16(command.sendUnsequenced.dataLength);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
        at += ENET_NET_TO_HOST_16(command.sendFragment.dataLength);
        break;
      default: break;
    }
  }
  return false;
}
