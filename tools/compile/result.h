#pragma once
// What every step of the compiler answers: its value, or the error that stopped it, and the
// warnings it met on the way that stop nothing. The compiler prints them through Diagnostics;
// the steps themselves print nothing.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace compile {

// The error of a step, as `return Failure{"cannot read " + path};`.
struct Failure {
  std::string message;
};

template <class T = void>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Failure failure) : error_(std::move(failure.message)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Only when ok().
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // Only when !ok().
  const std::string& error() const { return error_; }

  std::vector<std::string> warnings;

 private:
  std::optional<T> value_;
  std::string error_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failed_(true), error_(std::move(failure.message)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }

  std::vector<std::string> warnings;

 private:
  bool failed_ = false;
  std::string error_;
};

// The same failure (and warnings) for a step of another value type.
template <class T, class U>
Result<T> failureOf(const Result<U>& from) {
  Result<T> result(Failure{from.error()});
  result.warnings = from.warnings;
  return result;
}

// A failure that keeps the warnings gathered before it.
template <class T = void, class U>
Result<T> withWarnings(Failure failure, const Result<U>& gathered) {
  Result<T> result(std::move(failure));
  result.warnings = gathered.warnings;
  return result;
}

}  // namespace compile
