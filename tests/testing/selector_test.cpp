// The property selectors of both calculi: which property each value selects, what is computed
// at selection, and what a selected property reports.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "calculus/calculi.hpp"
#include "calculus/core.hpp"
#include "quorvane/check/check.hpp"
#include "quorvane/system_f_clock.hpp"
#include "quorvane/system_f_gen.hpp"
#include "testing/testing_helpers.hpp"

namespace quorvane::tests {
namespace {

namespace Gen = SystemFGen;
namespace Clock = SystemFClock;
using calculus::reductionCounters;
using Clock::Mutant;

// Loops cast 0 to 16 to the selector enumerations, so this number has to match both row tables.
// Adding a property means changing this constant and adding a row to each table.
constexpr int propTypeCount = 17;

// Brings the plain boolean properties into the same form that seen gives for a property, so one
// comparison serves both kinds.
Seen ofBool(bool b) { return b ? pass : fail; }

template <class C>
typename C::Expr condChain(int depth) {
  // The macro supplies the short term builders for the calculus C, so the same body builds terms
  // for the reference and for the mutant calculus.
  QUORVANE_TERMS(C);
  auto e = con();
  // Each level has a true condition and the rest of the chain as its first branch, so one step
  // removes one level. condChain(2) is cond(tt, cond(tt, con, con), con) and reaches con in two
  // steps. The chain is well typed at every depth.
  for (int i = 0; i < depth; ++i) e = cond(tt(), e, con());
  return e;
}

// Terms on which every property finishes, between them telling the properties apart.
template <class C>
std::vector<typename C::Expr> finishingTerms() {
  QUORVANE_TERMS(C);
  // The parameter has type Base. Applying id to tt() is therefore untyped but still steps to a
  // boolean, which gives the list a term that breaks preservation.
  const auto id = lam(B(), v(0));
  return {
      con(),
      v(0),
      app(v(0), con()),                                     // open and stuck
      cond(v(0), con(), con()),                             // stuck conditional
      app(id, con()),                                       // one step, type kept
      app(id, tt()),                                        // ill typed, steps to BTrue
      lam(B(), app(id, tt())),                              // only the parallel step moves
      app(lam(B(), lam(B(), v(0))), lam(B(), v(0))),        // the probed shape
      tlam(app(lam(B(), lam(B(), v(0))), lam(B(), v(0)))),  // the shape, nested
      cond(ff(), tt(), ff()),
      tapp(tlam(lam(tv(0), v(0))), B()),
      lam(B(), app(lam(all(B()), lam(TB(), v(1))), tlam(v(0)))),
      condChain<C>(25),  // more than 20 steps
      condChain<C>(98),  // eval trace of 99 terms
      condChain<C>(99),  // eval trace of 100 terms
  };
}

// W :@: W, W = Lam Base (Var 0 :@: Var 0): steps to itself for ever.
template <class C>
typename C::Expr omega() {
  QUORVANE_TERMS(C);
  // Since reduction does not end, this term suits just the properties that look at one step or a
  // limited prefix, and the tests that select a property without running it. It is kept out of
  // finishingTerms for that reason.
  const auto w = lam(B(), app(v(0), v(0)));
  return app(w, w);
}

// Each value of the reference selector with the property it names, called directly.
const std::vector<std::pair<Gen::PropType, std::function<Seen(const SystemF::Expr&)>>>&
referenceRows() {
  using P = Gen::PropType;
  using E = SystemF::Expr;
  // Row i must hold the enumerator with value i, because the tests index by position and then
  // check the value. The rows call the properties directly and not through the selector, so they
  // are an independent reference for it. The table is static, so the returned reference stays
  // valid after the call.
  static const std::vector<std::pair<P, std::function<Seen(const E&)>>> rows = {
      {P::PropStrongNormalization, [](const E& e) { return ofBool(Gen::prop_normalform(e)); }},
      {P::PropStrongNormalizationStep, [](const E& e) { return ofBool(Gen::prop_normalform_(e)); }},
      {P::PropEvalMakesProgress, [](const E& e) { return ofBool(Gen::prop_evalMakesProgress(e)); }},
      {P::PropStepMakesProgress, [](const E& e) { return ofBool(Gen::prop_stepMakesProgress(e)); }},
      {P::PropEvalShort, [](const E& e) { return ofBool(Gen::prop_evalShort(e)); }},
      {P::PropBigSmallStep, [](const E& e) { return ofBool(Gen::prop_bigSmallStep(e)); }},
      {P::PropHnfNoStep, [](const E& e) { return ofBool(Gen::prop_hnfNoStep(e)); }},
      {P::PropEvalNoMoreSteps, [](const E& e) { return ofBool(Gen::prop_evalNoMoreSteps(e)); }},
      {P::PropGenWellTyped, [](const E& e) { return ofBool(Gen::prop_wellTyped(e)); }},
      {P::PropPreservation, [](const E& e) { return seen(Gen::prop_preservation(e)); }},
      {P::PropParallelPreservation, [](const E& e) { return seen(Gen::prop_ppreservation(e)); }},
      {P::PropPreservationMulti,
       [](const E& e) { return seen(Gen::prop_preservation_multi(0, 20, e)); }},
      {P::PropProgress, [](const E& e) { return ofBool(Gen::prop_progress(e)); }},
      {P::PropEvalSame, [](const E& e) { return ofBool(Gen::prop_evalSame(e)); }},
      {P::PropPSame, [](const E& e) { return ofBool(Gen::prop_PSame(e)); }},
      {P::PropEvalStepSame, [](const E& e) { return ofBool(Gen::prop_evalStepSame(e)); }},
      {P::PropTest, [](const E& e) { return ofBool(Gen::prop_test(e)); }},
  };
  return rows;
}

// The same over the mutant calculus, the mutant handed on where the property takes one.
const std::vector<std::pair<Clock::PropType, std::function<Seen(Mutant, const Clock::Expr&)>>>&
mutantRows() {
  using P = Clock::PropType;
  using E = Clock::Expr;
  using M = Mutant;
  // All rows share one signature with a mutant, so a single loop can call them. The typing row and
  // the probe row ignore it because their properties take none. The order follows the same rule as
  // in the reference table.
  static const std::vector<std::pair<P, std::function<Seen(M, const E&)>>> rows = {
      {P::PropStrongNormalization,
       [](M m, const E& e) { return ofBool(Clock::prop_normalform(m, e)); }},
      {P::PropStrongNormalizationStep,
       [](M m, const E& e) { return ofBool(Clock::prop_normalform_(m, e)); }},
      {P::PropEvalMakesProgress,
       [](M m, const E& e) { return ofBool(Clock::prop_evalMakesProgress(m, e)); }},
      {P::PropStepMakesProgress,
       [](M m, const E& e) { return ofBool(Clock::prop_stepMakesProgress(m, e)); }},
      {P::PropEvalShort, [](M m, const E& e) { return ofBool(Clock::prop_evalShort(m, e)); }},
      {P::PropBigSmallStep, [](M m, const E& e) { return ofBool(Clock::prop_bigSmallStep(m, e)); }},
      {P::PropHnfNoStep, [](M m, const E& e) { return ofBool(Clock::prop_hnfNoStep(m, e)); }},
      {P::PropEvalNoMoreSteps,
       [](M m, const E& e) { return ofBool(Clock::prop_evalNoMoreSteps(m, e)); }},
      {P::PropGenWellTyped, [](M, const E& e) { return ofBool(Clock::prop_wellTyped(e)); }},
      {P::PropPreservation, [](M m, const E& e) { return seen(Clock::prop_preservation(m, e)); }},
      {P::PropParallelPreservation,
       [](M m, const E& e) { return seen(Clock::prop_ppreservation(m, e)); }},
      {P::PropPreservationMulti,
       [](M m, const E& e) { return seen(Clock::prop_preservation_multi(m, 0, 20, e)); }},
      {P::PropProgress, [](M m, const E& e) { return ofBool(Clock::prop_progress(m, e)); }},
      {P::PropEvalSame, [](M m, const E& e) { return ofBool(Clock::prop_evalSame(m, e)); }},
      {P::PropPSame, [](M m, const E& e) { return ofBool(Clock::prop_PSame(m, e)); }},
      {P::PropEvalStepSame, [](M m, const E& e) { return ofBool(Clock::prop_evalStepSame(m, e)); }},
      {P::PropTest, [](M, const E& e) { return ofBool(Clock::prop_test(e)); }},
  };
  return rows;
}

TEST(PropOfPropType, EveryValueSelectsItsProperty) {
  // Has to come before the loop: it guarantees that every index used below is inside the table.
  ASSERT_EQ(referenceRows().size(), std::size_t{propTypeCount});
  for (int i = 0; i < propTypeCount; ++i) {
    const auto& [which, direct] = referenceRows()[static_cast<std::size_t>(i)];
    // Catches a row in the wrong place before its results are compared under the wrong name.
    ASSERT_EQ(static_cast<int>(which), i);
    for (const auto& e : finishingTerms<Reference>())
      EXPECT_EQ(seen(Gen::propOfPropType(which, e)), direct(e)) << show(which) << " on " << show(e);
  }
}

TEST(PropOfPropType, DistinguishingOutcomes) {
  using P = Gen::PropType;
  QUORVANE_TERMS(Reference);
  const auto id = lam(B(), v(0));
  // The head is a free variable, so nothing can be contracted although the term is not a value.
  const auto stuck = app(v(0), con());
  // The expected outcomes are written out here. Comparing the selector with a direct call would
  // not notice if both changed in the same way, while these rows pin the results themselves, such
  // as the limit between the chains of 98 and 99 levels or the three outcomes of single-step
  // preservation.
  const struct {
    P which;
    SystemF::Expr e;
    Seen expected;
  } table[] = {
      {P::PropStrongNormalization, stuck, fail},
      {P::PropStrongNormalizationStep, stuck, fail},
      {P::PropEvalMakesProgress, omega<Reference>(), fail},
      {P::PropStepMakesProgress, omega<Reference>(), fail},
      {P::PropEvalShort, condChain<Reference>(98), pass},
      {P::PropEvalShort, condChain<Reference>(99), fail},
      {P::PropBigSmallStep, condChain<Reference>(3), pass},
      {P::PropHnfNoStep, stuck, pass},
      {P::PropEvalNoMoreSteps, app(id, con()), pass},
      {P::PropGenWellTyped, con(), pass},
      {P::PropGenWellTyped, id, pass},
      {P::PropGenWellTyped, v(0), fail},
      {P::PropPreservation, id, discarded},
      {P::PropPreservation, app(id, con()), pass},
      {P::PropPreservation, app(id, tt()), fail},
      {P::PropParallelPreservation, stuck, pass},
      {P::PropParallelPreservation, lam(B(), app(id, tt())), fail},
      {P::PropPreservationMulti, id, passLabelled("0")},
      {P::PropPreservationMulti, app(id, con()), passLabelled("1")},
      {P::PropPreservationMulti, condChain<Reference>(25), passLabelled("20")},
      {P::PropPreservationMulti, app(id, tt()), fail},
      {P::PropProgress, stuck, fail},
      {P::PropProgress, cond(v(0), con(), con()), fail},
      {P::PropEvalSame, omega<Reference>(), pass},
      {P::PropPSame, omega<Reference>(), pass},
      {P::PropEvalStepSame, omega<Reference>(), pass},
      {P::PropTest, app(lam(B(), lam(B(), v(0))), id), fail},
      {P::PropTest, app(id, id), pass},
  };
  for (const auto& row : table)
    EXPECT_EQ(seen(Gen::propOfPropType(row.which, row.e)), row.expected)
        << show(row.which) << " on " << show(row.e);
}

TEST(PropOfPropType, SelectionComputesOnlyTheStepOfTheSingleStepRows) {
  // The term has no normal form, so a row that evaluated it fully during selection would not
  // return. It can always take a step, so the two rows that step at once are sure to be counted.
  const auto e = omega<Reference>();
  for (int i = 0; i < propTypeCount; ++i) {
    const auto which = static_cast<Gen::PropType>(i);
    // These two rows take their first step while the property is being made. The other rows must
    // leave the step counter alone until they are run.
    const bool stepsAtOnce =
        which == Gen::PropType::PropPreservation || which == Gen::PropType::PropPreservationMulti;
    // This is a copy, not a reference, since the comparison needs the values from before the
    // selection. It is taken anew for each row so that one row's step does not count against the
    // next.
    const calculus::ReductionCounters before = reductionCounters;
    const check::Property p = Gen::propOfPropType(which, e);
    EXPECT_EQ(reductionCounters.steps - before.steps, stepsAtOnce ? 1u : 0u) << show(which);
    EXPECT_EQ(reductionCounters.contractions, before.contractions) << show(which);
  }
}

TEST(PropOfPropType, BooleanIsComputedOnTheFirstRunAndKept) {
  QUORVANE_TERMS(Reference);
  const check::Property p =
      Gen::propOfPropType(Gen::PropType::PropStrongNormalizationStep, condChain<Reference>(3));
  // Read after the property has been selected, so the difference covers just the runs that follow.
  const std::uint64_t before = reductionCounters.steps;
  EXPECT_EQ(seen(p), pass);
  // A chain of three conditionals takes three steps to reach con, and the first run pays for all
  // of them.
  EXPECT_EQ(reductionCounters.steps - before, 3u);
  // The copy is made after the first run and must carry the kept result with it. Running the
  // original again and then the copy leaves the difference at 3; computing afresh each time would
  // bring it to 9.
  const check::Property copy = p;
  EXPECT_EQ(seen(p), pass);
  EXPECT_EQ(seen(copy), pass);
  EXPECT_EQ(reductionCounters.steps - before, 3u);
}

std::string stdoutOf(const check::Property& p) {
  ::testing::internal::CaptureStdout();
  // No replay seed is needed, because the properties passed in are already bound to one term and
  // do not depend on random choices.
  check::quickCheckWith(check::stdArgs(), p);
  return ::testing::internal::GetCapturedStdout();
}

TEST(PropOfPropType, OnlyThePropertyRowsWriteReports) {
  QUORVANE_TERMS(Reference);
  const auto id = lam(B(), v(0));
  // A boolean row leaves just the header. The term was bound at selection, so no counterexample
  // line is printed either.
  EXPECT_EQ(stdoutOf(Gen::propOfPropType(Gen::PropType::PropProgress, app(v(0), con()))),
            "*** Failed! Falsified (after 1 test):\n");
  // The term is untyped before the step and boolean after it, so the block shows Nothing followed
  // by the type of tt().
  const std::string report =
      "*** Failed! Falsified (after 1 test):\n"
      "Original:  " +
      show(app(id, tt())) +
      "\n"
      "With Type: Nothing\n"
      "Steps To:  " +
      show(tt()) +
      "\n"
      "With Type: Just " +
      show(TB()) + "\n";
  EXPECT_EQ(stdoutOf(Gen::propOfPropType(Gen::PropType::PropPreservation, app(id, tt()))), report);
  // The mismatch is found at the first level, so the repeated form writes a single block, the same
  // one as the single-step row.
  EXPECT_EQ(stdoutOf(Gen::propOfPropType(Gen::PropType::PropPreservationMulti, app(id, tt()))),
            report);
  // The redex is at the root of the term, so the parallel step gives the same result as the
  // ordinary step and the report does not change.
  EXPECT_EQ(stdoutOf(Gen::propOfPropType(Gen::PropType::PropParallelPreservation, app(id, tt()))),
            report);
}

TEST(PropOfPropType, RepeatedPreservationReportsEveryLevelUpToTheMismatch) {
  QUORVANE_TERMS(Reference);
  const auto bad = app(lam(B(), v(0)), tt());  // ill typed, steps to BTrue
  // The wrapped terms contain bad and so have no type either. The first two steps go from Nothing
  // to Nothing and pass, and the third reaches a boolean and fails, which gives three blocks.
  const auto middle = cond(tt(), bad, con());
  const auto start = cond(tt(), middle, con());
  // Builds the expected block from the printer and the type checker, so the comparison tests the
  // layout and the order of the levels.
  const auto block = [](const SystemF::Expr& e, const SystemF::Expr& e1) {
    return "Original:  " + show(e) + "\nWith Type: " + show(SystemF::typeOf(e)) +
           "\nSteps To:  " + show(e1) + "\nWith Type: " + show(SystemF::typeOf(e1)) + "\n";
  };
  const check::Property p = Gen::propOfPropType(Gen::PropType::PropPreservationMulti, start);
  // The property is run once here and again for its output, and the second run must still write
  // the complete report.
  EXPECT_EQ(seen(p), fail);
  EXPECT_EQ(stdoutOf(p), "*** Failed! Falsified (after 1 test):\n" + block(start, middle) +
                             block(middle, bad) + block(bad, tt()));
  // Compares one block with literal text, so that the expectation does not rest entirely on the
  // functions used to build it.
  EXPECT_EQ(block(bad, tt()),
            "Original:  " + show(bad) + "\nWith Type: Nothing\nSteps To:  T\nWith Type: Just B\n");
}

TEST(PropOfPropType, ParallelPreservationReportsTheParallelStep) {
  QUORVANE_TERMS(Reference);
  // The redex lies under a Lam, where the ordinary step does not go. The parallel step does reduce
  // it and turns an untyped term into one of type ()->B.
  const auto e = lam(B(), app(lam(B(), v(0)), tt()));
  EXPECT_EQ(stdoutOf(Gen::propOfPropType(Gen::PropType::PropParallelPreservation, e)),
            "*** Failed! Falsified (after 1 test):\nOriginal:  " + show(e) +
                "\nWith Type: Nothing\nSteps To:  " + show(lam(B(), tt())) +
                "\nWith Type: Just ()->B\n");
}

TEST(MutantPropOfPropType, EveryValueSelectsItsPropertyWithTheMutant) {
  ASSERT_EQ(mutantRows().size(), std::size_t{propTypeCount});
  // The two real mutants matter because the list holds a term sensitive to each: the one that
  // moves a TLam below a binder, and the conditional on ff(). If the selector dropped the mutant,
  // it would disagree with the direct call there.
  for (Mutant m : {Mutant::NoMutant, Mutant::LiftTLamA, Mutant::CondFalseToTrue}) {
    for (int i = 0; i < propTypeCount; ++i) {
      const auto& [which, direct] = mutantRows()[static_cast<std::size_t>(i)];
      ASSERT_EQ(static_cast<int>(which), i);
      // The type argument just chooses the term builders. The mutant that takes effect is m, which
      // is passed to both sides.
      for (const auto& e : finishingTerms<MutantUnderNoMutant>())
        EXPECT_EQ(seen(Clock::propOfPropType(m, which, e)), direct(m, e))
            << show(m) << " " << show(which) << " on " << show(e);
    }
  }
}

TEST(MutantPropOfPropType, NoMutantAgreesWithTheReferenceSelector) {
  // Both lists come from one template, so index k names the same term in each. The terms have
  // different types, but the observed results can be compared directly.
  const auto reference = finishingTerms<Reference>();
  const auto mutant = finishingTerms<MutantUnderNoMutant>();
  for (int i = 0; i < propTypeCount; ++i) {
    // Casting the same i to both enumerations also requires the two selectors to number their
    // properties in the same order.
    for (std::size_t k = 0; k < reference.size(); ++k)
      EXPECT_EQ(
          seen(Clock::propOfPropType(Mutant::NoMutant, static_cast<Clock::PropType>(i), mutant[k])),
          seen(Gen::propOfPropType(static_cast<Gen::PropType>(i), reference[k])))
          << i << " on " << show(reference[k]);
  }
}

TEST(MutantPropOfPropType, ComparisonRowsCompareWithTheReferenceRun) {
  using P = Clock::PropType;
  QUORVANE_TERMS(MutantUnderNoMutant);
  // The parallel step of this term under LiftTLamA forgets to shift the argument inside
  // its TLam.
  const auto lifted = lam(B(), app(lam(all(B()), lam(TB(), v(1))), tlam(v(0))));
  // The reference reduces this to ff(), and the mutant takes the other branch. Both branches are
  // booleans, so the type stays the same and a comparison with the reference is needed to see the
  // difference.
  const auto chosen = cond(ff(), tt(), ff());
  // The rows with NoMutant reuse the same terms and pass, which shows that the failures come from
  // the mutant and not from the term.
  const struct {
    Mutant m;
    P which;
    Clock::Expr e;
    Seen expected;
  } table[] = {
      {Mutant::LiftTLamA, P::PropPSame, lifted, fail},
      {Mutant::NoMutant, P::PropPSame, lifted, pass},
      {Mutant::LiftTLamA, P::PropParallelPreservation, lifted, fail},
      {Mutant::NoMutant, P::PropParallelPreservation, lifted, pass},
      {Mutant::CondFalseToTrue, P::PropEvalSame, chosen, fail},
      {Mutant::CondFalseToTrue, P::PropEvalStepSame, chosen, fail},
      {Mutant::CondFalseToTrue, P::PropPSame, chosen, fail},
      {Mutant::NoMutant, P::PropEvalSame, chosen, pass},
      {Mutant::NoMutant, P::PropEvalStepSame, chosen, pass},
  };
  for (const auto& row : table)
    EXPECT_EQ(seen(Clock::propOfPropType(row.m, row.which, row.e)), row.expected)
        << show(row.m) << " " << show(row.which);
}

TEST(PropOfPropType, PSameComparesTheReferenceStepWithItself) {
  // The term on which PropPSame fails under LiftTLamA.
  QUORVANE_TERMS(Reference);
  // In the reference calculus there is no mutant on either side of the comparison, so even this
  // term cannot separate them.
  EXPECT_EQ(seen(Gen::propOfPropType(Gen::PropType::PropPSame,
                                     lam(B(), app(lam(all(B()), lam(TB(), v(1))), tlam(v(0)))))),
            pass);
}

TEST(MutantPropOfPropType, TypingRowsIgnoreTheMutant) {
  for (const auto& e : finishingTerms<MutantUnderNoMutant>()) {
    for (auto which : {Clock::PropType::PropGenWellTyped, Clock::PropType::PropTest}) {
      // Computed once for each term and property, then used as the expected result for the other
      // mutants.
      const Seen base = seen(Clock::propOfPropType(Mutant::NoMutant, which, e));
      // The bound comes from the enumeration itself, so a mutant added there is covered without
      // changing this test.
      for (std::int64_t i = 1; i < enumeration::EnumTraits<Mutant>::count; ++i)
        EXPECT_EQ(seen(Clock::propOfPropType(static_cast<Mutant>(i), which, e)), base);
    }
  }
}

TEST(MutantPropOfPropType, SelectionComputesOnlyTheStepOfTheSingleStepRows) {
  // The endless term serves the same purpose as in the reference test: full evaluation during
  // selection would not come back.
  const auto e = omega<MutantUnderNoMutant>();
  for (int i = 0; i < propTypeCount; ++i) {
    const auto which = static_cast<Clock::PropType>(i);
    const bool stepsAtOnce = which == Clock::PropType::PropPreservation ||
                             which == Clock::PropType::PropPreservationMulti;
    const calculus::ReductionCounters before = reductionCounters;
    // A real mutant is chosen so that the deferral is checked on the path that carries a fault.
    // The property is made but not run, so the counters show just the cost of selection.
    const check::Property p = Clock::propOfPropType(Mutant::LiftTLamA, which, e);
    EXPECT_EQ(reductionCounters.steps - before.steps, stepsAtOnce ? 1u : 0u) << show(which);
    // Contractions are counted apart from steps, so this also excludes evaluator work that the
    // step counter would not show.
    EXPECT_EQ(reductionCounters.contractions, before.contractions) << show(which);
  }
}

}  // namespace
}  // namespace quorvane::tests
