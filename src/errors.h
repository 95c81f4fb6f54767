// The error value every fallible operation returns: a one-line message and the
// cause it wraps, if any. Nothing in the program throws; errors travel as values.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The program itself reads only message, which already holds the cause's text.
// The cause is kept because every wrap promises that the error below stays
// reachable (causeOf) for a caller that must tell failures apart without
// parsing text.
struct Error {
  std::string message;                 // the whole one-line text, cause included
  std::shared_ptr<const Error> cause;  // the wrapped error, or null
};

// An operation that gives nothing but may fail: no value means success.
using Status = std::optional<Error>;

inline Error makeError(std::string message) {
  return Error{std::move(message), nullptr};
}

// Gives "prefix: cause" and keeps the cause reachable, the way every layer adds context.
inline Error wrapError(std::string_view prefix, Error cause) {
  std::string message(prefix);
  message += ": ";
  message += cause.message;
  return Error{std::move(message), std::make_shared<const Error>(std::move(cause))};
}

// The error that error wraps, or null for one made by makeError.
inline const Error* causeOf(const Error& error) {
  return error.cause.get();
}

// A value or the error that prevented it. An error converts to a failed result,
// so a function giving Result<T> can `return wrapError(...)`.
template <class T>
struct Result {
  T value{};
  Status error;

  Result() = default;
  Result(Error failed) : error(std::move(failed)) {}

  bool ok() const { return !error.has_value(); }
};

template <class T>
Result<T> success(T value) {
  Result<T> result;
  result.value = std::move(value);
  return result;
}
