#pragma once
// The runner: QuickCheck 2.14's test loop, shrink loop and report.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quorvane/check/property.hpp"
#include "quorvane/check/splitmix.hpp"

namespace quorvane::check {

/// The runner's arguments, as QuickCheck's Args record.
struct Args {
  /// A state and size to start from instead of a fresh generator; the size is that of the
  /// first attempt.
  std::optional<std::pair<SMGen, std::int64_t>> replay;
  /// Passing cases that end the run with success.
  std::int64_t maxSuccess = 100;
  /// The run gives up once discarded cases reach this many times maxSuccess.
  std::int64_t maxDiscardRatio = 10;
  /// The largest size handed to the property.
  std::int64_t maxSize = 100;
  /// Whether the runner writes its report and its progress text. With false the runner itself
  /// writes nothing, but whenFail actions still run for the final failing case and write
  /// directly, as QuickCheck's do: the four failure lines of prop_ppreservation, for example,
  /// still go to standard output, and Result.output does not hold them.
  bool chatty = true;
  /// Shrink steps (successful and failed tries together) allowed.
  std::int64_t maxShrinks = INT64_MAX;
};

/// QuickCheck's standard arguments.
inline Args stdArgs() { return {}; }

/// How a run ended.
enum class ResultKind : std::uint8_t { Success, GaveUp, Failure };

/// The runner's result record.
struct Result {
  /// How the run ended.
  ResultKind kind = ResultKind::Success;
  /// Passing cases, plus one for the failing case of a failure.
  std::int64_t numTests = 0;
  /// Discarded cases.
  std::int64_t numDiscarded = 0;
  /// How many passing cases had each label list (outermost label first).
  std::map<std::vector<std::string>, std::int64_t> labels;
  /// Everything the runner wrote (or would have written with chatty off) to standard output;
  /// what whenFail actions write themselves is not part of it.
  std::string output;
  /// Failure: successful shrink steps.
  std::int64_t numShrinks = 0;
  /// Failure: failed shrink tries before the last successful step.
  std::int64_t numShrinkTries = 0;
  /// Failure: failed shrink tries after the last successful step.
  std::int64_t numShrinkFinal = 0;
  /// Failure: the runner state before the failing case's split; replay with usedSize repeats it.
  SMGen usedSeed{0, 1};
  /// Failure: the failing case's size.
  std::int64_t usedSize = 0;
  /// Failure: the final case's reason.
  std::string reason;
  /// Failure: the exception's text, when an exception made the final case fail.
  std::optional<std::string> theException;
  /// Failure: the final case's counterexample lines, outermost first.
  std::vector<std::string> failingTestCase;
  /// Failure: the final case's labels, outermost first.
  std::vector<std::string> failingLabels;
};

/// Whether the run ended with success.
inline bool isSuccess(const Result& r) { return r.kind == ResultKind::Success; }

/// Runs the test loop on a type-erased property.
Result quickCheckWithProperty(const Args& args, const Property& prop);

/// Checks a property with the given arguments, writes QuickCheck's report to standard output
/// and returns the result record.
template <TestableOutcome P>
Result quickCheckWith(const Args& args, const P& prop) {
  return quickCheckWithProperty(args, Property(prop));
}

/// Checks a property with the standard arguments.
template <TestableOutcome P>
Result quickCheck(const P& prop) {
  return quickCheckWith(stdArgs(), prop);
}

/// The size of an attempt after `passed` passes and `recent` discards since the last pass.
std::int64_t computeSize(const Args& args, std::int64_t passed, std::int64_t recent);

}  // namespace quorvane::check
