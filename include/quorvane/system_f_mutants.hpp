#pragma once
// The mutant calculus: System F with one switchable fault.

#include <cstdint>
#include <optional>

#include "quorvane/calculus/names.hpp"
#include "quorvane/mutant.hpp"

namespace quorvane::SystemFMutants {

QUORVANE_CALCULUS_NAMES(::quorvane::calculus::MutantTag);

/// Raises every type variable at or above cut-off n by one, under mutant m.
Type liftType(Mutant m, std::int64_t n, const Type& t);
/// Raises every type variable at or above cut-off n in the types inside e, under mutant m.
Expr tlift(Mutant m, std::int64_t n, const Expr& e);
/// Raises every term variable at or above cut-off n by one, under mutant m.
Expr lift(Mutant m, std::int64_t n, const Expr& e);
/// Puts s in for type variable k of t, under mutant m.
Type substInType(Mutant m, std::int64_t k, const Type& s, const Type& t);
/// Puts s in for type variable k in every type inside e, under mutant m.
Expr tSubst(Mutant m, std::int64_t k, const Type& s, const Expr& e);
/// Puts s in for term variable k of e, under mutant m.
Expr subst(Mutant m, std::int64_t k, const Expr& s, const Expr& e);

/// One call-by-name step at the head of e under mutant m, or nothing.
std::optional<Expr> step(Mutant m, const Expr& e);
/// The trace of repeated single steps from e under mutant m.
Trace eval_(Mutant m, Expr e);
/// Whether step under mutant m gives a term.
bool canStep(Mutant m, const Expr& e);
/// The trace built from the traces of the head parts, under mutant m.
Trace eval(Mutant m, Expr e);
/// Contracts every redex met in one pass, under mutant m.
Expr pstep(Mutant m, const Expr& e);
/// The first fixed point of pstep under mutant m.
Expr peval(Mutant m, Expr e);

}  // namespace quorvane::SystemFMutants
