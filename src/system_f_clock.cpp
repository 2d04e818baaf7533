// Generators, shrinkers, properties and the experiments over the mutant calculus.

#include "quorvane/system_f_clock.hpp"

#include "testing/exports.hpp"

namespace quorvane::SystemFClock {

namespace {
using X = testing::Exports<calculus::MutantTag>;
using Pr = X::Pr;
using calculus::Faults;
}  // namespace

QUORVANE_TESTING_DEFINITIONS;

// From here to propOfPropType, each wrapper puts the mutant into a Faults value and forwards the
// rest. The mutant is thus a run-time choice, while MutantTag fixes the calculus at compile time.
check::Gen<std::optional<Expr>> genExpr(Mutant m) { return X::genExpr(Faults{m}); }
check::Gen<std::optional<Expr>> arb(Mutant m, std::int64_t k, const std::vector<Type>& ctx,
                                    const Type& t, std::int64_t n) {
  return X::arb(Faults{m}, k, ctx, t, n);
}

Lazy<Expr> shrinkExpr(Mutant m, Expr e) { return X::S::shrinkExpr(Faults{m}, std::move(e)); }

bool prop_normalform(Mutant m, const Expr& e) { return Pr::prop_normalform(Faults{m}, e); }
bool prop_normalform_(Mutant m, const Expr& e) { return Pr::prop_normalform_(Faults{m}, e); }
bool prop_evalMakesProgress(Mutant m, const Expr& e) {
  return Pr::prop_evalMakesProgress(Faults{m}, e);
}
bool prop_stepMakesProgress(Mutant m, const Expr& e) {
  return Pr::prop_stepMakesProgress(Faults{m}, e);
}
bool prop_evalShort(Mutant m, const Expr& e) { return Pr::prop_evalShort(Faults{m}, e); }
bool prop_bigSmallStep(Mutant m, const Expr& e) { return Pr::prop_bigSmallStep(Faults{m}, e); }
bool prop_hnfNoStep(Mutant m, const Expr& e) { return Pr::prop_hnfNoStep(Faults{m}, e); }
bool prop_evalNoMoreSteps(Mutant m, const Expr& e) {
  return Pr::prop_evalNoMoreSteps(Faults{m}, e);
}
// The preservation checks return a check::Property, whereas the neighbouring checks give a plain
// bool.
check::Property prop_preservation(Mutant m, const Expr& e) {
  return Pr::prop_preservation(Faults{m}, e);
}
check::Property prop_ppreservation(Mutant m, const Expr& e) {
  return Pr::prop_ppreservation(Faults{m}, e);
}
// start and bound are forwarded as given; no range is checked at this level.
check::Property prop_preservation_multi(Mutant m, std::int64_t start, std::int64_t bound,
                                        const Expr& e) {
  return Pr::prop_preservation_multi(Faults{m}, start, bound, e);
}
bool prop_progress(Mutant m, const Expr& e) { return Pr::prop_progress(Faults{m}, e); }
bool prop_evalSame(Mutant m, const Expr& e) { return Pr::prop_evalSame(Faults{m}, e); }
bool prop_pevalSame(Mutant m, const Expr& e) { return Pr::prop_pevalSame(Faults{m}, e); }
bool prop_PSame(Mutant m, const Expr& e) { return Pr::prop_PSame(Faults{m}, e); }
bool prop_evalStepSame(Mutant m, const Expr& e) { return Pr::prop_evalStepSame(Faults{m}, e); }

// Selects the property at run time, for callers that hold a PropType value and not a function.
check::Property propOfPropType(Mutant m, PropType which, const Expr& e) {
  return X::propOfPropType(Faults{m}, which, e);
}

// The list is built once and its order is the order in which experiments runs the mutants.
const std::vector<Mutant>& hardMutants() {
  static const std::vector<Mutant> list = {Mutant::LiftTLamA, Mutant::LiftTLamB, Mutant::LiftTApp,
                                           Mutant::LiftTNoIncr};
  return list;
}

// Shares no entry with hardMutants, and experiments does not run it. SubstApp and SubstNoLiftT are
// in neither list, so the two together are not a substitute for all_mutants.
const std::vector<Mutant>& easyMutants() {
  static const std::vector<Mutant> list = {
      Mutant::SubstSwapped, Mutant::SubstNoIncr,       Mutant::AppForgetSubst,
      Mutant::SubstLT,      Mutant::SubstInTypeLT,     Mutant::SubstInTypeNoIncr,
      Mutant::TSubstNoIncr, Mutant::TAppForgetSubst,   Mutant::SubstVar,
      Mutant::LiftVar,      Mutant::LiftLam,           Mutant::LiftTypeForAll,
      Mutant::LiftTypeTVar, Mutant::SubstInTypeNoDecr, Mutant::SubstNoLift,
  };
  return list;
}

void experiments() {
  for (Mutant m : hardMutants()) {
    // Flushing before the run makes the mutant's name visible while its experiment is still
    // working, and leaves it on screen if the run stops early.
    std::cout << show(m) << '\n' << std::flush;
    testing::experimentRun<calculus::MutantTag>(Faults{m});
  }
}

}  // namespace quorvane::SystemFClock
