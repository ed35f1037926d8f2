#pragma once
// Reads what the answering side of a binkp session sends before its addresses: length-prefixed
// frames (two header bytes, the top bit set for a command, 15 bits of length), the M_NUL
// texts and the M_ADR addresses. The other side is a stranger: every byte is bounded, and
// what it says is kept only as printable text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace binkp {

// Command numbers.
inline constexpr uint8_t kNul = 0;
inline constexpr uint8_t kAdr = 1;
inline constexpr uint8_t kPwd = 2;
inline constexpr uint8_t kOk = 4;
inline constexpr uint8_t kErr = 7;
inline constexpr uint8_t kBsy = 8;
inline constexpr uint8_t kLastCommand = 10;  // M_SKIP

// All bytes a stranger may send before its addresses, headers included. The address frame
// itself may be a whole frame: a system with many AKAs needs the room.
inline constexpr std::size_t kHandshakeBudget = 4096;
inline constexpr std::size_t kShownAddresses = 20;
inline constexpr std::size_t kLongestFrame = 0x7FFF;

struct Remote {
  // M_NUL frames as key and value ("SYS", "Some BBS"), in the order they came.
  std::vector<std::pair<std::string, std::string>> info;
  std::vector<std::string> addresses;  // the first kShownAddresses of M_ADR
  std::size_t addressCount = 0;        // all of them
  // The first value of a key, empty when it was not sent.
  std::string value(std::string_view key) const;
};

enum class ReadState {
  kMore,         // wants more bytes
  kAddressed,    // the addresses came: the handshake is read
  kNotBinkp,     // bytes that are no binkp frames
  kTooMuch,      // more than kHandshakeBudget before the addresses
  kRemoteError,  // M_ERR
  kRemoteBusy,   // M_BSY
};

class HandshakeReader {
 public:
  // Takes the next bytes; once the state is no longer kMore, further bytes are ignored.
  ReadState feed(std::span<const uint8_t> bytes);
  ReadState state() const { return state_; }
  const Remote& remote() const { return remote_; }
  std::size_t bytesTaken() const { return taken_; }
  // True while a frame has begun and not ended: a close now cuts it.
  bool inFrame() const { return !header_.empty() || want_ > 0; }
  // Why the state is what it is: the remote's text of M_ERR/M_BSY, or what was wrong.
  const std::string& detail() const { return detail_; }

 private:
  void endFrame();
  ReadState fail(ReadState state, std::string detail);

  ReadState state_ = ReadState::kMore;
  Remote remote_;
  std::size_t taken_ = 0;
  std::vector<uint8_t> header_;
  std::vector<uint8_t> body_;
  std::size_t want_ = 0;     // body bytes still to come
  bool overBudget_ = false;  // this frame passes the budget: only an address frame may
  std::string detail_;
};

// Printable ASCII stays, every other byte becomes '?': a stranger's text never reaches a
// terminal as control bytes.
std::string shown(std::span<const uint8_t> bytes);
std::string shown(std::string_view text);

// One command frame; the argument is cut to what a frame holds.
std::vector<uint8_t> commandFrame(uint8_t command, std::string_view argument);

struct FtnAddress {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;
  bool operator==(const FtnAddress&) const = default;
};
// "2:280/5", "2:280/5.7", either with "@domain": nothing for anything else.
std::optional<FtnAddress> parseAddress(std::string_view text);

}  // namespace binkp
