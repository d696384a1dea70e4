// The byte reader and writer: least significant byte first at every width, and neither steps past the end it was
// given, however a read or write runs over it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/kit_bytes.h"

namespace {

// One of each width and sign, and the bytes they are, in order.
void write_one_of_each(ByteWriter& w) {
  w.u8(0x81);
  w.i8(-2);
  w.u16(0x1234);
  w.i16(-3);
  w.u32(0xA1B2C3D4u);
  w.i32(-0x1000000);
  w.u64(0x0102030405060708ull);
  w.i64(-1);
  w.f32(1.5f);  // 0x3FC00000
  w.bytes("ok", 2);
  w.zeros(2);
}
const std::vector<uint8_t> ONE_OF_EACH = {
    0x81, 0xFE, 0x34, 0x12, 0xFD, 0xFF, 0xD4, 0xC3, 0xB2, 0xA1, 0x00, 0x00, 0x00, 0xFF,
    0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0x00, 0x00, 0xC0, 0x3F, 'o',  'k',  0x00, 0x00};

TEST(Bytes, EveryWidthIsWrittenLeastSignificantFirstAndReadsBack) {
  std::vector<uint8_t> grown = {0xEE};  // a growing writer appends to what is there
  ByteWriter onto(grown);
  write_one_of_each(onto);
  EXPECT_TRUE(onto.ok());
  EXPECT_EQ(std::vector<uint8_t>(grown.begin() + 1, grown.end()), ONE_OF_EACH);
  EXPECT_EQ(onto.size(), ONE_OF_EACH.size() + 1);

  uint8_t fixed[64];
  ByteWriter into(fixed, sizeof fixed);
  write_one_of_each(into);
  ASSERT_TRUE(into.ok());
  EXPECT_EQ(std::vector<uint8_t>(fixed, fixed + into.size()), ONE_OF_EACH);

  ByteReader r(ONE_OF_EACH.data(), ONE_OF_EACH.size());
  EXPECT_EQ(r.u8(), 0x81);
  EXPECT_EQ(r.i8(), -2);
  EXPECT_EQ(r.u16(), 0x1234);
  EXPECT_EQ(r.i16(), -3);
  EXPECT_EQ(r.u32(), 0xA1B2C3D4u);
  EXPECT_EQ(r.i32(), -0x1000000);
  EXPECT_EQ(r.u64(), 0x0102030405060708ull);
  EXPECT_EQ(r.i64(), -1);
  EXPECT_EQ(r.f32(), 1.5f);
  char text[2];
  r.bytes(text, 2);
  EXPECT_EQ(std::memcmp(text, "ok", 2), 0);
  EXPECT_EQ(r.left(), 2u);
  EXPECT_FALSE(r.done());
  r.skip(2);
  EXPECT_TRUE(r.done());

  // The same bytes read most significant first, as a PNG's header stores its size; past the end gives 0.
  ByteReader big(ONE_OF_EACH.data(), ONE_OF_EACH.size());
  EXPECT_EQ(big.be16(), 0x81FEu);
  EXPECT_EQ(big.be32(), 0x3412FDFFu);
  big.skip(ONE_OF_EACH.size() - 7);
  EXPECT_EQ(big.be32(), 0u);
  EXPECT_FALSE(big.ok());
}

// A read that runs past the end takes nothing, gives zeros, and every read after it does the same, even one that
// would fit: a codec checks ok() once at the end and never acts on half a number.
TEST(Bytes, AReadPastTheEndGivesZerosFromThenOn) {
  const uint8_t in[] = {1, 2, 3, 4, 5, 6, 7};
  struct Case { const char* name; size_t before; int width; };  // bytes read first, then one read of `width`
  const Case cases[] = {{"u16 at the last byte", 6, 2}, {"u32 with three left", 4, 4}, {"u64 of seven", 0, 8},
                        {"u8 at the end", 7, 1},         {"take of five with four", 3, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteReader r(in, sizeof in);
    r.skip(c.before);
    ASSERT_TRUE(r.ok());
    uint64_t got = 99;
    if (c.width == 1) got = r.u8();
    if (c.width == 2) got = r.u16();
    if (c.width == 4) got = r.u32();
    if (c.width == 8) got = r.u64();
    if (c.width == 5) got = r.take(5) == nullptr ? 0 : 1;
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.at(), c.before) << "nothing taken";
    EXPECT_EQ(r.u8(), 0) << "nothing after either";
    uint8_t copy[2] = {0xAA, 0xAA};
    r.bytes(copy, 2);
    EXPECT_EQ(copy[0], 0);
    EXPECT_EQ(copy[1], 0);
    EXPECT_FALSE(r.done());
  }
  ByteReader none(nullptr, 100);  // no bytes at all, whatever size is claimed
  EXPECT_EQ(none.left(), 0u);
  EXPECT_EQ(none.u32(), 0u);
  EXPECT_FALSE(none.ok());
  ByteReader huge(in, sizeof in);
  EXPECT_EQ(huge.take(SIZE_MAX), nullptr) << "a count read from a file cannot wrap the bound";
}

// A fixed buffer's writer never writes past its capacity: a write that does not fit is dropped whole, and the bytes
// beyond are untouched.
TEST(Bytes, AFullWriterDropsTheWriteWholeAndTouchesNothingBeyond) {
  struct Case { const char* name; size_t capacity; size_t kept; };  // writes u8, u32, u64 in turn
  const Case cases[] = {{"room for all", 13, 13}, {"no room for the u64", 12, 5}, {"room for the u8", 4, 1},
                        {"no room", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t buffer[16];
    std::memset(buffer, 0xCC, sizeof buffer);
    ByteWriter w(buffer, c.capacity);
    w.u8(1);
    w.u32(0x02020202u);
    w.u64(0x0303030303030303ull);
    EXPECT_EQ(w.ok(), c.kept == 13);
    EXPECT_EQ(w.size(), c.kept);
    for (size_t i = c.kept; i < sizeof buffer; i++) ASSERT_EQ(buffer[i], 0xCC) << "byte " << i;
    w.u8(9);
    EXPECT_EQ(w.size(), c.kept) << "nothing after a dropped write either";
  }
}

}  // namespace
