// Generators, shrinkers, properties and the experiment run over the reference calculus.

#include "quorvane/system_f_gen.hpp"

#include "testing/exports.hpp"

namespace quorvane::SystemFGen {

namespace {
using X = testing::Exports<calculus::ReferenceTag>;
using Pr = X::Pr;
constexpr calculus::NoFaults p{};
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
check::Gen<std::optional<Expr>> genExpr() { return X::genExpr(p); }
check::Gen<std::optional<Expr>> arb(std::int64_t k, const std::vector<Type>& ctx, const Type& t,
                                    std::int64_t n) {
  return X::arb(p, k, ctx, t, n);
}
std::vector<Type> zandrel(const std::vector<Type>& ctx, const Type& t) {
  return X::G::zandrel(ctx, t);
}

Lazy<Type> shrinkType(Type t) { return X::S::shrinkType(std::move(t)); }
Lazy<Expr> shrinkExpr_(Expr e) { return X::S::shrinkExpr_(std::move(e)); }
Lazy<Expr> shrinkExpr(Expr e) { return X::S::shrinkExpr(p, std::move(e)); }

bool prop_normalform(const Expr& e) { return Pr::prop_normalform(p, e); }
bool prop_normalform_(const Expr& e) { return Pr::prop_normalform_(p, e); }
bool prop_wellTyped(const Expr& e) { return Pr::prop_wellTyped(e); }
bool prop_evalMakesProgress(const Expr& e) { return Pr::prop_evalMakesProgress(p, e); }
bool prop_stepMakesProgress(const Expr& e) { return Pr::prop_stepMakesProgress(p, e); }
bool prop_evalShort(const Expr& e) { return Pr::prop_evalShort(p, e); }
bool prop_bigSmallStep(const Expr& e) { return Pr::prop_bigSmallStep(p, e); }
bool prop_hnfNoStep(const Expr& e) { return Pr::prop_hnfNoStep(p, e); }
bool prop_evalNoMoreSteps(const Expr& e) { return Pr::prop_evalNoMoreSteps(p, e); }
check::Property prop_preservation(const Expr& e) { return Pr::prop_preservation(p, e); }
check::Property prop_ppreservation(const Expr& e) { return Pr::prop_ppreservation(p, e); }
check::Property prop_preservation_multi(std::int64_t start, std::int64_t bound, const Expr& e) {
  return Pr::prop_preservation_multi(p, start, bound, e);
}
bool prop_progress(const Expr& e) { return Pr::prop_progress(p, e); }
bool prop_evalSame(const Expr& e) { return Pr::prop_evalSame(p, e); }
bool prop_pevalSame(const Expr& e) { return Pr::prop_pevalSame(p, e); }
bool prop_PSame(const Expr& e) { return Pr::prop_PSame(p, e); }
bool prop_evalStepSame(const Expr& e) { return Pr::prop_evalStepSame(p, e); }
bool prop_test(const Expr& e) { return Pr::prop_test(e); }

check::Property propOfPropType(PropType which, const Expr& e) {
  return X::propOfPropType(p, which, e);
}

void experiments() { testing::experimentRun<calculus::ReferenceTag>(p); }

}  // namespace quorvane::SystemFGen
