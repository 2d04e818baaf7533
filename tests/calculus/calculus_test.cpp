// Shared behaviour of the two calculi (the mutant one under NoMutant), from one typed test.

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <type_traits>

#include "calculus/calculi.hpp"
#include "calculus/core.hpp"
#include "quorvane/platform/deadline.hpp"

namespace quorvane::tests {
namespace {

// Holds no state. Each TYPED_TEST below is instantiated once per entry of Calculi, with TypeParam
// naming the calculus, so its expectations must hold for both.
template <class C>
class CalculusTest : public ::testing::Test {};
TYPED_TEST_SUITE(CalculusTest, Calculi);

// Terms and types of the two calculi must not convert into each other; otherwise a test could hand
// a value of one to the other and still compile.
static_assert(!std::is_convertible_v<SystemF::Expr, SystemFMutants::Expr>);
static_assert(!std::is_convertible_v<SystemFMutants::Expr, SystemF::Expr>);
static_assert(!std::is_convertible_v<SystemF::Type, SystemFMutants::Type>);
static_assert(!std::is_convertible_v<SystemFMutants::Type, SystemF::Type>);
static_assert(!std::is_same_v<SystemF::Precedence, SystemFMutants::Precedence>);
// A term or a type is a handle one pointer wide. Adding a data member to either class stops the
// build here.
static_assert(sizeof(SystemF::Expr) == sizeof(void*) && sizeof(SystemF::Type) == sizeof(void*));

TYPED_TEST(CalculusTest, PrintsWorkedExamples) {
  QUORVANE_TERMS(TypeParam);
  using P = typename TypeParam::Precedence;
  // Arrows group to the right, so brackets appear around an arrow on the left but not on the
  // right: (()->())->B against ()->()->B. A forall is bracketed on both sides of an arrow, but not
  // directly under another forall.
  const std::vector<std::pair<typename TypeParam::Type, std::string>> types = {
      {arr(B(), TB()), "()->B"},
      {arr(arr(B(), B()), TB()), "(()->())->B"},
      {arr(B(), arr(B(), TB())), "()->()->B"},
      {all(arr(tv(0), tv(0))), "forall 0->0"},
      {arr(all(tv(0)), B()), "(forall 0)->()"},
      {arr(B(), all(tv(0))), "()->(forall 0)"},
      {all(all(arr(tv(1), tv(0)))), "forall forall 1->0"},
      {tv(-3), "-3"},
  };
  for (const auto& [t, text] : types) {
    EXPECT_EQ(show(t), text);
    EXPECT_EQ(showType_(P::Outer, t), text);
    // The usual Haskell convention brackets a compound value at precedence 11. Here the number
    // leaves the text as it is, and the last argument is appended to it.
    EXPECT_EQ(showsPrec(11, t, "!"), text + "!");
  }
  // Application groups to the left: 0 1 2 needs no brackets, 0 (1 2) does. A conditional stays
  // unbracketed even as a function or an argument, and so does a negative index, as in 0 -1.
  const std::vector<std::pair<typename TypeParam::Expr, std::string>> terms = {
      {lam(TB(), v(0)), "lam B. 0"},
      {lam(arr(B(), B()), lam(B(), app(v(1), v(0)))), "lam ()->(). lam (). 1 0"},
      {app(lam(TB(), v(0)), tt()), "(lam B. 0) T"},
      {app(app(v(0), v(1)), v(2)), "0 1 2"},
      {app(v(0), app(v(1), v(2))), "0 (1 2)"},
      {app(v(0), lam(B(), v(0))), "0 (lam (). 0)"},
      {tapp(tlam(lam(tv(0), v(0))), TB()), "(Lam. lam 0. 0) [B]"},
      {tapp(app(v(0), v(1)), all(tv(0))), "0 1 [forall 0]"},
      {app(v(0), tapp(v(1), B())), "0 (1 [()])"},
      {tlam(tapp(v(0), tv(0))), "Lam. 0 [0]"},
      {cond(tt(), con(), v(1)), "if T then # else 1"},
      {app(cond(tt(), v(0), v(1)), v(2)), "if T then 0 else 1 2"},
      {app(v(0), cond(ff(), v(0), v(1))), "0 if F then 0 else 1"},
      {app(v(0), v(-1)), "0 -1"},
      {lam(TB(), app(v(0), v(1))), "lam B. 0 1"},
      {app(lam(TB(), v(0)), v(1)), "(lam B. 0) 1"},
  };
  for (const auto& [e, text] : terms) {
    EXPECT_EQ(show(e), text);
    EXPECT_EQ(show_(P::Outer, e), text);
    EXPECT_EQ(showsPrec(11, e, " rest"), text + " rest");
  }
}

// The three levels bracket progressively more. Outer adds no brackets, App brackets both kinds of
// lambda, and Inner also brackets the two kinds of application. Conditionals and variables read
// the same at each level.
TYPED_TEST(CalculusTest, PrintsAtEachContextLevel) {
  QUORVANE_TERMS(TypeParam);
  using P = typename TypeParam::Precedence;
  using Expr = typename TypeParam::Expr;
  using Type = typename TypeParam::Type;
  struct Row {
    Expr e;
    std::string outer, app, inner;
  };
  const std::vector<Row> rows = {
      {app(v(0), v(1)), "0 1", "0 1", "(0 1)"},
      {lam(B(), v(0)), "lam (). 0", "(lam (). 0)", "(lam (). 0)"},
      {tlam(v(0)), "Lam. 0", "(Lam. 0)", "(Lam. 0)"},
      {tapp(v(0), B()), "0 [()]", "0 [()]", "(0 [()])"},
      {cond(tt(), v(0), v(1)), "if T then 0 else 1", "if T then 0 else 1", "if T then 0 else 1"},
      {v(-1), "-1", "-1", "-1"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(show_(P::Outer, r.e), r.outer);
    EXPECT_EQ(show_(P::App, r.e), r.app);
    EXPECT_EQ(show_(P::Inner, r.e), r.inner);
  }
  // Types use the levels differently: an arrow is bare at App and bracketed at Inner, while a
  // forall is already bracketed at App.
  EXPECT_EQ(showType_(P::App, arr(B(), B())), "()->()");
  EXPECT_EQ(showType_(P::Inner, arr(B(), B())), "(()->())");
  EXPECT_EQ(showType_(P::App, all(B())), "(forall ())");
  // The value after Just is printed as at the outer level, so an application or an arrow gets no
  // brackets there. List elements are treated the same way.
  EXPECT_EQ(show(std::optional<Expr>(app(v(0), v(1)))), "Just 0 1");
  EXPECT_EQ(show(std::optional<Expr>()), "Nothing");
  EXPECT_EQ(show(std::optional<Type>(arr(B(), B()))), "Just ()->()");
  EXPECT_EQ(showList(std::vector<Type>{B(), TB()}, ""), "[(),B]");
  EXPECT_EQ(showList(std::vector<Expr>{}, "x"), "[]x");
  EXPECT_EQ(showList(std::vector<Expr>{v(0), app(v(1), v(2))}, ""), "[0,1 2]");
  // The levels must stay in this order, from the loosest context to the tightest.
  EXPECT_LT(P::Outer, P::App);
  EXPECT_LT(P::App, P::Inner);
}

TYPED_TEST(CalculusTest, EqualityAndOrdering) {
  QUORVANE_TERMS(TypeParam);
  // The alternative decides before the contents: a constant sorts below a variable even when the
  // index is negative.
  EXPECT_LT(con(), v(-5));
  EXPECT_LT(v(-1), v(0));
  // Parts are compared from left to right. The annotations () < B settle this although the body 3
  // 3 would sort after #.
  EXPECT_LT(lam(B(), app(v(3), v(3))), lam(TB(), con()));
  EXPECT_GT(all(B()), arr(tv(9), tv(9)));
  EXPECT_LT(B(), TB());
  EXPECT_LT(TB(), arr(B(), B()));
  EXPECT_LT(arr(B(), B()), tv(-9));
  EXPECT_NE(lam(B(), v(0)), lam(TB(), v(0)));
  EXPECT_NE(tapp(v(0), B()), tapp(v(0), TB()));
  EXPECT_EQ(lam(B(), app(v(0), v(100))), lam(B(), app(v(0), v(100))));
  // The first two parts are equal, so the third decides: index 1 against index 2.
  EXPECT_EQ(compare(cond(tt(), con(), v(1)), cond(tt(), con(), v(2))), std::strong_ordering::less);
  EXPECT_EQ(compare(tapp(v(0), TB()), tapp(v(0), B())), std::strong_ordering::greater);
  EXPECT_LT(tapp(v(0), all(B())), tapp(v(1), B()));  // the term decides before the type
  EXPECT_LT(ff(), tlam(con()));
  // An application sorts above a lambda, so max and min follow the same order as the comparison
  // operators.
  EXPECT_EQ(std::max(lam(B(), v(0)), app(v(0), v(0))), app(v(0), v(0)));
  EXPECT_EQ(std::min(tv(3), tv(-3)), tv(-3));
}

// Calls each listed part on each sample value. A part must be readable from the alternatives that
// have it and must throw std::invalid_argument for the others, rather than return some unrelated
// child.
TYPED_TEST(CalculusTest, PartsOfAnotherAlternativeAreRefused) {
  QUORVANE_TERMS(TypeParam);
  using Expr = typename TypeParam::Expr;
  using Type = typename TypeParam::Type;
  using K = calculus::ExprKind;
  using TK = calculus::TypeKind;
  // Each alternative of a term occurs at least once, so a new alternative needs a sample here to
  // be covered. Var occurs twice, with a zero and a negative index.
  const std::vector<Expr> terms = {
      con(), v(0), v(-7),       lam(B(), con()), app(con(), con()), cond(tt(), con(), con()),
      tt(),  ff(), tlam(con()), tapp(con(), B())};
  // Each part with the alternatives that have it.
  const std::vector<std::pair<std::vector<K>, std::function<void(const Expr&)>>> parts = {
      {{K::Lam}, [](const Expr& e) { (void)e.annotation(); }},
      {{K::Lam, K::TLam}, [](const Expr& e) { (void)e.body(); }},
      {{K::Apply}, [](const Expr& e) { (void)e.function(); }},
      {{K::Apply}, [](const Expr& e) { (void)e.argument(); }},
      {{K::Cond}, [](const Expr& e) { (void)e.condition(); }},
      {{K::Cond}, [](const Expr& e) { (void)e.thenBranch(); }},
      {{K::Cond}, [](const Expr& e) { (void)e.elseBranch(); }},
      {{K::TApp}, [](const Expr& e) { (void)e.term(); }},
      {{K::TApp}, [](const Expr& e) { (void)e.typeArgument(); }},
  };
  // Counting rows by index lets a failure message name the part, since the stored functions have
  // no printable name.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto& [kinds, part] = parts[i];
    for (const Expr& e : terms) {
      if (std::find(kinds.begin(), kinds.end(), e.kind()) != kinds.end())
        EXPECT_NO_THROW(part(e)) << "part " << i << " of " << show(e);
      else
        EXPECT_THROW(part(e), std::invalid_argument) << "part " << i << " of " << show(e);
    }
  }
  const std::vector<Type> types = {B(), TB(), tv(0), tv(-7), arr(B(), B()), all(B())};
  const std::vector<std::pair<TK, std::function<void(const Type&)>>> typeParts = {
      {TK::Arrow, [](const Type& t) { (void)t.argument(); }},
      {TK::Arrow, [](const Type& t) { (void)t.result(); }},
      {TK::ForAll, [](const Type& t) { (void)t.body(); }},
  };
  for (std::size_t i = 0; i < typeParts.size(); ++i) {
    const auto& [kind, part] = typeParts[i];
    for (const Type& t : types) {
      if (t.kind() == kind)
        EXPECT_NO_THROW(part(t)) << "part " << i << " of " << show(t);
      else
        EXPECT_THROW(part(t), std::invalid_argument) << "part " << i << " of " << show(t);
    }
  }
}

TYPED_TEST(CalculusTest, LiftsAndSubstitutes) {
  QUORVANE_TERMS(TypeParam);
  using C = TypeParam;
  // Worked examples.
  EXPECT_EQ(C::liftType(0, all(arr(tv(0), tv(1)))), all(arr(tv(0), tv(2))));
  // Lifting from cut-off 1 leaves index 0 alone and moves index 1 to 2.
  EXPECT_EQ(C::liftType(1, arr(tv(0), tv(1))), arr(tv(0), tv(2)));
  // Passing the lambda raises the cut-off from 0 to 1. Index 0 is bound there and stays, while
  // index 1 points outside and becomes 2.
  EXPECT_EQ(C::lift(0, lam(B(), app(v(0), v(1)))), lam(B(), app(v(0), v(2))));
  // A type lambda binds no term variable, so the cut-off for terms stays 0 and the variable is
  // shifted.
  EXPECT_EQ(C::lift(0, tlam(v(0))), tlam(v(1)));
  // The outer annotation is free and moves from 0 to 1. Under the type lambda the cut-off is 1, so
  // the type argument 0 is bound and stays.
  EXPECT_EQ(C::tlift(0, lam(tv(0), tlam(tapp(v(0), tv(0))))), lam(tv(1), tlam(tapp(v(0), tv(0)))));
  // Substitution replaces the target index and lowers those above it by one, as the next two lines
  // show: 1 becomes 0 for target 0, while 0 stays for target 1.
  EXPECT_EQ(C::subst(0, con(), v(0)), con());
  EXPECT_EQ(C::subst(0, con(), v(1)), v(0));
  EXPECT_EQ(C::subst(1, con(), v(0)), v(0));
  // The result equals the input, yet a replacement took place. Under the lambda the target is 1
  // and the replacement 0 is lifted to 1, so it still points to the same outer variable.
  EXPECT_EQ(C::subst(0, v(0), lam(B(), v(1))), lam(B(), v(1)));
  // Under a type lambda the term target stays 0, but the types inside the replacement must be
  // lifted. Its annotation goes from 0 to 1, or the type lambda would capture it.
  EXPECT_EQ(C::subst(0, lam(tv(0), v(0)), tlam(v(0))), tlam(lam(tv(1), v(0))));
  EXPECT_EQ(C::subst(0, con(), tapp(v(0), tv(0))), tapp(con(), tv(0)));
  EXPECT_EQ(C::substInType(0, B(), tv(2)), tv(1));
  // Under the forall the target is 1, so 1 becomes () while the bound 0 stays.
  EXPECT_EQ(C::substInType(0, B(), all(arr(tv(1), tv(0)))), all(arr(B(), tv(0))));
  EXPECT_EQ(C::substInType(0, tv(0), all(tv(1))), all(tv(1)));
  EXPECT_EQ(C::tSubst(0, B(), tlam(lam(tv(1), v(0)))), tlam(lam(B(), v(0))));
  EXPECT_EQ(C::tSubst(0, B(), v(0)), v(0));
  // Negative indices are never bound.
  EXPECT_EQ(C::lift(0, v(-1)), v(-1));
  EXPECT_EQ(C::liftType(0, tv(-1)), tv(-1));
  EXPECT_EQ(C::subst(0, con(), v(-1)), v(-1));
  EXPECT_EQ(C::substInType(0, B(), tv(-2)), tv(-2));
  // The cut-off itself is shifted, the index below it is not.
  EXPECT_EQ(C::liftType(2, tv(2)), tv(3));
  EXPECT_EQ(C::liftType(2, tv(1)), tv(1));
  // Under the lambda the target is 1; index 2 lies above it and drops to 1.
  EXPECT_EQ(C::subst(0, con(), lam(B(), v(2))), lam(B(), v(1)));
  EXPECT_EQ(C::subst(0, con(), lam(B(), v(0))), lam(B(), v(0)));
  // Term operations keep types, type operations keep Vars.
  EXPECT_EQ(C::lift(0, lam(tv(0), tapp(v(0), tv(5)))), lam(tv(0), tapp(v(0), tv(5))));
  EXPECT_EQ(C::subst(0, con(), lam(tv(3), tapp(v(1), tv(7)))), lam(tv(3), tapp(con(), tv(7))));
  EXPECT_EQ(C::tlift(0, lam(tv(0), v(5))), lam(tv(1), v(5)));
  EXPECT_EQ(C::tSubst(0, B(), app(v(3), tapp(v(4), tv(0)))), app(v(3), tapp(v(4), B())));
  // Values without variables come back unchanged, as the same node.
  for (auto t : {B(), TB(), arr(B(), all(B()))}) {
    // same() tests for the identical node, not for equality. A rebuilt copy that compares equal
    // would fail here.
    EXPECT_TRUE(C::liftType(0, t).same(t));
    EXPECT_TRUE(C::substInType(0, TB(), t).same(t));
  }
  for (auto e : {con(), tt(), ff(), lam(B(), cond(tt(), con(), con()))}) {
    EXPECT_TRUE(C::lift(0, e).same(e));
    EXPECT_TRUE(C::tlift(0, e).same(e));
    EXPECT_TRUE(C::subst(0, v(3), e).same(e));
    EXPECT_TRUE(C::tSubst(0, TB(), e).same(e));
  }
}

TYPED_TEST(CalculusTest, SubstitutionShares) {
  QUORVANE_TERMS(TypeParam);
  using C = TypeParam;
  // The shifted replacement made under one binder is one node for all its occurrences.
  const auto s = lam(B(), app(v(1), v(0)));
  // Under the lambda both occurrences of index 1 are the target, and index 2 drops to 1. The
  // replacement is lifted for depth 1, giving lam (). 2 0, and both places must hold that one
  // node.
  const auto r = C::subst(0, s, lam(B(), app(v(1), app(v(1), v(2)))));
  const auto body = r.body();
  const auto first = body.function();
  const auto second = body.argument().function();
  EXPECT_TRUE(first.same(second));
  EXPECT_EQ(first, lam(B(), app(v(2), v(0))));
  // At the top depth the replacement itself is inserted.
  const auto top = C::subst(0, s, app(v(0), v(0)));
  // No binder has been passed here, so no lifting is needed and s itself can be used.
  EXPECT_TRUE(top.function().same(s));
  EXPECT_TRUE(top.argument().same(s));
  // Sub-terms that the walk does not change are shared with the input.
  const auto unchanged = lam(B(), app(con(), lam(TB(), con())));
  const auto input = app(v(0), unchanged);
  const auto out = C::subst(0, con(), input);
  // The function part is replaced, so the application is a new node, but its argument must still
  // be the input's own node.
  EXPECT_TRUE(out.argument().same(unchanged));
  const auto ann = arr(B(), all(B()));
  const auto typed = C::subst(0, con(), lam(ann, v(1)));
  // The body changes and the lambda is rebuilt around it, while its annotation is carried over as
  // the same node.
  EXPECT_TRUE(typed.annotation().same(ann));
  // Type replacements are shared the same way.
  const auto ts = C::tSubst(0, arr(tv(0), B()), tlam(app(lam(tv(1), con()), lam(tv(1), con()))));
  // Under the type lambda the target is 1 and the replacement 0->() is lifted to 1->(). Both
  // annotations must hold that single lifted node.
  EXPECT_TRUE(ts.body().function().annotation().same(ts.body().argument().annotation()));
  EXPECT_EQ(ts.body().function().annotation(), arr(tv(1), B()));
}

TYPED_TEST(CalculusTest, TypesTerms) {
  QUORVANE_TERMS(TypeParam);
  using Type = typename TypeParam::Type;
  using Expr = typename TypeParam::Expr;
  using OT = std::optional<Type>;
  const OT none;
  // An annotation or a type argument must be well formed even when the result does not depend on
  // it: applying Lam. T to the free type 0 has no type. Both branches of a conditional must have
  // the same type, and the condition must be B.
  const std::vector<std::pair<Expr, OT>> rows = {
      {con(), B()},
      {ff(), TB()},
      {v(0), none},
      {v(-1), none},
      {lam(B(), v(0)), arr(B(), B())},
      {lam(B(), v(1)), none},
      {lam(tv(0), v(0)), none},
      {tlam(lam(tv(0), v(0))), all(arr(tv(0), tv(0)))},
      {tapp(tlam(lam(tv(0), v(0))), TB()), arr(TB(), TB())},
      {tapp(tlam(tlam(lam(tv(1), v(0)))), B()), all(arr(B(), B()))},
      {tapp(tlam(tt()), tv(0)), none},
      {tapp(con(), B()), none},
      {app(lam(B(), v(0)), con()), B()},
      {app(lam(B(), v(0)), tt()), none},
      {app(con(), con()), none},
      {cond(tt(), con(), con()), B()},
      {cond(con(), con(), con()), none},
      {cond(tt(), con(), tt()), none},
      {cond(tt(), tlam(con()), tlam(con())), all(B())},
  };
  for (const auto& [e, t] : rows) {
    EXPECT_EQ(typeOf(e), t) << show(e);
    EXPECT_EQ(wellTyped(e), t.has_value()) << show(e);
  }
  // Entering a type lambda lifts the types in the context. The variable's type 0 becomes 1, so it
  // still means the outer type variable and is not captured by the new forall.
  EXPECT_EQ(typeOf_(0, std::vector<Type>{tv(0)}, tlam(v(0))), OT(all(tv(1))));
  // The first argument is the number of type variables in scope. With 1 the annotation 0 is
  // accepted, whereas the table above refuses the same lambda with none in scope.
  EXPECT_EQ(typeOf_(1, std::vector<Type>{}, lam(tv(0), v(0))), OT(arr(tv(0), tv(0))));
  // Term index 0 is the front of the context, so index 1 finds the second entry.
  EXPECT_EQ(typeOf_(0, std::vector<Type>{B(), TB()}, v(1)), OT(TB()));
  EXPECT_TRUE(wellFormedType(0, all(tv(0))));
  // The forall raises the number in scope from 0 to 1, which admits index 0 but not 1. Negative
  // indices are refused however many variables are in scope.
  EXPECT_FALSE(wellFormedType(0, all(tv(1))));
  EXPECT_FALSE(wellFormedType(5, tv(-1)));
  EXPECT_FALSE(wellFormedType(1, arr(tv(0), tv(1))));
  const std::vector<Type> two = {B(), TB()};
  EXPECT_EQ(nth(1, two), OT(TB()));
  // An index equal to the length is already out of range. That case, a negative index and an empty
  // list give no value rather than an error.
  EXPECT_EQ(nth(2, two), none);
  EXPECT_EQ(nth(-1, two), none);
  EXPECT_EQ(nth(0, std::vector<Type>{}), none);
}

// step makes one reduction at the head and leaves bodies of lambdas and arguments alone, while
// pstep contracts in several places in one call. eval_ and eval list the terms passed through, and
// peval gives just a final term.
TYPED_TEST(CalculusTest, Reduces) {
  QUORVANE_TERMS(TypeParam);
  using C = TypeParam;
  using Expr = typename TypeParam::Expr;
  using OE = std::optional<Expr>;
  // One of these lambdas has a redex in its body. step does not look under the binder and finds
  // nothing, whereas pstep contracts that same body just below.
  for (auto e : {con(), v(0), tt(), ff(), lam(B(), app(lam(B(), v(0)), con())), tlam(con())}) {
    EXPECT_EQ(C::step(e), OE()) << show(e);
    EXPECT_FALSE(C::canStep(e));
  }
  EXPECT_EQ(C::pstep(lam(B(), app(lam(B(), v(0)), con()))), lam(B(), con()));
  EXPECT_EQ(C::step(cond(tt(), con(), ff())), OE(con()));
  EXPECT_EQ(C::step(cond(ff(), con(), ff())), OE(ff()));
  // A condition that is neither true nor false and cannot step leaves the whole conditional stuck,
  // so there is no result.
  EXPECT_EQ(C::step(cond(con(), tt(), ff())), OE());
  EXPECT_EQ(C::step(cond(cond(tt(), ff(), tt()), con(), con())), OE(cond(ff(), con(), con())));
  const Expr a = app(lam(B(), v(0)), con());
  const auto sa = C::step(app(lam(B(), v(0)), a));
  ASSERT_TRUE(sa);
  // The argument is put in without being evaluated first, so the reduct is a itself, redex and
  // all, and is the same node.
  EXPECT_TRUE(sa->same(a));
  // The head is a variable and cannot step. The redex in the argument is not tried instead.
  EXPECT_EQ(C::step(app(v(0), a)), OE());
  EXPECT_FALSE(C::canStep(app(v(0), a)));
  EXPECT_EQ(C::step(tapp(tlam(lam(tv(0), v(0))), B())), OE(lam(B(), v(0))));
  EXPECT_EQ(C::step(tapp(con(), B())), OE());
  EXPECT_EQ(C::step(app(app(lam(B(), lam(B(), v(1))), con()), tt())),
            OE(app(lam(B(), con()), tt())));

  // A trace begins with the starting term and ends with the first term that cannot step. The limit
  // 10 is above the real length, so a surplus term would show up.
  EXPECT_EQ(prefix(C::eval_(a), 10), (std::vector<Expr>{a, con()}));
  EXPECT_EQ(prefix(C::eval(a), 10), (std::vector<Expr>{a, con()}));
  const Expr c = cond(cond(ff(), ff(), tt()), con(), v(3));
  // The inner conditional selects T first, then the outer one selects #, which makes three terms
  // for two steps.
  EXPECT_EQ(prefix(C::eval(c), 10), (std::vector<Expr>{c, cond(tt(), con(), v(3)), con()}));
  EXPECT_EQ(prefix(C::eval_(c), 10), prefix(C::eval(c), 10));
  // An ill-typed term that is stuck at once still gives a trace of one term, the term itself.
  EXPECT_EQ(prefix(C::eval(app(con(), con())), 10), (std::vector<Expr>{app(con(), con())}));
  EXPECT_EQ(prefix(C::eval(cond(lam(B(), con()), con(), con())), 10).size(), 1u);
  // A head that reduces through several levels gives the same trace both ways.
  const Expr deep =
      tapp(app(cond(tt(), lam(B(), tlam(v(0))), con()), app(lam(B(), v(0)), con())), B());
  EXPECT_EQ(prefix(C::eval(deep), 20), prefix(C::eval_(deep), 20));
  // Four steps: the conditional selects its lambda, the lambda takes its argument, the type lambda
  // takes B's result (), and the remaining identity application becomes #. With the starting term
  // that makes five.
  EXPECT_EQ(prefix(C::eval(deep), 20).size(), 5u);

  // step turns this term into a, leaving one redex. pstep reduces the argument and contracts the
  // outer application in the same call, so # comes out at once.
  EXPECT_EQ(C::pstep(app(lam(B(), v(0)), a)), con());
  // The conditional becomes a lambda, and the application that this exposes is contracted within
  // the same call.
  EXPECT_EQ(C::pstep(app(cond(tt(), lam(TB(), v(0)), ff()), tt())), tt());
  const Expr x = app(lam(B(), v(0)), con());
  // The result depends on the selected branch alone, and that branch is itself reduced: x becomes
  // #.
  EXPECT_EQ(C::pstep(cond(tt(), x, app(lam(B(), v(0)), v(5)))), C::pstep(x));
  EXPECT_EQ(C::pstep(cond(ff(), x, x)), con());
  EXPECT_EQ(C::pstep(lam(B(), app(lam(B(), v(0)), v(0)))), lam(B(), v(0)));
  EXPECT_EQ(C::pstep(tapp(tlam(lam(tv(0), v(0))), B())), lam(B(), v(0)));
  const Expr nf = lam(B(), app(v(0), v(1)));
  // With nothing to contract, the input node itself must come back, not an equal copy. peval keeps
  // to the same rule.
  EXPECT_TRUE(C::pstep(nf).same(nf));
  EXPECT_TRUE(C::peval(nf).same(nf));
  EXPECT_EQ(C::peval(app(lam(B(), app(lam(B(), v(0)), v(0))), app(lam(B(), v(0)), con()))), con());
}

TYPED_TEST(CalculusTest, SelfApplicationIsEndless) {
  QUORVANE_TERMS(TypeParam);
  using C = TypeParam;
  // The body applies a variable of type () to itself, so w has no type. Reduction works on it all
  // the same, since these functions do not ask for a well-typed term.
  const auto w = lam(B(), app(v(0), v(0)));
  const auto ww = app(w, w);
  EXPECT_EQ(C::step(ww), std::optional(ww));
  EXPECT_EQ(C::pstep(ww), ww);
  // The term has no normal form, but pstep maps it to itself. peval must return there; continuing
  // for as long as a redex remains would never end.
  EXPECT_EQ(C::peval(ww), ww);
  const auto small = prefix(C::eval_(ww), 10000);
  // The size is asserted first because the loop below would pass on an empty vector.
  ASSERT_EQ(small.size(), 10000u);
  for (const auto& t : small) ASSERT_EQ(t, ww);
  const auto big = prefix(C::eval(ww), 1000);
  ASSERT_EQ(big.size(), 1000u);
  for (const auto& t : big) ASSERT_EQ(t, ww);
}

TYPED_TEST(CalculusTest, TracesDoNoWorkAheadOfTheReader) {
  QUORVANE_TERMS(TypeParam);
  using C = TypeParam;
  // The counters are shared by the tests of this process, so each check compares against a value
  // taken just before instead of against zero.
  auto& counters = calculus::reductionCounters;
  const auto w = lam(B(), app(v(0), v(0)));
  {
    const auto before = counters.steps;
    auto trace = C::eval_(app(w, w));
    EXPECT_EQ(counters.steps, before);  // nothing before the first read
    std::size_t read = 0;
    for (const auto& t : trace) {
      (void)t;
      // Breaking on the fifth term leaves the loop without resuming the trace once more.
      if (++read == 5) break;
    }
    // Five terms are joined by four steps, so four is the least possible. The upper bound lets the
    // trace have looked one step further, but no more.
    EXPECT_LE(counters.steps - before, 5u);
    EXPECT_GE(counters.steps - before, 4u);
  }
  {
    // eval: the continuation after the head's trace is made only when read past, once.
    const auto before = counters.contractions;
    // Two contractions lead from this term to #: the inner application gives lam (). #, and
    // applying that to # gives #.
    const auto e = app(app(lam(B(), lam(B(), v(1))), con()), con());
    auto trace = C::eval(e);
    auto it = trace.begin();
    EXPECT_EQ(*it, e);
    // The first term is the input itself, so reading it must cost nothing.
    EXPECT_EQ(counters.contractions, before);
    ++it;
    EXPECT_EQ(*it, app(lam(B(), con()), con()));
    EXPECT_EQ(counters.contractions - before, 1u);
    ++it;
    EXPECT_EQ(*it, con());
    EXPECT_EQ(counters.contractions - before, 2u);
    // Moving past the last term finds the end without a further contraction, so the total stays at
    // two.
    ++it;
    EXPECT_TRUE(it == trace.end());
    EXPECT_EQ(counters.contractions - before, 2u);
  }
}

TYPED_TEST(CalculusTest, Measures) {
  QUORVANE_TERMS(TypeParam);
  using V = std::vector<std::int64_t>;
  EXPECT_TRUE(isHnf(lam(B(), app(v(0), v(0)))));
  // What stands under a lambda or a type lambda is ignored, so a redex there does not matter.
  EXPECT_TRUE(isHnf(tlam(tapp(tlam(con()), B()))));
  EXPECT_FALSE(isHnf(tapp(tlam(con()), B())));
  EXPECT_FALSE(isHnf(cond(tt(), con(), con())));
  // This application cannot step and still does not count as a head normal form, so isHnf is not
  // the same test as the absence of a step.
  EXPECT_FALSE(isHnf(app(v(0), v(0))));
  EXPECT_TRUE(isHnf(v(7)));
  // Indices are listed from left to right as they are written, bound ones included and without
  // adjustment under the binder. Repeats are kept, and type variables are left out.
  EXPECT_EQ(vars(lam(B(), app(v(0), v(3)))), (V{0, 3}));
  EXPECT_EQ(vars(app(v(2), v(2))), (V{2, 2}));
  EXPECT_EQ(vars(cond(v(1), v(0), v(2))), (V{1, 0, 2}));
  EXPECT_EQ(vars(tapp(v(1), tv(0))), (V{1}));
  EXPECT_EQ(vars(lam(B(), con())), V{});
  // Type lambdas are not counted: of the two binders here only the lam adds one.
  EXPECT_EQ(lambdas(tlam(lam(B(), v(0)))), 1);
  EXPECT_EQ(lambdas(lam(B(), lam(B(), v(0)))), 2);
  EXPECT_EQ(lambdas(con()), 0);
  EXPECT_EQ(size(con()), 1);
  // Size counts term nodes and leaves types out, so the large annotation adds nothing: one for the
  // lambda and one for the variable.
  EXPECT_EQ(size(lam(all(arr(tv(0), tv(0))), v(0))), 2);
  EXPECT_EQ(size(tapp(tlam(v(0)), B())), 3);
  EXPECT_EQ(size(cond(tt(), con(), ff())), 4);
  // There is no result to compare; these two calls pass by returning for a term and a type with
  // nested parts.
  rnf(lam(all(arr(tv(0), tv(0))), cond(tt(), con(), tapp(v(0), B()))));
  rnf(all(arr(tv(0), tv(0))));
}

TYPED_TEST(CalculusTest, IndexArithmeticWraps) {
  QUORVANE_TERMS(TypeParam);
  using C = TypeParam;
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  // Index arithmetic must wrap as in two's complement, since plain signed overflow would be
  // undefined in C++. One above the largest index is the smallest.
  EXPECT_EQ(C::lift(0, v(max)), v(min));
  EXPECT_EQ(C::liftType(0, tv(max)), tv(min));
  EXPECT_EQ(C::subst(0, con(), v(min)), v(min));
  // min + 1 lies above the target min and drops by one, landing on min without wrapping.
  EXPECT_EQ(C::subst(min, con(), v(min + 1)), v(min));
  EXPECT_EQ(C::substInType(min, B(), tv(max)), tv(max - 1));
  // Going under the lambda raises the target from max to max + 1, which wraps to min. The variable
  // min then matches and is replaced.
  EXPECT_EQ(C::subst(max, con(), lam(B(), v(min))), lam(B(), con()));
  // The forall raises the number in scope from max to max + 1, which wraps to min, so index max is
  // no longer below it. Without wrapping the type would be well formed.
  EXPECT_TRUE(wellFormedType(max, all(tv(max))) == false);
}

TYPED_TEST(CalculusTest, DropsDeepTermsWithoutRecursion) {
  QUORVANE_TERMS(TypeParam);
  auto e = con();
  // Builds a chain a million nodes deep, alternating lambdas and applications. Moving e into each
  // new node leaves no second handle on the inner part, so dropping the outermost one releases the
  // entire chain. A destructor calling itself for each level could exhaust the stack.
  for (int i = 0; i < 1000000; ++i)
    e = (i % 2 == 0) ? lam(B(), std::move(e)) : app(std::move(e), con());
  auto t = B();
  for (int i = 0; i < 1000000; ++i) t = arr(std::move(t), B());
  // The last round has i = 999999, which is odd, so an application is outermost.
  EXPECT_EQ(e.kind(), calculus::ExprKind::Apply);
  // Leaving the scope drops both chains.
}

}  // namespace
}  // namespace quorvane::tests

namespace quorvane::tests {
namespace {

TEST(Evaluation, EndlessTracesCanBeBoundedByADeadline) {
  using namespace quorvane::SystemF;
  const Expr w = Lam(Base(), Apply(Var(0), Var(0)));
  // Reading an endless trace to its end is abandoned at the limit.
  auto readAll = [&] {
    std::size_t n = 0;
    // The count gives the loop something to do with each term. Since the term steps to itself, the
    // loop has no end of its own and the return is not reached.
    for (const Expr& t : eval_(Apply(w, w))) n += t.kind() == ExprKind::Apply;
    return n;
  };
  // No value means that the limit stopped the reading; a finished call would have given its count.
  // The same holds for eval below.
  EXPECT_EQ(platform::timeout(20000, readAll), std::nullopt);
  auto readAllBig = [&] {
    std::size_t n = 0;
    for (const Expr& t : eval(Apply(w, w))) n += t.kind() == ExprKind::Apply;
    return n;
  };
  EXPECT_EQ(platform::timeout(20000, readAllBig), std::nullopt);
}

}  // namespace
}  // namespace quorvane::tests
