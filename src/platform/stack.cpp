// Stack headroom and fresh stack segments, over ucontext and mmap.

#include "quorvane/platform/stack.hpp"

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstddef>
#include <exception>
#include <new>

#include "quorvane/platform/deadline.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define QUORVANE_ASAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVANE_ASAN_FIBERS 1
#endif
#endif
#if defined(QUORVANE_ASAN_FIBERS)
#include <sanitizer/common_interface_defs.h>
#endif

namespace quorvane::platform::stack::detail {

thread_local constinit State state __attribute__((tls_model("initial-exec"))){};

namespace {

// low() looks at the stack once in so many calls that the margin holds that many recursive
// levels of any guarded function, whatever it calls in between, at 8 KiB a level (several
// times what the largest rule uses, also under the sanitizers), and at most once in
// kCallsPerCheck calls. A stack with less than the full margin is looked at more often.
constexpr std::size_t kLevel = 8 * 1024;
constexpr std::size_t kMargin = 1024 * 1024;
constexpr std::int32_t kCallsPerCheck = static_cast<std::int32_t>(kMargin / kLevel);
constexpr std::size_t kSegment = 8 * 1024 * 1024;  // the default size of a thread's stack
constexpr std::size_t kKeep = 16;                  // unused segments cached per thread

std::uintptr_t stackPointer() noexcept {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// The calls between two looks at the stack on the stack in use.
thread_local std::int32_t callsPerCheck = 1;

// The lowest safe address of the calling thread's own stack, or 0 when it cannot be known
// (then the stack is never reported low); sets the calls between two looks at it.
std::uintptr_t threadLimit() noexcept {
  callsPerCheck = kCallsPerCheck;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* lowest = nullptr;
  std::size_t size = 0;
  const bool known = pthread_attr_getstack(&attr, &lowest, &size) == 0;
  pthread_attr_destroy(&attr);
  if (!known) return 0;
  const std::size_t margin = size / 2 < kMargin ? size / 2 : kMargin;
  callsPerCheck = margin < kLevel ? 1 : static_cast<std::int32_t>(margin / kLevel);
  return reinterpret_cast<std::uintptr_t>(lowest) + margin;
}

// One mapped segment: a guard page, then the stack.
struct Segment {
  char* map;
  std::size_t mapSize;
  Segment* next;
  char* lowest() const noexcept { return map + pageSize(); }
  std::size_t size() const noexcept { return mapSize - pageSize(); }
  static std::size_t pageSize() noexcept { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }
};

// The calling thread's unused segments, unmapped when the thread ends.
struct Cache {
  Segment* free = nullptr;
  std::size_t count = 0;

  Segment* take() {
    if (free != nullptr) {
      Segment* s = free;
      free = s->next;
      --count;
      return s;
    }
    const std::size_t total = kSegment + Segment::pageSize();
    void* m = mmap(nullptr, total, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    auto* map = static_cast<char*>(m);
    mprotect(map, Segment::pageSize(), PROT_NONE);
    return new Segment{map, total, nullptr};
  }
  void give(Segment* s) noexcept {
    if (count < kKeep) {
      s->next = free;
      free = s;
      ++count;
      return;
    }
    unmap(s);
  }
  static void unmap(Segment* s) noexcept {
    munmap(s->map, s->mapSize);
    delete s;
  }
  ~Cache() {
    while (free != nullptr) unmap(std::exchange(free, free->next));
  }
};

thread_local Cache cache;

// One call on a fresh segment, shared by the two sides of the switch.
struct Switch {
  void (*fn)(void*);
  void* arg;
  std::exception_ptr error;
  ucontext_t caller;
  ucontext_t callee;
  void* fakeStack = nullptr;
  const void* callerBottom = nullptr;
  std::size_t callerSize = 0;
};

// The switch that the next trampoline serves: makecontext passes only int arguments.
thread_local Switch* pending = nullptr;

void trampoline() {
  Switch* sw = pending;
#if defined(QUORVANE_ASAN_FIBERS)
  __sanitizer_finish_switch_fiber(nullptr, &sw->callerBottom, &sw->callerSize);
#endif
  try {
    sw->fn(sw->arg);
  } catch (...) {
    sw->error = std::current_exception();
  }
#if defined(QUORVANE_ASAN_FIBERS)
  // Null: this fiber ends here, so its fake stack may go.
  __sanitizer_start_switch_fiber(nullptr, sw->callerBottom, sw->callerSize);
#endif
  setcontext(&sw->caller);
}

}  // namespace

bool lowSlow() noexcept {
  State& s = state;
  if (s.limit == UINTPTR_MAX) s.limit = threadLimit();
  s.countdown = callsPerCheck;
  return stackPointer() < s.limit;
}

bool lowSlowInterruptible() {
  interruptionPoint();
  return lowSlow();
}

void runOnFresh(void (*fn)(void*), void* arg) {
  Segment* seg = cache.take();
  Switch sw{fn, arg, nullptr, {}, {}};
  getcontext(&sw.callee);
  sw.callee.uc_stack.ss_sp = seg->lowest();
  sw.callee.uc_stack.ss_size = seg->size();
  sw.callee.uc_link = nullptr;
  makecontext(&sw.callee, trampoline, 0);

  const std::uintptr_t savedLimit = state.limit;
  const std::int32_t savedCalls = callsPerCheck;
  state.limit = reinterpret_cast<std::uintptr_t>(seg->lowest()) + kMargin;
  callsPerCheck = kCallsPerCheck;
  pending = &sw;
#if defined(QUORVANE_ASAN_FIBERS)
  __sanitizer_start_switch_fiber(&sw.fakeStack, seg->lowest(), seg->size());
#endif
  swapcontext(&sw.caller, &sw.callee);
#if defined(QUORVANE_ASAN_FIBERS)
  __sanitizer_finish_switch_fiber(sw.fakeStack, nullptr, nullptr);
#endif
  state.limit = savedLimit;
  callsPerCheck = savedCalls;
  // The calling stack is already past its limit, so the next guarded call looks at it again:
  // the countdown the segment left would let a sibling recursion run unchecked below it.
  state.countdown = 1;
  cache.give(seg);
  if (sw.error) std::rethrow_exception(std::move(sw.error));
}

}  // namespace quorvane::platform::stack::detail
