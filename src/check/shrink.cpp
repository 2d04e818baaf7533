#include "quorvane/check/shrink.hpp"

#include <algorithm>
#include <array>

#include "platform/wrapping.hpp"

namespace quorvane::check {

namespace {

// |a| < |b| without computing a magnitude, so that minBound does not overflow.
bool smallerMagnitude(std::int64_t a, std::int64_t b) {
  const std::int64_t sum = platform::wrapAdd(a, b);
  if (a >= 0 && b >= 0) return a < b;
  if (a < 0 && b < 0) return a > b;
  if (a >= 0) return sum < 0;
  return sum > 0;
}

}  // namespace

Lazy<std::int64_t> shrinkIntegral(std::int64_t x) {
  // At most 66 candidates: -x, 0, and one per halving of x.
  std::array<std::int64_t, 68> seen{};
  std::size_t count = 0;
  auto fresh = [&](std::int64_t v) {
    if (std::find(seen.begin(), seen.begin() + count, v) != seen.begin() + count) return false;
    seen[count++] = v;
    return true;
  };
  if (x < 0 && x != INT64_MIN) {
    fresh(-x);
    co_yield -x;
  }
  if (!smallerMagnitude(0, x)) co_return;
  if (fresh(0)) co_yield std::int64_t{0};
  for (std::int64_t q = x / 2; q != 0; q /= 2) {
    const auto candidate =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(x) - static_cast<std::uint64_t>(q));
    if (!smallerMagnitude(candidate, x)) co_return;
    if (fresh(candidate)) co_yield candidate;
  }
}

}  // namespace quorvane::check
