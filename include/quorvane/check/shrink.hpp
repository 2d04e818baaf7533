#pragma once
// Shrinkers: functions from a value to a lazily produced sequence of smaller candidates.

#include <cstdint>
#include <vector>

#include "quorvane/platform/lazy.hpp"

namespace quorvane::check {

/// QuickCheck's shrinkIntegral: -x first for negative x, then 0, x - x/2, x - x/4, ... while
/// smaller in magnitude, without duplicates.
Lazy<std::int64_t> shrinkIntegral(std::int64_t x);

/// A shrinker that offers no candidates.
template <class T>
Lazy<T> shrinkNothing(const T&) {
  co_return;
}

}  // namespace quorvane::check
