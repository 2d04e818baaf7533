/*
 * Wraps the random draws, which are plain functions of a random state, as generators for the check
 * engine, and turns a property selector and a term into a runnable property. The wrappers capture
 * their arguments by value and draw only when the engine calls them with a state and a size. Those
 * that take a policy are templates over it, so one body serves the reference and the mutants. The
 * macro at the end covers the operations whose signatures need no policy; it expects Type, Expr,
 * Lazy, check and X to be visible where it is used.
 */
#pragma once
// What both generator-and-property modules export, over the calculus of Tag; each module
// binds it to its own names, with the mutant argument where it takes one.

#include <iostream>

#include "quorvane/check/gen.hpp"
#include "quorvane/check/runner.hpp"
#include "testing/generators.hpp"
#include "testing/properties.hpp"
#include "testing/shrinkers.hpp"

namespace quorvane::testing {

// Holds no data: Tag fixes the calculus, and with it the node-backed types that all the wrappers
// share. The policy P passed to a member has to be one that this calculus accepts.
template <class Tag>
struct Exports {
  using G = Generators<Tag>;
  using Pr = Properties<Tag>;
  using S = Shrinkers<Tag>;
  using Type = BasicType<Tag>;
  using Expr = BasicExpr<Tag>;
  using OptExpr = std::optional<Expr>;

  // Here the engine's size steers the draw, while k is the number of type variables in scope: k =
  // 0 gives closed types.
  static check::Gen<Type> genType(std::int64_t k) {
    return [k](check::SMGen g, std::int64_t n) { return G::arbType(g, k, n); };
  }
  // The size is fixed by the caller, so the engine's own size goes unused.
  static check::Gen<Type> arb(std::int64_t k, std::int64_t n) {
    return [k, n](check::SMGen g, std::int64_t) { return G::arbType(g, k, n); };
  }
  // The type is captured by copy, since the generator can outlive the reference t. A draw may give
  // nothing even if t has a closed part: for TVar 0 :-> Base it may go down to the left, where
  // TVar 0 is not closed and has no parts.
  static check::Gen<std::optional<Type>> fetchSubType(const Type& t) {
    return [t](check::SMGen g, std::int64_t) { return G::fetchSubType(g, t); };
  }
  // n is the index of the type variable put in for tsub, not a size, and it goes up by one under
  // each ForAll. With n = 0 and tsub = Base, Base :-> Base may become TVar 0 :-> Base, as each
  // match is replaced or kept at random.
  static check::Gen<Type> replaceSubType(std::int64_t n, const Type& tsub, const Type& t) {
    return [n, tsub, t](check::SMGen g, std::int64_t) { return G::replaceSubType(g, n, tsub, t); };
  }
  // The pair is ForAll t1 and the type argument for it. For t = Base the argument is Base, and the
  // first part is ForAll Base or ForAll (TVar 0). The result is empty when no closed part was
  // fetched.
  static check::Gen<std::optional<std::pair<Type, Type>>> genT1T2(const Type& t) {
    return [t](check::SMGen g, std::int64_t) { return G::genT1T2(g, t); };
  }
  template <class P>
  static check::Gen<OptExpr> genExpr(P p) {
    return GenExpr<Tag, P>{p};
  }
  template <class P>
  static check::Gen<OptExpr> arb(P p, std::int64_t k, const std::vector<Type>& ctx, const Type& t,
                                 std::int64_t n) {
    // Callers list the type of Var 0 first, but the draw wants it at the back, where entering a
    // Lam pushes and pops cheaply. A context [A, B] is stored as [B, A], so Var 0 still has type
    // A. The reversal is done once, not at each draw.
    std::vector<Type> back(ctx.rbegin(), ctx.rend());
    return [p, k, back, t, n](check::SMGen g, std::int64_t) {
      return G::arbExpr(p, g, k, back, t, n);
    };
  }
  // d is the number of type variables taken as bound: TVar 0 is closed at d = 1 but not at d = 0,
  // and ForAll (TVar 0) is closed at d = 0.
  static bool isClosed_(std::int64_t d, const Type& t) { return G::isClosed_(d, t.node()); }

  // The selector: boolean rows are computed on the property's first run.
  template <class P, class PropType>
  static check::Property propOfPropType(P p, PropType which, const Expr& e) {
    // The inner lambda copies p, e and f, since it runs after this function has returned. The
    // outer one may capture by reference, as b is used only during this call.
    auto b = [&](auto f) { return check::Property(lazyBool([p, e, f] { return f(p, e); })); };
    switch (which) {
      case PropType::PropStrongNormalization:
        return b([](P q, const Expr& x) { return Pr::prop_normalform(q, x); });
      case PropType::PropStrongNormalizationStep:
        return b([](P q, const Expr& x) { return Pr::prop_normalform_(q, x); });
      case PropType::PropEvalMakesProgress:
        return b([](P q, const Expr& x) { return Pr::prop_evalMakesProgress(q, x); });
      case PropType::PropStepMakesProgress:
        return b([](P q, const Expr& x) { return Pr::prop_stepMakesProgress(q, x); });
      case PropType::PropEvalShort:
        return b([](P q, const Expr& x) { return Pr::prop_evalShort(q, x); });
      case PropType::PropBigSmallStep:
        return b([](P q, const Expr& x) { return Pr::prop_bigSmallStep(q, x); });
      case PropType::PropHnfNoStep:
        return b([](P q, const Expr& x) { return Pr::prop_hnfNoStep(q, x); });
      case PropType::PropEvalNoMoreSteps:
        return b([](P q, const Expr& x) { return Pr::prop_evalNoMoreSteps(q, x); });
      case PropType::PropGenWellTyped:
        // b calls each f with a policy and a term, so a property without a policy still takes one
        // here and ignores it.
        return b([](P, const Expr& x) { return Pr::prop_wellTyped(x); });
      // The preservation rows skip b, because Pr builds their result itself instead of giving a
      // bool.
      case PropType::PropPreservation: return Pr::prop_preservation(p, e);
      case PropType::PropParallelPreservation: return Pr::prop_ppreservation(p, e);
      case PropType::PropPreservationMulti:
        return Pr::prop_preservation_multi(p, std::int64_t{0}, std::int64_t{20}, e);
      case PropType::PropProgress:
        return b([](P q, const Expr& x) { return Pr::prop_progress(q, x); });
      case PropType::PropEvalSame:
        return b([](P q, const Expr& x) { return Pr::prop_evalSame(q, x); });
      case PropType::PropPSame: return b([](P q, const Expr& x) { return Pr::prop_PSame(q, x); });
      case PropType::PropEvalStepSame:
        return b([](P q, const Expr& x) { return Pr::prop_evalStepSame(q, x); });
      case PropType::PropTest: return b([](P, const Expr& x) { return Pr::prop_test(x); });
    }
    // Only a value outside PropType gets here, and fromEnum refuses it.
    enumeration::fromEnum(which);
    // A new enumerator needs a case above, or control would fall through to this point without
    // running any property.
    return check::Unit{};
  }
};

}  // namespace quorvane::testing

// Defines, in the enclosing namespace, the operations that QUORVANE_TESTING_NAMES declares,
// over the Exports<Tag> named X.
#define QUORVANE_TESTING_DEFINITIONS                                                         \
  check::Gen<Type> genType(std::int64_t k) { return X::genType(k); }                         \
  check::Gen<Type> arb(std::int64_t k, std::int64_t n) { return X::arb(k, n); }              \
  bool hasTVars(const Type& t) { return X::G::hasTVars(t); }                                 \
  bool isClosed(const Type& t) { return X::isClosed_(0, t); }                                \
  bool isClosed_(std::int64_t d, const Type& t) { return X::isClosed_(d, t); }               \
  check::Gen<std::optional<Type>> fetchSubType(const Type& t) { return X::fetchSubType(t); } \
  check::Gen<Type> replaceSubType(std::int64_t n, const Type& tsub, const Type& t) {         \
    return X::replaceSubType(n, tsub, t);                                                    \
  }                                                                                          \
  check::Gen<std::optional<std::pair<Type, Type>>> genT1T2(const Type& t) {                  \
    return X::genT1T2(t);                                                                    \
  }                                                                                          \
  std::vector<Type> zandrel(const std::vector<Type>& ctx, const Type& t) {                   \
    return X::G::zandrel(ctx, t);                                                            \
  }                                                                                          \
  Lazy<Type> shrinkType(Type t) { return X::S::shrinkType(std::move(t)); }                   \
  Lazy<Expr> shrinkExpr_(Expr e) { return X::S::shrinkExpr_(std::move(e)); }                 \
  bool prop_wellTyped(const Expr& e) { return X::Pr::prop_wellTyped(e); }                    \
  bool prop_test(const Expr& e) { return X::Pr::prop_test(e); }                              \
  static_assert(true)
