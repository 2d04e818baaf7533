#include "quorvane/platform/deadline.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace quorvane::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Spins through interruption points until the deadline stops it; never returns on its own.
[[noreturn]] void spin(int* unwound) {
  struct Guard {
    int* count;
    ~Guard() { ++*count; }
  } guard{unwound};
  for (;;) interruptionPoint();
}

TEST(Deadline, CallInTimeGivesItsResultAndDisarms) {
  const auto r = timeout(1'000'000, [] { return std::string("done"); });
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, "done");
  EXPECT_FALSE(deadlineArmed());
  int calls = 0;
  const auto v = timeout(1'000'000, [&calls] { ++calls; });
  EXPECT_TRUE(v.has_value());
  EXPECT_EQ(calls, 1);
  // A move-only result passes through unchanged.
  const auto p = timeout(1'000'000, [] { return std::make_unique<int>(7); });
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(**p, 7);
}

TEST(Deadline, LongCallIsAbandonedAtAnInterruptionPoint) {
  int unwound = 0;
  const auto start = Clock::now();
  const auto r = timeout(50'000, [&unwound]() -> int { spin(&unwound); });
  const auto elapsed = Clock::now() - start;
  EXPECT_FALSE(r.has_value());
  EXPECT_EQ(unwound, 1);  // the abandoned call ran its destructors
  EXPECT_GE(elapsed, std::chrono::microseconds(50'000));
  EXPECT_LT(elapsed, std::chrono::microseconds(100'000));
  EXPECT_FALSE(deadlineArmed());
}

TEST(Deadline, ZeroTimesOutWithoutCallingAndNegativeHasNoLimit) {
  int calls = 0;
  EXPECT_FALSE(timeout(0, [&calls] { return ++calls; }).has_value());
  EXPECT_EQ(calls, 0);
  const auto r = timeout(-1, [&calls] {
    EXPECT_FALSE(deadlineArmed());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    for (int i = 0; i < 100000; ++i) interruptionPoint();
    return ++calls;
  });
  EXPECT_EQ(r, 1);
}

TEST(Deadline, NestedDeadlinesInterruptTheRightLevel) {
  int unwound = 0;
  // The inner limit is shorter: only the inner call is abandoned.
  bool innerTimedOut = false;
  const auto outer = timeout(1'000'000, [&] {
    innerTimedOut = !timeout(5'000, [&unwound]() -> int { spin(&unwound); }).has_value();
    EXPECT_TRUE(deadlineArmed());
    return 1;
  });
  EXPECT_TRUE(innerTimedOut);
  EXPECT_EQ(outer, 1);
  // The outer limit is shorter: the inner timeout lets the outer's interruption through.
  bool innerReturned = false;
  const auto outer2 = timeout(5'000, [&] {
    timeout(1'000'000, [&unwound]() -> int { spin(&unwound); });
    innerReturned = true;
    return 2;
  });
  EXPECT_FALSE(outer2.has_value());
  EXPECT_FALSE(innerReturned);
  // A negative inner limit keeps the outer limit in force.
  const auto outer3 =
      timeout(5'000, [&] { return timeout(-1, [&unwound]() -> int { spin(&unwound); }); });
  EXPECT_FALSE(outer3.has_value());
  EXPECT_EQ(unwound, 3);
  EXPECT_FALSE(deadlineArmed());
}

TEST(Deadline, NoTimerOutlivesItsCall) {
  for (int i = 0; i < 100000; ++i) {
    ASSERT_TRUE(timeout(10'000'000, [] { return 0; }).has_value());
  }
  // An exception leaving the call disarms it too.
  EXPECT_THROW(timeout(1, []() -> int { throw std::runtime_error("out"); }), std::runtime_error);
  EXPECT_FALSE(deadlineArmed());
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  for (int i = 0; i < 1'000'000; ++i) interruptionPoint();  // nothing is left to fire
}

TEST(Deadline, ACallThatOverranWithoutInterruptionPointsTimesOut) {
  int calls = 0;
  const auto r = timeout(1000, [&] {
    ++calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return 7;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(r, std::nullopt);
  EXPECT_FALSE(deadlineArmed());
}

TEST(Deadline, EachThreadHasItsOwnDeadline) {
  bool otherArmed = true;
  const auto r = timeout(1'000'000, [&] {
    std::thread([&] { otherArmed = deadlineArmed(); }).join();
    return 0;
  });
  EXPECT_TRUE(r.has_value());
  EXPECT_FALSE(otherArmed);
}

}  // namespace
}  // namespace quorvane::platform
