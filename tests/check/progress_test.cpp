// The transient progress text: written to standard error only when that is a terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "quorvane/check/check.hpp"

namespace quorvane::check {
namespace {

// Runs f with standard error pointing at `fd` and returns what f wrote to standard output.
template <class F>
std::string withStderr(int fd, F f) {
  // A duplicate keeps the real standard error reachable after descriptor 2 is redirected, and lets
  // it be restored afterwards.
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(fd, STDERR_FILENO);
  testing::internal::CaptureStdout();
  f();
  std::string out = testing::internal::GetCapturedStdout();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  return out;
}

// Collects what is waiting in the descriptor. Callers make it non-blocking first; otherwise the
// read after the last byte would wait for more instead of ending the loop.
std::string drain(int fd) {
  std::string bytes;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  return bytes;
}

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

// A fixed state and a single test make the transient text predictable: the count shown is still
// zero.
Args oneTest() {
  Args a = stdArgs();
  a.replay = std::pair{mkQCGen(1), std::int64_t{0}};
  a.maxSuccess = 1;
  return a;
}

TEST(Progress, WrittenToAStderrTerminal) {
  int master = -1, slave = -1;
  // A pseudo-terminal lets the slave side pass for a real terminal while the master side reads
  // back the bytes written to it.
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // Raw mode switches off output processing, so bytes arrive as written and, for example, a
  // newline is not expanded to carriage return and newline.
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  ::fcntl(master, F_SETFL, O_NONBLOCK);

  const std::string out = withStderr(slave, [] {
    quickCheckWith(oneTest(), forAll(choose(0, 9), [](std::int64_t) { return true; }));
  });
  // Standard output carries the final report alone, free of transient text.
  EXPECT_EQ(out, "+++ OK, passed 1 test.\n");
  // The text is 9 characters long, so it is erased by 9 backspaces, 9 spaces to blank it, and 9
  // more backspaces to return the cursor.
  EXPECT_EQ(drain(master), "(0 tests)" + repeat('\b', 9) + repeat(' ', 9) + repeat('\b', 9));

  // A failure shows the shrink-phase text before the report erases it.
  withStderr(slave, [] {
    quickCheckWith(oneTest(), forAll(pure(std::int64_t{3}), [](std::int64_t) { return false; }));
  });
  const std::string test = "(0 tests)";
  const std::string failing = "*** Failed! Falsified (after 1 test)...";
  // Both transient texts are wiped in the same way, each by its own length, before anything else
  // is written.
  EXPECT_EQ(drain(master), test + repeat('\b', test.size()) + repeat(' ', test.size()) +
                               repeat('\b', test.size()) + failing + repeat('\b', failing.size()) +
                               repeat(' ', failing.size()) + repeat('\b', failing.size()));

  // With chatty off nothing is written at all.
  Args quiet = oneTest();
  quiet.chatty = false;
  EXPECT_EQ(withStderr(slave, [&] { quickCheckWith(quiet, true); }), "");
  EXPECT_EQ(drain(master), "");
  ::close(slave);
  ::close(master);
}

TEST(Progress, NotWrittenWhenStderrIsNotATerminal) {
  // A pipe stands in for redirected standard error: it accepts writes but is not a terminal.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  const std::string out = withStderr(pipeFds[1], [] {
    quickCheckWith(oneTest(), forAll(pure(std::int64_t{3}), [](std::int64_t) { return false; }));
  });
  // The report itself does not depend on the terminal and still reaches standard output.
  EXPECT_EQ(out, "*** Failed! Falsified (after 1 test):\n3\n");
  ::close(pipeFds[1]);
  EXPECT_EQ(drain(pipeFds[0]), "");
  ::close(pipeFds[0]);
}

}  // namespace
}  // namespace quorvane::check
