// The reference calculus: the rules with no fault.

#include "quorvane/system_f.hpp"

#include "calculus/core.hpp"

namespace quorvane::SystemF {

namespace {
using C = calculus::core::Calc<calculus::ReferenceTag>;
// Passed to each Calc call below except canStep, which takes no fault argument.
constexpr calculus::NoFaults p{};
}  // namespace

// These wrappers unwrap the term being traversed to its node; a replacement s is passed on as the
// handle itself.
Type liftType(std::int64_t n, const Type& t) { return C::liftType(p, n, t.node()); }
Expr tlift(std::int64_t n, const Expr& e) { return C::tlift(p, n, e.node()); }
Expr lift(std::int64_t n, const Expr& e) { return C::lift(p, n, e.node()); }
Type substInType(std::int64_t k, const Type& s, const Type& t) {
  return C::substInType(p, k, s, t.node());
}
Expr tSubst(std::int64_t k, const Type& s, const Expr& e) { return C::tSubst(p, k, s, e.node()); }
Expr subst(std::int64_t k, const Expr& s, const Expr& e) { return C::subst(p, k, s, e.node()); }

std::optional<Expr> step(const Expr& e) { return C::step(p, e.node()); }
// Takes the term by value and moves it on, as eval and peval do. This trace comes from stepTrace,
// whereas eval's comes from evalTrace.
Trace eval_(Expr e) { return C::stepTrace(p, std::move(e)); }
bool canStep(const Expr& e) { return C::canStep(e.node()); }
Trace eval(Expr e) { return C::evalTrace(p, std::move(e)); }
Expr pstep(const Expr& e) { return C::pstep(p, e.node()); }
Expr peval(Expr e) { return C::peval(p, std::move(e)); }

}  // namespace quorvane::SystemF
