// Every public operation on terms and types nested a million levels deep, in each shape of
// deep nesting: the recursion must continue past the end of the default stack.

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quorvane/system_f.hpp"
#include "quorvane/system_f_gen.hpp"
#include "quorvane/system_f_mutants.hpp"

namespace quorvane::tests {
namespace {

using namespace quorvane::SystemF;
namespace Gen = quorvane::SystemFGen;
namespace M = quorvane::SystemFMutants;

constexpr std::int64_t kDepth = 1'000'000;

// n times f over x.
template <class V, class F>
V nest(std::int64_t n, V x, F f) {
  for (std::int64_t i = 0; i < n; ++i) x = f(std::move(x));
  return x;
}

// The first `limit` elements of a lazy sequence (all of them when it is shorter).
template <class Seq>
std::size_t readPrefix(Seq&& seq, std::size_t limit) {
  std::size_t read = 0;
  for (const auto& x : seq) {
    static_cast<void>(x);
    if (++read == limit) break;
  }
  return read;
}

struct TermShape {
  const char* name;
  std::function<Expr()> build;
  std::int64_t size;
  bool wellTyped;
  bool normal;  // whether no redex occurs anywhere in the term
};

// lam (). ... lam (). 0: typed by an arrow chain as deep.
Expr lamChain() {
  return nest(kDepth, Var(0), [](Expr b) { return Lam(Base(), std::move(b)); });
}
// (Lam. ... Lam. lam 0. 0) [()]: the type application substitutes down the whole chain.
Expr tappOverTLams() {
  return TApp(nest(kDepth, Lam(TVar(0), Var(0)), [](Expr b) { return TLam(std::move(b)); }),
              Base());
}
// (Lam. ... Lam. #) [()] ... [()]: nested type redexes, as many as type binders.
Expr nestedTypeRedexes() {
  return nest(kDepth, nest(kDepth, Con(), [](Expr b) { return TLam(std::move(b)); }),
              [](Expr g) { return TApp(std::move(g), Base()); });
}
// (((lam (). 0) #) #) ... #: an application spine nested to the left.
Expr leftSpine() {
  return nest(kDepth - 1, Apply(Lam(Base(), Var(0)), Con()),
              [](Expr f) { return Apply(std::move(f), Con()); });
}
// (lam (). 0) ((lam (). 0) (... #)): applications nested to the right.
Expr rightNested() {
  return nest(kDepth, Con(), [](Expr a) { return Apply(Lam(Base(), Var(0)), std::move(a)); });
}
// (lam (). lam (). ... lam (). N) #: a redex whose body is a deep chain of binders, with the
// variable that the contraction replaces at its bottom.
Expr deepRedexBody() {
  return Apply(
      Lam(Base(), nest(kDepth, Var(kDepth), [](Expr b) { return Lam(Base(), std::move(b)); })),
      Con());
}
// lam (forall ... forall 0). 0, lam ()->...->(). 0 and lam ((()->())->...)->(). 0: deep types
// inside a term.
Expr overType(Type t) { return Lam(std::move(t), Var(0)); }
Type forAllChain() {
  return nest(kDepth, TVar(0), [](Type b) { return ForAll(std::move(b)); });
}
Type rightArrows() {
  return nest(kDepth, Base(), [](Type b) { return Arrow(Base(), std::move(b)); });
}
Type leftArrows() {
  return nest(kDepth, Base(), [](Type a) { return Arrow(std::move(a), Base()); });
}

const TermShape kTermShapes[] = {
    {"LamChain", lamChain, kDepth + 1, true, true},
    {"TAppOverTLamChain", tappOverTLams, kDepth + 3, true, false},
    {"NestedTypeRedexes", nestedTypeRedexes, 2 * kDepth + 1, true, false},
    {"LeftNestedApply", leftSpine, 2 * kDepth + 2, false, false},
    {"RightNestedApply", rightNested, 3 * kDepth + 1, true, false},
    {"DeepRedexBody", deepRedexBody, kDepth + 4, true, false},
    {"ForAllChainAnnotation", [] { return overType(forAllChain()); }, 2, true, true},
    {"RightArrowAnnotation", [] { return overType(rightArrows()); }, 2, true, true},
    {"LeftArrowAnnotation", [] { return overType(leftArrows()); }, 2, true, true},
};

// The operations, each applied to the shape's term e (and a separately built equal copy).
struct TermOp {
  const char* name;
  std::function<void(const TermShape&, const Expr& e, const Expr& copy)> run;
};

const TermOp kTermOps[] = {
    {"show", [](auto&, auto& e, auto&) { EXPECT_GT(show(e).size(), std::size_t{kDepth}); }},
    {"show_", [](auto&, auto& e, auto&) { EXPECT_FALSE(show_(Precedence::Inner, e).empty()); }},
    {"equal", [](auto&, auto& e, auto& copy) { EXPECT_TRUE(e == copy); }},
    {"compare",
     [](auto&, auto& e, auto& copy) {
       EXPECT_EQ(e <=> copy, std::strong_ordering::equal);
       EXPECT_EQ(Apply(e, Con()) <=> Apply(copy, BTrue()), std::strong_ordering::less);
     }},
    {"typeOf", [](auto& s, auto& e, auto&) { EXPECT_EQ(typeOf(e).has_value(), s.wellTyped); }},
    {"typeOf_",
     [](auto& s, auto& e, auto&) {
       EXPECT_EQ(typeOf_(3, {TVar(1), Base()}, e).has_value(), s.wellTyped);
     }},
    {"wellTyped", [](auto& s, auto& e, auto&) { EXPECT_EQ(wellTyped(e), s.wellTyped); }},
    // Every shape is closed, so every shift and substitution gives back the very same term.
    {"lift", [](auto&, auto& e, auto&) { EXPECT_TRUE(lift(0, e).same(e)); }},
    {"tlift", [](auto&, auto& e, auto&) { EXPECT_TRUE(tlift(0, e).same(e)); }},
    {"subst", [](auto&, auto& e, auto&) { EXPECT_TRUE(subst(0, Con(), e).same(e)); }},
    {"tSubst", [](auto&, auto& e, auto&) { EXPECT_TRUE(tSubst(0, TVar(2), e).same(e)); }},
    {"step", [](auto&, auto& e, auto&) { EXPECT_EQ(step(e).has_value(), canStep(e)); }},
    {"pstep", [](auto& s, auto& e, auto&) { EXPECT_EQ(pstep(e).same(e), s.normal); }},
    {"peval", [](auto&, auto& e, auto&) { EXPECT_FALSE(canStep(peval(e))); }},
    {"eval", [](auto&, auto& e, auto&) { EXPECT_GE(readPrefix(eval(e), 3), std::size_t{1}); }},
    {"eval_", [](auto&, auto& e, auto&) { EXPECT_GE(readPrefix(eval_(e), 3), std::size_t{1}); }},
    {"measures",
     [](auto& s, auto& e, auto&) {
       EXPECT_EQ(size(e), s.size);
       EXPECT_LT(lambdas(e), s.size);
       EXPECT_LT(static_cast<std::int64_t>(vars(e).size()), s.size);
       static_cast<void>(isHnf(e));
       rnf(e);
     }},
    {"shrinkers",
     [](auto&, auto& e, auto&) {
       EXPECT_GE(readPrefix(Gen::shrinkExpr_(e), 6), std::size_t{2});
       readPrefix(Gen::shrinkExpr(e), 2);
     }},
    {"mutant calculus",
     [](auto& s, auto& e, auto&) {
       const M::Expr me = M::Expr::borrow(e.node());
       EXPECT_EQ(M::size(M::subst(M::Mutant::SubstNoIncr, 0, M::Con(), me)), s.size);
       EXPECT_EQ(M::typeOf(me).has_value(), s.wellTyped);
       static_cast<void>(M::pstep(M::Mutant::TSubstNoLift, me));
     }},
};

class DeepTerms : public ::testing::TestWithParam<TermShape> {};

TEST_P(DeepTerms, EveryOperationCompletes) {
  const TermShape& shape = GetParam();
  const Expr e = shape.build();
  const Expr copy = shape.build();
  for (const TermOp& op : kTermOps) {
    SCOPED_TRACE(op.name);
    op.run(shape, e, copy);
  }
  // Copies share the nodes; dropping the last one releases the whole term.
  Expr moved = e;
  EXPECT_TRUE(moved.same(e));
}

INSTANTIATE_TEST_SUITE_P(Shapes, DeepTerms, ::testing::ValuesIn(kTermShapes),
                         [](const auto& info) { return std::string(info.param.name); });

struct TypeShape {
  const char* name;
  std::function<Type()> build;
};

const TypeShape kTypeShapes[] = {
    {"ForAllChain", forAllChain},
    {"RightNestedArrow", rightArrows},
    {"LeftNestedArrow", leftArrows},
};

class DeepTypes : public ::testing::TestWithParam<TypeShape> {};

TEST_P(DeepTypes, EveryOperationCompletes) {
  const Type t = GetParam().build();
  const Type copy = GetParam().build();
  EXPECT_GT(show(t).size(), std::size_t{kDepth});
  EXPECT_TRUE(t == copy);
  EXPECT_EQ(t <=> copy, std::strong_ordering::equal);
  EXPECT_EQ(Arrow(t, Base()) <=> Arrow(copy, TBool()), std::strong_ordering::less);
  EXPECT_TRUE(liftType(0, t) == copy);  // the ForAll chain's one variable is bound
  EXPECT_TRUE(substInType(1, TBool(), t) == copy);
  EXPECT_TRUE(wellFormedType(0, t));
  rnf(t);
  EXPECT_GE(readPrefix(Gen::shrinkType(t), 6), std::size_t{2});
  // The generators' type helpers: a negative cut-off or a huge free index walks the whole type.
  EXPECT_TRUE(Gen::isClosed_(-1, t));
  EXPECT_FALSE(Gen::isClosed_(0, Arrow(t, TVar(70000))));
  EXPECT_EQ(Gen::hasTVars(t), t.node()->hasTVar);
  for (std::int64_t seed = 0; seed < 4; ++seed) {
    const check::SMGen g = check::mkSMGen(static_cast<std::uint64_t>(seed));
    Gen::fetchSubType(t)(g, 0);
    Gen::replaceSubType(0, Base(), t)(g, 0);
    Gen::genT1T2(t)(g, 0);
  }
  // The fault leaves the cut-off at 0 under the ForAlls: only the chain's variable moves.
  const M::Type mt = M::Type::borrow(t.node());
  EXPECT_EQ(M::liftType(M::Mutant::LiftTypeForAll, 0, mt) == mt, !t.node()->hasTVar);
}

INSTANTIATE_TEST_SUITE_P(Shapes, DeepTypes, ::testing::ValuesIn(kTypeShapes),
                         [](const auto& info) { return std::string(info.param.name); });

// At size 0 a function goal without a matching variable has one candidate, a Lam, so a draw
// follows the goal's arrows all the way down. On a thread with a small stack, a goal far
// deeper than that stack holds is drawn all the same. (Each level counts the matching
// variables of the whole context, so the depth here is kept moderate.)
TEST(DeepGoals, ADrawFollowsAGoalDeeperThanTheStack) {
  constexpr std::int64_t depth = 8'000;
  struct Job {
    Type goal = nest(depth, Base(), [](Type b) { return Arrow(Base(), std::move(b)); });
    std::optional<Expr> drawn;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* p) -> void* {
                  auto* j = static_cast<Job*>(p);
                  j->drawn = Gen::arb(0, {}, j->goal, 0)(check::mkSMGen(3), 0);
                  return nullptr;
                },
                &job),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  ASSERT_TRUE(job.drawn.has_value());
  EXPECT_EQ(lambdas(*job.drawn), depth);
  EXPECT_EQ(typeOf(*job.drawn), std::optional<Type>(job.goal));
}

}  // namespace
}  // namespace quorvane::tests
