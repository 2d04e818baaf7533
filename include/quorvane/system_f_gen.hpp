#pragma once
// Random types and well-typed terms, shrinkers, properties and the experiment run over the
// reference calculus.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "quorvane/check/gen.hpp"
#include "quorvane/check/property.hpp"
#include "quorvane/platform/lazy.hpp"
#include "quorvane/prop_type.hpp"
#include "quorvane/system_f.hpp"
#include "quorvane/testing_names.hpp"
#include "quorvane/testing_support.hpp"

namespace quorvane::SystemFGen {

using SystemF::Expr;
using SystemF::Type;

QUORVANE_TESTING_NAMES;

/// A random closed type and then a random closed term of it, or nothing.
check::Gen<std::optional<Expr>> genExpr();
/// The core of genExpr: a term of type t in context ctx (type of Var 0 first) at size n.
check::Gen<std::optional<Expr>> arb(std::int64_t k, const std::vector<Type>& ctx, const Type& t,
                                    std::int64_t n);

/// The well-typed candidates of two levels of shrinkExpr_, then the smaller one-step reduct.
Lazy<Expr> shrinkExpr(Expr e);

/// isHnf holds for the last term of eval.
bool prop_normalform(const Expr& e);
/// isHnf holds for the last term of eval_.
bool prop_normalform_(const Expr& e);
/// No two neighbouring terms of eval are equal.
bool prop_evalMakesProgress(const Expr& e);
/// No two neighbouring terms of eval_ are equal.
bool prop_stepMakesProgress(const Expr& e);
/// The eval trace has fewer than 100 terms.
bool prop_evalShort(const Expr& e);
/// eval_ and eval end in the same term.
bool prop_bigSmallStep(const Expr& e);
/// A head normal form does not step.
bool prop_hnfNoStep(const Expr& e);
/// The last term of eval does not step.
bool prop_evalNoMoreSteps(const Expr& e);
/// A single step keeps the type; terms that do not step are discarded.
check::Property prop_preservation(const Expr& e);
/// The parallel step keeps the type; computed only when checked.
check::Property prop_ppreservation(const Expr& e);
/// Every single step from e keeps the type, for at most bound - start steps.
check::Property prop_preservation_multi(std::int64_t start, std::int64_t bound, const Expr& e);
/// A term that is not a head normal form steps.
bool prop_progress(const Expr& e);
/// The first 100 terms of eval equal those of eval.
bool prop_evalSame(const Expr& e);
/// peval equals peval.
bool prop_pevalSame(const Expr& e);
/// pstep equals pstep.
bool prop_PSame(const Expr& e);
/// The first 100 terms of eval_ equal those of eval_.
bool prop_evalStepSame(const Expr& e);

/// The property that a PropType names, for term e.
check::Property propOfPropType(PropType p, const Expr& e);

/// One run of the runner: prop_ppreservation on 100 000 generated terms, each case's
/// property built under a limit of 10 000 microseconds; the runner prints its report.
void experiments();

}  // namespace quorvane::SystemFGen
