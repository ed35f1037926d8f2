#pragma once
// TCP connections for the node test: name lookups, connects, reads and writes that each end
// by a deadline or at once on a cancel, and threads to run the tests beside the key wait.
// Nothing above the platform sees a socket.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace platform::net {

using Deadline = std::chrono::steady_clock::time_point;

// Once cancelled, every wait given it ends at once, and every later one too.
class Cancel {
 public:
  Cancel();
  ~Cancel();
  Cancel(const Cancel&) = delete;
  Cancel& operator=(const Cancel&) = delete;
  void cancel();
  bool cancelled() const { return flag_.load(); }
  // For the waits of this layer only.
  int waitHandle() const { return fd_; }

 private:
  std::atomic<bool> flag_{false};
  int fd_ = -1;
};

struct Endpoint {
  bool ipv6 = false;
  std::string address;  // numeric: 127.0.0.1, ::1
  uint16_t port = 0;
  std::vector<uint8_t> socketAddress;  // as the system wants it
};

// "127.0.0.1:24554", "[::1]:24554".
std::string endpointText(const Endpoint& endpoint);

enum class LookupResult { kFound, kNoSuchHost, kFailed, kTimedOut, kCancelled };

struct Lookup {
  LookupResult result = LookupResult::kFailed;
  std::vector<Endpoint> endpoints;  // IPv6 first, each address once
  std::string error;                // the resolver's words when it failed
};

// A host name or a numeric address, with or without IPv6 brackets. The resolver blocks and
// cannot be stopped, so it runs on a thread of its own: the deadline or a cancel ends the
// wait at once and its answer, when it comes, is dropped.
Lookup lookUp(const std::string& host, uint16_t port, Deadline deadline, const Cancel& cancel);

enum class Status { kOk, kRefused, kTimedOut, kUnreachable, kClosed, kCancelled, kFailed };

class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Status connect(const Endpoint& endpoint, Deadline deadline, const Cancel& cancel);
  // Waits until some bytes are there and takes at most buffer.size() of them; kClosed when
  // the other side has closed.
  Status readSome(std::span<uint8_t> buffer, std::size_t& got, Deadline deadline,
                  const Cancel& cancel);
  Status writeAll(std::span<const uint8_t> bytes, Deadline deadline, const Cancel& cancel);
  void close();
  // A polite end: nothing more is sent, and what the other side still sends is read and
  // dropped until it closes too (a close with unread bytes would reset the connection, and
  // the other side might never see our last words). At most until the deadline.
  void finish(Deadline deadline, const Cancel& cancel);
  // The system's words for the last failure.
  const std::string& error() const { return error_; }

 private:
  // Waits until the socket is ready for events; kOk then, else why not (the error kept).
  Status await(short events, Deadline deadline, const Cancel& cancel);
  int fd_ = -1;
  std::string error_;
};

// Runs each job on a thread of its own; a job may start more. The destructor cancels and
// waits for them: connects and reads end at once on the cancel, so that takes no time.
class Jobs {
 public:
  Jobs();
  ~Jobs();
  Jobs(const Jobs&) = delete;
  Jobs& operator=(const Jobs&) = delete;
  void start(std::function<void()> job);
  void cancelAll() { cancel_->cancel(); }
  const Cancel& cancel() const { return *cancel_; }

 private:
  std::shared_ptr<Cancel> cancel_;
  std::mutex mutex_;
  std::vector<std::thread> threads_;
};

}  // namespace platform::net
