// The text-or-pass result: how it passes and fails, and when its text is made and written.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "quorvane/check/check.hpp"
#include "quorvane/system_f_clock.hpp"
#include "quorvane/system_f_gen.hpp"
#include "testing/testing_helpers.hpp"

namespace quorvane::tests {
namespace {

// A value whose printed form counts how often it is made.
struct Probe {
  std::int64_t value;
  int* shown;
};
std::string show(const Probe& p) {
  ++*p.shown;
  return std::to_string(p.value);
}

check::Args replayArgs() {
  check::Args args = check::stdArgs();
  args.replay = std::pair{check::mkQCGen(42), std::int64_t{0}};
  return args;
}

// Runs a check and gives what it wrote to standard output.
template <class P>
std::string stdoutOf(const P& prop, check::Result* result = nullptr) {
  ::testing::internal::CaptureStdout();
  check::Result r = check::quickCheckWith(replayArgs(), prop);
  if (result) *result = std::move(r);
  return ::testing::internal::GetCapturedStdout();
}

TEST(TextOrPass, PassIsAPlainPassAndNeverMakesTheText) {
  int shown = 0;
  const TextOrPass r = SystemFGen::bToE(Probe{1, &shown}, true);
  EXPECT_TRUE(r.isRight());
  EXPECT_EQ(seen(r), pass);
  EXPECT_EQ(stdoutOf(r), "+++ OK, passed 1 test.\n");
  EXPECT_EQ(shown, 0);
}

TEST(TextOrPass, FailureWritesItsTextOnceAtTheFinalFailure) {
  int shown = 0;
  const TextOrPass r = SystemFClock::bToE(Probe{7, &shown}, false);
  EXPECT_TRUE(r.isLeft());
  EXPECT_EQ(seen(r), fail);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(stdoutOf(r), "*** Failed! Falsified (after 1 test):\n7\n");
  EXPECT_EQ(shown, 1);
}

TEST(TextOrPass, WrittenTexts) {
  const std::vector<std::pair<TextOrPass, std::string>> table = {
      {SystemFGen::bToE(SystemF::Expr::Con(), false), "#\n"},
      {SystemFClock::bToE(SystemFMutants::Expr::Con(), false), "#\n"},
      {TextOrPass::Left(""), "\n"},
      {TextOrPass::Left("two\nlines"), "two\nlines\n"},
      {TextOrPass::LeftLazy(nullptr), "\n"},
  };
  for (const auto& [r, text] : table)
    EXPECT_EQ(stdoutOf(r), "*** Failed! Falsified (after 1 test):\n" + text);
}

TEST(TextOrPass, ShrinkingWritesOnlyTheFinalCasesText) {
  // Fails first on 970 (after 53 tests) and shrinks to 900.
  int shown = 0;
  const auto prop =
      check::forAllShrink(check::choose(0, 1000), check::shrinkIntegral, [&shown](std::int64_t x) {
        return SystemFGen::bToE(Probe{x, &shown}, x < 900);
      });
  check::Result r;
  EXPECT_EQ(stdoutOf(prop, &r),
            "*** Failed! Falsified (after 53 tests and 3 shrinks):\n900\n900\n");
  // The text is written by the action, not as a counterexample line of the report.
  EXPECT_EQ(r.reason, "Falsified");
  EXPECT_EQ(r.failingTestCase, std::vector<std::string>{"900"});
  EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace quorvane::tests
