#include "quorvane/platform/stack.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "quorvane/platform/deadline.hpp"
#include "quorvane/platform/lazy.hpp"

namespace quorvane::platform {
namespace {

// The sum 0 + 1 + ... + n, one recursive level per term: far deeper than the default stack
// holds without the guard, since the addition after the call keeps every frame alive.
[[gnu::noinline]] std::uint64_t sumTo(std::uint64_t n) {
  if (stack::low()) return stack::onFresh([&] { return sumTo(n); });
  if (n == 0) return 0;
  std::uint64_t r = sumTo(n - 1);
  asm volatile("" : "+r"(r));
  return r + n;
}

// Throws at the bottom of a deep recursion, or spins there through interruption points.
[[gnu::noinline]] int descend(std::uint64_t n, bool spin) {
  if (stack::low()) return stack::onFresh([&] { return descend(n, spin); });
  if (n == 0) {
    if (!spin) throw std::runtime_error("bottom");
    for (;;) interruptionPoint();
  }
  int r = descend(n - 1, spin);
  asm volatile("" : "+r"(r));
  return r + 1;
}

TEST(Stack, RecursionDeeperThanTheStackCompletes) {
  constexpr std::uint64_t n = 3'000'000;
  EXPECT_EQ(sumTo(n), n * (n + 1) / 2);
  // The segments are reused on a second deep call.
  EXPECT_EQ(sumTo(n), n * (n + 1) / 2);
}

TEST(Stack, FreshSegmentGivesResultsAndRethrowsOnTheCallingStack) {
  EXPECT_EQ(stack::onFresh([] { return std::string("fresh"); }), "fresh");
  int calls = 0;
  stack::onFresh([&] { ++calls; });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(stack::onFresh([] { return stack::onFresh([] { return 7; }); }), 7);
  EXPECT_THROW(stack::onFresh([]() -> int { throw std::invalid_argument("x"); }),
               std::invalid_argument);
  try {
    descend(2'000'000, false);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "bottom");
  }
}

TEST(Stack, DeadlineStopsADeepRecursionFromItsSegments) {
  const auto r = timeout(10'000, [] { return descend(200'000, true); });
  EXPECT_FALSE(r.has_value());
  EXPECT_FALSE(deadlineArmed());
}

TEST(Stack, ThreadWithASmallStackRecursesDeeply) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  std::uint64_t result = 0;
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* out) -> void* {
                  *static_cast<std::uint64_t*>(out) = sumTo(1'000'000);
                  return nullptr;
                },
                &result),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(result, std::uint64_t{1'000'000} * 1'000'001 / 2);
}

// A recursion whose levels take 6 KiB each, and at every level, after the deeper part has
// returned (from a fresh segment, below the stack's limit), a sibling recursion of more levels
// than the guard lets pass between two looks at the stack.
[[gnu::noinline]] void wideChain(int k) {
  if (stack::low()) return stack::onFresh([&] { wideChain(k); });
  volatile char frame[6000];
  frame[0] = static_cast<char>(k);
  frame[sizeof frame - 1] = static_cast<char>(k);
  if (k > 0) wideChain(k - 1);
  asm volatile("" ::: "memory");
}
[[gnu::noinline]] void wideTree(int d) {
  if (stack::low()) return stack::onFresh([&] { wideTree(d); });
  volatile char frame[6000];
  frame[0] = static_cast<char>(d);
  frame[sizeof frame - 1] = static_cast<char>(d);
  if (d < 1300) wideTree(d + 1);
  wideChain(130);
  asm volatile("" ::: "memory");
}

TEST(Stack, SiblingsOfARecursionThatReturnedFromASegmentAreGuarded) {
  for (const std::size_t size : {std::size_t{256} * 1024, std::size_t{8} * 1024 * 1024}) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, size);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void*) -> void* {
                    wideTree(0);
                    return nullptr;
                  },
                  nullptr),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
  }
}

// 0, 1, ..., n, each read through n - k sequences nested inside one another.
Lazy<std::uint64_t> countUp(std::uint64_t n) {
  if (n > 0)
    for (std::uint64_t x : countUp(n - 1)) co_yield x;
  co_yield n;
}

TEST(Stack, SequencesNestedFarDeeperThanTheStackAreReadAndDropped) {
  constexpr std::uint64_t n = 500'000;
  std::uint64_t read = 0, last = 0;
  for (std::uint64_t x : countUp(n)) {
    last = x;
    if (++read == 3) break;  // dropped with every sequence still alive
  }
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(last, 2u);
}

}  // namespace
}  // namespace quorvane::platform
