#include "quorvane/platform/deadline.hpp"

#include <time.h>

namespace quorvane::platform::detail {

thread_local constinit DeadlineState deadlineState{};

std::int64_t nowNanos() noexcept {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

DeadlineState arm(std::int64_t micros) noexcept {
  DeadlineState& s = deadlineState;
  const DeadlineState saved = s;
  const std::int64_t now = nowNanos();
  // Saturate instead of overflowing for very long limits (the test needs no division).
  const bool saturate = micros > INT64_MAX / 1000 || micros * 1000 > INT64_MAX - now;
  const std::int64_t span = saturate ? INT64_MAX - now : micros * 1000;
  const std::int64_t when = now + span;
  ++s.depth;
  if (when < s.deadline) {
    s.deadline = when;
    s.owner = s.depth;
  }
  s.countdown = pointsPerClockRead;
  return saved;
}

void checkClock() {
  DeadlineState& s = deadlineState;
  s.countdown = pointsPerClockRead;
  if (nowNanos() >= s.deadline) {
    // Check again at the very next point, in case a handler swallows the interruption.
    s.countdown = 1;
    throw Interrupted(s.owner);
  }
}

}  // namespace quorvane::platform::detail
