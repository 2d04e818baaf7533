/*
 * Proposes simpler variants of a type or a term, largest cut first: the leaf `Base` or `Con`, then
 * the direct children, then the same node with one child shrunk recursively. `shrinkExpr_` does
 * this on structure alone and calls `shrinkType` for the types inside a term, so its candidates
 * may be ill-typed. `shrinkExpr` draws on it, keeps the structural candidates that `wellTyped`
 * accepts, and adds a reduct at the end.
 */
#pragma once
// Shrinkers of types and terms, written once over the calculus. Candidates are produced
// one at a time, in order, as the consumer asks for them.

#include <cstdint>

#include "quorvane/check/shrink.hpp"
#include "quorvane/platform/lazy.hpp"
#include "testing/calculus.hpp"

namespace quorvane::testing {

template <class Tag>
struct Shrinkers {
  using C = calculus::core::Calc<Tag>;
  using Type = BasicType<Tag>;
  using Expr = BasicExpr<Tag>;

  // The parameter is taken by value because the coroutine's body still runs after the call
  // returns, when a referenced temporary would be gone.
  static Lazy<Type> shrinkType(Type t) {
    switch (t.kind()) {
      case TypeKind::Base: co_return;
      case TypeKind::TBool: co_yield Type::Base(); co_return;
      case TypeKind::Arrow: {
        const Type a = t.argument(), b = t.result();
        // Repeats are not removed: Arrow(TBool, TBool) gives Base, TBool, TBool, Arrow(Base,
        // TBool), Arrow(TBool, Base).
        co_yield Type::Base();
        co_yield a;
        co_yield b;
        for (const Type& x : shrinkType(a)) co_yield Type::Arrow(x, b);
        for (const Type& y : shrinkType(b)) co_yield Type::Arrow(a, y);
        co_return;
      }
      case TypeKind::TVar:
        co_yield Type::Base();
        for (std::int64_t j : check::shrinkIntegral(t.index())) co_yield Type::TVar(j);
        co_return;
      case TypeKind::ForAll: {
        const Type b = t.body();
        co_yield Type::Base();
        co_yield b;
        for (const Type& x : shrinkType(b)) co_yield Type::ForAll(x);
        co_return;
      }
    }
  }

  static Lazy<Expr> shrinkExpr_(Expr e) {
    switch (e.kind()) {
      case ExprKind::Con: co_return;
      case ExprKind::Var:
        co_yield Expr::Con();
        for (std::int64_t j : check::shrinkIntegral(e.index())) co_yield Expr::Var(j);
        co_return;
      case ExprKind::Lam: {
        const Type t = e.annotation();
        const Expr b = e.body();
        co_yield Expr::Con();
        // The body goes out with its indices unshifted, so Lam(Base, Var(0)) yields a bare Var(0)
        // that has lost its binder; the type check in `shrinkExpr` sorts such terms out.
        co_yield b;
        for (const Type& x : shrinkType(t)) co_yield Expr::Lam(x, b);
        for (const Expr& x : shrinkExpr_(b)) co_yield Expr::Lam(t, x);
        co_return;
      }
      case ExprKind::Apply: {
        const Expr f = e.function(), a = e.argument();
        co_yield Expr::Con();
        co_yield f;
        co_yield a;
        for (const Expr& x : shrinkExpr_(f)) co_yield Expr::Apply(x, a);
        for (const Expr& x : shrinkExpr_(a)) co_yield Expr::Apply(f, x);
        co_return;
      }
      case ExprKind::Cond: {
        const Expr c = e.condition(), t = e.thenBranch(), u = e.elseBranch();
        co_yield Expr::Con();
        co_yield c;
        co_yield t;
        co_yield u;
        for (const Expr& x : shrinkExpr_(c)) co_yield Expr::Cond(x, t, u);
        for (const Expr& x : shrinkExpr_(t)) co_yield Expr::Cond(c, x, u);
        for (const Expr& x : shrinkExpr_(u)) co_yield Expr::Cond(c, t, x);
        co_return;
      }
      case ExprKind::BTrue: co_yield Expr::Con(); co_return;
      case ExprKind::BFalse:
        co_yield Expr::Con();
        // The order is one way, BFalse to BTrue to Con, so repeated shrinking cannot cycle between
        // the two constants.
        co_yield Expr::BTrue();
        co_return;
      case ExprKind::TLam: {
        const Expr b = e.body();
        co_yield Expr::Con();
        co_yield b;
        for (const Expr& x : shrinkExpr_(b)) co_yield Expr::TLam(x);
        co_return;
      }
      case ExprKind::TApp: {
        const Expr g = e.term();
        const Type t = e.typeArgument();
        co_yield Expr::Con();
        co_yield g;
        for (const Expr& x : shrinkExpr_(g)) co_yield Expr::TApp(x, t);
        for (const Type& x : shrinkType(t)) co_yield Expr::TApp(g, x);
        co_return;
      }
    }
  }

  static bool wellTyped(const Expr& e) { return C::typeOf(e.node()).has_value(); }

  // The well-typed structural candidates, then the well-typed candidates of every
  // candidate, then the one-step reduct when it is smaller.
  template <class P>
  static Lazy<Expr> shrinkExpr(P p, Expr e) {
    for (const Expr& x : shrinkExpr_(e))
      if (wellTyped(x)) co_yield x;
    // x is deliberately not checked, since two changes may be needed together: Cond(BTrue, BTrue,
    // BTrue) reaches Cond(BTrue, Con, Con) only through a term whose branches differ in type.
    for (const Expr& x : shrinkExpr_(e))
      for (const Expr& y : shrinkExpr_(x))
        if (wellTyped(y)) co_yield y;
    // Contraction can copy an argument into several places, so a reduct may be no smaller; the
    // strict comparison drops those.
    if (std::optional<Expr> r = C::step(p, e.node()); r && C::size(r->node()) < C::size(e.node()))
      co_yield *r;
  }
};

}  // namespace quorvane::testing
