#pragma once
// Helpers shared by the enumeration tests.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorvane/platform/lazy.hpp"
#include "quorvane/platform/located_error.hpp"

namespace quorvane::tests {

/// Reads at most n elements of a lazy sequence.
template <class T>
std::vector<T> take(Lazy<T> sequence, std::size_t n) {
  std::vector<T> out;
  if (n == 0) return out;
  for (const T& x : sequence) {
    out.push_back(x);
    if (out.size() == n) break;
  }
  return out;
}

/// Reads a finite lazy sequence to its end.
template <class T>
std::vector<T> all(Lazy<T> sequence) {
  std::vector<T> out;
  for (const T& x : sequence) out.push_back(x);
  return out;
}

/// The LocatedError that the action raises; fails the test if it raises none.
inline LocatedError locatedErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const LocatedError& e) {
    return e;
  }
  ADD_FAILURE() << "no LocatedError was raised";
  return LocatedError("", CallSite{});
}

}  // namespace quorvane::tests
