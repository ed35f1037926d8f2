#include "platform/net/net.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace platform::net {
namespace {

// Milliseconds until the deadline, rounded up so a wait never ends just before it.
int msUntil(Deadline deadline) {
  const auto left = deadline - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<int64_t>(ms, 1 << 30));
}

enum class Wait { kReady, kTimedOut, kCancelled, kFailed };

// Waits for events on fd, the cancel or the deadline, whichever comes first.
Wait waitFor(int fd, short events, Deadline deadline, const Cancel& cancel) {
  for (;;) {
    if (cancel.cancelled()) return Wait::kCancelled;
    pollfd fds[2] = {{fd, events, 0}, {cancel.waitHandle(), POLLIN, 0}};
    const int timeout = msUntil(deadline);
    const int n = ::poll(fds, 2, timeout);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Wait::kFailed;
    }
    if (cancel.cancelled() || (fds[1].revents & POLLIN) != 0) return Wait::kCancelled;
    if (fds[0].revents != 0) return Wait::kReady;
    if (n == 0 && msUntil(deadline) == 0) return Wait::kTimedOut;
  }
}

std::string bare(const std::string& host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

Endpoint endpointOf(const addrinfo& info, uint16_t port) {
  Endpoint e;
  e.ipv6 = info.ai_family == AF_INET6;
  e.port = port;
  const auto* raw = reinterpret_cast<const uint8_t*>(info.ai_addr);
  e.socketAddress.assign(raw, raw + info.ai_addrlen);
  char text[INET6_ADDRSTRLEN] = {};
  if (e.ipv6) {
    sockaddr_in6 a{};
    std::memcpy(&a, info.ai_addr, std::min<size_t>(sizeof a, info.ai_addrlen));
    ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
  } else {
    sockaddr_in a{};
    std::memcpy(&a, info.ai_addr, std::min<size_t>(sizeof a, info.ai_addrlen));
    ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  }
  e.address = text;
  return e;
}

Lookup fromResolver(int code, addrinfo* list, uint16_t port) {
  Lookup lookup;
  if (code != 0) {
    lookup.result = code == EAI_NONAME || code == EAI_NODATA || code == EAI_FAMILY
                        ? LookupResult::kNoSuchHost
                        : LookupResult::kFailed;
    lookup.error = ::gai_strerror(code);
    return lookup;
  }
  for (const addrinfo* p = list; p != nullptr; p = p->ai_next) {
    if (p->ai_family != AF_INET && p->ai_family != AF_INET6) continue;
    Endpoint e = endpointOf(*p, port);
    const bool seen = std::any_of(lookup.endpoints.begin(), lookup.endpoints.end(),
                                  [&](const Endpoint& o) { return o.address == e.address; });
    if (!seen) lookup.endpoints.push_back(std::move(e));
  }
  ::freeaddrinfo(list);
  std::stable_partition(lookup.endpoints.begin(), lookup.endpoints.end(),
                        [](const Endpoint& e) { return e.ipv6; });
  lookup.result = lookup.endpoints.empty() ? LookupResult::kNoSuchHost : LookupResult::kFound;
  return lookup;
}

addrinfo hints(bool numericOnly) {
  addrinfo h{};
  h.ai_family = AF_UNSPEC;
  h.ai_socktype = SOCK_STREAM;
  h.ai_protocol = IPPROTO_TCP;
  h.ai_flags = AI_NUMERICSERV | (numericOnly ? AI_NUMERICHOST : 0);
  return h;
}

// What the lookup thread and the waiter share; whoever lets go last frees it.
struct PendingLookup {
  std::mutex mutex;
  bool done = false;
  Lookup answer;
  int doneFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ~PendingLookup() {
    if (doneFd >= 0) ::close(doneFd);
  }
};

Status statusOfError(int error) {
  switch (error) {
    case ECONNREFUSED:
      return Status::kRefused;
    case ETIMEDOUT:
      return Status::kTimedOut;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case EADDRNOTAVAIL:
    case EAFNOSUPPORT:
    case ENETDOWN:
    case EHOSTDOWN:
      return Status::kUnreachable;
    case ECONNRESET:
    case EPIPE:
      return Status::kClosed;
    default:
      return Status::kFailed;
  }
}

}  // namespace

Cancel::Cancel() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Cancel::~Cancel() {
  if (fd_ >= 0) ::close(fd_);
}

void Cancel::cancel() {
  if (flag_.exchange(true)) return;
  const uint64_t one = 1;
  if (fd_ >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
  }
}

std::string endpointText(const Endpoint& endpoint) {
  const std::string port = std::to_string(endpoint.port);
  return endpoint.ipv6 ? "[" + endpoint.address + "]:" + port : endpoint.address + ":" + port;
}

Lookup lookUp(const std::string& host, uint16_t port, Deadline deadline, const Cancel& cancel) {
  const std::string name = bare(host);
  const std::string service = std::to_string(port);
  if (name.empty()) return {LookupResult::kNoSuchHost, {}, "no host"};
  // A numeric address needs no resolver at all.
  {
    const addrinfo h = hints(true);
    addrinfo* list = nullptr;
    if (::getaddrinfo(name.c_str(), service.c_str(), &h, &list) == 0) {
      return fromResolver(0, list, port);
    }
  }
  auto pending = std::make_shared<PendingLookup>();
  if (pending->doneFd < 0) return {LookupResult::kFailed, {}, std::strerror(errno)};
  try {
    std::thread([pending, name, service, port] {
      const addrinfo h = hints(false);
      addrinfo* list = nullptr;
      const int code = ::getaddrinfo(name.c_str(), service.c_str(), &h, &list);
      Lookup answer = fromResolver(code, list, port);
      const std::lock_guard<std::mutex> lock(pending->mutex);
      pending->answer = std::move(answer);
      pending->done = true;
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = ::write(pending->doneFd, &one, sizeof one);
    }).detach();
  } catch (const std::system_error& e) {
    return {LookupResult::kFailed, {}, e.what()};
  }
  switch (waitFor(pending->doneFd, POLLIN, deadline, cancel)) {
    case Wait::kReady:
      break;
    case Wait::kTimedOut:
      return {LookupResult::kTimedOut, {}, {}};
    case Wait::kCancelled:
      return {LookupResult::kCancelled, {}, {}};
    case Wait::kFailed:
      return {LookupResult::kFailed, {}, std::strerror(errno)};
  }
  const std::lock_guard<std::mutex> lock(pending->mutex);
  return pending->answer;
}

Connection::~Connection() { close(); }

void Connection::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void Connection::finish(Deadline deadline, const Cancel& cancel) {
  if (fd_ < 0) return;
  ::shutdown(fd_, SHUT_WR);
  constexpr std::size_t kMostDropped = std::size_t{64} * 1024;
  uint8_t buffer[4096];
  std::size_t dropped = 0;
  while (dropped < kMostDropped) {
    std::size_t got = 0;
    if (readSome(buffer, got, deadline, cancel) != Status::kOk) break;
    dropped += got;
  }
  close();
}

Status Connection::connect(const Endpoint& endpoint, Deadline deadline, const Cancel& cancel) {
  close();
  if (cancel.cancelled()) return Status::kCancelled;
  fd_ = ::socket(endpoint.ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return statusOfError(errno);
  }
  const auto* address = reinterpret_cast<const sockaddr*>(endpoint.socketAddress.data());
  if (::connect(fd_, address, static_cast<socklen_t>(endpoint.socketAddress.size())) == 0) {
    return Status::kOk;
  }
  if (errno != EINPROGRESS) {
    error_ = std::strerror(errno);
    return statusOfError(errno);
  }
  if (const Status ready = await(POLLOUT, deadline, cancel); ready != Status::kOk) return ready;
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
  if (error != 0) {
    error_ = std::strerror(error);
    return statusOfError(error);
  }
  return Status::kOk;
}

Status Connection::await(short events, Deadline deadline, const Cancel& cancel) {
  switch (waitFor(fd_, events, deadline, cancel)) {
    case Wait::kReady:
      return Status::kOk;
    case Wait::kTimedOut:
      return Status::kTimedOut;
    case Wait::kCancelled:
      return Status::kCancelled;
    case Wait::kFailed:
      error_ = std::strerror(errno);
      return Status::kFailed;
  }
  return Status::kFailed;
}

Status Connection::readSome(std::span<uint8_t> buffer, std::size_t& got, Deadline deadline,
                            const Cancel& cancel) {
  got = 0;
  if (fd_ < 0) return Status::kClosed;
  for (;;) {
    if (const Status ready = await(POLLIN, deadline, cancel); ready != Status::kOk) return ready;
    const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
    if (n > 0) {
      got = static_cast<std::size_t>(n);
      return Status::kOk;
    }
    if (n == 0) return Status::kClosed;
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    error_ = std::strerror(errno);
    return statusOfError(errno);
  }
}

Status Connection::writeAll(std::span<const uint8_t> bytes, Deadline deadline,
                            const Cancel& cancel) {
  if (fd_ < 0) return Status::kClosed;
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      error_ = std::strerror(errno);
      return statusOfError(errno);
    }
    if (const Status ready = await(POLLOUT, deadline, cancel); ready != Status::kOk) return ready;
  }
  return Status::kOk;
}

Jobs::Jobs() : cancel_(std::make_shared<Cancel>()) {}

Jobs::~Jobs() {
  cancel_->cancel();
  // Jobs that are ending may still start others: take turns until none is left.
  for (;;) {
    std::vector<std::thread> running;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      running.swap(threads_);
    }
    if (running.empty()) break;
    for (std::thread& t : running) {
      if (t.joinable()) t.join();
    }
  }
}

void Jobs::start(std::function<void()> job) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    try {
      threads_.emplace_back(job);
      return;
    } catch (const std::system_error&) {
    }
  }
  // No thread to be had: run it here rather than lose it.
  job();
}

}  // namespace platform::net
