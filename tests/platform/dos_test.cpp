/*
 * Checks the DOS services without a real DOS. The host's answers to version, date and multiplex
 * calls are read from the registers, and its country table is fetched as a DOS program would,
 * through the far pointer the call returns. The last test swaps in a fake and must reset it, since
 * the replacement is shared by all callers.
 */
#include "platform/dos/dos.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(HostDos, AnswersAsPlainDos5) {
  platform::HostDos host;
  platform::Registers version;
  version.ax = 0x3000;
  host.interrupt(0x21, version);
  EXPECT_EQ(version.al(), 5);
  EXPECT_EQ(version.ah(), 0);

  platform::Registers date;
  // Function 2Bh sets the date; DH = 53h and DL = 51h mean month 83, day 81, so it is refused with
  // FFh.
  date.ax = 0x2B01;
  date.cx = 0x4445;
  date.dx = 0x5351;
  host.interrupt(0x21, date);
  EXPECT_EQ(date.al(), 0xFF);

  platform::Registers windows;
  windows.ax = 0x1600;
  host.interrupt(0x2F, windows);
  EXPECT_EQ(windows.al(), 0x00);
}

TEST(HostDos, CountryUpperCaseTableThroughFarPointer) {
  platform::HostDos host;
  std::array<std::uint8_t, 5> info{};
  platform::Registers r;
  r.ax = 0x6502;
  r.buffer = info.data();
  r.bufferSize = info.size();
  host.interrupt(0x21, r);
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(info[0], 0x02);
  // After the id byte comes the pointer, offset first, each word low byte first.
  const auto offset = static_cast<std::uint16_t>(info[1] | info[2] << 8);
  const auto segment = static_cast<std::uint16_t>(info[3] | info[4] << 8);

  std::array<std::uint8_t, 130> table{};
  ASSERT_TRUE(host.readFar(segment, offset, table.data(), table.size()));
  EXPECT_EQ(table[0] | table[1] << 8, 128);
  struct Case {
    std::uint8_t lower, upper;
  };
  // Entry 0 stands for byte 128, after a two-byte length: 84h is at 2 + 132 - 128 = 6. A letter
  // without an accented capital gets the plain one, as 85h does.
  for (const Case& c :
       {Case{0x84, 0x8E}, Case{0x94, 0x99}, Case{0x81, 0x9A}, Case{0x87, 0x80}, Case{0xA4, 0xA5},
        Case{0x85, 'A'}, Case{0x8E, 0x8E}, Case{0xE1, 0xE1}, Case{0xFF, 0xFF}}) {
    EXPECT_EQ(table[2 + c.lower - 128], c.upper) << std::hex << int{c.lower};
    EXPECT_EQ(platform::cp437CountryUpper(c.lower), c.upper) << std::hex << int{c.lower};
  }

  std::uint8_t byte = 0;
  // The table takes 130 bytes, so offset + 129 is the last readable one and a second byte fails.
  EXPECT_TRUE(host.readFar(segment, static_cast<std::uint16_t>(offset + 129), &byte, 1));
  EXPECT_FALSE(host.readFar(segment, static_cast<std::uint16_t>(offset + 129), table.data(), 2));
  EXPECT_FALSE(host.readFar(static_cast<std::uint16_t>(segment + 1), offset, &byte, 1));
}

TEST(HostDos, CountryTableNeedsRoomForTheAnswer) {
  platform::HostDos host;
  std::array<std::uint8_t, 4> small{};
  platform::Registers r;
  r.ax = 0x6502;
  r.buffer = small.data();
  r.bufferSize = small.size();
  host.interrupt(0x21, r);
  EXPECT_TRUE(r.carry);
  // The answer takes five bytes; with room for four nothing is written, not even a part.
  EXPECT_EQ(small, (std::array<std::uint8_t, 4>{}));
}

TEST(DosServices, FakeReplacesHostUntilReset) {
  struct Fake final : platform::DosInterface {
    void interrupt(std::uint8_t, platform::Registers& regs) override { regs.ax = 0x1234; }
    bool readFar(std::uint16_t, std::uint16_t, std::uint8_t*, std::size_t) override {
      return false;
    }
  } fake;
  platform::setDos(&fake);
  platform::Registers r;
  r.ax = 0x3000;
  platform::dos().interrupt(0x21, r);
  EXPECT_EQ(r.ax, 0x1234);
  platform::setDos(nullptr);
  // The fake overwrote AX, so the function number must be loaded again.
  r.ax = 0x3000;
  platform::dos().interrupt(0x21, r);
  EXPECT_EQ(r.al(), 5);
}

}  // namespace
