#pragma once
// An error that names the place in the system's sources where it was raised.

#include <stdexcept>
#include <string>

namespace quorvane {

/// The call-site record of an error: the stopping routine and the source span that called it.
struct CallSite {
  std::string routine;  ///< The routine that stopped, such as "error".
  std::string file;     ///< The source path of the call.
  int line = 0;         ///< The line of the call.
  int column = 0;       ///< The first column of the call.
  int endColumn = 0;    ///< The last column of the call.
  std::string package;  ///< The package that holds the source.
  std::string module;   ///< The module that holds the source.

  /// Records are equal when every field is.
  friend bool operator==(const CallSite&, const CallSite&) = default;
};

/// The record as one line: "error, called at src/M:12:3 in pkg:M".
std::string prettyCallSite(const CallSite& site);

/// An error whose what() is its message, then a line break and its call-site record.
class LocatedError : public std::runtime_error {
 public:
  /// Builds the error from the message and the record of the place that raised it.
  LocatedError(std::string message, CallSite site);

  /// The message alone, without the record.
  const std::string& message() const noexcept { return message_; }
  /// The call-site record.
  const CallSite& callSite() const noexcept { return site_; }

 private:
  std::string message_;
  CallSite site_;
};

}  // namespace quorvane
