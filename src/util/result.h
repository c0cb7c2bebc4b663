#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace orvane {

// A failure is one plain sentence for the user; it is the whole failure.
struct Failure {
  std::string sentence;
};

// The value of an operation that has nothing to return but can still fail.
struct Done {};

// Holds either the value of an operation or the sentence that says why it failed.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Failure failure) : state_(std::move(failure)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  const T& value() const& {
    assert(ok());
    return std::get<T>(state_);
  }
  T& value() & {
    assert(ok());
    return std::get<T>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<T>(std::move(state_));
  }
  const T& operator*() const& { return value(); }
  const T* operator->() const { return &value(); }

  const std::string& error() const {
    assert(!ok());
    return std::get<Failure>(state_).sentence;
  }

 private:
  std::variant<T, Failure> state_;
};

using Status = Result<Done>;

}  // namespace orvane
