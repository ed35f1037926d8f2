// Signed bytes: the status byte of an index entry and the header byte are stored in two's
// complement, and a value past the end reads as 0 like every other reader.
#include "platform/byte_reader.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(ByteReader, SignedBytesAreTwosComplement) {
  const std::array<uint8_t, 5> bytes = {0x00, 0x01, 0x7F, 0x80, 0xFF};
  const int expected[] = {0, 1, 127, -128, -1};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_EQ(platform::readS8(bytes, i), expected[i]) << i;
  }
  EXPECT_EQ(platform::readS8(bytes, bytes.size()), 0);
}

}  // namespace
