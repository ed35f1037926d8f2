#include "browser/node_test.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>

#include "browser/flag_reading.h"
#include "browser/json_lines.h"
#include "browser/network_names.h"
#include "browser/search_text.h"
#include "nodelist/fdn_find.h"
#include "nodelist/front_door_node.h"
#include "platform/ascii_case.h"
#include "startup/banner.h"

namespace browser {
namespace {

namespace net = platform::net;
using binkp::Outcome;

constexpr std::chrono::milliseconds kDefaultTimeout{5000};
constexpr std::chrono::milliseconds kLongestTimeout{600000};
constexpr size_t kProtocolWidth = 7;
constexpr size_t kShownSystem = 40;

bool sameWord(std::string_view a, std::string_view b) { return platform::equalNoCase(a, b); }

std::vector<std::string_view> flagList(std::string_view flags) {
  std::vector<std::string_view> list;
  size_t at = 0;
  while (at <= flags.size()) {
    const size_t comma = std::min(flags.find(',', at), flags.size());
    std::string_view flag = flags.substr(at, comma - at);
    while (!flag.empty() && flag.front() == ' ') flag.remove_prefix(1);
    while (!flag.empty() && flag.back() == ' ') flag.remove_suffix(1);
    if (!flag.empty()) list.push_back(flag);
    at = comma + 1;
  }
  return list;
}

bool hasFlag(std::string_view flags, std::string_view name) {
  const std::vector<std::string_view> list = flagList(flags);
  return std::any_of(list.begin(), list.end(),
                     [&](std::string_view f) { return sameWord(f, name); });
}

std::string hostPort(const std::string& host, uint16_t port) {
  return browser::hostPortText(host, port);
}

std::string cut(std::string text, size_t width) {
  if (text.size() > width) text = text.substr(0, width - 3) + "...";
  return text;
}

std::string outcomeText(const TestRow& row) {
  const binkp::Result& r = row.result;
  auto withDetail = [&](const std::string& text) {
    return r.detail.empty() ? text : text + " (" + r.detail + ")";
  };
  switch (r.outcome) {
    case Outcome::kAnswers: {
      if (!row.binkp) return "reached";
      const std::string system = cut(r.remote.value("SYS"), kShownSystem);
      const std::string version = cut(r.remote.value("VER"), kShownSystem);
      std::string text = system.empty() ? "answers" : "answers as " + system;
      if (!version.empty()) text += " (" + version + ")";
      return text;
    }
    case Outcome::kRefused:
      return "refused";
    case Outcome::kTimedOut:
      return withDetail("timed out");
    case Outcome::kUnreachable:
      return "unreachable";
    case Outcome::kNotBinkp:
      return withDetail("not binkp");
    case Outcome::kClosedAtOnce:
      return "closed at once";
    case Outcome::kClosedEarly:
      return "closed before its addresses";
    case Outcome::kCutFrame:
      return "closed in mid-frame";
    case Outcome::kTooMuch:
      return withDetail("not binkp: too much before its addresses");
    case Outcome::kRemoteError:
      return "ended the session: " + cut(r.detail, kShownSystem);
    case Outcome::kRemoteBusy:
      return "busy: " + cut(r.detail, kShownSystem);
    case Outcome::kCancelled:
      return "cancelled";
    case Outcome::kFailed:
      return withDetail("failed");
  }
  return "failed";
}

bool presents(const binkp::Remote& remote, const AKA& listed) {
  for (const std::string& text : remote.addresses) {
    const auto a = binkp::parseAddress(text);
    if (a && a->zone == listed.zone && a->net == listed.net && a->node == listed.node &&
        a->point == listed.point) {
      return true;
    }
  }
  return false;
}

// Txy: online from x to y, a letter per UTC hour, lower case half past.
std::optional<std::pair<int, int>> onlineTimes(std::string_view flag) {
  if (flag.size() != 3 || platform::asciiUpper(flag[0]) != 'T') return std::nullopt;
  auto minute = [](char c) -> int {
    if (c >= 'A' && c <= 'X') return (c - 'A') * 60;
    if (c >= 'a' && c <= 'x') return (c - 'a') * 60 + 30;
    return -1;
  };
  const int from = minute(flag[1]);
  const int to = minute(flag[2]);
  if (from < 0 || to < 0) return std::nullopt;
  return std::make_pair(from, to);
}

bool within(int minute, int from, int to) {
  return from <= to ? minute >= from && minute < to : minute >= from || minute < to;
}

std::string clockText(int minute) {
  const int m = minute % 60;
  return std::to_string(minute / 60) + (m < 10 ? ":0" : ":") + std::to_string(m);
}

}  // namespace

std::chrono::milliseconds testTimeout() {
  const char* value = std::getenv("TESSARY_TEST_TIMEOUT");
  if (value == nullptr || *value == '\0') return kDefaultTimeout;
  char* end = nullptr;
  const double seconds = std::strtod(value, &end);
  if (end == value || *end != '\0' || !std::isfinite(seconds) || seconds <= 0) {
    return kDefaultTimeout;
  }
  const auto ms = static_cast<int64_t>(std::min(seconds * 1000.0, 600000.0));
  return std::clamp(std::chrono::milliseconds(ms), std::chrono::milliseconds(1), kLongestTimeout);
}

NodeTest::NodeTest(TestSubject subject, binkp::Identity self, std::chrono::milliseconds timeout)
    : subject_(std::move(subject)), self_(std::move(self)), timeout_(timeout) {
  for (const InternetWay& w : internetWays(subject_.flags, subject_.systemName, subject_.phone)) {
    ways_.push_back({w.protocol, w.host, w.port});
  }
  noIpv4_ = hasFlag(subject_.flags, "INO4");
}

NodeTest::~NodeTest() { jobs_.cancelAll(); }

void NodeTest::start() {
  {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->pending = static_cast<int>(ways_.size());
  }
  for (const Way& way : ways_) {
    jobs_.start([this, way] { testWay(way); });
  }
}

std::vector<TestRow> NodeTest::take() {
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  std::vector<TestRow> rows;
  rows.swap(shared_->finished);
  return rows;
}

bool NodeTest::done() const {
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->pending <= 0 && shared_->finished.empty();
}

void NodeTest::waitForRows(std::chrono::milliseconds most) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->changed.wait_for(lock, most,
                            [this] { return !shared_->finished.empty() || shared_->pending <= 0; });
}

void NodeTest::post(TestRow row, int morePending) {
  row.outcome = outcomeText(row);
  if (!row.tried) row.outcome = row.result.detail;
  row.presentsListed = row.binkp && row.result.outcome == Outcome::kAnswers &&
                       presents(row.result.remote, subject_.listed);
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->finished.push_back(std::move(row));
  shared_->pending += morePending - 1;
  shared_->changed.notify_all();
}

void NodeTest::testWay(const Way& way) {
  const net::Cancel& cancel = jobs_.cancel();
  TestRow row;
  row.protocol = way.protocol;
  row.host = way.host;
  row.port = way.port;
  row.binkp = way.protocol == "binkp";
  row.way = std::string(way.protocol) +
            std::string(kProtocolWidth - std::min(kProtocolWidth - 1, way.protocol.size()), ' ') +
            hostPort(way.host, way.port);
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  const net::Lookup lookup = net::lookUp(way.host, way.port, deadline, cancel);
  if (lookup.result != net::LookupResult::kFound) {
    switch (lookup.result) {
      case net::LookupResult::kNoSuchHost:
        row.result.detail = "no such host";
        break;
      case net::LookupResult::kTimedOut:
        row.result.detail = "timed out looking up the name";
        break;
      case net::LookupResult::kCancelled:
        row.result.detail = "cancelled";
        break;
      default:
        row.result.detail = "name lookup failed: " + binkp::shown(lookup.error);
        break;
    }
    post(row);
    return;
  }
  // Each address is a row of its own; this job's own count goes to the first.
  const int count = static_cast<int>(lookup.endpoints.size());
  {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->pending += count - 1;
  }
  for (const net::Endpoint& endpoint : lookup.endpoints) {
    TestRow r = row;
    r.connectedTo = net::endpointText(endpoint);
    if (!endpoint.ipv6 && noIpv4_) {
      r.result.detail = "not tried: INO4, the node takes no IPv4 calls";
      post(r);
      continue;
    }
    r.tried = true;
    jobs_.start([this, r, endpoint] { testEndpoint(r, endpoint); });
  }
}

void NodeTest::testEndpoint(TestRow row, const net::Endpoint& endpoint) {
  const net::Cancel& cancel = jobs_.cancel();
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  row.result = row.binkp ? binkp::testBinkp(endpoint, self_, deadline, cancel)
                         : binkp::testConnect(endpoint, deadline, cancel);
  post(row);
}

std::string rowLine(const TestRow& row) {
  std::string line = row.way;
  if (!row.connectedTo.empty() && row.connectedTo != row.way.substr(kProtocolWidth)) {
    line += "  " + row.connectedTo;
  }
  if (row.result.ms >= 0) line += "  " + std::to_string(row.result.ms) + " ms";
  return line + "  " + row.outcome;
}

std::vector<std::string> answerLines(const TestRow& row, const AKA& listed) {
  std::vector<std::string> lines;
  if (!row.binkp || row.result.outcome != Outcome::kAnswers) return lines;
  const binkp::Remote& remote = row.result.remote;
  lines.push_back("Answer of " + row.connectedTo + ":");
  for (const char* key : {"SYS", "ZYZ", "LOC", "NDL", "TIME", "VER"}) {
    const std::string value = remote.value(key);
    if (!value.empty())
      lines.push_back("  " + std::string(key) + std::string(6 - std::string_view(key).size(), ' ') +
                      value);
  }
  std::string addresses;
  for (const std::string& a : remote.addresses) {
    const auto parsed = binkp::parseAddress(a);
    const bool isListed = parsed && parsed->zone == listed.zone && parsed->net == listed.net &&
                          parsed->node == listed.node && parsed->point == listed.point;
    lines.push_back("  AKA   " + a + (isListed ? "  (listed)" : ""));
  }
  if (remote.addressCount > remote.addresses.size()) {
    lines.push_back("  and " + std::to_string(remote.addressCount - remote.addresses.size()) +
                    " more addresses, " + std::to_string(remote.addressCount) + " in all");
  }
  if (!row.presentsListed) {
    std::string first =
        remote.addresses.empty() ? std::string("no address") : remote.addresses.front();
    first = first.substr(0, first.find('@'));
    lines.push_back("  presents " + first + " but not " + addressText(listed));
  }
  return lines;
}

std::string offlineNote(const std::string& flags, uint16_t zone, int utcSecondOfDay) {
  const int minute = (utcSecondOfDay / 60) % (24 * 60);
  bool always = false;
  for (std::string_view flag : flagList(flags)) {
    if (sameWord(flag, "CM") || sameWord(flag, "ICM")) always = true;
  }
  for (std::string_view flag : flagList(flags)) {
    if (const auto times = onlineTimes(flag)) {
      if (within(minute, times->first, times->second)) return {};
      return "off line now: online " + clockText(times->first) + " to " + clockText(times->second) +
             " UTC";
    }
  }
  if (always) return {};
  // Zone mail hours, UTC minutes: the one hour a node without CM must take calls.
  static constexpr int kMailHour[] = {-1, 9 * 60, 2 * 60 + 30, 17 * 60, 8 * 60, 1 * 60, 20 * 60};
  if (zone == 0 || zone >= std::size(kMailHour)) return {};
  const int from = kMailHour[zone];
  if (within(minute, from, from + 60)) return {};
  return "may be off line now: not CM, zone mail hour " + clockText(from) + " to " +
         clockText(from + 60) + " UTC";
}

int testExitCode(const std::vector<TestRow>& rows) {
  bool answered = false;
  for (const TestRow& row : rows) {
    if (row.binkp && row.result.outcome == Outcome::kAnswers) {
      if (row.presentsListed) return kTestAnswered;
      answered = true;
    }
  }
  return answered ? kTestOtherAddress : kTestNoAnswer;
}

std::string testSummary(const std::vector<TestRow>& rows) {
  switch (testExitCode(rows)) {
    case kTestAnswered:
      return "The node answers with its listed address.";
    case kTestOtherAddress:
      return "The node answers, but not with its listed address.";
    default:
      return rows.empty() ? "No way in was tested." : "No binkp way in answered.";
  }
}

binkp::Identity identityOf(FrontDoorNode& database, const AKA& home) {
  binkp::Identity self;
  self.address = addressText(home);
  self.version = std::string(kProductName) + "/" + kProductVersion;
  FDNFind entry;
  if (database.findAddress(entry, home) == 0) {
    // Each accessor may read the record again: copy each text at once.
    auto text = [](const char* value) {
      return value != nullptr ? std::string(value) : std::string();
    };
    self.system = text(entry.systemName());
    self.sysop = text(entry.sysopName());
    self.location = text(entry.location());
  }
  return self;
}

bool subjectOf(FrontDoorNode& database, const AKA& listed, TestSubject& subject) {
  FDNFind entry;
  if (database.findAddress(entry, listed) != 0) return false;
  auto text = [](const char* value) {
    return value != nullptr ? std::string(value) : std::string();
  };
  subject.listed = listed;
  subject.systemName = text(entry.systemName());
  subject.phone = text(entry.phone());
  subject.flags = text(entry.flags());
  return true;
}

namespace {

// Writes line and a line end to out at once; false, the errno kept in stop, when it failed.
bool emitLine(std::FILE* out, const std::string& line, TestStop* stop) {
  errno = 0;
  if (std::fprintf(out, "%s\n", line.c_str()) >= 0 && std::fflush(out) == 0) return true;
  if (stop != nullptr) stop->outputError = errno != 0 ? errno : EIO;
  return false;
}

}  // namespace

int printNodeTest(FrontDoorNode& database, const AKA& listed, const AKA& home, std::FILE* out,
                  bool json, std::FILE* err, TestStop* stop) {
  TestSubject subject;
  const std::string address = addressText(listed);
  // JSON Lines hold rows only: what is no row goes to err.
  std::FILE* words = json ? err : out;
  if (!subjectOf(database, listed, subject)) {
    std::fprintf(words, "%s is not listed\n", address.c_str());
    return kTestNoAnswer;
  }
  NodeTest test(subject, identityOf(database, home), testTimeout());
  if (!test.hasWays()) {
    std::fprintf(words, "No Internet way in is listed for %s\n", address.c_str());
    return kTestNoAnswer;
  }
  if (!json && !emitLine(out, "Test of " + address, stop)) return kTestNoAnswer;
  test.start();
  std::vector<TestRow> rows;
  const int second = static_cast<int>(std::time(nullptr) % (std::time_t{24} * 60 * 60));
  // A signal or a reader gone ends the tests at once; the slice is how soon that is seen.
  constexpr std::chrono::milliseconds kSlice{100};
  const auto stopped = [&] {
    if (stop == nullptr || (stop->outputError == 0 && !(stop->quit && stop->quit()))) return false;
    test.cancel();
    return true;
  };
  while (!test.done()) {
    if (stopped()) return kTestNoAnswer;
    for (TestRow& row : test.take()) {
      const std::string note = row.result.outcome != Outcome::kAnswers
                                   ? offlineNote(subject.flags, listed.zone, second)
                                   : std::string();
      std::string line;
      if (json) {
        appendJsonTestRow(line, row, listed, note);
      } else {
        line = rowLine(row);
        if (!note.empty()) line += "; " + note;
      }
      if (!emitLine(out, line, stop)) break;
      rows.push_back(std::move(row));
    }
    test.waitForRows(kSlice);
  }
  if (stopped()) return kTestNoAnswer;
  if (json) return testExitCode(rows);
  for (const TestRow& row : rows) {
    const std::vector<std::string> lines = answerLines(row, listed);
    if (lines.empty()) continue;
    if (!emitLine(out, "", stop)) return kTestNoAnswer;
    for (const std::string& line : lines) {
      if (!emitLine(out, line, stop)) return kTestNoAnswer;
    }
  }
  if (!emitLine(out, "\n" + testSummary(rows), stop)) return kTestNoAnswer;
  return testExitCode(rows);
}

int printNodeTest(FrontDoorNode& database, SearchRequest request, const AKA& home, std::FILE* out,
                  bool json, std::FILE* err, TestStop* stop) {
  if (!request.domain.empty()) {
    std::vector<uint16_t> zones;
    const std::string why = fitDomain(database.networks(), request, home.zone, zones);
    if (!why.empty()) {
      std::fprintf(json ? err : out, "%s@%s is not listed: %s\n",
                   addressText(request.address).c_str(), request.domain.c_str(), why.c_str());
      return kTestNoAnswer;
    }
  }
  return printNodeTest(database, request.address, home, out, json, err, stop);
}

}  // namespace browser
