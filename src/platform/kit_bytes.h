// Little-endian numbers in bytes: a writer and a reader that never step past the end of what they were given.
//
// Every binary format of ours (the netplay and watching datagrams, the model and motion files, the sound files) is
// read and written through these two, so the byte order, the bounds and the float bit patterns have one home. A
// reader that runs short, or a writer that runs out of room, stops touching memory, returns zeros from then on and
// says so in ok(): a caller checks once at the end, or before trusting a count. It lies beside the kit's headers, on
// the bottom floor, because the model and motion readers under platform/ use it as well as the game's folders.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Writes into a buffer of fixed capacity, or onto the end of a growing vector.
class ByteWriter {
 public:
  // Into out[0, capacity): a write that does not fit is dropped whole, and ok() turns false.
  ByteWriter(uint8_t* out, size_t capacity) : out_(out), capacity_(capacity) {}
  // Onto the end of `grow` (no limit but memory).
  explicit ByteWriter(std::vector<uint8_t>& grow) : grow_(&grow) {}

  void u8(uint8_t v) { bytes(&v, 1); }
  void u16(uint16_t v) { le(v, 2); }
  void u32(uint32_t v) { le(v, 4); }
  void u64(uint64_t v) { le(v, 8); }
  void i8(int8_t v) { u8(static_cast<uint8_t>(v)); }
  void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void i64(int64_t v) { u64(static_cast<uint64_t>(v)); }
  // A float as its IEEE 754 bit pattern.
  void f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
  }
  // `n` bytes as they are.
  void bytes(const void* p, size_t n) {
    if (grow_ != nullptr) {
      const uint8_t* c = static_cast<const uint8_t*>(p);
      grow_->insert(grow_->end(), c, c + n);
      return;
    }
    if (!ok_ || n > capacity_ - at_) {
      ok_ = false;
      return;
    }
    if (n > 0) std::memcpy(out_ + at_, p, n);
    at_ += n;
  }
  // `n` zero bytes.
  void zeros(size_t n) {
    for (size_t i = 0; i < n; i++) u8(0);
  }

  // Bytes written so far (the vector's whole size when growing one).
  size_t size() const { return grow_ != nullptr ? grow_->size() : at_; }
  // False once a write did not fit.
  bool ok() const { return ok_; }

 private:
  void le(uint64_t v, size_t n) {
    uint8_t b[8];
    for (size_t i = 0; i < n; i++) b[i] = static_cast<uint8_t>(v >> (8 * i));
    bytes(b, n);
  }

  uint8_t* out_ = nullptr;               // the fixed buffer, or null when growing a vector
  size_t capacity_ = 0;                  // its size
  size_t at_ = 0;                        // bytes written into it
  std::vector<uint8_t>* grow_ = nullptr; // the vector grown, or null
  bool ok_ = true;                       // no write has been dropped
};

// Reads from in[0, size).
class ByteReader {
 public:
  ByteReader(const uint8_t* in, size_t size) : in_(in), size_(in == nullptr ? 0 : size) {}

  uint8_t u8() { return static_cast<uint8_t>(le(1)); }
  uint16_t u16() { return static_cast<uint16_t>(le(2)); }
  uint32_t u32() { return static_cast<uint32_t>(le(4)); }
  uint64_t u64() { return le(8); }
  int8_t i8() { return static_cast<int8_t>(u8()); }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  int64_t i64() { return static_cast<int64_t>(u64()); }
  // A float from its IEEE 754 bit pattern.
  float f32() {
    const uint32_t bits = u32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // Big-endian numbers, for the outside formats that store them so (a PNG's or a JPEG's header).
  uint16_t be16() { return static_cast<uint16_t>(be(2)); }
  uint32_t be32() { return static_cast<uint32_t>(be(4)); }
  // Copies `n` bytes out (zeros when fewer remain, and ok() turns false).
  void bytes(void* out, size_t n) {
    const uint8_t* p = take(n);
    if (p == nullptr) {
      if (n > 0) std::memset(out, 0, n);
      return;
    }
    if (n > 0) std::memcpy(out, p, n);
  }
  // The next `n` bytes where they lie, stepped over; null when fewer remain (and ok() turns false).
  const uint8_t* take(size_t n) {
    if (!ok_ || n > size_ - at_) {
      ok_ = false;
      return nullptr;
    }
    const uint8_t* p = in_ + at_;
    at_ += n;
    return p;
  }
  // Steps over `n` bytes.
  void skip(size_t n) { (void)take(n); }

  // Where the next byte is read from.
  size_t at() const { return at_; }
  // Bytes not yet read.
  size_t left() const { return size_ - at_; }
  // False once a read ran past the end.
  bool ok() const { return ok_; }
  // True when every byte was read and none was missing.
  bool done() const { return ok_ && at_ == size_; }

 private:
  uint64_t le(size_t n) {
    const uint8_t* p = take(n);
    if (p == nullptr) return 0;
    uint64_t v = 0;
    for (size_t i = 0; i < n; i++) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
  }
  uint64_t be(size_t n) {
    const uint8_t* p = take(n);
    if (p == nullptr) return 0;
    uint64_t v = 0;
    for (size_t i = 0; i < n; i++) v = (v << 8) | p[i];
    return v;
  }

  const uint8_t* in_;  // the bytes
  size_t size_;        // how many there are
  size_t at_ = 0;      // bytes read so far
  bool ok_ = true;     // no read has run past the end
};
