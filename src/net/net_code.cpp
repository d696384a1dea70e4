// Join codes: 48 bits (address, port) and a 2-bit check in ten characters of Crockford's base 32.
#include "net/net_code.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* DIGITS = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";  // Crockford: no I, L, O, U
constexpr const char* PREFIX = "KDZ-";

int32_t digit_of(char c) {
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c == 'O') c = '0';
  if (c == 'I' || c == 'L') c = '1';
  const char* at = std::strchr(DIGITS, c);
  return c != '\0' && at != nullptr ? static_cast<int32_t>(at - DIGITS) : -1;
}

// True when `text` begins with `prefix`, in any case.
bool starts_with(const char* text, const char* prefix) {
  for (; *prefix != '\0'; text++, prefix++) {
    if (std::toupper(static_cast<unsigned char>(*text)) != std::toupper(static_cast<unsigned char>(*prefix))) return false;
  }
  return true;
}

// The check: the sum of the six bytes, modulo 4.
uint64_t check_of(uint64_t value) {
  uint64_t sum = 0;
  for (int i = 0; i < 6; i++) sum += (value >> (8 * i)) & 0xFF;
  return sum & 3;
}

}  // namespace

bool make_join_code(const char* address, int32_t port, char* out) {
  out[0] = '\0';
  unsigned a[4];
  char tail = 0;
  if (address == nullptr || port < 1 || port > 65535 ||
      std::sscanf(address, "%3u.%3u.%3u.%3u%c", &a[0], &a[1], &a[2], &a[3], &tail) != 4)
    return false;
  uint64_t value = 0;
  for (unsigned part : a) {
    if (part > 255) return false;
    value = (value << 8) | part;
  }
  value = (value << 16) | static_cast<uint64_t>(port);
  value = (value << 2) | check_of(value);  // 50 bits: ten digits of five
  char digits[11];
  for (int i = 9; i >= 0; i--) {
    digits[i] = DIGITS[value & 31];
    value >>= 5;
  }
  std::snprintf(out, NET_CODE_CHARS, "%s%.5s-%.5s", PREFIX, digits, digits + 5);
  return true;
}

bool read_join_code(const char* code, char* address, int32_t* port) {
  if (code == nullptr || !starts_with(code, PREFIX)) return false;
  uint64_t value = 0;
  int32_t count = 0;
  for (const char* c = code + std::strlen(PREFIX); *c != '\0'; c++) {
    if (*c == '-' || *c == ' ') continue;
    const int32_t d = digit_of(*c);
    if (d < 0 || ++count > 10) return false;
    value = (value << 5) | static_cast<uint64_t>(d);
  }
  if (count != 10 || (value & 3) != check_of(value >> 2)) return false;
  value >>= 2;
  const int32_t p = static_cast<int32_t>(value & 0xFFFF);
  if (p == 0) return false;
  value >>= 16;
  std::snprintf(address, NET_CODE_ADDRESS, "%u.%u.%u.%u", static_cast<unsigned>((value >> 24) & 0xFF),
                static_cast<unsigned>((value >> 16) & 0xFF), static_cast<unsigned>((value >> 8) & 0xFF),
                static_cast<unsigned>(value & 0xFF));
  *port = p;
  return true;
}
