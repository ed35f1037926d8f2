#pragma once
// Little- and big-endian stores into a byte vector at fixed positions. Every store checks
// that it lies inside the buffer, so a wrong offset fails loudly instead of writing past it.
#include <cassert>
#include <cstddef>
#include <cstdint>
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
  void put16le(std::size_t at, uint16_t v) {
    check(at, 2);
    bytes_[at] = static_cast<uint8_t>(v);
    bytes_[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void put16be(std::size_t at, uint16_t v) {
    check(at, 2);
    bytes_[at] = static_cast<uint8_t>(v >> 8);
    bytes_[at + 1] = static_cast<uint8_t>(v);
  }
  void put64be(std::size_t at, uint64_t v) {
    check(at, 8);
    for (int i = 0; i < 8; ++i) bytes_[at + i] = static_cast<uint8_t>(v >> (56 - 8 * i));
  }
  void put32le(std::size_t at, uint32_t v) {
    check(at, 4);
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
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
  void check(std::size_t at, std::size_t n) const {
    assert(at <= bytes_.size() && n <= bytes_.size() - at);
    if (at > bytes_.size() || n > bytes_.size() - at) __builtin_trap();
  }
  std::vector<uint8_t> bytes_;
};

}  // namespace compile
