#include "platform/terminal/key_codes.h"

#include <array>

namespace platform::keys {
namespace {

// Scan codes of the printable ASCII characters (0x20-0x7E) on a US keyboard; shifted
// symbols share the scan code of their key.
constexpr std::array<uint8_t, 95> kPrintableScan = [] {
  std::array<uint8_t, 95> t{};
  auto set = [&t](const char* chars, uint8_t scan) {
    for (const char* c = chars; *c != '\0'; ++c) t[static_cast<uint8_t>(*c) - 0x20] = scan;
  };
  set(" ", 0x39);
  set("1!", 0x02);
  set("2@", 0x03);
  set("3#", 0x04);
  set("4$", 0x05);
  set("5%", 0x06);
  set("6^", 0x07);
  set("7&", 0x08);
  set("8*", 0x09);
  set("9(", 0x0A);
  set("0)", 0x0B);
  set("-_", 0x0C);
  set("=+", 0x0D);
  set("qQ", 0x10);
  set("wW", 0x11);
  set("eE", 0x12);
  set("rR", 0x13);
  set("tT", 0x14);
  set("yY", 0x15);
  set("uU", 0x16);
  set("iI", 0x17);
  set("oO", 0x18);
  set("pP", 0x19);
  set("[{", 0x1A);
  set("]}", 0x1B);
  set("aA", 0x1E);
  set("sS", 0x1F);
  set("dD", 0x20);
  set("fF", 0x21);
  set("gG", 0x22);
  set("hH", 0x23);
  set("jJ", 0x24);
  set("kK", 0x25);
  set("lL", 0x26);
  set(";:", 0x27);
  set("'\"", 0x28);
  set("`~", 0x29);
  set("\\|", 0x2B);
  set("zZ", 0x2C);
  set("xX", 0x2D);
  set("cC", 0x2E);
  set("vV", 0x2F);
  set("bB", 0x30);
  set("nN", 0x31);
  set("mM", 0x32);
  set(",<", 0x33);
  set(".>", 0x34);
  set("/?", 0x35);
  return t;
}();

uint16_t word(uint8_t scan, uint8_t ch) { return static_cast<uint16_t>(scan << 8 | ch); }

}  // namespace

uint16_t functionKey(int n) {
  if (n >= 1 && n <= 10) return static_cast<uint16_t>(kF1 + ((n - 1) << 8));
  if (n == 11) return kF11;
  if (n == 12) return kF12;
  return 0;
}

uint16_t keyForByte(uint8_t byte) {
  switch (byte) {
    case 0x00:
      return 0;
    case 0x08:
    case 0x7F:
      return kBackspace;
    case 0x09:
      return kTab;
    case 0x0A:
    case 0x0D:
      return kEnter;
    case 0x1B:
      return kEsc;
    default:
      break;
  }
  if (byte < 0x20) {
    // Ctrl+letter: the letter's scan code with the control character.
    const uint8_t letter = static_cast<uint8_t>('a' + byte - 1);
    if (byte <= 26) return word(kPrintableScan[letter - 0x20], byte);
    return byte;  // ^\ ^] ^^ ^_ : no dependable scan code
  }
  if (byte < 0x7F) return word(kPrintableScan[byte - 0x20], byte);
  return byte;
}

uint16_t altKey(uint8_t byte) {
  switch (byte) {
    case 0x08:
    case 0x7F:
      return 0x0E00;
    case 0x09:
      return 0xA500;
    case 0x0A:
    case 0x0D:
      return 0x1C00;
    case '-':
      return 0x8200;
    case '=':
      return 0x8300;
    case '0':
      return 0x8100;
    default:
      break;
  }
  // The digit row has scan codes of its own with Alt: 0x78 for 1 up to 0x80 for 9.
  if (byte >= '1' && byte <= '9') return static_cast<uint16_t>((0x78 + byte - '1') << 8);
  if (byte >= 0x20 && byte < 0x7F) return static_cast<uint16_t>(kPrintableScan[byte - 0x20] << 8);
  return 0;
}

}  // namespace platform::keys
