#pragma once
// The runner's terminal: permanent text to standard output (and into the result's output),
// transient progress text to standard error when that is a terminal.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::check::detail {

/// Whether standard error is a terminal.
bool stderrIsTerminal();

/// Writes the report and the progress line as QuickCheck's terminal does.
class Terminal {
 public:
  /// chatty: write to standard output at all; progress: show the transient text on stderr.
  Terminal(bool chatty, bool progress) : chatty_(chatty), progress_(progress) {}
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  /// Writes permanent text (after erasing the progress text) and flushes standard output.
  void putPart(std::string_view s);
  /// Writes a permanent line.
  void putLine(std::string_view s);
  /// Erases the progress text, if any is shown, and flushes standard output before user code
  /// writes to it.
  void flush();
  /// Whether a progress update would be written now; `force` skips the refresh interval.
  bool tempDue(bool force = false) { return progress_ && tempDueNow(force); }
  /// Replaces the progress text.
  void putTemp(std::string_view s);
  /// The permanent text written so far.
  const std::string& output() const { return output_; }

 private:
  bool tempDueNow(bool force);
  void clearTemp();

  bool chatty_;
  bool progress_;
  std::size_t shown_ = 0;
  std::int64_t lastTemp_ = 0;
  bool everShown_ = false;
  std::string output_;
};

}  // namespace quorvane::check::detail
