#include "terminal.hpp"

#include <unistd.h>

#include <iostream>

#include "quorvane/platform/deadline.hpp"

namespace quorvane::check::detail {

namespace {

// QuickCheck rewrites the progress text before every attempt; we refresh it at most this
// often, which a person cannot tell apart and which keeps a run on a terminal as fast as a run
// into a file.
constexpr std::int64_t refreshNanos = 25'000'000;

void writeAll(int fd, std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = ::write(fd, s.data(), s.size());
    if (n <= 0) return;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

bool stderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void Terminal::clearTemp() {
  if (shown_ == 0) return;
  writeAll(STDERR_FILENO, std::string(shown_, ' ') + std::string(shown_, '\b'));
  shown_ = 0;
}

void Terminal::putPart(std::string_view s) {
  clearTemp();
  output_ += s;
  if (chatty_) std::cout << s << std::flush;
}

void Terminal::putLine(std::string_view s) {
  std::string line(s);
  line += '\n';
  putPart(line);
}

void Terminal::flush() {
  clearTemp();
  if (chatty_) std::cout.flush();
}

bool Terminal::tempDueNow(bool force) {
  const std::int64_t now = platform::detail::nowNanos();
  if (!force && everShown_ && now - lastTemp_ < refreshNanos) return false;
  lastTemp_ = now;
  everShown_ = true;
  return true;
}

void Terminal::putTemp(std::string_view s) {
  std::string chunk(shown_, ' ');
  chunk.append(shown_, '\b');
  chunk += s;
  chunk.append(s.size(), '\b');
  writeAll(STDERR_FILENO, chunk);
  shown_ = s.size();
}

}  // namespace quorvane::check::detail
