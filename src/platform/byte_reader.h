#pragma once
// Bounds-checked little- and big-endian reads over file bytes. An offset outside the span
// reads as 0, so a caller that validated its counts never sees garbage and one that did not
// still cannot read past the buffer.
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

inline uint8_t readU8(std::span<const uint8_t> bytes, std::size_t offset) {
  return offset < bytes.size() ? bytes[offset] : 0;
}

// A two's-complement byte, -128 to 127.
inline int readS8(std::span<const uint8_t> bytes, std::size_t offset) {
  const int value = readU8(bytes, offset);
  return value < 0x80 ? value : value - 0x100;
}

inline uint16_t readLe16(std::span<const uint8_t> bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 2) return 0;
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline uint16_t readBe16(std::span<const uint8_t> bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 2) return 0;
  return static_cast<uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}

inline uint32_t readLe32(std::span<const uint8_t> bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 4) return 0;
  return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

}  // namespace platform
