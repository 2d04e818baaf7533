// Generators, shrinkers, properties and the experiment run over the reference calculus.

#include "quorvane/system_f_gen.hpp"

#include "testing/exports.hpp"

namespace quorvane::SystemFGen {

namespace {
using X = testing::Exports<calculus::ReferenceTag>;
using Pr = X::Pr;
// The policy handed on by the forwarders below that need one. Its type selects the reference
// rules, so no mutant argument appears in the functions defined here.
constexpr calculus::NoFaults p{};
}  // namespace

QUORVANE_TESTING_DEFINITIONS;

check::Gen<std::optional<Expr>> genExpr() { return X::genExpr(p); }
// Overloads the two-argument arb for types that the macro above defines. The context is given with
// the type of Var 0 first.
check::Gen<std::optional<Expr>> arb(std::int64_t k, const std::vector<Type>& ctx, const Type& t,
                                    std::int64_t n) {
  return X::arb(p, k, ctx, t, n);
}

Lazy<Expr> shrinkExpr(Expr e) { return X::S::shrinkExpr(p, std::move(e)); }

bool prop_normalform(const Expr& e) { return Pr::prop_normalform(p, e); }
bool prop_normalform_(const Expr& e) { return Pr::prop_normalform_(p, e); }
bool prop_evalMakesProgress(const Expr& e) { return Pr::prop_evalMakesProgress(p, e); }
bool prop_stepMakesProgress(const Expr& e) { return Pr::prop_stepMakesProgress(p, e); }
bool prop_evalShort(const Expr& e) { return Pr::prop_evalShort(p, e); }
bool prop_bigSmallStep(const Expr& e) { return Pr::prop_bigSmallStep(p, e); }
bool prop_hnfNoStep(const Expr& e) { return Pr::prop_hnfNoStep(p, e); }
bool prop_evalNoMoreSteps(const Expr& e) { return Pr::prop_evalNoMoreSteps(p, e); }
check::Property prop_preservation(const Expr& e) { return Pr::prop_preservation(p, e); }
check::Property prop_ppreservation(const Expr& e) { return Pr::prop_ppreservation(p, e); }
// The counter stops the run when it equals bound, so start 0 and bound 3 check at most three
// steps. A start above bound is no early exit: in practice stepping then goes on until no step
// applies or a type mismatch is found.
check::Property prop_preservation_multi(std::int64_t start, std::int64_t bound, const Expr& e) {
  return Pr::prop_preservation_multi(p, start, bound, e);
}
bool prop_progress(const Expr& e) { return Pr::prop_progress(p, e); }
// referenceOf(NoFaults) is NoFaults again, so here both traces come from the same rules.
bool prop_evalSame(const Expr& e) { return Pr::prop_evalSame(p, e); }
bool prop_pevalSame(const Expr& e) { return Pr::prop_pevalSame(p, e); }
bool prop_PSame(const Expr& e) { return Pr::prop_PSame(p, e); }
bool prop_evalStepSame(const Expr& e) { return Pr::prop_evalStepSame(p, e); }

check::Property propOfPropType(PropType which, const Expr& e) {
  return X::propOfPropType(p, which, e);
}

void experiments() { testing::experimentRun<calculus::ReferenceTag>(p); }

}  // namespace quorvane::SystemFGen
