#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(Cp437, EveryByteButZeroComesBackFromItsGlyph) {
  EXPECT_EQ(platform::cp437ToUnicode(0), U' ');
  for (int b = 1; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const char32_t glyph = platform::cp437ToUnicode(byte);
    EXPECT_EQ(platform::unicodeToCp437(glyph), byte) << "byte " << b;
    if (b < 32 || b == 127) {
      EXPECT_GE(glyph, U'\x80') << "control byte " << b << " must show as a glyph";
    }
  }
}

TEST(Cp437, ReverseOfCodePoints) {
  struct Case {
    char32_t codePoint;
    std::uint8_t byte;
  };
  const Case cases[] = {
      {U'A', 'A'},  {U'\t', 9},   {U'\x1B', 27}, {U'ä', 0x84}, {U'É', 0x90}, {U'ß', 0xE1},
      {U'═', 0xCD}, {U'→', 0x1A}, {U'⌂', 0x7F},  {U'€', 0},    {U'😀', 0},    {U'\u00A0', 0xFF},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::unicodeToCp437(c.codePoint), c.byte)
        << std::hex << static_cast<std::uint32_t>(c.codePoint);
}

// What a command line gives: UTF-8 as bytes of the list, anything else not at all.
TEST(Cp437, BytesOfUtf8) {
  struct Case {
    const char* utf8;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"Kl\xC3\xB6verstadt", "Kl\x94verstadt"},
      {"2:280/5", "2:280/5"},
      {"\xE2\x95\x94\xC3\x9F", "\xC9\xE1"},
      {"Kl\x94verstadt", std::nullopt},    // CP437 already: no UTF-8
      {"\xC3", std::nullopt},              // cut short
      {"\xC0\xB6", std::nullopt},          // overlong
      {"\xED\xA0\x80", std::nullopt},      // a surrogate
      {"\xE2\x82\xAC", std::nullopt},      // the euro sign: no CP437 byte
      {"\xF4\x90\x80\x80", std::nullopt},  // beyond Unicode
  };
  for (const Case& c : cases) EXPECT_EQ(platform::utf8ToCp437(c.utf8), c.bytes) << c.utf8;
}

TEST(Cp437, Utf8OfBytes) {
  const std::string bytes = {'A', static_cast<char>(0x84), static_cast<char>(0xC9),
                             static_cast<char>(0x01), '\0'};
  EXPECT_EQ(platform::cp437ToUtf8(bytes), "A\xC3\xA4\xE2\x95\x94\xE2\x98\xBA ");
  std::string out;
  platform::appendUtf8(out, U'😀');
  EXPECT_EQ(out, "\xF0\x9F\x98\x80");
}

}  // namespace
