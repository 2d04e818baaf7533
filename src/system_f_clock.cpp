// Generators, shrinkers, properties and the experiments over the mutant calculus.

#include "quorvane/system_f_clock.hpp"

#include "testing/exports.hpp"

namespace quorvane::SystemFClock {

namespace {
using X = testing::Exports<calculus::MutantTag>;
using Pr = X::Pr;
using calculus::Faults;
}  // namespace

check::Gen<Type> genType(std::int64_t k) { return X::genType(k); }
check::Gen<Type> arb(std::int64_t k, std::int64_t n) { return X::arb(k, n); }
bool hasTVars(const Type& t) { return X::G::hasTVars(t); }
bool isClosed(const Type& t) { return X::isClosed_(0, t); }
bool isClosed_(std::int64_t d, const Type& t) { return X::isClosed_(d, t); }
check::Gen<std::optional<Type>> fetchSubType(const Type& t) { return X::fetchSubType(t); }
check::Gen<Type> replaceSubType(std::int64_t n, const Type& tsub, const Type& t) {
  return X::replaceSubType(n, tsub, t);
}
check::Gen<std::optional<std::pair<Type, Type>>> genT1T2(const Type& t) { return X::genT1T2(t); }
check::Gen<std::optional<Expr>> genExpr(Mutant m) { return X::genExpr(Faults{m}); }
check::Gen<std::optional<Expr>> arb(Mutant m, std::int64_t k, const std::vector<Type>& ctx,
                                    const Type& t, std::int64_t n) {
  return X::arb(Faults{m}, k, ctx, t, n);
}
std::vector<Type> zandrel(const std::vector<Type>& ctx, const Type& t) {
  return X::G::zandrel(ctx, t);
}

Lazy<Type> shrinkType(Type t) { return X::S::shrinkType(std::move(t)); }
Lazy<Expr> shrinkExpr_(Expr e) { return X::S::shrinkExpr_(std::move(e)); }
Lazy<Expr> shrinkExpr(Mutant m, Expr e) { return X::S::shrinkExpr(Faults{m}, std::move(e)); }

bool prop_normalform(Mutant m, const Expr& e) { return Pr::prop_normalform(Faults{m}, e); }
bool prop_normalform_(Mutant m, const Expr& e) { return Pr::prop_normalform_(Faults{m}, e); }
bool prop_wellTyped(const Expr& e) { return Pr::prop_wellTyped(e); }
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
check::Property prop_preservation(Mutant m, const Expr& e) {
  return Pr::prop_preservation(Faults{m}, e);
}
check::Property prop_ppreservation(Mutant m, const Expr& e) {
  return Pr::prop_ppreservation(Faults{m}, e);
}
check::Property prop_preservation_multi(Mutant m, std::int64_t start, std::int64_t bound,
                                        const Expr& e) {
  return Pr::prop_preservation_multi(Faults{m}, start, bound, e);
}
bool prop_progress(Mutant m, const Expr& e) { return Pr::prop_progress(Faults{m}, e); }
bool prop_evalSame(Mutant m, const Expr& e) { return Pr::prop_evalSame(Faults{m}, e); }
bool prop_pevalSame(Mutant m, const Expr& e) { return Pr::prop_pevalSame(Faults{m}, e); }
bool prop_PSame(Mutant m, const Expr& e) { return Pr::prop_PSame(Faults{m}, e); }
bool prop_evalStepSame(Mutant m, const Expr& e) { return Pr::prop_evalStepSame(Faults{m}, e); }
bool prop_test(const Expr& e) { return Pr::prop_test(e); }

check::Property propOfPropType(Mutant m, PropType which, const Expr& e) {
  return X::propOfPropType(Faults{m}, which, e);
}

const std::vector<Mutant>& hardMutants() {
  static const std::vector<Mutant> list = {Mutant::LiftTLamA, Mutant::LiftTLamB, Mutant::LiftTApp,
                                           Mutant::LiftTNoIncr};
  return list;
}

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
    std::cout << show(m) << '\n' << std::flush;
    testing::experimentRun<calculus::MutantTag>(Faults{m});
  }
}

}  // namespace quorvane::SystemFClock
