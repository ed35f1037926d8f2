#include "platform/dos/dos.h"

#include <array>
#include <cstring>

namespace platform {
namespace {

// Where the host "keeps" its upper-case table: any segment:offset will do, it is only
// ever read back through readFar.
constexpr uint16_t kTableSegment = 0xF000;
constexpr uint16_t kTableOffset = 0x0100;

// Upper-case forms of CP437 characters 128-255: accented lower-case letters map to their
// capitals where CP437 has them; letters without a capital there map to the plain capital
// letter (as the DOS country table does), everything else to itself.
constexpr std::array<uint8_t, 128> makeUpper() {
  std::array<uint8_t, 128> t{};
  for (int i = 0; i < 128; ++i) t[i] = static_cast<uint8_t>(128 + i);
  auto set = [&t](int from, int to) { t[from - 128] = static_cast<uint8_t>(to); };
  set(0x81, 0x9A);  // ü -> Ü
  set(0x82, 0x90);  // é -> É
  set(0x83, 'A');   // â
  set(0x84, 0x8E);  // ä -> Ä
  set(0x85, 'A');   // à
  set(0x86, 0x8F);  // å -> Å
  set(0x87, 0x80);  // ç -> Ç
  set(0x88, 'E');   // ê
  set(0x89, 'E');   // ë
  set(0x8A, 'E');   // è
  set(0x8B, 'I');   // ï
  set(0x8C, 'I');   // î
  set(0x8D, 'I');   // ì
  set(0x91, 0x92);  // æ -> Æ
  set(0x93, 'O');   // ô
  set(0x94, 0x99);  // ö -> Ö
  set(0x95, 'O');   // ò
  set(0x96, 'U');   // û
  set(0x97, 'U');   // ù
  set(0x98, 'Y');   // ÿ
  set(0xA0, 'A');   // á
  set(0xA1, 'I');   // í
  set(0xA2, 'O');   // ó
  set(0xA3, 'U');   // ú
  set(0xA4, 0xA5);  // ñ -> Ñ
  return t;
}
constexpr std::array<uint8_t, 128> kUpper = makeUpper();

HostDos hostDos;
DosInterface* current = &hostDos;

}  // namespace

uint8_t cp437CountryUpper(uint8_t c) { return c < 128 ? c : kUpper[c - 128]; }

void HostDos::interrupt(uint8_t number, Registers& regs) {
  switch (number) {
    case 0x21:
      if (regs.ah() == 0x30) {  // version 5.0
        regs.ax = 0x0005;
        regs.bx = 0;
        regs.cx = 0;
      } else if (regs.ah() == 0x2B) {  // set date: the DESQ date is invalid
        regs.setAl(0xFF);
      } else if (regs.ax == 0x6502) {  // country upper-case table
        if (regs.buffer && regs.bufferSize >= 5) {
          regs.buffer[0] = 0x02;
          regs.buffer[1] = kTableOffset & 0xFF;
          regs.buffer[2] = kTableOffset >> 8;
          regs.buffer[3] = kTableSegment & 0xFF;
          regs.buffer[4] = kTableSegment >> 8;
          regs.cx = 5;
          regs.carry = false;
        } else {
          regs.carry = true;
        }
      } else {
        regs.carry = true;
      }
      break;
    case 0x2F:
      if (regs.ax == 0x1600) regs.setAl(0x00);  // no enhanced-mode Windows
      // 1680h (release time slice): nothing to do on plain DOS; AL stays 80h-like.
      break;
    default:
      break;  // INT 15h and the rest: nothing answers
  }
}

bool HostDos::readFar(uint16_t segment, uint16_t offset, uint8_t* dest, std::size_t length) {
  if (segment != kTableSegment || offset < kTableOffset) return false;
  // Table layout: 16-bit count (128), then 128 upper-case bytes.
  std::array<uint8_t, 130> image{};
  image[0] = 128;
  image[1] = 0;
  std::memcpy(image.data() + 2, kUpper.data(), kUpper.size());
  std::size_t start = offset - kTableOffset;
  if (start > image.size() || length > image.size() - start) return false;
  std::memcpy(dest, image.data() + start, length);
  return true;
}

DosInterface& dos() { return *current; }
void setDos(DosInterface* replacement) { current = replacement ? replacement : &hostDos; }

}  // namespace platform
