#pragma once
// Tests a node's ways in over the Internet: every binkp way in gets a binkp handshake, the
// other protocols a plain connect, each resolved address apart. The tests run beside the
// key wait; their rows are taken as they finish.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "binkp/session.h"
#include "nodelist/aka.h"
#include "platform/net/net.h"

class FrontDoorNode;

namespace browser {

struct TestRow {
  std::string protocol;  // "binkp"
  std::string host;      // as the way in names it
  uint16_t port = 0;
  std::string way;          // "binkp  host:24554"
  std::string connectedTo;  // "[::1]:24554"; empty when no address was tried
  bool binkp = false;
  bool tried = false;  // false: the lookup failed, or INO4 kept it from IPv4
  binkp::Result result;
  std::string outcome;  // "answers as ...", "refused", ...
  bool presentsListed = false;
};

// What is needed to test a node, all read from the database before the tests start.
struct TestSubject {
  AKA listed;
  std::string flags;
  std::string systemName;
  std::string phone;
};

class NodeTest {
 public:
  NodeTest(TestSubject subject, binkp::Identity self, std::chrono::milliseconds timeout);
  ~NodeTest();
  NodeTest(const NodeTest&) = delete;
  NodeTest& operator=(const NodeTest&) = delete;

  // False when the node lists no way in over the Internet.
  bool hasWays() const { return !ways_.empty(); }
  void start();
  // The rows finished since the last call, in the order they finished.
  std::vector<TestRow> take();
  bool done() const;
  // Blocks until a row is ready to take or every test is over, or at most `most`.
  void waitForRows(std::chrono::milliseconds most);
  // Ends every test at once; rows still to come say "cancelled" or never come.
  void cancel() { jobs_.cancelAll(); }

 private:
  struct Shared {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<TestRow> finished;
    int pending = 0;
  };
  struct Way {
    std::string protocol;
    std::string host;
    uint16_t port = 0;
  };
  void testWay(const Way& way);
  void testEndpoint(TestRow row, const platform::net::Endpoint& endpoint);
  void post(TestRow row, int morePending = 0);

  TestSubject subject_;
  binkp::Identity self_;
  std::chrono::milliseconds timeout_;
  std::vector<Way> ways_;
  bool noIpv4_ = false;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  platform::net::Jobs jobs_;  // last: its end waits for the tests before anything else goes
};

// The timeout of one test: TESSARY_TEST_TIMEOUT in seconds (fractions allowed), else 5 s.
std::chrono::milliseconds testTimeout();

// One line per row: the way, the address tried, the time and the outcome.
std::string rowLine(const TestRow& row);
// What the answering side said of itself, for a row that answered over binkp.
std::vector<std::string> answerLines(const TestRow& row, const AKA& listed);
// Beside a failure: when the node's flags or its zone's mail hour say it may be off line at
// the given UTC second of the day. Empty when nothing says so.
std::string offlineNote(const std::string& flags, uint16_t zone, int utcSecondOfDay);

// 0: a way in answered and presented the listed address; 7: answers came, but none presented
// it; 1: no answer at all (or no way in).
inline constexpr int kTestAnswered = 0;
inline constexpr int kTestNoAnswer = 1;
inline constexpr int kTestOtherAddress = 7;
int testExitCode(const std::vector<TestRow>& rows);
// The last line of a test, saying what the exit code says.
std::string testSummary(const std::vector<TestRow>& rows);

// Our own side: the system's own address, and what the nodelist lists under it.
binkp::Identity identityOf(FrontDoorNode& database, const AKA& home);
// The node's flags, system name and phone; false when it is not listed.
bool subjectOf(FrontDoorNode& database, const AKA& listed, TestSubject& subject);

// How a run without screens may end a test early: quit (a quit signal) ends every test at
// once; a failed write to out ends them too, its errno in outputError.
struct TestStop {
  std::function<bool()> quit;
  int outputError = 0;
};

// The whole test as plain text, for a run without screens: the rows as they finish, then the
// answers. With json, one JSON object a row instead, and what is no row on err. Returns the
// exit code of testExitCode; kTestNoAnswer when stop ended it.
int printNodeTest(FrontDoorNode& database, const AKA& listed, const AKA& home, std::FILE* out,
                  bool json = false, std::FILE* err = stderr, TestStop* stop = nullptr);

struct SearchRequest;
// The same for an address as typed: its "@domain" is fitted to the database's networks as the
// prompt fits it, and a domain that does not hold the address gets the prompt's answer,
// "<address>@<domain> is not listed: <why>" (kTestNoAnswer).
int printNodeTest(FrontDoorNode& database, SearchRequest request, const AKA& home, std::FILE* out,
                  bool json = false, std::FILE* err = stderr, TestStop* stop = nullptr);

}  // namespace browser
