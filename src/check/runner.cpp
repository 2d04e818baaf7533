/*
 * Runs a property case after case until enough pass, too many are discarded or one fails, and
 * builds both the printed report and the returned Result. Each turn of the main loop settles the
 * stopping conditions, picks a size, splits the generator and runs one case; the counts and labels
 * gather in a shared run state. Passing and giving up end in one common routine, while a failure
 * is first shrunk and then reported with its callbacks. The labels are moved out of the state at
 * the end, so a run is reported once.
 */
#include "quorvane/check/runner.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/wrapping.hpp"
#include "report.hpp"
#include "sizes.hpp"
#include "terminal.hpp"

namespace quorvane::check {

using detail::hsDiv;
using detail::hsMod;
using platform::wrapAdd;
using platform::wrapMul;

// Sizes cycle through 0 to maxSize-1 in blocks, and every ten recent discards add one, capped at
// maxSize. With maxSuccess 250 and maxSize 100, the last block has only 50 cases, so the case
// after 225 passes gets 25*100/50 = 50 instead of 25.
std::int64_t computeSize(const Args& args, std::int64_t passed, std::int64_t recent) {
  // Holds only for the first case, since any pass or discard makes one of the counts nonzero.
  // Later cases of a replayed run follow the usual schedule.
  if (args.replay && passed == 0 && recent == 0) return args.replay->second;
  const std::int64_t s = args.maxSuccess;
  const std::int64_t z = args.maxSize;
  const std::int64_t n = passed;
  const std::int64_t d = recent;
  // The conditions are tried in order and stop at the first that holds, as Haskell's (||).
  if (wrapAdd(wrapMul(hsDiv(n, z), z), z) <= s || n >= s || hsMod(s, z) == 0) {
    return std::min(z, wrapAdd(hsMod(n, z), hsDiv(d, 10)));
  }
  // The last partial block is stretched over the whole size range.
  return std::min(z, wrapAdd(hsDiv(wrapMul(hsMod(n, z), z), hsMod(s, z)), hsDiv(d, 10)));
}

namespace {

using detail::Terminal;

struct RunState {
  RunState(const Args& a, bool progress) : args(a), term(a.chatty, progress) {}

  // A reference, so the caller's Args must outlive the run.
  const Args& args;
  Terminal term;
  std::int64_t passed = 0;
  std::int64_t discarded = 0;
  std::int64_t recent = 0;
  std::map<std::vector<std::string>, std::int64_t> labels;
  std::int64_t unlabelled = 0;  // passes without labels, kept out of the map until the end

  // Empties the state, so call it once, when no more cases will be counted. Unlabelled passes join
  // under the empty label list.
  std::map<std::vector<std::string>, std::int64_t> takeLabels() {
    if (unlabelled > 0) labels[{}] += unlabelled;
    unlabelled = 0;
    return std::move(labels);
  }
};

std::vector<std::string> outermostFirst(const std::vector<std::string>& innermostFirst) {
  return {innermostFirst.rbegin(), innermostFirst.rend()};
}

// The "." / " (label)." / ":" + lines tail shared by success and giving up.
void writeLabelsTail(RunState& st, const std::map<std::vector<std::string>, std::int64_t>& labels) {
  const std::vector<std::string> lines = detail::labelTables(labels, st.passed);
  if (lines.empty()) {
    st.term.putLine(".");
  } else if (lines.size() == 1) {
    // Drops the padding that would otherwise stand between the parenthesis and a percentage below
    // 10%.
    const std::size_t start = lines[0].find_first_not_of(' ');
    st.term.putLine(" (" + lines[0].substr(start == std::string::npos ? 0 : start) + ").");
  } else {
    st.term.putLine(":");
    for (const std::string& line : lines) st.term.putLine(line);
  }
}

Result finish(RunState& st, ResultKind kind) {
  Result r;
  r.kind = kind;
  r.numTests = st.passed;
  r.numDiscarded = st.discarded;
  if (kind == ResultKind::Success) {
    st.term.putPart("+++ OK, passed " + detail::showTestCount(st.passed, st.discarded));
  } else {
    st.term.putPart("*** Gave up! Passed only " + detail::showTestCount(st.passed, st.discarded) +
                    " tests");
  }
  // The labels must be taken before the tail is written, because the tail finishes the line begun
  // above; the output is read only after both.
  r.labels = st.takeLabels();
  writeLabelsTail(st, r.labels);
  r.output = st.term.output();
  return r;
}

// The failing case is not in st.passed, hence the +1. The space added to the reason counts towards
// the 26 characters.
std::string failureSummary(const RunState& st, const FailureDetail& f, std::int64_t shrinks,
                           std::int64_t tries) {
  return "*** Failed! " + detail::shortText(26, detail::oneLine(f.reason) + " ") +
         detail::failureCount(st.passed + 1, shrinks, tries, true) + "...";
}

// Replaces a failing result by QuickCheck's "Exception while generating shrink-list" failure,
// keeping its callbacks.
CaseResult shrinkListFailure(const CaseResult& current, std::string_view what) {
  auto d = std::make_shared<FailureDetail>();
  d->reason = detail::formatException("Exception while generating shrink-list", what);
  d->exception = std::string(what);
  d->callbacks = current.failure->callbacks;
  return {Outcome::Fail, current.abort, current.labels, std::move(d)};
}

// Needs a current with a non-null failure. The seed and size stay those of the original failing
// case, however far it is shrunk, so that a replay meets the same case and can shrink it again.
Result fail(RunState& st, CaseResult current, SMGen usedSeed, std::int64_t usedSize) {
  const std::int64_t maxShrinks = st.args.maxShrinks;
  std::int64_t shrinks = 0;   // successful shrink steps
  std::int64_t tries = 0;     // failed tries since the last success
  std::int64_t allTries = 0;  // failed tries in total
  // Successful steps and failed tries draw on the same budget, across all levels of the descent.
  auto budgetLeft = [&] { return shrinks + allTries < maxShrinks; };
  // The first shrink-phase text is always shown, whatever the refresh interval says.
  bool firstProgress = true;
  auto progress = [&] {
    if (st.term.tempDue(std::exchange(firstProgress, false))) {
      st.term.putTemp(failureSummary(st, *current.failure, shrinks, tries));
    }
  };

  // Greedy descent: the first failing candidate becomes the current case.
  bool descending = budgetLeft();
  while (descending) {
    progress();
    // Stays false unless a candidate fails, so running out of candidates or budget, or an
    // exception from the shrink list, ends the descent with the current case.
    descending = false;
    if (!current.failure->shrinks) break;
    try {
      Lazy<CaseResult> candidates = current.failure->shrinks();
      for (auto it = candidates.begin(); it != candidates.end();) {
        if (it->outcome == Outcome::Fail) {
          current = *it;
          ++shrinks;
          tries = 0;
          descending = budgetLeft();
          break;
        }
        // Discarded candidates count as failed tries just like passing ones.
        ++tries;
        ++allTries;
        if (!budgetLeft()) break;
        progress();
        ++it;
      }
    } catch (const platform::Interrupted&) {
      // Caught ahead of the general handlers so that an interrupt ends the run and is not reported
      // as a shrink-list failure.
      throw;
    } catch (const std::exception& e) {
      current = shrinkListFailure(current, e.what());
    } catch (...) {
      current = shrinkListFailure(current, "unknown exception");
    }
  }

  // Refers into current, which must not be reassigned from here on.
  const FailureDetail& f = *current.failure;
  const bool oneLineReason = f.reason.find('\n') == std::string::npos;
  st.term.putLine("*** Failed! " + (oneLineReason ? f.reason + " " : std::string()) +
                  detail::failureCount(st.passed + 1, shrinks, tries, false) + ":");
  if (!oneLineReason) {
    for (const std::string& line : detail::haskellLines(f.reason)) st.term.putLine(line);
  }

  Result r;
  // Walks the callbacks from last to first; an exception in one is printed and the rest still run.
  for (auto cb = f.callbacks.rbegin(); cb != f.callbacks.rend(); ++cb) {
    try {
      if (cb->kind == Callback::Kind::Counterexample) {
        // Evaluated before anything is stored, so a text that throws leaves no entry in
        // failingTestCase.
        std::string text = cb->text();
        st.term.putLine(text);
        r.failingTestCase.push_back(std::move(text));
      } else {
        st.term.flush();
        cb->action();
      }
    } catch (const platform::Interrupted&) {
      throw;
    } catch (const std::exception& e) {
      st.term.putLine(std::string("*** Exception running callback: ") + e.what());
    } catch (...) {
      st.term.putLine("*** Exception running callback: unknown exception");
    }
  }
  st.term.flush();

  r.kind = ResultKind::Failure;
  r.numTests = st.passed + 1;
  r.numDiscarded = st.discarded;
  r.labels = st.takeLabels();
  r.output = st.term.output();
  r.numShrinks = shrinks;
  // Tries since the last success are reported apart. If two candidates pass, the third fails and
  // four more then pass, allTries is 6 and tries is 4, giving 2 here and 4 as the final count.
  r.numShrinkTries = allTries - tries;
  r.numShrinkFinal = tries;
  r.usedSeed = usedSeed;
  r.usedSize = usedSize;
  r.reason = f.reason;
  r.theException = f.exception;
  r.failingLabels = outermostFirst(current.labels);
  return r;
}

// The discards at which the run gives up; the product wraps, as QuickCheck's Int does.
std::int64_t discardLimit(const Args& args, std::int64_t passed) {
  return wrapMul(args.maxDiscardRatio, std::max(passed, args.maxSuccess));
}

}  // namespace

Result quickCheckWithProperty(const Args& args, const Property& prop) {
  RunState st(args, args.chatty && detail::stderrIsTerminal());
  SMGen s = args.replay ? args.replay->first : newQCGen();
  detail::SizeSchedule sizes(args);
  for (;;) {
    // Checked before the discard limit, so a maxSuccess of zero succeeds without running a case,
    // even when the limit is zero too.
    if (st.passed >= args.maxSuccess) return finish(st, ResultKind::Success);
    if (st.discarded >= discardLimit(args, st.passed)) return finish(st, ResultKind::GaveUp);
    if (st.term.tempDue()) {
      std::string text = "(";
      text += detail::showTestCount(st.passed, st.discarded);
      text += ')';
      st.term.putTemp(text);
    }
    const std::int64_t size = sizes.size(st.passed, st.recent);
    // The case runs at the left half; the runner keeps the right half.
    const auto [caseState, rest] = splitSMGen(s);
    CaseResult r = detail::protect([&] { return prop.run(caseState, size); });
    switch (r.outcome) {
      case Outcome::Pass:
        ++st.passed;
        st.recent = 0;
        // The schedule keeps its own counters, so it must be told of each pass and discard in step
        // with st.
        sizes.passed();
        if (r.labels.empty()) {
          ++st.unlabelled;
        } else {
          ++st.labels[outermostFirst(r.labels)];
        }
        s = rest;
        if (r.abort) return finish(st, ResultKind::Success);
        break;
      case Outcome::Discard:
        ++st.discarded;
        ++st.recent;
        sizes.discarded();
        s = rest;
        if (r.abort) return finish(st, ResultKind::GaveUp);
        break;
      // Hands over s from before the split, because replaying splits it again to reach this case's
      // generator.
      case Outcome::Fail: return fail(st, std::move(r), s, size);
    }
  }
}

}  // namespace quorvane::check
