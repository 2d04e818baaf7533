// The mutant calculus: the same rules with the fault of the given mutant switched on.

#include "quorvane/system_f_mutants.hpp"

#include "calculus/core.hpp"

namespace quorvane::SystemFMutants {

namespace {
using C = calculus::core::Calc<calculus::MutantTag>;
using calculus::Faults;
}  // namespace

Type liftType(Mutant m, std::int64_t n, const Type& t) {
  return C::liftType(Faults{m}, n, t.node());
}
Expr tlift(Mutant m, std::int64_t n, const Expr& e) { return C::tlift(Faults{m}, n, e.node()); }
Expr lift(Mutant m, std::int64_t n, const Expr& e) { return C::lift(Faults{m}, n, e.node()); }
Type substInType(Mutant m, std::int64_t k, const Type& s, const Type& t) {
  return C::substInType(Faults{m}, k, s, t.node());
}
Expr tSubst(Mutant m, std::int64_t k, const Type& s, const Expr& e) {
  return C::tSubst(Faults{m}, k, s, e.node());
}
Expr subst(Mutant m, std::int64_t k, const Expr& s, const Expr& e) {
  return C::subst(Faults{m}, k, s, e.node());
}

std::optional<Expr> step(Mutant m, const Expr& e) { return C::step(Faults{m}, e.node()); }
Trace eval_(Mutant m, Expr e) { return C::stepTrace(Faults{m}, std::move(e)); }
// No fault changes whether a step applies, only what it gives.
bool canStep(Mutant, const Expr& e) { return C::canStep(e.node()); }
Trace eval(Mutant m, Expr e) { return C::evalTrace(Faults{m}, std::move(e)); }
Expr pstep(Mutant m, const Expr& e) { return C::pstep(Faults{m}, e.node()); }
Expr peval(Mutant m, Expr e) { return C::peval(Faults{m}, std::move(e)); }

}  // namespace quorvane::SystemFMutants
