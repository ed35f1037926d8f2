#pragma once
// How start-up hands back a step that ends the run before the screens: the exit code and the
// message, which the run sequence prints. The readers stay quiet, so tests and fuzzers call
// them without closing an output.
#include <optional>
#include <string>
#include <utility>

struct StartupFailure {
  int exitCode = 0;
  std::string err;  // for standard error, shown first
  std::string out;  // then for standard output
};

// Prints the message, standard error first, and flushes both.
void printFailure(const StartupFailure& failure);

// A value read at start-up, or why there is none.
template <class T>
class StartupResult {
 public:
  StartupResult(T value) : value_(std::move(value)) {}
  StartupResult(StartupFailure failure) : failure_(std::move(failure)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const T& value() const { return *value_; }
  T& value() { return *value_; }
  const T* operator->() const { return &*value_; }
  // Meaningful only when !ok().
  const StartupFailure& failure() const { return failure_; }
  int exitCode() const { return ok() ? 0 : failure_.exitCode; }

 private:
  std::optional<T> value_;
  StartupFailure failure_;
};
