#pragma once
// Little- and big-endian stores into a byte vector at fixed positions. Every store checks
// that it lies inside the buffer, so a wrong offset fails loudly instead of writing past it.
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace compile {

class ByteBuffer {
 public:
  explicit ByteBuffer(std::size_t size) : bytes_(size, 0) {}

  std::size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

  void put8(std::size_t at, uint8_t v) {
    check(at, 1);
    bytes_[at] = v;
  }
  // Each a single store of the value in the file's byte order: an index file takes tens of
  // thousands of entries.
  void put16le(std::size_t at, uint16_t v) { store(at, little(v)); }
  void put16be(std::size_t at, uint16_t v) { store(at, big(v)); }
  void put32le(std::size_t at, uint32_t v) { store(at, little(v)); }
  void put64be(std::size_t at, uint64_t v) { store(at, big(v)); }
  // Raw bytes, cut to width.
  void putBytes(std::size_t at, std::string_view text, std::size_t width) {
    std::size_t n = text.size() < width ? text.size() : width;
    check(at, width);
    for (std::size_t i = 0; i < n; ++i) bytes_[at + i] = static_cast<uint8_t>(text[i]);
  }
  // A length byte and up to width characters.
  void putCounted(std::size_t at, std::string_view text, std::size_t width) {
    std::size_t n = text.size() < width ? text.size() : width;
    put8(at, static_cast<uint8_t>(n));
    putBytes(at + 1, text.substr(0, n), width);
  }
  // A terminated text in a field of width bytes (at most width - 1 characters).
  void putTerminated(std::size_t at, std::string_view text, std::size_t width) {
    putBytes(at, text.substr(0, width - 1), width);
  }

 private:
  template <class T>
  static T swapped(T v) {
    if constexpr (sizeof(T) == 2) {
      return __builtin_bswap16(v);
    } else if constexpr (sizeof(T) == 4) {
      return __builtin_bswap32(v);
    } else {
      static_assert(sizeof(T) == 8, "16, 32 or 64 bits");
      return __builtin_bswap64(v);
    }
  }
  template <class T>
  static T little(T v) {
    return std::endian::native == std::endian::little ? v : swapped(v);
  }
  template <class T>
  static T big(T v) {
    return std::endian::native == std::endian::big ? v : swapped(v);
  }
  template <class T>
  void store(std::size_t at, T v) {
    check(at, sizeof v);
    std::memcpy(bytes_.data() + at, &v, sizeof v);
  }

  void check(std::size_t at, std::size_t n) const {
    assert(at <= bytes_.size() && n <= bytes_.size() - at);
    if (at > bytes_.size() || n > bytes_.size() - at) __builtin_trap();
  }
  std::vector<uint8_t> bytes_;
};

}  // namespace compile
