/*
 * Pins down what a property run does from a fixed starting state: the states and sizes its cases
 * run at, the values drawn, the path of shrinking, the exact report text and the fields of the
 * result. Tests that need fixed draws start from replayArgs, then either record what the property
 * sees in a captured container or compare the written report through runCaptured. The size rule is
 * checked both on computeSize directly and through the sizes that getSize hands to a real run.
 * Expected values depend on the order in which states are split and shrink candidates tried, so a
 * change to either moves them even where a property still passes or fails as before.
 */
#include "quorvane/check/runner.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "check/sizes.hpp"
#include "quorvane/check/check.hpp"

namespace quorvane::check {
namespace {

using Ints = std::vector<std::int64_t>;

// Fixing both the state and a first size of 0 makes a run depend on the seed and the arguments
// alone, which is what lets tests write out drawn values.
Args replayArgs(std::int64_t seed, std::int64_t maxSuccess = 100) {
  Args a = stdArgs();
  a.replay = std::pair{mkQCGen(seed), std::int64_t{0}};
  a.maxSuccess = maxSuccess;
  return a;
}

// Runs a property and returns its result together with everything written to stdout.
template <class P>
std::pair<Result, std::string> runCaptured(const Args& args, const P& prop) {
  // GoogleTest allows one stdout capture at a time, so a property run through here must not start
  // its own. The capture ends only after the run, so whatever whenFail actions print is in the
  // text, in the order written.
  testing::internal::CaptureStdout();
  Result r = quickCheckWith(args, prop);
  return {r, testing::internal::GetCapturedStdout()};
}

// Both ends are included, and hi below lo gives an empty vector.
Ints range(std::int64_t lo, std::int64_t hi) {
  Ints out;
  for (std::int64_t i = lo; i <= hi; ++i) out.push_back(i);
  return out;
}

// At size 0 the list is {0}, so elements has at least one value to pick from at every size from 0
// up.
auto sizedElements() {
  return sized([](std::int64_t n) { return elements(range(0, n)); });
}

// A property with a quantifier that records the state each case runs at.
struct StateSpy {
  // Not owned: the vector must outlive the run. Being a pointer, it can be appended to from the
  // const run.
  std::vector<SMGen>* seen;
  CaseResult run(SMGen g, std::int64_t) const {
    seen->push_back(g);
    CaseResult r;
    // Lets the run go on to further cases. A property without a quantifier ends after one test, as
    // the plain true in SuccessAndGiveUpReports does.
    r.abort = false;
    return r;
  }
};

// A case gets the left half of the runner's state, and the right half becomes the next state. The
// left half keeps the second word and adds it twice to the first, modulo 2^64: 0x810879608e4259cc
// plus twice 0xbdd732262feb6e95 is 0xfcb6ddacee1936f6, the first state seen.
TEST(Runner, CasesRunAtTheLeftHalfOfTheRunnerState) {
  std::vector<SMGen> seen;
  Args a = replayArgs(42, 3);
  a.chatty = false;
  quickCheckWith(a, StateSpy{&seen});
  const SMGen s0{0x810879608e4259ccULL, 0xbdd732262feb6e95ULL};
  const SMGen s1{0x11b3a82dc43ce230ULL, 0x91eaf22bbaf0ca29ULL};
  const SMGen s2{0xe48094d2c1e5aed3ULL, 0xb6af80af960be9afULL};
  EXPECT_EQ(splitRight(s0), s1);
  EXPECT_EQ(splitRight(s1), s2);
  EXPECT_EQ(seen, (std::vector<SMGen>{{0xfcb6ddacee1936f6ULL, 0xbdd732262feb6e95ULL},
                                      {0x35898c853a1e7682ULL, 0x91eaf22bbaf0ca29ULL},
                                      {0x51df9631edfd8231ULL, 0xb6af80af960be9afULL}}));
}

// The three runs share one seed, so case i of each starts from the same state. With 8 cases the
// sizes are i * 100 / 8 rounded down (12 for i = 1, 37 for i = 3), and each value of sizedElements
// lies between 0 and the size of its case.
TEST(Runner, ReplayedValuesAndSizes) {
  Ints chosen, sizedValues, sizes;
  Args a = replayArgs(42, 8);
  a.chatty = false;
  quickCheckWith(a, forAll(choose(0, 1000), [&](std::int64_t x) {
                   chosen.push_back(x);
                   return true;
                 }));
  quickCheckWith(a, forAll(sizedElements(), [&](std::int64_t x) {
                   sizedValues.push_back(x);
                   return true;
                 }));
  quickCheckWith(a, forAll(getSize(), [&](std::int64_t n) {
                   sizes.push_back(n);
                   return true;
                 }));
  EXPECT_EQ(chosen, (Ints{208, 742, 867, 545, 692, 71, 145, 196}));
  EXPECT_EQ(sizedValues, (Ints{0, 10, 16, 21, 13, 18, 43, 37}));
  EXPECT_EQ(sizes, (Ints{0, 12, 25, 37, 50, 62, 75, 87}));
}

// The count in the report includes the failing test: "after 53 tests" means 52 passed. Plain
// forAll does not shrink, so 970 is reported as drawn.
TEST(Runner, ReplayedFailures) {
  const auto [r1, out1] =
      runCaptured(replayArgs(42), forAll(choose(0, 1000), [](std::int64_t x) { return x < 900; }));
  EXPECT_EQ(out1, "*** Failed! Falsified (after 53 tests):\n970\n");
  EXPECT_EQ(r1.output, out1);
  EXPECT_EQ(r1.kind, ResultKind::Failure);
  EXPECT_EQ(r1.numTests, 53);
  EXPECT_EQ(r1.reason, "Falsified");
  EXPECT_EQ(r1.failingTestCase, (std::vector<std::string>{"970"}));

  // The action's line goes straight to stdout, so out2 holds it while r2.output and
  // failingTestCase do not.
  const auto [r2, out2] =
      runCaptured(replayArgs(42), forAll(sizedElements(), [](std::int64_t x) {
                    return counterexample("x was " + show(x),
                                          whenFail([] { std::cout << "four lines\n"; }, x < 50));
                  }));
  EXPECT_EQ(out2, "*** Failed! Falsified (after 56 tests):\n54\nx was 54\nfour lines\n");
  EXPECT_EQ(r2.output, "*** Failed! Falsified (after 56 tests):\n54\nx was 54\n");
  EXPECT_EQ(r2.failingTestCase, (std::vector<std::string>{"54", "x was 54"}));
}

TEST(Runner, ReplayingTheUsedSeedRepeatsTheFailingCase) {
  const auto prop = forAll(choose(0, 1000), [](std::int64_t x) { return x < 900; });
  Args a = replayArgs(42);
  a.chatty = false;
  const Result first = quickCheckWith(a, prop);
  EXPECT_EQ(first.usedSize, 52);
  // The used seed is the runner's state before it was split for the failing case. The replay
  // splits it again, so handing back the case's own half instead would draw another value. The
  // 53rd test has index 52, hence size 52.
  a.replay = std::pair{first.usedSeed, first.usedSize};
  a.chatty = true;
  const auto [again, out] = runCaptured(a, prop);
  EXPECT_EQ(out, "*** Failed! Falsified (after 1 test):\n970\n");
  // The same replay repeats a whole run, passing cases included.
  Ints run1, run2;
  Args b = stdArgs();
  b.chatty = false;
  // The state is taken once, outside the loop, so both runs start alike. Its values are not known
  // in advance, so the runs are compared only with each other.
  b.replay = std::pair{newSMGen(), std::int64_t{3}};
  for (Ints* sink : {&run1, &run2}) {
    quickCheckWith(b, forAll(arbitrary<std::int64_t>(), [sink](std::int64_t x) {
                     sink->push_back(x);
                     return true;
                   }));
  }
  EXPECT_EQ(run1.size(), 100u);
  EXPECT_EQ(run1, run2);
}

// The thirteenth value, 12, is the first to fail. Its candidates 0 and 6 are tried, 6 fails and
// replaces it, then 0, 3 and 5, where 5 fails. The candidates 0, 3 and 4 of 5 all pass, so the
// report shows 5 after two shrinks.
TEST(Runner, ShrinksAFunctionPropertyOverInt) {
  Ints seen;
  const auto prop = forAllShrink(arbitrary<std::int64_t>(), shrinkIntegral, [&](std::int64_t x) {
    seen.push_back(x);
    return x < 5;
  });
  const auto [r, out] = runCaptured(replayArgs(7), prop);
  // Only the first 13 entries are drawn values; those after them are shrink candidates.
  EXPECT_EQ(Ints(seen.begin(), seen.begin() + 13),
            (Ints{0, 0, -2, 2, 2, 1, -6, -3, -3, -2, -6, -4, 12}));
  EXPECT_EQ(out, "*** Failed! Falsified (after 13 tests and 2 shrinks):\n5\n");
  EXPECT_EQ(r.numShrinks, 2);
  EXPECT_EQ(r.failingTestCase, (std::vector<std::string>{"5"}));

  // With no budget the failing value is reported as drawn, and the report leaves the shrink count
  // out.
  Args noShrink = replayArgs(7);
  noShrink.maxShrinks = 0;
  EXPECT_EQ(runCaptured(noShrink, prop).second, "*** Failed! Falsified (after 13 tests):\n12\n");
}

TEST(Runner, ShrinkLoopTraceAndBudget) {
  struct Case {
    // The budget counts candidates tried, not successful shrinks: with 2, the passing 0 and the
    // failing 7 use it up, and the run stops at 7 after a single shrink.
    std::int64_t maxShrinks;
    Ints tried;
    std::string report;
    // tries counts the passing candidates of rounds that ended in a shrink, final those of the
    // last round, which found none. In the first row 0, then 0 and 4, then 0 and 3 make 5 tries,
    // and the closing 0, 3 and 4 make 3.
    std::int64_t tries, final;
  };
  const std::vector<Case> table = {
      {INT64_MAX,
       {13, 0, 7, 0, 4, 6, 0, 3, 5, 0, 3, 4},
       "*** Failed! Falsified (after 1 test and 3 shrinks):\n5\n",
       5,
       3},
      {2, {13, 0, 7}, "*** Failed! Falsified (after 1 test and 1 shrink):\n7\n", 1, 0},
      {0, {13}, "*** Failed! Falsified (after 1 test):\n13\n", 0, 0},
  };
  for (const Case& c : table) {
    Ints tried;
    Args a = replayArgs(1);
    a.maxShrinks = c.maxShrinks;
    const auto [r, out] =
        runCaptured(a, forAllShrink(pure(std::int64_t{13}), shrinkIntegral, [&](std::int64_t x) {
                      tried.push_back(x);
                      return x < 5;
                    }));
    EXPECT_EQ(tried, c.tried) << c.maxShrinks;
    EXPECT_EQ(out, c.report) << c.maxShrinks;
    EXPECT_EQ(r.numShrinkTries, c.tries) << c.maxShrinks;
    EXPECT_EQ(r.numShrinkFinal, c.final) << c.maxShrinks;
  }
}

TEST(Runner, NestedQuantifiersShrinkOuterFirstAndDrawAtQuickChecksStates) {
  std::vector<std::pair<std::int64_t, std::int64_t>> tried;
  const auto prop = forAllShrink(pure(std::int64_t{2}), shrinkIntegral, [&](std::int64_t x) {
    // x is captured by value because the inner property runs after the outer function has
    // returned.
    return forAllShrink(pure(std::int64_t{3}), shrinkIntegral, [&tried, x](std::int64_t y) {
      tried.emplace_back(x, y);
      return x + y < 4;
    });
  });
  const auto [r, out] = runCaptured(replayArgs(1), prop);
  // Outer candidates first (0 passes, 1 fails); from (1, 3) the outer candidate 0, then the
  // inner candidates of 3 (0, 2) with x fixed.
  EXPECT_EQ(tried, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                       {2, 3}, {0, 3}, {1, 3}, {0, 3}, {1, 0}, {1, 2}}));
  EXPECT_EQ(out, "*** Failed! Falsified (after 1 test and 1 shrink):\n1\n3\n");

  std::vector<SMGen> states;
  // A generator whose value is the state it was given, so the property can record exactly where
  // each quantifier draws.
  struct Where {
    SMGen operator()(SMGen s, std::int64_t) const { return s; }
  };
  Args once = replayArgs(3, 1);
  once.chatty = false;
  quickCheckWith(once, forAllShow(
                           Where{}, [](SMGen g) { return show(g); },
                           [&](SMGen outer) {
                             return forAll(Where{}, [&states, outer](SMGen inner) {
                               states = {outer, inner};
                               return true;
                             });
                           }));
  // c is the state of the only case. The outer quantifier draws at its left half. The inner
  // property runs at the left half of c's right half and draws at the left half of that, which
  // accounts for the second splitLeft.
  const SMGen c = splitLeft(mkQCGen(3));
  EXPECT_EQ(states, (std::vector<SMGen>{splitLeft(c), splitLeft(splitLeft(splitRight(c)))}));
}

TEST(Runner, SuccessAndGiveUpReports) {
  int counter = 0;
  auto everyThird = [&counter](std::int64_t) {
    return label("k" + std::to_string(counter++ % 3), true);
  };
  // Out of 100 cases, i = 0, 25, 50 and 75 give sign 0. That takes two from the odd and two from
  // the even numbers, leaving 48 each. Nested labels are reported as separate tables, outer label
  // first.
  auto twoLabels = [&counter](std::int64_t) {
    const int i = counter++;
    return label("sign " + std::to_string(i % 25 == 0 ? 0 : (i % 2 ? 1 : -1)),
                 label(std::string("even ") + (i % 5 < 3 ? "True" : "False"), true));
  };
  // Cases 0, 3, 6 and so on are discarded, one for every two that pass, so 100 passes cost 50
  // discards. Discarded cases do not count in the percentages.
  auto halfDiscarded = [&counter](std::int64_t) -> Property {
    if (counter++ % 3 == 0) return discard();
    return label("foo", true);
  };
  // Only the first case passes. The run then gives up at 1000 discards, ten times the 100
  // successes asked for.
  auto mostlyDiscarded = [&counter](std::int64_t) -> Property {
    if (counter++ != 0) return discard();
    return label("big", true);
  };
  const Args a = replayArgs(5);
  Args one = replayArgs(5, 1);
  Args noDiscards = replayArgs(5);
  noDiscards.maxDiscardRatio = 0;
  // With no successes asked for, the run ends as a success without trying the property, which is
  // why false passes in its row. The discard limit is 0 here too, so success must be tested before
  // giving up.
  Args zero = replayArgs(5, 0);
  const auto any = choose(0, 9);
  struct Case {
    Args args;
    Property prop;
    std::string report;
  };
  const std::vector<Case> table = {
      {a, forAll(any, [](std::int64_t) { return true; }), "+++ OK, passed 100 tests.\n"},
      {one, forAll(any, [](std::int64_t) { return Unit{}; }), "+++ OK, passed 1 test.\n"},
      {a, true, "+++ OK, passed 1 test.\n"},
      {a, Unit{}, "+++ OK, passed 1 test.\n"},
      {a, forAll(any, [](std::int64_t) { return label("foo", true); }),
       "+++ OK, passed 100 tests (100% foo).\n"},
      {a, forAll(any, everyThird), "+++ OK, passed 100 tests:\n34% k0\n33% k1\n33% k2\n"},
      {a, forAll(any, twoLabels),
       "+++ OK, passed 100 tests:\n48% sign -1\n48% sign 1\n 4% sign 0\n\n60% even True\n40% even "
       "False\n"},
      {a, forAll(any, halfDiscarded), "+++ OK, passed 100 tests; 50 discarded (100% foo).\n"},
      {a, forAll(any, [](std::int64_t) { return discard(); }),
       "*** Gave up! Passed only 0 tests; 1000 discarded tests.\n"},
      {a, forAll(any, mostlyDiscarded),
       "*** Gave up! Passed only 1 test; 1000 discarded tests (100% big).\n"},
      {a, discard(), "*** Gave up! Passed only 0 tests; 1 discarded tests.\n"},
      {noDiscards, forAll(any, [](std::int64_t) { return true; }),
       "*** Gave up! Passed only 0 tests tests.\n"},
      {zero, false, "+++ OK, passed 0 tests.\n"},
  };
  for (const Case& c : table) {
    // The labelling functions above share this counter and their expected percentages assume it
    // starts at 0, so each row must reset it.
    counter = 0;
    const auto [r, out] = runCaptured(c.args, c.prop);
    EXPECT_EQ(out, c.report);
    EXPECT_EQ(r.output, c.report);
  }
}

// Cases 3, 7 and 11 are discarded and cases 0 to 12 supply the ten passes. Of those only 1, 5 and
// 9 carry labels, hence 30%. The labels map is keyed by a case's whole list of labels, outer
// first, and counts the seven unlabelled passes under the empty list. Though chatty is off, the
// report is still built in output.
TEST(Runner, ResultRecordOfASuccess) {
  int counter = 0;
  Args a = replayArgs(5, 10);
  a.chatty = false;
  const auto [r, out] = runCaptured(a, forAll(choose(0, 9), [&](std::int64_t) -> Property {
                                      const int i = counter++;
                                      if (i % 4 == 3) return discard();
                                      if (i % 2) return label("odd", label("inner", true));
                                      return true;
                                    }));
  EXPECT_EQ(out, "");
  EXPECT_EQ(r.output, "+++ OK, passed 10 tests; 3 discarded:\n30% odd\n\n30% inner\n");
  EXPECT_TRUE(isSuccess(r));
  EXPECT_EQ(r.numTests, 10);
  EXPECT_EQ(r.numDiscarded, 3);
  EXPECT_EQ(r.labels,
            (std::map<std::vector<std::string>, std::int64_t>{{{}, 7}, {{"odd", "inner"}, 3}}));
}

// Every case is discarded, so the discard count at the end is the point where the runner stopped.
// The limit is checked before a case runs: a limit of 0 or less gives up with no case tried.
TEST(Runner, GiveUpPoints) {
  struct Case {
    std::int64_t maxSuccess, ratio, discards;
  };
  // The limit is ratio times maxSuccess in wrapping arithmetic: the last two wrap to 0 and -2.
  for (const Case& c : std::vector<Case>{{5, 3, 15},
                                         {100, 10, 1000},
                                         {1, 1, 1},
                                         {7, 0, 0},
                                         {4, std::int64_t{1} << 62, 0},
                                         {2, INT64_MAX, 0}}) {
    Args a = replayArgs(2, c.maxSuccess);
    a.maxDiscardRatio = c.ratio;
    a.chatty = false;
    const Result r = quickCheckWith(a, forAll(getSize(), [](std::int64_t) { return discard(); }));
    EXPECT_EQ(r.kind, ResultKind::GaveUp);
    EXPECT_EQ(r.numDiscarded, c.discards) << c.maxSuccess << "/" << c.ratio;
  }
}

// Counterexample texts and whenFail actions come out in nesting order, after the line of the drawn
// value. The action writes to stdout itself, so the runner must have written the earlier lines by
// the time it runs.
TEST(Runner, FailureReportOrderAndTexts) {
  int ran = 0;
  const auto order = forAll(pure(std::int64_t{69}), [&ran](std::int64_t x) {
    return counterexample("ce-outer", whenFail([&ran] { ++ran, std::cout << "whenFail-action\n"; },
                                               counterexample("ce-inner", x < 0)));
  });
  EXPECT_EQ(runCaptured(replayArgs(1), order).second,
            "*** Failed! Falsified (after 1 test):\n69\nce-outer\nwhenFail-action\nce-inner\n");
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(runCaptured(replayArgs(1), false).second, "*** Failed! Falsified (after 1 test):\n");
  // forAllBlind adds no line for the drawn value, so the only line under the header is the
  // property's own counterexample.
  EXPECT_EQ(runCaptured(replayArgs(1), forAllBlind(pure(std::int64_t{69}),
                                                   [](std::int64_t x) {
                                                     return counterexample("Just " + show(x),
                                                                           x < 0);
                                                   }))
                .second,
            "*** Failed! Falsified (after 1 test):\nJust 69\n");
  EXPECT_EQ(runCaptured(replayArgs(1),
                        forAllShow(
                            pure(std::int64_t{69}), [](std::int64_t x) { return "x=" + show(x); },
                            [](std::int64_t x) { return x < 0; }))
                .second,
            "*** Failed! Falsified (after 1 test):\nx=69\n");
}

TEST(Runner, ExceptionsFailTheirCase) {
  auto throwing = [](std::string what) {
    // what is copied into the inner function, since the property outlives this call's parameter.
    return forAllShrink(arbitrary<std::int64_t>(), shrinkIntegral, [what](std::int64_t x) {
      if (x >= 5) throw std::runtime_error(what);
      return true;
    });
  };
  // A throwing candidate counts as a failing one, so shrinking goes from 12 to 5 just as it does
  // for a false result.
  const auto [r1, out1] = runCaptured(replayArgs(7), throwing("boom"));
  EXPECT_EQ(out1, "*** Failed! Exception: 'boom' (after 13 tests and 2 shrinks):\n5\n");
  EXPECT_EQ(r1.reason, "Exception: 'boom'");
  EXPECT_EQ(r1.theException, "boom");
  // A message of several lines does not fit in the header, so it moves to an indented block below,
  // before the counterexample. The single-line message above stays in the header, in quotes.
  const auto [r2, out2] = runCaptured(
      replayArgs(7),
      throwing("boom\nCallStack (from HasCallStack):\n  error, called at Out.hs:36:71"));
  EXPECT_EQ(out2,
            "*** Failed! (after 13 tests and 2 shrinks):\nException:\n  boom\n  CallStack (from "
            "HasCallStack):\n    error, called at Out.hs:36:71\n5\n");
  // An exception while generating fails the case with no counterexample line.
  const auto badGen = [](SMGen, std::int64_t) -> std::int64_t {
    throw std::logic_error("no value");
  };
  EXPECT_EQ(runCaptured(replayArgs(7), forAll(badGen, [](std::int64_t) { return true; })).second,
            "*** Failed! Exception: 'no value' (after 1 test):\n");
  // A thrown Discarded discards the case (ten discards at size 0 raise the size to 1).
  EXPECT_EQ(runCaptured(replayArgs(7, 3), forAll(getSize(),
                                                 [](std::int64_t n) {
                                                   if (n == 0) throw Discarded{};
                                                   return true;
                                                 }))
                .second,
            "+++ OK, passed 3 tests; 10 discarded.\n");
}

// Many candidates fail on the way down to 20, yet the text and the action each run once, for the
// final case. The text still reaches failingTestCase in a quiet run, so the count of 1 does not
// come from chatty being off.
TEST(Runner, FailureTextsAreComputedOnlyWhenWritten) {
  int texts = 0, actions = 0;
  const auto prop = forAllShrink(choose(0, 100), shrinkIntegral, [&](std::int64_t x) {
    return whenFail([&actions] { ++actions; },
                    counterexample([&texts, x] { return ++texts, "at " + show(x); }, x < 20));
  });
  Args a = replayArgs(3);
  a.chatty = false;
  const Result r = quickCheckWith(a, prop);
  EXPECT_EQ(r.kind, ResultKind::Failure);
  EXPECT_EQ(r.failingTestCase, (std::vector<std::string>{"20", "at 20"}));
  EXPECT_EQ(texts, 1);
  EXPECT_EQ(actions, 1);
  // The property below holds for everything choose(0, 100) can draw, so its text must not be
  // computed at all.
  texts = 0;
  quickCheckWith(a, forAll(choose(0, 100), [&](std::int64_t x) {
                   return counterexample([&texts] { return ++texts, std::string("never"); },
                                         x <= 100);
                 }));
  EXPECT_EQ(texts, 0);
}

// A tiny pass-or-explain outcome plugged in through the Testable customisation point.
struct Verdict {
  // Empty means the outcome passed. Any text held, whatever it says, means failure.
  std::optional<std::string> failure;
};

}  // namespace

// An explicit specialisation must be declared in a namespace that encloses its template, so the
// unnamed namespace is closed before it and opened again after. It also has to come before the
// first use of Verdict as a property.
template <>
struct Testable<Verdict> {
  static Property property(const Verdict& v) {
    if (!v.failure) return Unit{};
    // The text is copied into the action, which runs after this call has returned and v may be
    // gone. As the action prints it, it shows on stdout but not in the result's output.
    return whenFail([text = *v.failure] { std::cout << text << "\n"; }, false);
  }
};

namespace {

TEST(Runner, UserOutcomeTypesPlugIn) {
  EXPECT_EQ(runCaptured(replayArgs(1), forAll(choose(0, 9), [](std::int64_t) { return Verdict{}; }))
                .second,
            "+++ OK, passed 100 tests.\n");
  const auto [r, out] = runCaptured(
      replayArgs(7), forAllShrink(arbitrary<std::int64_t>(), shrinkIntegral, [](std::int64_t x) {
        if (x < 5) return Verdict{};
        return Verdict{"too big: " + show(x)};
      }));
  EXPECT_EQ(out, "*** Failed! Falsified (after 13 tests and 2 shrinks):\n5\ntoo big: 5\n");
  EXPECT_EQ(r.output, "*** Failed! Falsified (after 13 tests and 2 shrinks):\n5\n");
  EXPECT_EQ(runCaptured(replayArgs(1), Verdict{""}).second,
            "*** Failed! Falsified (after 1 test):\n\n");
}

// Sizes count up from 0 in blocks of maxSize. A last partial block is stretched over the whole
// range instead: for 250 successes the last 50 cases take (n mod 100) * 100 / 50, the even numbers
// up to 98. For 30 successes and maxSize 7 the two left over get 0 and 1 * 7 / 2 = 3.
TEST(Runner, SizeScheduleTable) {
  auto sizes = [](std::int64_t maxSuccess, std::int64_t maxSize) {
    Args a = stdArgs();
    a.maxSuccess = maxSuccess;
    a.maxSize = maxSize;
    Ints out;
    for (std::int64_t n = 0; n < maxSuccess; ++n) out.push_back(computeSize(a, n, 0));
    return out;
  };
  auto concat = [](std::initializer_list<Ints> parts) {
    Ints out;
    for (const Ints& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  Ints evens;
  for (std::int64_t i = 0; i <= 98; i += 2) evens.push_back(i);
  EXPECT_EQ(sizes(250, 100), concat({range(0, 99), range(0, 99), evens}));
  EXPECT_EQ(sizes(150, 100), concat({range(0, 99), evens}));
  EXPECT_EQ(sizes(10, 100), (Ints{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
  EXPECT_EQ(sizes(7, 100), (Ints{0, 14, 28, 42, 57, 71, 85}));
  EXPECT_EQ(sizes(30, 7), concat({range(0, 6), range(0, 6), range(0, 6), range(0, 6), {0, 3}}));

  // The experiments' schedule, observed through a real run.
  Ints seen;
  Args big = replayArgs(11, 100000);
  big.chatty = false;
  quickCheckWith(big, forAll(getSize(), [&seen](std::int64_t n) {
                   seen.push_back(n);
                   return true;
                 }));
  // 100000 is a multiple of 100, so there is no partial block and the sizes simply repeat 0 to 99.
  // The count is asserted first so that a short run cannot pass the loop.
  ASSERT_EQ(seen.size(), 100000u);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    ASSERT_EQ(seen[i], static_cast<std::int64_t>(i % 100)) << i;
  }
}

// The runner counts its way through the sizes; every size must be computeSize's for the same
// passes and recent discards, through bursts of discards and the last partial block.
TEST(Runner, CountedSizesAreComputeSizes) {
  const std::int64_t maxSuccesses[] = {250, 7, 1, 0, -5, INT64_MIN, INT64_MAX};
  // Zero is left out because computeSize throws for it, as SizesAtTheExtremesWrapAsQuickChecks
  // checks.
  const std::int64_t maxSizes[] = {100, 3, 1, 250, INT64_MAX, -7};
  for (const std::int64_t maxSuccess : maxSuccesses) {
    for (const std::int64_t maxSize : maxSizes) {
      for (const bool replay : {false, true}) {
        Args a = stdArgs();
        a.maxSuccess = maxSuccess;
        a.maxSize = maxSize;
        if (replay) a.replay = std::pair{mkQCGen(1), std::int64_t{42}};
        // The schedule keeps its own position, so it must be told of every pass and discard
        // exactly as passed and recent are updated below. Each size is asked for before the
        // outcome of its case is reported.
        detail::SizeSchedule sizes(a);
        std::int64_t passed = 0;
        std::int64_t recent = 0;
        std::uint64_t pattern = 12345;
        for (int i = 0; i < 700; ++i) {
          ASSERT_EQ(sizes.size(passed, recent), computeSize(a, passed, recent))
              << maxSuccess << " " << maxSize << " " << passed << " " << recent;
          // A fixed unsigned recurrence, which wraps by definition, so a failure repeats on every
          // run. The top four bits are below 5 in 5 of 16 patterns.
          pattern = pattern * 6364136223846793005ULL + 1442695040888963407ULL;
          // Bursts of 35 discards or more, then about one case in three discarded.
          if (i % 60 < 35 || (pattern >> 60) < 5) {
            ++recent;
            sizes.discarded();
          } else {
            ++passed;
            // Only discards since the last pass raise the size, so a pass starts the count again.
            recent = 0;
            sizes.passed();
          }
        }
      }
    }
  }
}

// Each ten discards in a row add 1 to the size: attempts 1 to 10 run at 0, 11 to 20 at 1, and 21
// to 26 at 2, the last of these being the first pass. That pass clears the discards, so the next
// sizes are 20, 40, 60 and 80, from n * 100 / 5.
TEST(Runner, DiscardsRaiseTheSizeAndReplaySetsTheFirst) {
  Ints sizes;
  int attempts = 0;
  Args a = replayArgs(4, 5);
  a.chatty = false;
  quickCheckWith(a, forAll(getSize(), [&](std::int64_t n) -> Property {
                   sizes.push_back(n);
                   if (++attempts <= 25) return discard();
                   return true;
                 }));
  Ints expected(10, 0);
  expected.insert(expected.end(), 10, 1);
  expected.insert(expected.end(), 6, 2);
  expected.insert(expected.end(), {20, 40, 60, 80});
  EXPECT_EQ(sizes, expected);

  sizes.clear();
  a.maxSuccess = 4;
  // The replay size stands in for the first case only; the later ones follow the usual schedule, n
  // * 100 / 4.
  a.replay = std::pair{mkQCGen(4), std::int64_t{17}};
  quickCheckWith(a, forAll(getSize(), [&](std::int64_t n) {
                   sizes.push_back(n);
                   return true;
                 }));
  EXPECT_EQ(sizes, (Ints{17, 25, 50, 75}));
}

// chatty = false silences the runner only: a whenFail action still writes for the final case,
// and the result's output holds the runner's text alone.
TEST(Runner, QuietRunsStillRunWhenFailActions) {
  Args a = replayArgs(1);
  a.chatty = false;
  const auto [r, out] = runCaptured(a, whenFail([] { std::cout << "action\n"; }, false));
  EXPECT_EQ(out, "action\n");
  EXPECT_EQ(r.output, "*** Failed! Falsified (after 1 test):\n");
}

// Sizes at the extremes of the arguments, computed as QuickCheck does in Haskell's Int: products
// and sums wrap, and div and mod round towards minus infinity.
TEST(Runner, SizesAtTheExtremesWrapAsQuickChecks) {
  struct Case {
    // passed and recent are the passes so far and the discards since the last one; size is the
    // expected result. The last row shows the cap: even INT64_MAX recent discards give no more
    // than maxSize, 3.
    std::int64_t maxSuccess, maxSize, passed, recent, size;
  };
  const std::vector<Case> cases = {
      // (n mod z) * z wraps: n * INT64_MAX is -n for even n, INT64_MAX - n + 1 for odd n.
      {100, INT64_MAX, 0, 0, 0},
      {100, INT64_MAX, 1, 0, 92233720368547758},
      {100, INT64_MAX, 2, 0, -1},
      {100, INT64_MAX, 3, 0, 92233720368547758},
      {100, INT64_MAX, 3, 25, 92233720368547760},
      // A negative maxSize is every case's size.
      {100, INT64_MIN, 0, 0, INT64_MIN},
      {100, INT64_MIN, 3, 0, INT64_MIN},
      {100, -1, 2, 0, -1},
      {100, -7, 5, 30, -7},
      // (n div z) * z + z wraps past INT64_MAX, so the first branch is taken.
      {INT64_MAX, 100, INT64_MAX - 1, 0, 6},
      {INT64_MAX, 100, INT64_MAX - 101, 0, 6},
      {INT64_MAX, 100, 99, 0, 99},
      {INT64_MAX, INT64_MAX, INT64_MAX - 1, 0, INT64_MAX - 1},
      {INT64_MAX, INT64_MIN, INT64_MAX - 1, 0, INT64_MIN},
      {INT64_MIN, 100, 7, 0, 7},
      {INT64_MAX, 3, INT64_MAX - 1, INT64_MAX, 3},
  };
  for (const Case& c : cases) {
    Args a = stdArgs();
    a.maxSuccess = c.maxSuccess;
    a.maxSize = c.maxSize;
    EXPECT_EQ(computeSize(a, c.passed, c.recent), c.size)
        << c.maxSuccess << " " << c.maxSize << " " << c.passed << " " << c.recent;
  }
  Args zero = stdArgs();
  zero.maxSize = 0;
  // The size is taken modulo maxSize, which has no meaning for zero, so the call must throw.
  EXPECT_THROW(computeSize(zero, 0, 0), std::domain_error);

  // A whole run with the largest maxSize: the sizes its cases see.
  Ints seen;
  Args big = replayArgs(3, 6);
  big.maxSize = INT64_MAX;
  big.chatty = false;
  quickCheckWith(big, forAll(getSize(), [&seen](std::int64_t n) {
                   seen.push_back(n);
                   return true;
                 }));
  // For n = 2 the product wraps to -2, and dividing by 6 towards minus infinity gives -1, where
  // C++ division would give 0. For n = 1 and n = 3 the dividends are INT64_MAX and INT64_MAX - 2,
  // whose quotients differ by one. Negative sizes reach the generator unchanged.
  EXPECT_EQ(seen, (Ints{0, 1537228672809129301, -1, 1537228672809129300, -1, 1537228672809129300}));
}

}  // namespace
}  // namespace quorvane::check
