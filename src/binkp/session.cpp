#include "binkp/session.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace binkp {
namespace {

namespace net = platform::net;

constexpr std::size_t kReadSize = 512;
constexpr std::size_t kLongestOwnText = 120;
constexpr const char* kGoodbye = "connection test only";
// How long the other side gets to close after our goodbye.
constexpr std::chrono::milliseconds kGoodbyeWait{500};

int64_t msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

Outcome ofStatus(net::Status status) {
  switch (status) {
    case net::Status::kOk:
      return Outcome::kAnswers;
    case net::Status::kRefused:
      return Outcome::kRefused;
    case net::Status::kTimedOut:
      return Outcome::kTimedOut;
    case net::Status::kUnreachable:
      return Outcome::kUnreachable;
    case net::Status::kClosed:
      return Outcome::kClosedAtOnce;
    case net::Status::kCancelled:
      return Outcome::kCancelled;
    case net::Status::kFailed:
      break;
  }
  return Outcome::kFailed;
}

void append(std::vector<uint8_t>& out, uint8_t command, std::string_view argument) {
  const std::vector<uint8_t> frame = commandFrame(command, argument);
  out.insert(out.end(), frame.begin(), frame.end());
}

// Our own texts come from files a user edits: printable and short.
std::string own(const std::string& text) {
  return shown(text.substr(0, std::min(text.size(), kLongestOwnText)));
}

}  // namespace

std::vector<uint8_t> greeting(const Identity& self) {
  std::vector<uint8_t> out;
  if (!self.system.empty()) append(out, kNul, "SYS " + own(self.system));
  if (!self.sysop.empty()) append(out, kNul, "ZYZ " + own(self.sysop));
  if (!self.location.empty()) append(out, kNul, "LOC " + own(self.location));
  append(out, kNul, "VER " + own(self.version) + " binkp/1.0");
  append(out, kAdr, own(self.address));
  return out;
}

Result testConnect(const net::Endpoint& endpoint, net::Deadline deadline,
                   const net::Cancel& cancel) {
  const auto start = std::chrono::steady_clock::now();
  net::Connection connection;
  Result result;
  const net::Status status = connection.connect(endpoint, deadline, cancel);
  result.outcome = ofStatus(status);
  if (status == net::Status::kOk) result.ms = msSince(start);
  if (status == net::Status::kFailed) result.detail = shown(connection.error());
  return result;
}

Result testBinkp(const net::Endpoint& endpoint, const Identity& self, net::Deadline deadline,
                 const net::Cancel& cancel) {
  const auto start = std::chrono::steady_clock::now();
  net::Connection connection;
  Result result;
  net::Status status = connection.connect(endpoint, deadline, cancel);
  if (status != net::Status::kOk) {
    result.outcome = ofStatus(status);
    if (status == net::Status::kFailed) result.detail = shown(connection.error());
    return result;
  }
  // Ours goes first, as a calling mailer's does; a side that closes at once may already have
  // gone, which the read then tells.
  const std::vector<uint8_t> hello = greeting(self);
  status = connection.writeAll(hello, deadline, cancel);
  if (status == net::Status::kCancelled || status == net::Status::kTimedOut) {
    result.outcome = ofStatus(status);
    return result;
  }

  HandshakeReader reader;
  std::array<uint8_t, kReadSize> buffer{};
  while (reader.state() == ReadState::kMore) {
    std::size_t got = 0;
    status = connection.readSome(buffer, got, deadline, cancel);
    if (status == net::Status::kOk) {
      reader.feed(std::span<const uint8_t>(buffer.data(), got));
      continue;
    }
    result.remote = reader.remote();
    if (status == net::Status::kClosed) {
      result.outcome = reader.bytesTaken() == 0 ? Outcome::kClosedAtOnce
                       : reader.inFrame()       ? Outcome::kCutFrame
                                                : Outcome::kClosedEarly;
    } else {
      result.outcome = ofStatus(status);
      if (status == net::Status::kFailed) result.detail = shown(connection.error());
    }
    if (result.outcome == Outcome::kTimedOut && reader.bytesTaken() > 0) {
      result.detail = "after " + std::to_string(reader.bytesTaken()) + " bytes";
    }
    return result;
  }

  result.ms = msSince(start);
  result.remote = reader.remote();
  result.detail = reader.detail();
  switch (reader.state()) {
    case ReadState::kAddressed: {
      result.outcome = Outcome::kAnswers;
      // Polite, and short: the answer is what we came for.
      const std::vector<uint8_t> goodbye = commandFrame(kErr, kGoodbye);
      if (connection.writeAll(goodbye, deadline, cancel) == net::Status::kOk) {
        connection.finish(std::min(deadline, std::chrono::steady_clock::now() + kGoodbyeWait),
                          cancel);
      }
      break;
    }
    case ReadState::kNotBinkp:
      result.outcome = Outcome::kNotBinkp;
      break;
    case ReadState::kTooMuch:
      result.outcome = Outcome::kTooMuch;
      break;
    case ReadState::kRemoteError:
      result.outcome = Outcome::kRemoteError;
      break;
    case ReadState::kRemoteBusy:
      result.outcome = Outcome::kRemoteBusy;
      break;
    case ReadState::kMore:
      break;
  }
  connection.close();
  return result;
}

}  // namespace binkp
