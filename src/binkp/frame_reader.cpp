#include "binkp/frame_reader.h"

#include <algorithm>

#include "platform/decimal.h"

namespace binkp {
namespace {

constexpr std::size_t kHeaderSize = 2;
constexpr uint8_t kCommandBit = 0x80;

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> list;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) list.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return list;
}

std::optional<uint16_t> number(std::string_view text) {
  if (text.size() > 5) return std::nullopt;
  return platform::decimalValue<uint16_t>(text);
}

}  // namespace

std::string Remote::value(std::string_view key) const {
  for (const auto& [k, v] : info) {
    if (k == key) return v;
  }
  return {};
}

std::string shown(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (uint8_t b : bytes) text += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '?';
  return text;
}

std::string shown(std::string_view text) {
  return shown(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

ReadState HandshakeReader::fail(ReadState state, std::string detail) {
  state_ = state;
  detail_ = std::move(detail);
  return state_;
}

ReadState HandshakeReader::feed(std::span<const uint8_t> bytes) {
  while (state_ == ReadState::kMore && !bytes.empty()) {
    if (want_ == 0) {
      // Even the header of the address frame must come within the budget.
      if (header_.empty() && taken_ + kHeaderSize > kHandshakeBudget) {
        return fail(ReadState::kTooMuch, "more than " + std::to_string(kHandshakeBudget) +
                                             " bytes before its addresses");
      }
      header_.push_back(bytes.front());
      bytes = bytes.subspan(1);
      ++taken_;
      if (header_.size() < kHeaderSize) continue;
      const bool command = (header_[0] & kCommandBit) != 0;
      const std::size_t length = static_cast<std::size_t>(header_[0] & 0x7F) << 8 | header_[1];
      header_.clear();
      // No file was asked for: data is no part of a handshake.
      if (!command) return fail(ReadState::kNotBinkp, "data before the handshake");
      if (length == 0) return fail(ReadState::kNotBinkp, "an empty frame");
      overBudget_ = taken_ + length > kHandshakeBudget;
      want_ = length;
      body_.clear();
      continue;
    }
    if (body_.empty() && overBudget_ && bytes.front() != kAdr) {
      return fail(ReadState::kTooMuch, "a frame of " + std::to_string(want_) + " bytes after " +
                                           std::to_string(taken_) + ", more than " +
                                           std::to_string(kHandshakeBudget) + " in all");
    }
    const std::size_t take = std::min(want_, bytes.size());
    body_.insert(body_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    bytes = bytes.subspan(take);
    taken_ += take;
    want_ -= take;
    if (want_ == 0) endFrame();
  }
  return state_;
}

void HandshakeReader::endFrame() {
  const uint8_t command = body_.front();
  const std::string argument = shown(std::span<const uint8_t>(body_).subspan(1));
  body_.clear();
  switch (command) {
    case kNul: {
      const size_t blank = argument.find(' ');
      if (blank == std::string::npos) {
        remote_.info.emplace_back(argument, std::string());
      } else {
        remote_.info.emplace_back(argument.substr(0, blank), argument.substr(blank + 1));
      }
      break;
    }
    case kAdr:
      for (std::string_view word : words(argument)) {
        if (remote_.addresses.size() < kShownAddresses) remote_.addresses.emplace_back(word);
        ++remote_.addressCount;
      }
      state_ = ReadState::kAddressed;
      break;
    case kErr:
      fail(ReadState::kRemoteError, argument);
      break;
    case kBsy:
      fail(ReadState::kRemoteBusy, argument);
      break;
    default:
      // Files, passwords and the like from the answering side mean nothing to a test; a
      // number no version of the protocol uses means it is no binkp at all.
      if (command > kLastCommand) fail(ReadState::kNotBinkp, "an unknown command");
      break;
  }
}

std::vector<uint8_t> commandFrame(uint8_t command, std::string_view argument) {
  const std::size_t size = std::min(argument.size(), kLongestFrame - 1);
  const std::size_t length = size + 1;
  std::vector<uint8_t> frame;
  frame.reserve(kHeaderSize + length);
  frame.push_back(static_cast<uint8_t>(kCommandBit | (length >> 8)));
  frame.push_back(static_cast<uint8_t>(length & 0xFF));
  frame.push_back(command);
  frame.insert(frame.end(), argument.begin(), argument.begin() + static_cast<std::ptrdiff_t>(size));
  return frame;
}

std::optional<FtnAddress> parseAddress(std::string_view text) {
  text = text.substr(0, text.find('@'));
  const size_t colon = text.find(':');
  const size_t slash = text.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) {
    return std::nullopt;
  }
  const size_t dot = text.find('.', slash);
  const auto zone = number(text.substr(0, colon));
  const auto net = number(text.substr(colon + 1, slash - colon - 1));
  const auto node =
      number(text.substr(slash + 1, dot == std::string_view::npos ? dot : dot - slash - 1));
  const auto point =
      dot == std::string_view::npos ? std::optional<uint16_t>(0) : number(text.substr(dot + 1));
  if (!zone || !net || !node || !point) return std::nullopt;
  return FtnAddress{*zone, *net, *node, *point};
}

}  // namespace binkp
