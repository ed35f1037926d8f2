#pragma once
// One test of one address: connect, read the answering side's M_NUL texts and addresses,
// give our own, and end at once with M_ERR. No password is ever sent and no file offered or
// taken; the connection never outlives the answer.
#include <cstdint>
#include <string>

#include "binkp/frame_reader.h"
#include "platform/net/net.h"

namespace binkp {

// What we say about ourselves; empty texts are not sent.
struct Identity {
  std::string system;
  std::string sysop;
  std::string location;
  std::string address;  // 2:280/100
  std::string version;  // "Tessary/1.00"
};

enum class Outcome {
  kAnswers,  // binkp: the addresses came; plain connect: reached
  kRefused,
  kTimedOut,
  kUnreachable,
  kNotBinkp,
  kClosedAtOnce,  // closed before a single byte
  kClosedEarly,   // closed after some frames, before the addresses
  kCutFrame,      // closed in the middle of a frame
  kTooMuch,
  kRemoteError,  // M_ERR
  kRemoteBusy,   // M_BSY
  kCancelled,
  kFailed,
};

struct Result {
  Outcome outcome = Outcome::kFailed;
  int64_t ms = -1;  // from the start of the connect to the answer; -1 when none came
  Remote remote;
  std::string detail;  // printable
};

// The frames we send first: M_NUL SYS, ZYZ, LOC, VER, then M_ADR.
std::vector<uint8_t> greeting(const Identity& self);

Result testBinkp(const platform::net::Endpoint& endpoint, const Identity& self,
                 platform::net::Deadline deadline, const platform::net::Cancel& cancel);
// A connect and nothing else (telnet, ifcico and the like).
Result testConnect(const platform::net::Endpoint& endpoint, platform::net::Deadline deadline,
                   const platform::net::Cancel& cancel);

}  // namespace binkp
