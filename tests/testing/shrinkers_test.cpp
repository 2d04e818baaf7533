// The shrinkers of both calculi: candidate order, typing of candidates, the reduct and
// on-demand production.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calculus/calculi.hpp"
#include "calculus/core.hpp"
#include "quorvane/system_f_clock.hpp"
#include "quorvane/system_f_gen.hpp"
#include "testing/testing_helpers.hpp"

namespace quorvane::tests {
namespace {

namespace Gen = SystemFGen;
namespace Clock = SystemFClock;
using calculus::reductionCounters;
using Clock::Mutant;

// Order matters because the lists are compared element by element: the base type first, then the
// direct parts, then the type rebuilt with one part shrunk, left before right. Indices approach
// the original by halved distances, so 2 offers 0 and 1, and a negative index offers its positive
// counterpart first, so -3 gives 3, 0, -2.
TEST(ShrinkType, CandidatesInOrder) {
  QUORVANE_TERMS(Reference);
  const std::vector<std::pair<SystemF::Type, std::vector<SystemF::Type>>> table = {
      {B(), {}},
      {TB(), {B()}},
      {tv(2), {B(), tv(0), tv(1)}},
      {tv(0), {B()}},
      {tv(-3), {B(), tv(3), tv(0), tv(-2)}},
      // The body is offered with its now unbound variable.
      {all(tv(0)), {B(), tv(0), all(B())}},
      {arr(TB(), tv(1)), {B(), TB(), tv(1), arr(B(), tv(1)), arr(TB(), B()), arr(TB(), tv(0))}},
  };
  for (const auto& [t, expected] : table) {
    EXPECT_EQ(printed(collect(Gen::shrinkType(t))), printed(expected)) << show(t);
    // Compares the values as well as the text, so a difference that the printed form does not show
    // still fails.
    EXPECT_EQ(collect(Gen::shrinkType(t)), expected) << show(t);
  }
}

TEST(ShrinkExprStructural, CandidatesInOrder) {
  QUORVANE_TERMS(Reference);
  // These candidates are not filtered by type: app(con(), ff()) is expected although Con is no
  // function. For Var 5 the distances 5, 2 and 1 give 0, 3 and 4. A type application offers its
  // term but not its type argument as a direct candidate, since only a term can replace a term.
  const std::vector<std::pair<SystemF::Expr, std::vector<SystemF::Expr>>> table = {
      {con(), {}},
      {v(0), {con()}},
      {v(5), {con(), v(0), v(3), v(4)}},
      {tt(), {con()}},
      {ff(), {con(), tt()}},
      {lam(TB(), v(1)), {con(), v(1), lam(B(), v(1)), lam(TB(), con()), lam(TB(), v(0))}},
      {app(v(1), ff()),
       {con(), v(1), ff(), app(con(), ff()), app(v(0), ff()), app(v(1), con()), app(v(1), tt())}},
      {cond(v(1), tt(), ff()),
       {con(), v(1), tt(), ff(), cond(con(), tt(), ff()), cond(v(0), tt(), ff()),
        cond(v(1), con(), ff()), cond(v(1), tt(), con()), cond(v(1), tt(), tt())}},
      {tlam(v(1)), {con(), v(1), tlam(con()), tlam(v(0))}},
      {tapp(v(1), TB()), {con(), v(1), tapp(con(), TB()), tapp(v(0), TB()), tapp(v(1), B())}},
  };
  for (const auto& [e, expected] : table) {
    EXPECT_EQ(printed(collect(Gen::shrinkExpr_(e))), printed(expected)) << show(e);
    EXPECT_EQ(collect(Gen::shrinkExpr_(e)), expected) << show(e);
  }
}

TEST(ShrinkExpr, WellTypedCandidatesOfTwoLevelsThenTheSmallerReduct) {
  QUORVANE_TERMS(Reference);
  const auto id = lam(B(), v(0));
  const auto k = lam(B(), con());
  // A candidate must have some type, not the type of the original, which is why id may stand in
  // for app(id, con()). The second level starts from the unfiltered first level: the ill-typed
  // app(con(), con()) is missing from the first row, yet its own three candidates, all Con, appear
  // in the second.
  const std::vector<std::pair<SystemF::Expr, std::vector<SystemF::Expr>>> table = {
      {con(), {}},
      // The second level's duplicate stays; BFalse does not step.
      {ff(), {con(), tt(), con()}},
      // Con keeps its place although its type differs; Var 0 is dropped but its own
      // candidate comes at the second level.
      {id, {con(), k, con(), con(), con()}},
      {app(id, con()),
       {con(), id, con(), app(k, con()),                               // first level
        con(), k, con(), con(), con(), con(), con(), con(), k, con(),  // second level
        con()}},                                                       // the reduct
  };
  for (const auto& [e, expected] : table) {
    EXPECT_EQ(printed(collect(Gen::shrinkExpr(e))), printed(expected)) << show(e);
  }
}

TEST(ShrinkExpr, NoReductUnlessStrictlySmaller) {
  QUORVANE_TERMS(Reference);
  // The argument is copied twice: a body with two uses and an argument of size 4 steps to a
  // term of the same size, one of size 5 to a larger one.
  const auto twice = lam(B(), app(v(0), v(0)));
  // Outside the argument the redex has five nodes: two applications, one lambda and two variables.
  // With size 4 it goes from 5 + 4 = 9 to 1 + 4 + 4 = 9, and with size 5 from 10 to 11.
  for (const auto& arg :
       {lam(B(), lam(B(), lam(B(), con()))), lam(B(), lam(B(), lam(B(), lam(B(), con()))))}) {
    const auto e = app(twice, arg);
    const auto reduct = SystemF::step(e);
    // Without a reduct the search below would have nothing to look for.
    ASSERT_TRUE(reduct.has_value());
    const auto candidates = collect(Gen::shrinkExpr(e));
    EXPECT_EQ(std::find(candidates.begin(), candidates.end(), *reduct), candidates.end())
        << show(e);
  }
}

TEST(ShrinkExpr, ReductIsComputedOnlyAfterTheTwoLevels) {
  QUORVANE_TERMS(Reference);
  const auto e = app(lam(B(), v(0)), con());
  std::vector<std::uint64_t> stepsBefore;
  // The counter is shared and keeps earlier steps, so only differences from this start value mean
  // anything.
  const std::uint64_t start = reductionCounters.steps;
  for (const auto& x : Gen::shrinkExpr(e)) {
    (void)x;
    stepsBefore.push_back(reductionCounters.steps - start);
  }
  // Four candidates of the first level, ten of the second and the reduct, as in the table for the
  // same term above. Stopping here on a mismatch also keeps back() and pop_back() off an empty
  // vector.
  ASSERT_EQ(stepsBefore.size(), 15u);
  EXPECT_EQ(stepsBefore.back(), 1u);
  stepsBefore.pop_back();
  EXPECT_EQ(std::count(stepsBefore.begin(), stepsBefore.end(), 0u), 14);

  // A consumer that stops at the first candidate causes no step.
  const std::uint64_t before = reductionCounters.steps;
  {
    Lazy<SystemF::Expr> candidates = Gen::shrinkExpr(e);
    // Calling begin() is enough to produce the first candidate.
    ASSERT_NE(candidates.begin(), candidates.end());
  }
  EXPECT_EQ(reductionCounters.steps, before);
}

// Terms built in both calculi from one description.
template <class C>
std::vector<typename C::Expr> sampleTerms() {
  QUORVANE_TERMS(C);
  return {
      con(),
      ff(),
      lam(B(), v(0)),
      app(lam(B(), v(0)), con()),
      cond(ff(), tt(), ff()),
      tapp(tlam(lam(tv(0), v(0))), B()),
      app(lam(arr(B(), B()), app(v(0), con())), lam(B(), v(0))),
      lam(B(), app(lam(all(B()), lam(TB(), v(1))), tlam(v(0)))),
      app(tapp(tlam(lam(tv(0), lam(B(), v(1)))), all(tv(0))), tlam(v(0))),
  };
}

template <class C>
typename C::Type sampleType() {
  QUORVANE_TERMS(C);
  return arr(all(arr(tv(0), tv(2))), TB());
}

TEST(MutantShrinkType, SameCandidatesAsTheReference) {
  // The two sides are types of different calculi, so they are compared through their printed
  // forms.
  EXPECT_EQ(printed(collect(Clock::shrinkType(sampleType<MutantUnderNoMutant>()))),
            printed(collect(Gen::shrinkType(sampleType<Reference>()))));
}

TEST(MutantShrinkExpr, NoMutantGivesTheReferenceSequence) {
  const auto reference = sampleTerms<Reference>();
  const auto mutant = sampleTerms<MutantUnderNoMutant>();
  // Both vectors come from the same list in sampleTerms, so equal indices mean the same term.
  for (std::size_t i = 0; i < reference.size(); ++i) {
    EXPECT_EQ(printed(collect(Clock::shrinkExpr(Mutant::NoMutant, mutant[i]))),
              printed(collect(Gen::shrinkExpr(reference[i]))))
        << show(reference[i]);
    EXPECT_EQ(printed(collect(Clock::shrinkExpr_(mutant[i]))),
              printed(collect(Gen::shrinkExpr_(reference[i]))));
  }
}

// Only the reduct, which comes last, may depend on the mutant: it can change, disappear or be
// added. Everything before it must agree with the sequence under NoMutant.
TEST(MutantShrinkExpr, MutantsDifferAtMostInTheLastCandidate) {
  for (const auto& e : sampleTerms<MutantUnderNoMutant>()) {
    auto base = collect(Clock::shrinkExpr(Mutant::NoMutant, e));
    // The cast relies on the enumerators being numbered from 0 without gaps.
    for (std::int64_t i = 0; i < enumeration::EnumTraits<Mutant>::count; ++i) {
      const auto m = static_cast<Mutant>(i);
      auto other = collect(Clock::shrinkExpr(m, e));
      auto shorter = base.size() <= other.size() ? base : other;
      auto longer = base.size() <= other.size() ? other : base;
      // The longer list is the first operand, so the unsigned subtraction cannot wrap.
      ASSERT_LE(longer.size() - shorter.size(), 1u) << show(m) << " on " << show(e);
      // With equal lengths both last elements may be differing reducts, so both go: 15 and 15
      // compare 14. With 15 and 14 the shorter list stays whole and only the extra element is cut.
      // Con has no candidates, hence the check for empty.
      if (!shorter.empty() && shorter.size() == longer.size()) shorter.pop_back();
      longer.erase(longer.begin() + static_cast<std::ptrdiff_t>(shorter.size()), longer.end());
      EXPECT_EQ(printed(shorter), printed(longer)) << show(m) << " on " << show(e);
    }
  }
}

TEST(MutantShrinkExpr, ReductFollowsTheMutant) {
  QUORVANE_TERMS(MutantUnderNoMutant);
  const auto e = cond(ff(), tt(), ff());
  const auto faulty = collect(Clock::shrinkExpr(Mutant::CondFalseToTrue, e));
  const auto sound = collect(Clock::shrinkExpr(Mutant::NoMutant, e));
  ASSERT_FALSE(faulty.empty());
  ASSERT_FALSE(sound.empty());
  EXPECT_EQ(faulty.back(), tt());
  EXPECT_EQ(sound.back(), ff());
  // Either reduct has size 1 against 4 for the conditional, so both pass the size test and the
  // sequences stay equally long.
  EXPECT_EQ(faulty.size(), sound.size());
}

}  // namespace
}  // namespace quorvane::tests
