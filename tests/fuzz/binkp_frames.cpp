// The reader of what an answering binkp mailer sends before its addresses: the same bytes
// fed whole and in pieces must end in the same state, within the budget, with printable
// texts only. The first byte is the number of cuts, the next bytes their piece lengths.

#include <string>
#include <vector>

#include "binkp/frame_reader.h"
#include "support/fuzz_check.h"
#include "support/fuzz_target.h"

namespace {

bool printable(const std::string& text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

void checkRemote(const binkp::Remote& remote) {
  for (const auto& [key, value] : remote.info) {
    FUZZ_CHECK(printable(key) && printable(value), "an M_NUL text holds a control byte");
  }
  for (const std::string& a : remote.addresses) {
    FUZZ_CHECK(printable(a), "an address holds a control byte");
  }
  FUZZ_CHECK(remote.addresses.size() <= binkp::kShownAddresses, "%zu addresses kept",
             remote.addresses.size());
  FUZZ_CHECK(remote.addresses.size() <= remote.addressCount, "more kept than counted");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t cuts = std::min<std::size_t>(data[0] % 16, size - 1);
  const uint8_t* lengths = data + 1;
  const std::span<const uint8_t> bytes(data + 1 + cuts, size - 1 - cuts);

  binkp::HandshakeReader whole;
  whole.feed(bytes);

  binkp::HandshakeReader pieces;
  std::size_t at = 0;
  for (std::size_t i = 0; i < cuts && at < bytes.size(); ++i) {
    const std::size_t n = std::min<std::size_t>(lengths[i], bytes.size() - at);
    pieces.feed(bytes.subspan(at, n));
    at += n;
  }
  pieces.feed(bytes.subspan(at));

  FUZZ_CHECK(whole.state() == pieces.state(), "whole ends in state %d, in pieces %d",
             static_cast<int>(whole.state()), static_cast<int>(pieces.state()));
  FUZZ_CHECK(whole.bytesTaken() == pieces.bytesTaken(), "whole takes %zu bytes, in pieces %zu",
             whole.bytesTaken(), pieces.bytesTaken());
  FUZZ_CHECK(whole.detail() == pieces.detail(), "the details differ");
  // Only the address frame may pass the budget, and no frame is longer than 15 bits allow.
  FUZZ_CHECK(whole.bytesTaken() <= binkp::kHandshakeBudget + binkp::kLongestFrame,
             "%zu bytes taken", whole.bytesTaken());
  if (whole.state() != binkp::ReadState::kAddressed) {
    FUZZ_CHECK(whole.bytesTaken() <= binkp::kHandshakeBudget, "%zu bytes taken without addresses",
               whole.bytesTaken());
  }
  FUZZ_CHECK(printable(whole.detail()), "the detail holds a control byte");
  checkRemote(whole.remote());
  checkRemote(pieces.remote());
  FUZZ_CHECK(whole.remote().addresses == pieces.remote().addresses, "the addresses differ");
  return 0;
}
