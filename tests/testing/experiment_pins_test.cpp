// Whole experiment runs from fixed seeds, pinned to the byte: every drawn value of the
// generators, the runner's size schedule and the report texts feed into these results, so
// any change to what is drawn or printed shows here.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "quorvane/check/runner.hpp"
#include "quorvane/system_f_clock.hpp"
#include "testing/properties.hpp"

namespace quorvane::tests {
namespace {

using SystemFMutants::Mutant;

check::Args fixedSeed(std::int64_t seed) {
  check::Args args = testing::experimentArgs();
  args.chatty = false;
  args.replay = std::pair(check::mkQCGen(seed), std::int64_t{0});
  return args;
}

// A run's result, and what its failing case wrote to standard output itself.
template <class Tag, class P>
std::pair<check::Result, std::string> runFrom(const P& p, std::int64_t seed) {
  std::ostringstream captured;
  std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
  check::Result r = testing::experimentRun<Tag>(p, fixedSeed(seed));
  std::cout.rdbuf(old);
  return {std::move(r), captured.str()};
}

TEST(ExperimentPins, PassingRunFromSeedOne) {
  const std::string expected = "+++ OK, passed 100000 tests; 165841 discarded.\n";
  const auto [mutant, mutantOut] =
      runFrom<calculus::MutantTag>(calculus::Faults{Mutant::NoMutant}, 1);
  EXPECT_EQ(mutant.output, expected);
  EXPECT_EQ(mutantOut, "");
  const auto [reference, referenceOut] = runFrom<calculus::ReferenceTag>(calculus::NoFaults{}, 1);
  EXPECT_EQ(reference.output, expected);
  EXPECT_EQ(referenceOut, "");
}

struct FailingRun {
  Mutant mutant;
  std::int64_t seed;
  std::int64_t numTests, numDiscarded, usedSize;
  std::string term;
  std::string typeBefore, stepsTo, typeAfter;
};

TEST(ExperimentPins, FailingRunUnderEachHardMutant) {
  const std::string liftTLam =
      "lam ()->(). (lam (). (lam forall (). (Lam. lam ()->(). 1) [()]) (Lam. 0) 1 [()]) #";
  const std::vector<FailingRun> runs = {
      {Mutant::LiftTLamA, 1, 4223, 7122, 22, liftTLam, "Just (()->())->()", "lam ()->(). 0",
       "Just (()->())->()->()"},
      {Mutant::LiftTLamB, 1, 4223, 7122, 22, liftTLam, "Just (()->())->()", "lam ()->(). 0",
       "Just (()->())->()->()"},
      {Mutant::LiftTApp, 1, 78142, 129424, 41,
       "lam forall (). (lam (). lam ()->(). lam (). 2) (0 [()])",
       "Just (forall ())->(()->())->()->()", "lam forall (). lam ()->(). lam (). 0 [()]",
       "Nothing"},
      {Mutant::LiftTNoIncr, 2, 7645, 12627, 44,
       "(lam ()->()->(). lam forall 0->(). Lam. lam (forall 0)->()->(). lam (()->())->()->(). 2) "
       "((Lam. lam (). lam (). 0) [()]) ((Lam. (lam 0->()->0. Lam. lam 0. #) (lam 0. lam (). 1)) "
       "[forall 0->()]) [(forall 0)->()->()] (lam forall 0. lam (). #) (lam ()->(). 0)",
       "Just forall 0->()", "Lam. lam (forall 0)->()->(). #",
       "Just forall ((forall 0)->()->())->()"},
  };
  for (const FailingRun& run : runs) {
    SCOPED_TRACE(show(run.mutant));
    const auto [r, out] = runFrom<calculus::MutantTag>(calculus::Faults{run.mutant}, run.seed);
    EXPECT_EQ(r.kind, check::ResultKind::Failure);
    EXPECT_EQ(r.numTests, run.numTests);
    EXPECT_EQ(r.numDiscarded, run.numDiscarded);
    EXPECT_EQ(r.usedSize, run.usedSize);
    EXPECT_EQ(r.numShrinks, 0);
    EXPECT_EQ(r.output, "*** Failed! Falsified (after " + std::to_string(run.numTests) +
                            " tests):\nJust " + run.term + "\n");
    // The four lines of the failing case are written directly, as its whenFail does.
    EXPECT_EQ(out, "Original:  " + run.term + "\nWith Type: " + run.typeBefore +
                       "\nSteps To:  " + run.stepsTo + "\nWith Type: " + run.typeAfter + "\n");
  }
}

}  // namespace
}  // namespace quorvane::tests
