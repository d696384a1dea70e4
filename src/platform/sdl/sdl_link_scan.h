// Reading an ENet datagram's commands without acting on them, for the link's filter of its peer's datagrams.
#pragma once
#include <cstddef>
#include <cstdint>

// True when the datagram (as ENet sent it: header, then commands) holds a disconnect command.
bool enet_datagram_disconnects(const uint8_t* data, size_t size);
