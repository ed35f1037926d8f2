#pragma once
// Little- and big-endian stores into file bytes at fixed positions, the counterpart of the
// readers in byte_reader.h. A store that would not fit is left out, so no offset can write
// past the buffer.
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

inline void writeLe16(std::span<uint8_t> bytes, std::size_t offset, uint16_t value) {
  if (offset > bytes.size() || bytes.size() - offset < 2) return;
  bytes[offset] = static_cast<uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void writeBe16(std::span<uint8_t> bytes, std::size_t offset, uint16_t value) {
  if (offset > bytes.size() || bytes.size() - offset < 2) return;
  bytes[offset] = static_cast<uint8_t>(value >> 8);
  bytes[offset + 1] = static_cast<uint8_t>(value & 0xFF);
}

inline void writeLe32(std::span<uint8_t> bytes, std::size_t offset, uint32_t value) {
  if (offset > bytes.size() || bytes.size() - offset < 4) return;
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace platform
