#pragma once
// The sizes of a run's cases. QuickCheck's sizes are computed in Haskell's Int: 64-bit two's
// complement that wraps, with `div` and `mod` rounding towards minus infinity. hsDiv and hsMod
// compute exactly those and raise GHC's two arithmetic errors where GHC raises them.

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "platform/wrapping.hpp"
#include "quorvane/check/runner.hpp"

namespace quorvane::check::detail {

[[gnu::noinline]] inline std::int64_t hsDivSlow(std::int64_t a, std::int64_t b) {
  if (b == 0) throw std::domain_error("divide by zero");
  if (b == -1 && a == INT64_MIN) throw std::overflow_error("arithmetic overflow");
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

[[gnu::noinline]] inline std::int64_t hsModSlow(std::int64_t a, std::int64_t b) {
  if (b == 0) throw std::domain_error("divide by zero");
  if (b == -1) return 0;
  const std::int64_t r = a % b;
  return (r != 0 && ((r < 0) != (b < 0))) ? r + b : r;
}

// The usual case, where nothing is rounded, is inline.
inline std::int64_t hsDiv(std::int64_t a, std::int64_t b) {
  return a >= 0 && b > 0 ? a / b : hsDivSlow(a, b);
}

inline std::int64_t hsMod(std::int64_t a, std::int64_t b) {
  return a >= 0 && b > 0 ? a % b : hsModSlow(a, b);
}

/// computeSize for the cases of one run, one after the other, without its divisions where
/// maxSize is positive: the run's passes modulo maxSize and its recent discards divided by 10
/// are counted as the run goes. The caller says after each case whether it passed or was
/// discarded, and asks for each size with the run's own counts.
class SizeSchedule {
 public:
  explicit SizeSchedule(const Args& args)
      : args_(args),
        counted_(args.maxSize > 0),
        successModSize_(counted_ ? hsMod(args.maxSuccess, args.maxSize) : 0) {}

  std::int64_t size(std::int64_t passed, std::int64_t recent) const {
    if (!counted_ || (passed == 0 && recent == 0)) return computeSize(args_, passed, recent);
    using platform::wrapAdd;
    const std::int64_t s = args_.maxSuccess;
    const std::int64_t z = args_.maxSize;
    // passed - passedModSize_ is (passed div z) * z, which cannot wrap.
    if (wrapAdd(passed - passedModSize_, z) <= s || passed >= s || successModSize_ == 0) {
      return std::min(z, wrapAdd(passedModSize_, recentDiv10_));
    }
    return std::min(
        z, wrapAdd(hsDiv(platform::wrapMul(passedModSize_, z), successModSize_), recentDiv10_));
  }

  void passed() {
    if (++passedModSize_ == args_.maxSize) passedModSize_ = 0;
    recentDiv10_ = 0;
    recentMod10_ = 0;
  }

  void discarded() {
    if (++recentMod10_ == 10) {
      recentMod10_ = 0;
      ++recentDiv10_;
    }
  }

 private:
  const Args& args_;
  bool counted_;
  std::int64_t successModSize_;
  std::int64_t passedModSize_ = 0;
  std::int64_t recentDiv10_ = 0;
  std::int64_t recentMod10_ = 0;
};

}  // namespace quorvane::check::detail
