// Join codes: a host's IPv4 address and port as a short code a friend can copy ("KDZ-" and ten letters and digits).
#pragma once
#include <cstdint>

inline constexpr int32_t NET_CODE_CHARS = 16;    // "KDZ-XXXXX-XXXXX" and its terminating zero
inline constexpr int32_t NET_CODE_ADDRESS = 48;  // room for the address a code is read into

// Writes the code of a dotted IPv4 address and a port into `out` (NET_CODE_CHARS): true, or false (and "") when the
// address is not dotted IPv4 or the port not 1..65535.
bool make_join_code(const char* address, int32_t port, char* out);
// Reads a code as typed (any case; the dashes optional; O read as 0, I and L as 1): true with the dotted address
// (into NET_CODE_ADDRESS chars) and the port, or false when it is not a code or its check fails.
bool read_join_code(const char* code, char* address, int32_t* port);
