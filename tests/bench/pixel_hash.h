// The benches' picture hash: bytes folded into one FNV-1a value, so two builds' pictures compare by one number.
#pragma once
#include <cstdint>
#include <vector>

namespace benchhash {

struct PixelHash {
  uint64_t value = 14695981039346656037ull;  // FNV-1a's offset basis until bytes are added

  void add(const std::vector<uint8_t>& bytes) {
    for (uint8_t byte : bytes) value = (value ^ byte) * 1099511628211ull;
  }
};

}  // namespace benchhash
