#pragma once
// The one-shot deadline: runs a call under a time limit on the calling thread.
//
// The deadline is cooperative. Arming it stores a deadline timestamp (one read of the
// monotonic clock, which the vDSO serves without a system call); the limited call observes it
// at interruption points. interruptionPoint() costs one thread-local load and a branch when no
// deadline is armed, and reads the clock only every few calls when one is. When the clock has
// passed the deadline, the interruption point throws Interrupted, which unwinds the call to the
// timeout that armed that deadline. A call that returns is checked against its limit once more,
// so that a call which overran without meeting an interruption point also times out.
// Deadlines nest; each timeout restores the enclosing one when it ends, so no deadline outlives
// its call.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace quorvane::platform {

/// The exception an expired deadline throws at an interruption point. It does not derive from
/// std::exception so that handlers for ordinary errors let it pass to its timeout.
class Interrupted {
 public:
  /// An interruption addressed to the timeout at the given nesting level.
  explicit Interrupted(std::uint32_t level) noexcept : level_(level) {}
  /// The nesting level of the timeout whose deadline expired.
  std::uint32_t level() const noexcept { return level_; }

 private:
  std::uint32_t level_;
};

namespace detail {

/// The calling thread's armed deadlines, folded into the earliest one.
struct DeadlineState {
  std::int64_t deadline = INT64_MAX;  // steady-clock nanoseconds of the earliest armed deadline
  std::uint32_t owner = 0;            // level of the timeout whose deadline that is
  std::uint32_t depth = 0;            // timeouts with a limit currently armed on this thread
  std::int32_t countdown = 0;         // interruption points left before the next clock read
};

extern thread_local constinit DeadlineState deadlineState;

/// Interruption points between two clock reads while a deadline is armed.
inline constexpr std::int32_t pointsPerClockRead = 64;

/// Reads the clock and throws Interrupted when the earliest deadline has passed.
void checkClock();

/// The monotonic clock in nanoseconds.
std::int64_t nowNanos() noexcept;

/// Arms a deadline micros from now; returns the state to restore.
DeadlineState arm(std::int64_t micros) noexcept;

}  // namespace detail

/// A point where a call running under a deadline may be abandoned; cheap enough for inner loops.
inline void interruptionPoint() {
  detail::DeadlineState& s = detail::deadlineState;
  if (s.depth != 0) [[unlikely]] {
    if (--s.countdown <= 0) detail::checkClock();
  }
}

/// Whether a deadline is armed on the calling thread.
inline bool deadlineArmed() noexcept { return detail::deadlineState.depth != 0; }

/// The value a timed call gives: its result, or Unit-like std::monostate for a void call.
template <class F>
using TimeoutValue = std::conditional_t<std::is_void_v<std::invoke_result_t<F>>, std::monostate,
                                        std::remove_cvref_t<std::invoke_result_t<F>>>;

/// Runs f under a limit of micros microseconds: its result if it returns, nullopt if the limit
/// ran out at one of its interruption points. A limit of 0 times out without calling f; a
/// negative limit runs f with no limit of its own.
template <class F>
std::optional<TimeoutValue<F>> timeout(std::int64_t micros, F&& f) {
  auto call = [&]() -> TimeoutValue<F> {
    if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
      std::forward<F>(f)();
      return {};
    } else {
      return std::forward<F>(f)();
    }
  };
  if (micros == 0) return std::nullopt;
  if (micros < 0) return call();
  struct Restore {
    detail::DeadlineState saved;
    ~Restore() { detail::deadlineState = saved; }
  } restore{detail::arm(micros)};
  const std::uint32_t level = detail::deadlineState.depth;
  try {
    TimeoutValue<F> result = call();
    // A call that ran past its own limit without meeting an interruption point still ran
    // out of time: only a call that returns in time gives its result.
    if (detail::deadlineState.owner == level && detail::nowNanos() >= detail::deadlineState.deadline)
      return std::nullopt;
    return std::optional<TimeoutValue<F>>(std::move(result));
  } catch (const Interrupted& e) {
    if (e.level() != level) throw;
    return std::nullopt;
  }
}

}  // namespace quorvane::platform
