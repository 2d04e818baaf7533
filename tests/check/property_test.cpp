/*
 * Properties are run here one case at a time through run and evaluate, and through the full runner
 * where the wording of a report matters. The tests establish that a property keeps its behaviour
 * when copied, moved or assigned, that plain values turn into outcomes with the right flags, and
 * that exceptions from shrinkers and callbacks end up in the report instead of escaping.
 */
#include "quorvane/check/property.hpp"

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <string>

#include "quorvane/check/check.hpp"

namespace quorvane::check {
namespace {

// The fixed state and starting size 0 make the whole report reproducible; one success is enough
// unless the caller asks for more.
Args replayOnce(std::int64_t maxSuccess = 1) {
  Args a = stdArgs();
  a.replay = std::pair{mkQCGen(1), std::int64_t{0}};
  a.maxSuccess = maxSuccess;
  return a;
}

TEST(Property, InlineAndHeapHeldPropertiesCopyAndMove) {
  std::array<std::int64_t, 32> big{};  // too large for the inline buffer
  big[31] = 5;
  const Property small = forAll(pure(std::int64_t{4}), [](std::int64_t x) { return x < 3; });
  const Property large =
      forAll(pure(std::int64_t{4}), [big](std::int64_t x) { return x < big[31]; });
  // Both kinds of storage pass through copy, move and assignment. The assignment target starts as
  // a different property, so its old contents have to be replaced.
  for (const Property& p : {small, large}) {
    Property copy = p;
    Property moved = std::move(copy);
    Property assigned = true;
    assigned = moved;
    const SMGen g = mkQCGen(2);
    // Both runs get the same state and size, so equal outcomes are required and not a matter of
    // luck.
    EXPECT_EQ(p.run(g, 5).outcome, assigned.run(g, 5).outcome);
    // A quantified property depends on its draws, so it must not tell the runner to stop after one
    // case.
    EXPECT_EQ(moved.run(g, 5).abort, false);
  }
  EXPECT_EQ(small.run(mkQCGen(2), 5).outcome, Outcome::Fail);
  // The comparison 4 < 5 holds only if the captured array arrived intact, since its other elements
  // are zero.
  EXPECT_EQ(large.run(mkQCGen(2), 5).outcome, Outcome::Pass);
}

TEST(Property, PlainOutcomesAndTheirFlags) {
  const SMGen g = mkQCGen(1);
  EXPECT_EQ(evaluate(true, g, 0).outcome, Outcome::Pass);
  // A constant outcome would be the same in further cases, which this flag tells the runner.
  EXPECT_TRUE(evaluate(true, g, 0).abort);
  const CaseResult f = evaluate(false, g, 0);
  // Asserted because the next line dereferences the failure.
  ASSERT_EQ(f.outcome, Outcome::Fail);
  EXPECT_EQ(f.failure->reason, "Falsified");
  EXPECT_EQ(evaluate(Unit{}, g, 0).outcome, Outcome::Pass);
  EXPECT_EQ(evaluate(discard(), g, 0).outcome, Outcome::Discard);
  // A single case lists its labels from the inside out.
  EXPECT_EQ(evaluate(label("a", label("b", true)), g, 0).labels,
            (std::vector<std::string>{"b", "a"}));
}

TEST(Property, ExceptionWhileGeneratingShrinkCandidates) {
  // The coroutine produces one candidate and throws when asked for the next, so the error arises
  // in the middle of shrinking.
  const auto badShrink = [](std::int64_t x) -> Lazy<std::int64_t> {
    co_yield x - 1;
    throw std::runtime_error("no more");
  };
  testing::internal::CaptureStdout();
  // 9 fails and shrinks to 8, which fails too. From 8 the candidate 7 passes, and asking for
  // another one throws. The report keeps the last failing value, 8, and the one shrink already
  // made, with the exception as the reason.
  const Result r = quickCheckWith(replayOnce(), forAllShrink(pure(std::int64_t{9}), badShrink,
                                                             [](std::int64_t x) { return x < 8; }));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "*** Failed! Exception while generating shrink-list: 'no more' (after 1 test and 1 "
            "shrink):\n8\n");
  EXPECT_EQ(r.numShrinks, 1);
}

TEST(Property, ExceptionInACallbackIsReported) {
  testing::internal::CaptureStdout();
  // The text is computed while the failure is reported. Its exception takes the place of that line
  // and leaves the reason for the failure unchanged.
  quickCheckWith(
      replayOnce(),
      counterexample([]() -> std::string { throw std::runtime_error("bad text"); }, false));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "*** Failed! Falsified (after 1 test):\n*** Exception running callback: bad text\n");
}

}  // namespace
}  // namespace quorvane::check
