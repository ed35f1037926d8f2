#pragma once
// The DOS, BIOS and multiplex interrupt services that the logic asks questions of, modelled
// as they are: a register block and interrupt(number, registers). The host answers as plain
// DOS 5.0 would; tests install fakes that answer as DESQview, Windows or OS/2.
#include <cstddef>
#include <cstdint>

namespace platform {

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
  bool carry = false;
  bool zero = false;
  // ES:DI as seen by the caller: a buffer of the caller's for services that fill one.
  uint8_t* buffer = nullptr;
  std::size_t bufferSize = 0;

  uint8_t al() const { return static_cast<uint8_t>(ax & 0xFF); }
  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
  void setAl(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
  void setAh(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
};

class DosInterface {
 public:
  virtual ~DosInterface() = default;
  virtual void interrupt(uint8_t number, Registers& regs) = 0;
  // Reads memory that a far pointer returned by a service names (segment:offset).
  // Returns false when nothing is known there.
  virtual bool readFar(uint16_t segment, uint16_t offset, uint8_t* dest, std::size_t length) = 0;
};

// Plain DOS 5.0: version 5.0, no DESQview, no Windows, no OS/2, country upper-case table
// of code page 437 through INT 21h AX=6502h.
class HostDos final : public DosInterface {
 public:
  void interrupt(uint8_t number, Registers& regs) override;
  bool readFar(uint16_t segment, uint16_t offset, uint8_t* dest, std::size_t length) override;
};

// The process-wide services; tests may replace them (nullptr restores the host).
DosInterface& dos();
void setDos(DosInterface* replacement);

// Upper-case form of CP437 characters 128-255, as the country table of code page 437 gives.
uint8_t cp437CountryUpper(uint8_t c);

}  // namespace platform
