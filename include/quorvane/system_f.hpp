#pragma once
// The reference System F calculus.

#include <cstdint>
#include <optional>

#include "quorvane/calculus/names.hpp"

namespace quorvane::SystemF {

QUORVANE_CALCULUS_NAMES(::quorvane::calculus::ReferenceTag);

/// Raises every type variable at or above cut-off n by one.
Type liftType(std::int64_t n, const Type& t);
/// Raises every type variable at or above cut-off n in the types inside e.
Expr tlift(std::int64_t n, const Expr& e);
/// Raises every term variable at or above cut-off n by one.
Expr lift(std::int64_t n, const Expr& e);
/// Puts s in for type variable k of t and closes the gap.
Type substInType(std::int64_t k, const Type& s, const Type& t);
/// Puts s in for type variable k in every type inside e and closes the gap.
Expr tSubst(std::int64_t k, const Type& s, const Expr& e);
/// Puts s in for term variable k of e and closes the gap.
Expr subst(std::int64_t k, const Expr& s, const Expr& e);

/// One call-by-name step at the head of e, or nothing.
std::optional<Expr> step(const Expr& e);
/// The trace of repeated single steps from e.
Trace eval_(Expr e);
/// Whether step gives a term.
bool canStep(const Expr& e);
/// The trace built from the traces of the head parts.
Trace eval(Expr e);
/// Contracts every redex met in one pass, also under binders.
Expr pstep(const Expr& e);
/// The first fixed point of pstep.
Expr peval(Expr e);

}  // namespace quorvane::SystemF
