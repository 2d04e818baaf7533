// The properties over both calculi, the time-limited wrapper and the experiment runs.

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <sstream>
#include <thread>

#include "calculus/core.hpp"
#include "quorvane/check/runner.hpp"
#include "quorvane/system_f_clock.hpp"
#include "quorvane/system_f_gen.hpp"
#include "testing/properties.hpp"

namespace quorvane::tests {
namespace {

using namespace quorvane::SystemF;
namespace G = quorvane::SystemFGen;
namespace K = quorvane::SystemFClock;
namespace M = quorvane::SystemFMutants;
using check::Outcome;

// The generator seed and the last argument are fixed, so the outcome and labels of a property over
// a fixed term come out the same in every test run.
check::CaseResult run(const check::Property& p) { return check::evaluate(p, check::mkSMGen(1), 0); }
Outcome outcome(const check::Property& p) { return run(p).outcome; }
// Splits at newlines. A final newline adds no empty element, so "a\nb\n" gives two lines and an
// empty text gives none. The line counts asserted below depend on this.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}
// The report of a run checking prop on the one value x, with a counterexample line.
template <class F>
std::string reportOf(F prop, std::int64_t maxSuccess = 100) {
  // The fixed replay state makes repeated runs of the same property produce the same report.
  check::Args args = check::stdArgs();
  args.replay = std::pair(check::mkSMGen(3), std::int64_t{0});
  args.maxSuccess = maxSuccess;
  ::testing::internal::CaptureStdout();
  // The property has to run between starting the capture and reading it back, because reading also
  // ends the capture and restores stdout.
  check::quickCheckWith(args, prop);
  return ::testing::internal::GetCapturedStdout();
}

// Var(0) refers to the nearest enclosing binder, so this is self-application. Its binder has type
// Base, which is not a function type, so Apply(w, w) is ill typed, and it reduces to itself
// without end.
const Expr w = Lam(Base(), Apply(Var(0), Var(0)));
// The identity on Base. Applied to Con it is well typed. Applied to BTrue it has no type, yet it
// still reduces, and several preservation tests rely on that difference.
const Expr id = Lam(Base(), Var(0));

// A term whose traces have n + 1 terms: id applied n times around Con.
Expr ids(int n) {
  Expr e = Con();
  // Each pass adds one redex on the outside, and reduction contracts the outermost one first:
  // ids(3) goes to ids(2), ids(1) and then Con, which is three reductions and four terms.
  for (int i = 0; i < n; ++i) e = Apply(id, e);
  return e;
}

TEST(Properties, ValuesAndSimpleTerms) {
  // None of these terms can take a step, so the properties about normal forms and progress hold on
  // them without any reduction.
  for (const Expr& v : {Con(), BTrue(), BFalse(), id, TLam(Con())}) {
    EXPECT_TRUE(G::prop_normalform(v) && G::prop_normalform_(v) && G::prop_evalShort(v) &&
                G::prop_bigSmallStep(v) && G::prop_hnfNoStep(v) && G::prop_evalNoMoreSteps(v) &&
                G::prop_evalMakesProgress(v) && G::prop_stepMakesProgress(v))
        << show(v);
    // A value has no next term whose type could be compared, so the single-step property discards
    // the case instead of passing it.
    EXPECT_EQ(outcome(G::prop_preservation(v)), Outcome::Discard);
    // The repeated form does pass on a value. It labels the case with the level at which the chain
    // ended, here the starting level 0.
    const auto r = run(G::prop_preservation_multi(0, 20, v));
    EXPECT_EQ(r.outcome, Outcome::Pass);
    EXPECT_EQ(r.labels, std::vector<std::string>{"0"});
  }
  // One step leads to Con and the type stays Base, so the single-step property passes and the
  // repeated one ends at level 1.
  const Expr a = Apply(id, Con());
  EXPECT_EQ(outcome(G::prop_preservation(a)), Outcome::Pass);
  EXPECT_EQ(run(G::prop_preservation_multi(0, 20, a)).labels, std::vector<std::string>{"1"});
  // Var(0) has no binder here, so the application is untyped and stuck: it is not a value and
  // cannot step. Progress and normal form therefore fail, while the property that a stopped term
  // takes no step holds. Parallel preservation passes because there is no type before or after the
  // step.
  const Expr open = Apply(Var(0), Con());
  EXPECT_FALSE(G::prop_progress(open));
  EXPECT_FALSE(G::prop_normalform(open));
  EXPECT_TRUE(G::prop_hnfNoStep(open));
  EXPECT_EQ(outcome(G::prop_ppreservation(open)), Outcome::Pass);
  EXPECT_FALSE(G::prop_wellTyped(open));
  EXPECT_FALSE(G::prop_progress(Cond(Var(0), Con(), Con())));
  // The term steps to itself, so a step happens but the term does not change, and both progress
  // properties must fail.
  EXPECT_FALSE(G::prop_stepMakesProgress(Apply(w, w)));
  EXPECT_FALSE(G::prop_evalMakesProgress(Apply(w, w)));
  // The limit is strict at 100 terms: ids(98) has a trace of 99 terms and passes, ids(99) has one
  // of exactly 100 and fails.
  EXPECT_TRUE(G::prop_evalShort(ids(98)));
  EXPECT_FALSE(G::prop_evalShort(ids(99)));
  // The comparisons have to come back on an endless trace, on a trace longer than the compared
  // prefix and on a term that does not step at all.
  for (const Expr& e : {Apply(w, w), ids(150), Apply(Var(0), Con())}) {
    EXPECT_TRUE(G::prop_evalStepSame(e) && G::prop_PSame(e) && G::prop_evalSame(e)) << show(e);
  }
  EXPECT_TRUE(G::prop_pevalSame(ids(10)));
}

TEST(Properties, PrefixComparisonsReadAHundredTermsOfEachTrace) {
  // 100 terms of each trace take 99 reductions each; the 101st term is never produced.
  auto& counters = calculus::reductionCounters;
  // The counters are shared by the whole test program and keep growing, so the tests compare
  // differences and not absolute values. ids(150) offers 150 reductions, so a count of 99 per
  // trace comes from the prefix limit and not from the end of the term.
  const auto steps = counters.steps;
  EXPECT_TRUE(G::prop_evalStepSame(ids(150)));
  EXPECT_EQ(counters.steps - steps, 2u * 99);
  // The evaluator compared here is counted in contractions, not in steps, so it needs its own
  // starting value.
  const auto contractions = counters.contractions;
  EXPECT_TRUE(G::prop_evalSame(ids(150)));
  EXPECT_EQ(counters.contractions - contractions, 2u * 99);
}

TEST(Properties, SyntacticProbe) {
  // The probed shape is a function whose body is itself a lambda, applied to a lambda. The probe
  // returns false when it finds the shape, also below a TLam, a TApp, a conditional branch or an
  // argument.
  const Expr shape = Apply(Lam(Base(), Lam(Base(), Var(0))), Lam(Base(), Var(0)));
  for (const Expr& e : {shape, TLam(shape), TApp(shape, Base()), Cond(BTrue(), Con(), shape),
                        Lam(TBool(), Apply(Con(), shape))})
    EXPECT_FALSE(G::prop_test(e)) << show(e);
  // Both terms miss the shape by one part: in the first the function body is a variable, in the
  // second the argument is Con.
  for (const Expr& e : {Apply(id, id), Apply(Lam(Base(), Lam(Base(), Var(0))), Con())})
    EXPECT_TRUE(G::prop_test(e)) << show(e);
}

TEST(Properties, ParallelPreservationIsDeferredAndReportsOnce) {
  auto& counters = calculus::reductionCounters;
  const Expr e = Apply(w, w);
  // This must be read before the property is made. The equality that follows shows that making it
  // does no parallel work, and the later comparison shows that running it does.
  const auto before = counters.pstepNodes;
  const check::Property p = G::prop_ppreservation(e);
  EXPECT_EQ(counters.pstepNodes, before);
  EXPECT_EQ(run(p).outcome, Outcome::Pass);
  EXPECT_GT(counters.pstepNodes, before);
  // prop_preservation takes its one step when it is made.
  const auto steps = counters.steps;
  // ids(3) could take three steps, so a difference of exactly one shows that just the first is
  // taken, and that it happens without the property being run.
  const check::Property q = G::prop_preservation(ids(3));
  EXPECT_EQ(counters.steps, steps + 1);
  (void)q;
}

TEST(Properties, PreservationReportLines) {
  // An ill-typed term whose third step changes its type from none to Base.
  const Expr k = Lam(Base(), Con());
  // The binder of k expects Base but gets BTrue, so the whole term has no type. Two steps strip
  // the identities and leave it untyped. The third drops the argument and leaves Con, whose type
  // is Base.
  const Expr e = Apply(id, Apply(id, Apply(k, BTrue())));
  const auto r = run(G::prop_preservation_multi(0, 20, e));
  EXPECT_EQ(r.outcome, Outcome::Fail);
  // The label is attached where a chain ends successfully, so a failing chain carries none.
  EXPECT_TRUE(r.labels.empty());
  const std::string out = reportOf(check::forAllShow(
      check::pure(e), [](const Expr& x) { return show(x); },
      [](const Expr& x) { return G::prop_preservation_multi(0, 20, x); }));
  // Two opening lines and three levels of four lines make 14. The first two levels compare Nothing
  // with Nothing and so agree, but they are still printed because they lead to the mismatch.
  const std::vector<std::string> want = {
      "*** Failed! Falsified (after 1 test):",
      "(lam (). 0) ((lam (). 0) ((lam (). #) T))",
      "Original:  (lam (). 0) ((lam (). 0) ((lam (). #) T))",
      "With Type: Nothing",
      "Steps To:  (lam (). 0) ((lam (). #) T)",
      "With Type: Nothing",
      "Original:  (lam (). 0) ((lam (). #) T)",
      "With Type: Nothing",
      "Steps To:  (lam (). #) T",
      "With Type: Nothing",
      "Original:  (lam (). #) T",
      "With Type: Nothing",
      "Steps To:  #",
      "With Type: Just ()",
  };
  EXPECT_EQ(lines(out), want);
  // Start equal to bound: labelled at once, no step.
  const auto steps = calculus::reductionCounters.steps;
  // The same term fails when counted from 0 to 20, so passing here shows that the bound is tested
  // before any step is looked at.
  EXPECT_EQ(run(G::prop_preservation_multi(5, 5, e)).labels, std::vector<std::string>{"5"});
  EXPECT_EQ(calculus::reductionCounters.steps, steps);
  // A long chain is cut at the bound.
  EXPECT_EQ(run(G::prop_preservation_multi(0, 20, ids(30))).labels, std::vector<std::string>{"20"});
}

TEST(Properties, PreservationMultiCountsOnPastTheLargestCounter) {
  // The counter wraps as 64-bit two's complement: the level after the largest counter is the
  // smallest one.
  const auto r = run(
      G::prop_preservation_multi(std::numeric_limits<std::int64_t>::max(), 0, Apply(id, Con())));
  // The bound 0 lies below the starting counter, yet a step is still taken, so the bound is not an
  // ordering test that would stop the chain at once. After that step Con ends the chain, and the
  // label shows the wrapped counter.
  EXPECT_EQ(r.outcome, Outcome::Pass);
  EXPECT_EQ(r.labels, std::vector<std::string>{"-9223372036854775808"});
}

TEST(Properties, LiftTLamAExample) {
  namespace S = quorvane::SystemFMutants;
  // Inside the two inner binders Var(1) is the forall-typed parameter, and the Var(0) under TLam
  // is the outer Base variable. Contracting the redex moves the TLam below the TBool binder, so
  // its free variable has to become Var(1).
  const S::Expr e = S::Lam(
      S::Base(),
      S::Apply(S::Lam(S::ForAll(S::Base()), S::Lam(S::TBool(), S::Var(1))), S::TLam(S::Var(0))));
  EXPECT_EQ(S::typeOf(e),
            std::optional(S::Arrow(S::Base(), S::Arrow(S::TBool(), S::ForAll(S::Base())))));
  const S::Expr ok = S::pstep(M::Mutant::NoMutant, e);
  EXPECT_EQ(ok, S::Lam(S::Base(), S::Lam(S::TBool(), S::TLam(S::Var(1)))));
  // With this mutant the variable stays Var(0) and is captured by the TBool binder. The result is
  // still well typed, but its type ends in forall B instead of forall (), which is what parallel
  // preservation detects.
  const S::Expr bad = S::pstep(M::Mutant::LiftTLamA, e);
  EXPECT_EQ(bad, S::Lam(S::Base(), S::Lam(S::TBool(), S::TLam(S::Var(0)))));
  EXPECT_EQ(S::typeOf(bad),
            std::optional(S::Arrow(S::Base(), S::Arrow(S::TBool(), S::ForAll(S::TBool())))));
  EXPECT_EQ(outcome(K::prop_ppreservation(M::Mutant::NoMutant, e)), Outcome::Pass);
  EXPECT_TRUE(K::prop_PSame(M::Mutant::NoMutant, e));
  EXPECT_FALSE(K::prop_PSame(M::Mutant::LiftTLamA, e));
  const std::string out = reportOf(check::forAllShow(
      check::pure(e), [](const S::Expr& x) { return S::show(x); },
      [](const S::Expr& x) { return K::prop_ppreservation(M::Mutant::LiftTLamA, x); }));
  const std::vector<std::string> want = {
      "*** Failed! Falsified (after 1 test):",
      "lam (). (lam forall (). lam B. 1) (Lam. 0)",
      "Original:  lam (). (lam forall (). lam B. 1) (Lam. 0)",
      "With Type: Just ()->B->(forall ())",
      "Steps To:  lam (). lam B. Lam. 0",
      "With Type: Just ()->B->(forall B)",
  };
  EXPECT_EQ(lines(out), want);
}

TEST(Properties, ReportIsWrittenOnlyForTheFinalShrunkCase) {
  namespace S = quorvane::SystemFMutants;
  const S::Expr core =
      S::Apply(S::Lam(S::ForAll(S::Base()), S::Lam(S::TBool(), S::Var(1))), S::TLam(S::Var(0)));
  // The extra outer Lam gives the shrinker something to work on, since core needs just one
  // enclosing Base binder to be closed.
  const S::Expr e = S::Lam(S::Base(), S::Lam(S::Base(), core));
  const std::string out = reportOf(check::forAllShrinkShow(
      check::pure(e), [](const S::Expr& x) { return K::shrinkExpr(M::Mutant::LiftTLamA, x); },
      [](const S::Expr& x) { return S::show(x); },
      [](const S::Expr& x) { return K::prop_ppreservation(M::Mutant::LiftTLamA, x); }));
  const auto ls = lines(out);
  // Header, counterexample and one block of four lines. A block written for a failing candidate
  // along the way would push the count above six.
  ASSERT_EQ(ls.size(), 6u) << out;
  EXPECT_NE(ls[0].find("shrink"), std::string::npos) << ls[0];
  // The reported term must equal the printed counterexample, which ties the block to the shrunk
  // term and not to the starting one.
  EXPECT_EQ(ls[2], "Original:  " + ls[1]);
  EXPECT_EQ(ls[4].rfind("Steps To:  ", 0), 0u);
}

TEST(Properties, NoMutantAgreesWithTheReference) {
  using Mt = M::Mutant;
  int checked = 0;
  for (std::uint64_t i = 0; i < 120; ++i) {
    for (std::int64_t n : {3, 10, 25, 50, 99}) {
      // Every n is below 1000, so each pair of i and n gets its own seed: i = 2 with n = 25 gives
      // 2025.
      const check::SMGen g = check::mkSMGen(i * 1000 + static_cast<std::uint64_t>(n));
      const auto r = G::genExpr()(g, n);
      const auto m = K::genExpr(Mt::NoMutant)(g, n);
      // Both generators start from the same state, so they must also fail to produce a term in the
      // same cases. The assertion protects the dereference of m, since just r is tested
      // afterwards.
      ASSERT_EQ(r.has_value(), m.has_value());
      if (!r) continue;
      ++checked;
      const Expr& x = *r;
      const M::Expr& y = *m;
      const Mt nm = Mt::NoMutant;
      EXPECT_EQ(G::prop_normalform(x), K::prop_normalform(nm, y));
      EXPECT_EQ(G::prop_normalform_(x), K::prop_normalform_(nm, y));
      EXPECT_EQ(G::prop_wellTyped(x), K::prop_wellTyped(y));
      EXPECT_EQ(G::prop_evalMakesProgress(x), K::prop_evalMakesProgress(nm, y));
      EXPECT_EQ(G::prop_stepMakesProgress(x), K::prop_stepMakesProgress(nm, y));
      EXPECT_EQ(G::prop_evalShort(x), K::prop_evalShort(nm, y));
      EXPECT_EQ(G::prop_bigSmallStep(x), K::prop_bigSmallStep(nm, y));
      EXPECT_EQ(G::prop_hnfNoStep(x), K::prop_hnfNoStep(nm, y));
      EXPECT_EQ(G::prop_evalNoMoreSteps(x), K::prop_evalNoMoreSteps(nm, y));
      EXPECT_EQ(G::prop_progress(x), K::prop_progress(nm, y));
      EXPECT_TRUE(K::prop_evalSame(nm, y) && K::prop_pevalSame(nm, y) && K::prop_PSame(nm, y) &&
                  K::prop_evalStepSame(nm, y));
      EXPECT_EQ(G::prop_test(x), K::prop_test(y));
      // Preservation may pass, fail or discard on generated terms, so the two outcomes are
      // compared with each other and not with a fixed value.
      EXPECT_EQ(outcome(G::prop_preservation(x)), outcome(K::prop_preservation(nm, y)));
      EXPECT_EQ(outcome(G::prop_ppreservation(x)), Outcome::Pass);
      EXPECT_EQ(outcome(K::prop_ppreservation(nm, y)), Outcome::Pass);
      const auto a = run(G::prop_preservation_multi(0, 20, x));
      const auto b = run(K::prop_preservation_multi(nm, 0, 20, y));
      EXPECT_EQ(a.outcome, b.outcome);
      EXPECT_EQ(a.labels, b.labels);
    }
  }
  // Without this the test would pass even if the generators returned almost no terms.
  EXPECT_GT(checked, 100);
}

// ----- the time limit ------------------------------------------------------------------------

TEST(PropTimeout, DiscardsMissingValuesAndExpiredBuilds) {
  int calls = 0;
  // The function yields a failing property, so Fail shows that it was called and Discard that its
  // result was not used. The counter confirms this for the cases with no value and with limit 0.
  auto f = [&calls](const Expr&) {
    ++calls;
    return check::Property(false);
  };
  EXPECT_EQ(outcome(G::propTimeout(10000, f, std::optional<Expr>())), Outcome::Discard);
  EXPECT_EQ(outcome(G::propTimeout(0, f, std::optional<Expr>(Con()))), Outcome::Discard);
  EXPECT_EQ(calls, 0);
  // A negative limit means no limit: the function is called and its failure comes through.
  EXPECT_EQ(outcome(G::propTimeout(-1, f, std::optional<Expr>(Con()))), Outcome::Fail);
  EXPECT_EQ(outcome(G::propTimeout(10000, f, std::optional<Expr>(Con()))), Outcome::Fail);
  EXPECT_EQ(calls, 2);
  // A build that is still running at the limit is abandoned at an interruption point.
  auto slowBuild = [](const Expr&) {
    const auto start = std::chrono::steady_clock::now();
    // If the build were not abandoned, the loop would end after five seconds and the property
    // would fail, so a broken limit shows up as a wrong outcome and not as a hang.
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
      platform::interruptionPoint();
    return check::Property(false);
  };
  EXPECT_EQ(outcome(G::propTimeout(2000, slowBuild, std::optional<Expr>(Con()))), Outcome::Discard);
  // A check that is slow runs after the limit and is not discarded.
  auto slowCheck = [](const Expr&) {
    // lazyBool puts the loop off until the property is evaluated, so the build itself returns at
    // once and stays within the limit.
    return check::Property(quorvane::testing::lazyBool([] {
      const auto start = std::chrono::steady_clock::now();
      while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(20))
        platform::interruptionPoint();
      return true;
    }));
  };
  EXPECT_EQ(outcome(G::propTimeout(1000, slowCheck, std::optional<Expr>(Con()))), Outcome::Pass);
}

TEST(PropTimeout, ALimitOfZeroGivesUpAfterAMillionDiscards) {
  check::Args args = check::stdArgs();
  // The run gives up at maxSuccess times maxDiscardRatio discards, here 100000 * 10 = 1000000.
  // Nothing fails in this run, so the shrink limit has no effect.
  args.maxSuccess = 100000;
  args.maxDiscardRatio = 10;
  args.maxShrinks = std::numeric_limits<std::int64_t>::max();
  ::testing::internal::CaptureStdout();
  const auto r =
      check::quickCheckWith(args, check::forAllShow(
                                      check::pure(std::optional<Expr>(Con())),
                                      [](const std::optional<Expr>& x) { return show(x); },
                                      [](const std::optional<Expr>& x) {
                                        return G::propTimeout(0, G::prop_ppreservation, x);
                                      }));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "*** Gave up! Passed only 0 tests; 1000000 discarded tests.\n");
  EXPECT_EQ(r.numDiscarded, 1000000);
}

// ----- the experiments ----------------------------------------------------------------------

TEST(Experiments, ReferenceCalculusPassesAHundredThousandCases) {
  ::testing::internal::CaptureStdout();
  G::experiments();
  const auto ls = lines(::testing::internal::GetCapturedStdout());
  ASSERT_EQ(ls.size(), 1u);
  // The number of discards may differ between runs, so just the text before and after it is
  // checked; " discarded." is 11 characters long.
  EXPECT_EQ(ls[0].rfind("+++ OK, passed 100000 tests; ", 0), 0u) << ls[0];
  EXPECT_EQ(ls[0].substr(ls[0].size() - 11), " discarded.") << ls[0];
}

TEST(Experiments, HardMutantsEachGetOneReport) {
  EXPECT_EQ(K::hardMutants(),
            (std::vector<M::Mutant>{M::Mutant::LiftTLamA, M::Mutant::LiftTLamB, M::Mutant::LiftTApp,
                                    M::Mutant::LiftTNoIncr}));
  ASSERT_EQ(K::easyMutants().size(), 15u);
  for (M::Mutant m : K::easyMutants())
    EXPECT_EQ(std::count(K::hardMutants().begin(), K::hardMutants().end(), m), 0);
  ::testing::internal::CaptureStdout();
  K::experiments();
  const auto ls = lines(::testing::internal::GetCapturedStdout());
  const std::vector<std::string> names = {"LiftTLamA", "LiftTLamB", "LiftTApp", "LiftTNoIncr"};
  // i is a cursor over the output. Each mutant takes its name line, one result line and, after a
  // failure, five more lines.
  std::size_t i = 0;
  for (const std::string& name : names) {
    ASSERT_LT(i, ls.size());
    EXPECT_EQ(ls[i++], name);
    ASSERT_LT(i, ls.size());
    const std::string& report = ls[i++];
    // A random run need not catch a hard mutant, so passing and giving up are accepted too.
    if (report.rfind("*** Failed! Falsified (after ", 0) == 0) {
      // The header is already consumed, so this makes sure that the five reads below stay inside
      // the vector.
      ASSERT_LE(i + 5, ls.size());
      EXPECT_EQ(ls[i++].rfind("Just ", 0), 0u);
      EXPECT_EQ(ls[i++].rfind("Original:  ", 0), 0u);
      EXPECT_EQ(ls[i++].rfind("With Type: ", 0), 0u);
      EXPECT_EQ(ls[i++].rfind("Steps To:  ", 0), 0u);
      EXPECT_EQ(ls[i++].rfind("With Type: ", 0), 0u);
    } else {
      EXPECT_TRUE(report.rfind("+++ OK, passed ", 0) == 0 ||
                  report.rfind("*** Gave up! Passed only ", 0) == 0)
          << report;
    }
  }
  // The cursor must end exactly at the last line, which rules out extra output after the last
  // mutant.
  EXPECT_EQ(i, ls.size());
}

}  // namespace
}  // namespace quorvane::tests

namespace quorvane::tests {
namespace {

TEST(Experiments, AFailingRunPrintsHeaderCounterexampleAndFourLinesOnly) {
  namespace calc = quorvane::calculus;
  check::Args args = quorvane::testing::experimentArgs();
  // Fixing the seed makes the run reach the same failure each time, so the test can insist on a
  // Failure result.
  args.replay = std::pair(check::mkQCGen(11), std::int64_t{0});
  ::testing::internal::CaptureStdout();
  const auto r =
      quorvane::testing::experimentRun<calc::MutantTag>(calc::Faults{M::Mutant::LiftTLamA}, args);
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(r.kind, check::ResultKind::Failure) << out;
  std::vector<std::string> ls;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) ls.push_back(l);
  ASSERT_EQ(ls.size(), 6u) << out;
  // The exact comparison also rules out any mention of shrinking in the header.
  EXPECT_EQ(ls[0], "*** Failed! Falsified (after " + std::to_string(r.numTests) + " tests):");
  ASSERT_EQ(ls[1].rfind("Just ", 0), 0u);
  // Drops the five characters of "Just ", which is printed because the generated value is
  // optional. What remains is the term as the report shows it.
  const std::string term = ls[1].substr(5);
  EXPECT_EQ(ls[2], "Original:  " + term);
  EXPECT_EQ(ls[3].rfind("With Type: Just ", 0), 0u);
  EXPECT_EQ(ls[4].rfind("Steps To:  ", 0), 0u);
  EXPECT_EQ(ls[5].rfind("With Type: ", 0), 0u);
  // "With Type: " is 11 characters long, so this compares the bare types. The original must have a
  // type, while the result may have another type or none.
  EXPECT_NE(ls[3].substr(11), ls[5].substr(11));
}

}  // namespace
}  // namespace quorvane::tests
