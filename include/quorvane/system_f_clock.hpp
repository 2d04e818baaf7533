#pragma once
// Random types and well-typed terms, shrinkers, properties and the experiments over the
// mutant calculus: every operation that reduces or generates terms takes the Mutant first.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "quorvane/check/gen.hpp"
#include "quorvane/check/property.hpp"
#include "quorvane/platform/lazy.hpp"
#include "quorvane/prop_type.hpp"
#include "quorvane/system_f_mutants.hpp"
#include "quorvane/testing_names.hpp"
#include "quorvane/testing_support.hpp"

namespace quorvane::SystemFClock {

using SystemFMutants::Expr;
using SystemFMutants::Mutant;
using SystemFMutants::Type;

QUORVANE_TESTING_NAMES;

/// A random closed type and then a random closed term of it, or nothing.
check::Gen<std::optional<Expr>> genExpr(Mutant m);
/// The core of genExpr: a term of type t in context ctx (type of Var 0 first) at size n.
check::Gen<std::optional<Expr>> arb(Mutant m, std::int64_t k, const std::vector<Type>& ctx,
                                    const Type& t, std::int64_t n);

/// The well-typed candidates of two levels of shrinkExpr_, then the smaller one-step reduct.
Lazy<Expr> shrinkExpr(Mutant m, Expr e);

/// isHnf holds for the last term of eval.
bool prop_normalform(Mutant m, const Expr& e);
/// isHnf holds for the last term of eval_.
bool prop_normalform_(Mutant m, const Expr& e);
/// No two neighbouring terms of eval are equal.
bool prop_evalMakesProgress(Mutant m, const Expr& e);
/// No two neighbouring terms of eval_ are equal.
bool prop_stepMakesProgress(Mutant m, const Expr& e);
/// The eval trace has fewer than 100 terms.
bool prop_evalShort(Mutant m, const Expr& e);
/// eval_ and eval end in the same term.
bool prop_bigSmallStep(Mutant m, const Expr& e);
/// A head normal form does not step.
bool prop_hnfNoStep(Mutant m, const Expr& e);
/// The last term of eval does not step.
bool prop_evalNoMoreSteps(Mutant m, const Expr& e);
/// A single step keeps the type; terms that do not step are discarded.
check::Property prop_preservation(Mutant m, const Expr& e);
/// The parallel step keeps the type; computed only when checked.
check::Property prop_ppreservation(Mutant m, const Expr& e);
/// Every single step from e keeps the type, for at most bound - start steps.
check::Property prop_preservation_multi(Mutant m, std::int64_t start, std::int64_t bound,
                                        const Expr& e);
/// A term that is not a head normal form steps.
bool prop_progress(Mutant m, const Expr& e);
/// The first 100 terms of eval under m equal those under NoMutant.
bool prop_evalSame(Mutant m, const Expr& e);
/// peval under m equals peval under NoMutant.
bool prop_pevalSame(Mutant m, const Expr& e);
/// pstep under m equals pstep under NoMutant.
bool prop_PSame(Mutant m, const Expr& e);
/// The first 100 terms of eval_ under m equal those under NoMutant.
bool prop_evalStepSame(Mutant m, const Expr& e);

/// The property that a PropType names, for term e.
check::Property propOfPropType(Mutant m, PropType p, const Expr& e);

/// The mutants that the experiments walk: LiftTLamA, LiftTLamB, LiftTApp, LiftTNoIncr.
const std::vector<Mutant>& hardMutants();
/// Fifteen further mutants, offered for callers' own experiments.
const std::vector<Mutant>& easyMutants();

/// For each hard mutant: its name on a line, then one run of the runner checking
/// prop_ppreservation under it on 100 000 terms generated for it.
void experiments();

}  // namespace quorvane::SystemFClock
