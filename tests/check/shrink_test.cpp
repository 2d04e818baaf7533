/*
 * Checks the exact list of smaller values that shrinkIntegral yields. Each test drains it into a
 * vector through candidates and compares order as well as content. A negative input offers its
 * positive counterpart first, then zero, then values closing in on the input.
 */
#include "quorvane/check/shrink.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quorvane::check {
namespace {

std::vector<std::int64_t> candidates(std::int64_t x) {
  std::vector<std::int64_t> out;
  for (std::int64_t c : shrinkIntegral(x)) out.push_back(c);
  return out;
}

TEST(ShrinkIntegral, QuickChecksCandidateOrder) {
  // Steps halve toward the input: 13 gives 13-13, 13-6, 13-3 and 13-1, hence 0, 7, 10, 12.
  const std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>> table = {
      {5, {0, 3, 4}},
      {0, {}},
      {-3, {3, 0, -2}},
      {1, {0}},
      {-1, {1, 0}},
      {2, {0, 1}},
      {13, {0, 7, 10, 12}},
      {100, {0, 50, 75, 88, 94, 97, 99}},
      {-100, {100, 0, -50, -75, -88, -94, -97, -99}},
  };
  for (const auto& [x, expected] : table) EXPECT_EQ(candidates(x), expected) << "x = " << x;
}

TEST(ShrinkIntegral, ExtremesDoNotOverflow) {
  const std::vector<std::int64_t> minCandidates = candidates(INT64_MIN);
  ASSERT_EQ(minCandidates.size(), 64u);
  // INT64_MIN has no positive counterpart in 64 bits, so its list opens with 0; INT64_MIN + 1
  // still opens with INT64_MAX.
  EXPECT_EQ(minCandidates[0], 0);
  EXPECT_EQ(minCandidates[1], -4611686018427387904);
  EXPECT_EQ(minCandidates.back(), INT64_MIN + 1);
  const std::vector<std::int64_t> maxCandidates = candidates(INT64_MAX);
  EXPECT_EQ(maxCandidates.front(), 0);
  EXPECT_EQ(maxCandidates.back(), INT64_MAX - 1);
  EXPECT_EQ(candidates(INT64_MIN + 1).front(), INT64_MAX);
}

}  // namespace
}  // namespace quorvane::check
