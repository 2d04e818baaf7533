#pragma once
// Recursion of any depth on the machine stack. A recursive function checks its headroom on
// entry and, when the stack runs low, continues on a fresh segment:
//
//   if (stack::low()) return stack::onFresh([&] { return liftType(p, n, t); });
//
// low() counts down on every call and looks at the stack only every hundred or so calls, with a
// margin large enough for the frames in between; it is also an interruption point
// (platform/deadline.hpp) at that moment, so that a deadline can stop one long recursive
// operation. onFresh() runs its function on a segment of its own (mapped once and then
// cached per thread), passes its result back and rethrows on the calling stack whatever the
// function threw, Interrupted included.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

namespace quorvane::platform::stack {

namespace detail {

struct State {
  std::uintptr_t limit = UINTPTR_MAX;  // the lowest safe stack address; unknown until measured
  std::int32_t countdown = 1;          // calls of low() left before the stack is looked at
};

// Initial-exec: one thread-pointer-relative load, also inside the shared library.
extern thread_local constinit State state __attribute__((tls_model("initial-exec")));

/// Resets the countdown, measures the stack and says whether it is nearly used up.
bool lowSlow() noexcept;
/// lowSlow() preceded by an interruption point.
bool lowSlowInterruptible();
/// Runs fn(arg) on a fresh segment; rethrows here whatever it threw.
void runOnFresh(void (*fn)(void*), void* arg);

}  // namespace detail

/// Whether the calling recursion should continue on a fresh segment; an interruption point.
inline bool low() {
  if (--detail::state.countdown > 0) [[likely]]
    return false;
  return detail::lowSlowInterruptible();
}

/// Whether the calling recursion should continue on a fresh segment; never throws.
inline bool lowNoInterrupt() noexcept {
  if (--detail::state.countdown > 0) [[likely]]
    return false;
  return detail::lowSlow();
}

/// The result of f(), computed on a fresh stack segment.
template <class F>
std::invoke_result_t<F&> onFresh(F&& f) {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    detail::runOnFresh([](void* p) { (*static_cast<std::remove_reference_t<F>*>(p))(); }, &f);
  } else {
    struct Call {
      std::remove_reference_t<F>* f;
      std::optional<R> result;
    } call{&f, std::nullopt};
    detail::runOnFresh(
        [](void* p) {
          auto* c = static_cast<Call*>(p);
          c->result.emplace((*c->f)());
        },
        &call);
    return std::move(*call.result);
  }
}

}  // namespace quorvane::platform::stack
