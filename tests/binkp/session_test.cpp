// One session against a server in this process: what we send, and how each way the other
// side can behave ends the test.
#include "binkp/session.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace net = platform::net;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// Listens on a free port of 127.0.0.1 and hands the first connection to the handler.
class OneShotServer {
 public:
  explicit OneShotServer(std::function<void(int)> handler) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(listener_, 4), 0);
    socklen_t size = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, handler = std::move(handler)] {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd >= 0) {
        handler(fd);
        ::close(fd);
      }
    });
  }
  ~OneShotServer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  uint16_t port() const { return port_; }

 private:
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

net::Endpoint local(uint16_t port) {
  const net::Lookup lookup =
      net::lookUp("127.0.0.1", port, std::chrono::steady_clock::now() + 1s, net::Cancel());
  EXPECT_EQ(lookup.result, net::LookupResult::kFound);
  return lookup.endpoints.at(0);
}

void sendAll(int fd, const Bytes& bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

Bytes readUntilClosed(int fd) {
  Bytes all;
  uint8_t buffer[512];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return all;
    all.insert(all.end(), buffer, buffer + n);
  }
}

struct Frame {
  bool command;
  uint8_t id;
  std::string argument;
};

std::vector<Frame> frames(const Bytes& bytes) {
  std::vector<Frame> list;
  size_t at = 0;
  while (at + 2 <= bytes.size()) {
    const bool command = (bytes[at] & 0x80) != 0;
    const size_t length = static_cast<size_t>(bytes[at] & 0x7F) << 8 | bytes[at + 1];
    at += 2;
    if (length == 0 || at + length > bytes.size()) break;
    list.push_back({command, bytes[at],
                    std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                bytes.begin() + static_cast<std::ptrdiff_t>(at + length))});
    at += length;
  }
  return list;
}

const binkp::Identity kSelf{"Home BBS", "John Smith", "Berlin", "2:280/100", "Tessary/1.00"};

const Bytes kAnswer = [] {
  Bytes b;
  for (const Bytes& f : {binkp::commandFrame(binkp::kNul, "SYS Far Away"),
                         binkp::commandFrame(binkp::kNul, "VER other/2"),
                         binkp::commandFrame(binkp::kAdr, "2:281/3@fidonet")}) {
    b.insert(b.end(), f.begin(), f.end());
  }
  return b;
}();

TEST(Session, GreetsWithoutAPasswordAndSaysGoodbye) {
  Bytes received;
  binkp::Result result;
  {
    OneShotServer server([&](int fd) {
      sendAll(fd, kAnswer);
      received = readUntilClosed(fd);
    });
    result = binkp::testBinkp(local(server.port()), kSelf, std::chrono::steady_clock::now() + 5s,
                              net::Cancel());
  }
  EXPECT_EQ(result.outcome, binkp::Outcome::kAnswers) << result.detail;
  EXPECT_GE(result.ms, 0);
  EXPECT_EQ(result.remote.value("SYS"), "Far Away");
  const std::vector<Frame> sent = frames(received);
  std::vector<std::string> texts;
  for (const Frame& f : sent) {
    EXPECT_TRUE(f.command);
    EXPECT_NE(f.id, binkp::kPwd);  // never a password, not even an empty one
    texts.push_back(std::to_string(f.id) + " " + f.argument);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"0 SYS Home BBS", "0 ZYZ John Smith", "0 LOC Berlin",
                                             "0 VER Tessary/1.00 binkp/1.0", "1 2:280/100",
                                             "7 connection test only"}));
}

TEST(Session, OwnTextsThatAreMissingOrUnprintable) {
  binkp::Identity self = kSelf;
  self.system = "Evil\x1b[2J";
  self.sysop.clear();
  self.location.clear();
  std::vector<std::string> texts;
  for (const Frame& f : frames(binkp::greeting(self))) texts.push_back(f.argument);
  EXPECT_EQ(texts,
            (std::vector<std::string>{"SYS Evil?[2J", "VER Tessary/1.00 binkp/1.0", "2:280/100"}));
}

TEST(Session, EachWayTheOtherSideEnds) {
  struct Case {
    const char* what;
    std::function<void(int)> server;
    binkp::Outcome outcome;
  } cases[] = {
      {"closes at once", [](int) {}, binkp::Outcome::kClosedAtOnce},
      {"closes in mid-frame",
       [](int fd) {
         sendAll(fd, {0x80, 0x20, 0x00, 'S'});
       },
       binkp::Outcome::kCutFrame},
      {"closes before its addresses",
       [](int fd) { sendAll(fd, binkp::commandFrame(binkp::kNul, "SYS x")); },
       binkp::Outcome::kClosedEarly},
      {"sends garbage",
       [](int fd) {
         sendAll(fd, {'S', 'S', 'H', '-', '2'});
       },
       binkp::Outcome::kNotBinkp},
      {"is busy", [](int fd) { sendAll(fd, binkp::commandFrame(binkp::kBsy, "later")); },
       binkp::Outcome::kRemoteBusy},
      {"says nothing",
       [](int fd) {
         uint8_t b[64];
         while (::recv(fd, b, sizeof b, 0) > 0) {
         }
       },
       binkp::Outcome::kTimedOut},
  };
  for (const Case& c : cases) {
    binkp::Result result;
    {
      OneShotServer server(c.server);
      result = binkp::testBinkp(local(server.port()), kSelf,
                                std::chrono::steady_clock::now() + 300ms, net::Cancel());
    }
    EXPECT_EQ(result.outcome, c.outcome) << c.what << ": " << result.detail;
    // No time to an answer where none came.
    const bool answered =
        c.outcome == binkp::Outcome::kRemoteBusy || c.outcome == binkp::Outcome::kNotBinkp;
    EXPECT_EQ(result.ms >= 0, answered) << c.what;
  }
}

TEST(Session, ACancelEndsAWaitForAnAnswer) {
  net::Cancel cancel;
  binkp::Result result;
  {
    OneShotServer server([](int fd) {
      uint8_t b[64];
      while (::recv(fd, b, sizeof b, 0) > 0) {
      }
    });
    std::thread canceller([&] {
      std::this_thread::sleep_for(50ms);
      cancel.cancel();
    });
    // A deadline far off: only the cancel can end it.
    result = binkp::testBinkp(local(server.port()), kSelf, std::chrono::steady_clock::now() + 1h,
                              cancel);
    canceller.join();
  }
  EXPECT_EQ(result.outcome, binkp::Outcome::kCancelled);
}

TEST(Session, PlainConnectReachedOrRefused) {
  uint16_t closedPort = 0;
  {
    OneShotServer server([](int) {});
    const binkp::Result reached = binkp::testConnect(
        local(server.port()), std::chrono::steady_clock::now() + 1s, net::Cancel());
    EXPECT_EQ(reached.outcome, binkp::Outcome::kAnswers);
    closedPort = server.port();
  }
  const binkp::Result refused =
      binkp::testConnect(local(closedPort), std::chrono::steady_clock::now() + 1s, net::Cancel());
  EXPECT_EQ(refused.outcome, binkp::Outcome::kRefused);
}

}  // namespace
