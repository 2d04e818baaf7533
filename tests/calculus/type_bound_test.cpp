// What every node records of itself. A type: its free-variable bound, the least cut-off from
// which lifting leaves the type unchanged, 0 exactly for closed types, unknown for very large
// indices. A term: whether a redex occurs in it.

#include <gtest/gtest.h>

#include "quorvane/system_f.hpp"
#include "quorvane/system_f_gen.hpp"
#include "quorvane/system_f_mutants.hpp"

namespace quorvane::tests {
namespace {

using namespace quorvane::SystemF;
using calculus::detail::boundUnknown;

TEST(TypeBound, LeastCutOffThatLiftingKeeps) {
  std::vector<Type> types = {Base(),
                             TBool(),
                             TVar(-5),
                             TVar(0),
                             TVar(3),
                             ForAll(TVar(0)),
                             ForAll(TVar(2)),
                             Arrow(TVar(1), ForAll(TVar(0))),
                             ForAll(ForAll(Arrow(TVar(1), TVar(4)))),
                             TVar(70000),
                             ForAll(TVar(65535)),
                             TVar(65533),
                             ForAll(TVar(65534))};
  // Random types over up to four type variables in scope.
  check::SMGen g = check::mkSMGen(5);
  for (int i = 0; i < 2000; ++i) {
    const auto [l, r] = check::splitSMGen(g);
    g = r;
    types.push_back(SystemFGen::arb(i % 5, i % 30)(l, 0));
  }
  for (const Type& t : types) {
    const std::uint16_t bound = t.node()->bound;
    SCOPED_TRACE(show(t));
    EXPECT_EQ(bound == 0, SystemFGen::isClosed_(0, t) && bound != boundUnknown);
    if (bound == boundUnknown) continue;  // no claim is made
    EXPECT_EQ(liftType(bound, t), t);
    EXPECT_EQ(liftType(bound + 1, t), t);
    if (bound > 0) {
      EXPECT_NE(liftType(bound - 1, t), t);
    }
  }
}

// Whether a redex occurs in e, from its parts; every part's record is checked on the way.
bool redexWalk(const calculus::detail::ExprNode* e) {
  using calculus::ExprKind;
  const auto part = [](const void* p) { return static_cast<const calculus::detail::ExprNode*>(p); };
  bool found = false;
  switch (e->kind) {
    case ExprKind::Lam: found = redexWalk(part(e->p1)); break;
    case ExprKind::TLam: found = redexWalk(part(e->p0)); break;
    case ExprKind::TApp:
      found = redexWalk(part(e->p0)) || part(e->p0)->kind == ExprKind::TLam;
      break;
    case ExprKind::Apply:
      found =
          (redexWalk(part(e->p0)) | redexWalk(part(e->p1))) || part(e->p0)->kind == ExprKind::Lam;
      break;
    case ExprKind::Cond:
      found = (redexWalk(part(e->p0)) | redexWalk(part(e->p1)) | redexWalk(part(e->p2))) ||
              part(e->p0)->kind == ExprKind::BTrue || part(e->p0)->kind == ExprKind::BFalse;
      break;
    default: break;
  }
  EXPECT_EQ(e->hasRedex, found);
  return found;
}

// Terms built by hand, drawn, stepped and substituted, in both calculi, record whether a redex
// occurs in them, and a step leaves a term without one as it is.
TEST(RedexFlag, EveryTermRecordsWhetherItHasARedex) {
  const Expr id = Lam(Base(), Var(0));
  std::vector<Expr> terms = {Con(),
                             Var(3),
                             id,
                             Apply(id, Con()),
                             Apply(Var(0), Con()),
                             Apply(Var(0), Apply(id, Con())),
                             TApp(TLam(Con()), Base()),
                             TApp(Var(0), Base()),
                             Cond(BTrue(), Con(), Con()),
                             Cond(BFalse(), Con(), Con()),
                             Cond(Var(0), Con(), Con()),
                             Cond(Var(0), Con(), TLam(Lam(TVar(0), Apply(id, Var(0))))),
                             Lam(Base(), TLam(Cond(Var(1), Con(), Apply(id, Var(0)))))};
  const auto gen = SystemFGen::genExpr();
  for (std::uint64_t i = 0; i < 1500; ++i) {
    const auto e = gen(check::mkSMGen(i), static_cast<std::int64_t>(i % 40));
    if (!e) continue;
    terms.push_back(*e);
    Expr stepped = *e;
    for (int k = 0; k < 4; ++k) terms.push_back(stepped = pstep(stepped));
    terms.push_back(subst(0, *e, Apply(Var(0), Var(0))));
  }
  for (const Expr& e : terms) {
    SCOPED_TRACE(show(e));
    if (!redexWalk(e.node())) {
      EXPECT_TRUE(pstep(e).same(e));
    }
    namespace M = SystemFMutants;
    const M::Expr m = M::Expr::borrow(e.node());
    for (const M::Mutant f : {M::Mutant::NoMutant, M::Mutant::SubstNoLift, M::Mutant::TSubstNoIncr,
                              M::Mutant::CondFalseToTrue})
      redexWalk(M::pstep(f, m).node());
  }
}

}  // namespace
}  // namespace quorvane::tests
