#pragma once
// The rules of System F, written once over a fault policy and a calculus tag.
//
// Every recursive rule begins with a stack check that continues it on a fresh stack segment
// when the current one runs low, so that terms of any depth that fits in memory are handled;
// the check is also an interruption point every hundred or so calls. Evaluation that need not end
// (traces, peval) passes an interruption point at every step as well, so that a caller can
// bound any of them with a deadline.
//
// The reference calculus passes NoFaults, whose on() is a constant false, so its code is
// the plain rules. The mutant calculus passes Faults, which holds the run-time Mutant; each
// fault shows as a one-line branch at the spot where it bends a rule. The type checker
// always uses NoFaults.
//
// Inputs are borrowed node pointers, results are owned handles. A rebuilt node whose
// children all came back pointer-equal is returned as the input node itself, so that
// unchanged sub-terms stay shared.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "calculus/drafts.hpp"
#include "platform/wrapping.hpp"
#include "quorvane/calculus/term.hpp"
#include "quorvane/mutant.hpp"
#include "quorvane/platform/deadline.hpp"
#include "quorvane/platform/lazy.hpp"
#include "quorvane/platform/stack.hpp"

namespace quorvane::calculus {

using SystemFMutants::Mutant;

/// The reference rules: no fault is ever on, decided at compile time.
struct NoFaults {
  static constexpr bool on(Mutant) noexcept { return false; }
  static constexpr Mutant mutant() noexcept { return Mutant::NoMutant; }
};

/// The rules with the one run-time fault of a Mutant switched on.
struct Faults {
  /// Refuses a value outside Mutant's range (made by a cast) with std::out_of_range, so that no
  /// operation of the mutant calculus runs under it.
  explicit Faults(Mutant f) : m(f) { enumeration::fromEnum(f); }
  Mutant m;
  constexpr bool on(Mutant f) const noexcept { return m == f; }
  constexpr Mutant mutant() const noexcept { return m; }
};

/// Counts of reduction work done on this thread; tests read them to check laziness.
struct ReductionCounters {
  // Only a step that found a redex is counted; a call that gives nothing leaves the number as it
  // was.
  std::uint64_t steps = 0;         // results of step
  std::uint64_t contractions = 0;  // continuations started by eval
  std::uint64_t pstepNodes = 0;    // nodes visited by pstep
};
// One instance per thread, shared by all translation units. Nothing here resets it, so a reader
// has to compare values taken before and after the work.
inline thread_local ReductionCounters reductionCounters;

namespace core {

using detail::ExprNode;
using detail::TypeNode;
namespace stack = platform::stack;

// De Bruijn arithmetic wraps around in two's complement.
inline std::int64_t inc(std::int64_t x) noexcept { return platform::wrapAdd(x, 1); }
inline std::int64_t dec(std::int64_t x) noexcept { return platform::wrapSub(x, 1); }

// x after k shifts by one with cut-off c: each adds one with wrap-around, and a value that
// has wrapped below the cut-off stays there. So k shifts add k, or end at INT64_MIN once they
// pass INT64_MAX (unless no value is below the cut-off INT64_MIN).
inline std::int64_t raise(std::int64_t x, std::uint64_t k, std::int64_t c) noexcept {
  const std::uint64_t room = static_cast<std::uint64_t>(INT64_MAX) - static_cast<std::uint64_t>(x);
  if (k <= room || c == INT64_MIN)
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(x) + k);
  return INT64_MIN;
}
// One shift, the case of every rule but the type checker's lookup: a plain wrapping increment.
struct OneShift {};
inline std::int64_t raise(std::int64_t x, OneShift, std::int64_t) noexcept { return inc(x); }

// Term nodes keep their children as untyped pointers, so the caller must pick ex or ty from the
// node's kind. Lam holds a type in p0 and its body in p1, TApp a term in p0 and a type in p1; the
// children of Apply, Cond and TLam are all terms. Nothing checks the choice at run time.
inline const ExprNode* ex(const void* p) noexcept { return static_cast<const ExprNode*>(p); }
inline const TypeNode* ty(const void* p) noexcept { return static_cast<const TypeNode*>(p); }

template <class Tag>
struct Calc {
  using Type = BasicType<Tag>;
  using Expr = BasicExpr<Tag>;

  // ----- construction helpers -------------------------------------------------------------

  QUORVANE_ALWAYS_INLINE static Type T(const TypeNode* n) { return Type::borrow(n); }
  // Makes a handle from a node that is only borrowed, so a result can outlive the input it was
  // taken from.
  QUORVANE_ALWAYS_INLINE static Expr E(const void* n) { return Expr::borrow(ex(n)); }
  QUORVANE_ALWAYS_INLINE static Type Ty(const void* n) { return Type::borrow(ty(n)); }

  // The rebuilding helpers compare children by address, not by structure, which keeps the test
  // cheap: a child that is equal but newly built still leads to a new node. The node n must be of
  // the kind that the helper builds, since its child slots are read without a check.
  QUORVANE_ALWAYS_INLINE static Type arrow(const TypeNode* n, Type a, Type b) {
    if (a.node() == n->a && b.node() == n->b) return T(n);
    return Type::Arrow(std::move(a), std::move(b));
  }
  QUORVANE_ALWAYS_INLINE static Type forAll(const TypeNode* n, Type b) {
    if (b.node() == n->a) return T(n);
    return Type::ForAll(std::move(b));
  }
  QUORVANE_ALWAYS_INLINE static Expr lam(const ExprNode* n, Type t, Expr b) {
    if (t.node() == n->p0 && b.node() == n->p1) return E(n);
    return Expr::Lam(std::move(t), std::move(b));
  }
  QUORVANE_ALWAYS_INLINE static Expr apply(const ExprNode* n, Expr f, Expr a) {
    if (f.node() == n->p0 && a.node() == n->p1) return E(n);
    return Expr::Apply(std::move(f), std::move(a));
  }
  QUORVANE_ALWAYS_INLINE static Expr cond(const ExprNode* n, Expr c, Expr t, Expr u) {
    if (c.node() == n->p0 && t.node() == n->p1 && u.node() == n->p2) return E(n);
    return Expr::Cond(std::move(c), std::move(t), std::move(u));
  }
  QUORVANE_ALWAYS_INLINE static Expr tlam(const ExprNode* n, Expr b) {
    if (b.node() == n->p0) return E(n);
    return Expr::TLam(std::move(b));
  }
  QUORVANE_ALWAYS_INLINE static Expr tapp(const ExprNode* n, Expr g, Type t) {
    if (g.node() == n->p0 && t.node() == n->p1) return E(n);
    return Expr::TApp(std::move(g), std::move(t));
  }
  // The node n (a Cond, an application or a type application) with a new head part.
  static Expr withHead(const ExprNode* n, Expr h) {
    // Keeps the other children as they stand, so an argument or a branch is shared and not copied.
    // The kinds without a head part ignore h and give the node back unchanged.
    switch (n->kind) {
      case ExprKind::Cond: return cond(n, std::move(h), E(n->p1), E(n->p2));
      case ExprKind::Apply: return apply(n, std::move(h), E(n->p1));
      case ExprKind::TApp: return tapp(n, std::move(h), Ty(n->p1));
      case ExprKind::Con:
      case ExprKind::Var:
      case ExprKind::Lam:
      case ExprKind::BTrue:
      case ExprKind::BFalse:
      case ExprKind::TLam: break;
    }
    return E(n);
  }

  // ----- shifts ---------------------------------------------------------------------------

  // The type t shifted by one with cut-off n, or by `by` such shifts at once (a count, for
  // the type checker's context entries, which are shifted on lookup).
  template <class P, class By = OneShift>
  static Type liftType(P p, std::int64_t n, const TypeNode* t, By by = {}) {
    // Every rule, faulty or not, changes only TVars and the cut-offs that reach them.
    if (!t->hasTVar) return T(t);
    if (stack::low()) return stack::onFresh([&] { return liftType(p, n, t, by); });
    switch (t->kind) {
      case TypeKind::Base:
      case TypeKind::TBool: return T(t);
      case TypeKind::Arrow: return arrow(t, liftType(p, n, t->a, by), liftType(p, n, t->b, by));
      case TypeKind::TVar:
        if (p.on(Mutant::LiftTypeTVar)) return Type::TVar(raise(t->index, by, INT64_MIN));
        return t->index < n ? T(t) : Type::TVar(raise(t->index, by, n));
      case TypeKind::ForAll:
        return forAll(t, liftType(p, p.on(Mutant::LiftTypeForAll) ? n : inc(n), t->a, by));
    }
    return T(t);
  }

  template <class P>
  static Expr tlift(P p, std::int64_t n, const ExprNode* e) {
    // Every rule, faulty or not, changes only the types in the term.
    if (!e->hasTVar) return E(e);
    if (stack::low()) return stack::onFresh([&] { return tlift(p, n, e); });
    switch (e->kind) {
      case ExprKind::Con:
      case ExprKind::Var:
      case ExprKind::BTrue:
      case ExprKind::BFalse: return E(e);
      case ExprKind::Lam: return lam(e, liftType(p, n, ty(e->p0)), tlift(p, n, ex(e->p1)));
      case ExprKind::Apply: return apply(e, tlift(p, n, ex(e->p0)), tlift(p, n, ex(e->p1)));
      case ExprKind::Cond:
        return cond(e, tlift(p, n, ex(e->p0)), tlift(p, n, ex(e->p1)), tlift(p, n, ex(e->p2)));
      case ExprKind::TLam:
        return tlam(e, tlift(p, p.on(Mutant::LiftTNoIncr) ? n : inc(n), ex(e->p0)));
      case ExprKind::TApp: return tapp(e, tlift(p, n, ex(e->p0)), liftType(p, n, ty(e->p1)));
    }
    return E(e);
  }

  template <class P>
  static Expr lift(P p, std::int64_t n, const ExprNode* e) {
    if (stack::low()) return stack::onFresh([&] { return lift(p, n, e); });
    switch (e->kind) {
      case ExprKind::Con:
      case ExprKind::BTrue:
      case ExprKind::BFalse: return E(e);
      case ExprKind::Var:
        if (p.on(Mutant::LiftVar)) return Expr::Var(inc(e->index));
        return e->index < n ? E(e) : Expr::Var(inc(e->index));
      case ExprKind::Lam:
        return lam(e, Ty(e->p0), lift(p, p.on(Mutant::LiftLam) ? n : inc(n), ex(e->p1)));
      case ExprKind::Apply: return apply(e, lift(p, n, ex(e->p0)), lift(p, n, ex(e->p1)));
      case ExprKind::Cond:
        return cond(e, lift(p, n, ex(e->p0)), lift(p, n, ex(e->p1)), lift(p, n, ex(e->p2)));
      case ExprKind::TLam:
        if (p.on(Mutant::LiftTLamA)) return E(e);
        return tlam(e, lift(p, p.on(Mutant::LiftTLamB) ? inc(n) : n, ex(e->p0)));
      case ExprKind::TApp:
        if (p.on(Mutant::LiftTApp)) return E(e);
        return tapp(e, lift(p, n, ex(e->p0)), Ty(e->p1));
    }
    return E(e);
  }

  // ----- substitutions --------------------------------------------------------------------

  // The replacement as it arrives at one depth of the walk: the given value, or the parent's
  // replacement shifted once for the binder in between. It is computed on first use and
  // then shared by every occurrence below that binder.
  enum class Shift : std::uint8_t { None, Lift, TLift, LiftType };

  template <class P, class V>
  struct Repl {
    P p;
    // A plain pointer to a link on the stack of an outer call, so a link must not be used after
    // the call that made it returns. It is null only in a root, whose value is already set and
    // which therefore never follows it.
    const Repl* parent;
    Shift shift;
    // Mutable because the walks pass links as const references and the first get still has to
    // store its result.
    mutable std::optional<V> value;

    const V& get() const {
      if (!value) fill();
      return *value;
    }
    void fill() const {
      if (stack::low()) return stack::onFresh([&] { fill(); });
      if (!parent->value) parent->fill();
      const V& base = *parent->value;
      if constexpr (std::is_same_v<V, Type>) {
        value = liftType(p, 0, base.node());
      } else {
        value = shift == Shift::Lift ? lift(p, 0, base.node()) : tlift(p, 0, base.node());
      }
    }
    Repl under(Shift s) const { return Repl{p, this, s, std::nullopt}; }
  };
  template <class P>
  using ReplT = Repl<P, Type>;
  template <class P>
  using ReplE = Repl<P, Expr>;

  template <class P>
  static Type substInType(P p, std::int64_t k, const ReplT<P>& s, const TypeNode* t) {
    // Every rule, faulty or not, changes only TVars and the indices that reach them.
    if (!t->hasTVar) return T(t);
    if (stack::low()) return stack::onFresh([&] { return substInType(p, k, s, t); });
    switch (t->kind) {
      case TypeKind::Base:
      case TypeKind::TBool: return T(t);
      case TypeKind::Arrow: return arrow(t, substInType(p, k, s, t->a), substInType(p, k, s, t->b));
      case TypeKind::TVar: {
        const std::int64_t x = t->index;
        if (x == k) return s.get();
        if (p.on(Mutant::SubstInTypeLT)) return x < k ? Type::TVar(dec(x)) : T(t);
        if (x > k) return p.on(Mutant::SubstInTypeNoDecr) ? T(t) : Type::TVar(dec(x));
        return T(t);
      }
      case TypeKind::ForAll: {
        const std::int64_t k1 = p.on(Mutant::SubstInTypeNoIncr) ? k : inc(k);
        if (p.on(Mutant::SubstInTypeNoLift)) return forAll(t, substInType(p, k1, s, t->a));
        const ReplT<P> s1 = s.under(Shift::LiftType);
        return forAll(t, substInType(p, k1, s1, t->a));
      }
    }
    return T(t);
  }

  template <class P>
  static Expr tSubst(P p, std::int64_t k, const ReplT<P>& s, const ExprNode* e) {
    // Every rule, faulty or not, changes only the types in the term.
    if (!e->hasTVar) return E(e);
    if (stack::low()) return stack::onFresh([&] { return tSubst(p, k, s, e); });
    switch (e->kind) {
      case ExprKind::Con:
      case ExprKind::Var:
      case ExprKind::BTrue:
      case ExprKind::BFalse: return E(e);
      case ExprKind::Lam:
        return lam(e, substInType(p, k, s, ty(e->p0)), tSubst(p, k, s, ex(e->p1)));
      case ExprKind::Apply: return apply(e, tSubst(p, k, s, ex(e->p0)), tSubst(p, k, s, ex(e->p1)));
      case ExprKind::Cond:
        return cond(e, tSubst(p, k, s, ex(e->p0)), tSubst(p, k, s, ex(e->p1)),
                    tSubst(p, k, s, ex(e->p2)));
      case ExprKind::TLam: {
        const std::int64_t k1 = p.on(Mutant::TSubstNoIncr) ? k : inc(k);
        if (p.on(Mutant::TSubstNoLift)) return tlam(e, tSubst(p, k1, s, ex(e->p0)));
        const ReplT<P> s1 = s.under(Shift::LiftType);
        return tlam(e, tSubst(p, k1, s1, ex(e->p0)));
      }
      case ExprKind::TApp:
        return tapp(e, tSubst(p, k, s, ex(e->p0)), substInType(p, k, s, ty(e->p1)));
    }
    return E(e);
  }

  template <class P>
  static Expr subst(P p, std::int64_t k, const ReplE<P>& s, const ExprNode* e) {
    if (stack::low()) return stack::onFresh([&] { return subst(p, k, s, e); });
    switch (e->kind) {
      case ExprKind::Con:
      case ExprKind::BTrue:
      case ExprKind::BFalse: return E(e);
      case ExprKind::Var: {
        const std::int64_t x = e->index;
        if (x == k) return s.get();
        if (p.on(Mutant::SubstLT)) return x < k ? Expr::Var(dec(x)) : E(e);
        if (x > k) return p.on(Mutant::SubstVar) ? E(e) : Expr::Var(dec(x));
        return E(e);
      }
      case ExprKind::Lam: {
        const std::int64_t k1 = p.on(Mutant::SubstNoIncr) ? k : inc(k);
        if (p.on(Mutant::SubstNoLift)) return lam(e, Ty(e->p0), subst(p, k1, s, ex(e->p1)));
        const ReplE<P> s1 = s.under(Shift::Lift);
        return lam(e, Ty(e->p0), subst(p, k1, s1, ex(e->p1)));
      }
      case ExprKind::Apply: {
        Expr a = subst(p, k, s, ex(e->p1));
        if (p.on(Mutant::SubstApp)) {
          // The function part is put in for variable k of the replacement.
          const ReplE<P> f{p, nullptr, Shift::None, E(e->p0)};
          return Expr::Apply(subst(p, k, f, s.get().node()), std::move(a));
        }
        return apply(e, subst(p, k, s, ex(e->p0)), std::move(a));
      }
      case ExprKind::Cond:
        return cond(e, subst(p, k, s, ex(e->p0)), subst(p, k, s, ex(e->p1)),
                    subst(p, k, s, ex(e->p2)));
      case ExprKind::TLam: {
        if (p.on(Mutant::SubstNoLiftT)) return tlam(e, subst(p, k, s, ex(e->p0)));
        const ReplE<P> s1 = s.under(Shift::TLift);
        return tlam(e, subst(p, k, s1, ex(e->p0)));
      }
      case ExprKind::TApp: return tapp(e, subst(p, k, s, ex(e->p0)), Ty(e->p1));
    }
    return E(e);
  }

  template <class P>
  static Type substInType(P p, std::int64_t k, Type s, const TypeNode* t) {
    // Builds the root of the chain, which owns the replacement for the whole walk. The two
    // overloads below do the same for terms.
    const ReplT<P> r{p, nullptr, Shift::None, std::move(s)};
    return substInType(p, k, r, t);
  }
  template <class P>
  static Expr tSubst(P p, std::int64_t k, Type s, const ExprNode* e) {
    const ReplT<P> r{p, nullptr, Shift::None, std::move(s)};
    return tSubst(p, k, r, e);
  }
  template <class P>
  static Expr subst(P p, std::int64_t k, Expr s, const ExprNode* e) {
    const ReplE<P> r{p, nullptr, Shift::None, std::move(s)};
    return subst(p, k, r, e);
  }

  // ----- typing ---------------------------------------------------------------------------

  // A type without a type variable is well formed at every depth: that test is inline.
  QUORVANE_ALWAYS_INLINE static bool wellFormedType(std::int64_t n, const TypeNode* t) {
    return !t->hasTVar || wellFormedWalk(n, t);
  }
  static bool wellFormedWalk(std::int64_t n, const TypeNode* t) {
    if (stack::low()) return stack::onFresh([&] { return wellFormedWalk(n, t); });
    for (;;) {
      if (!t->hasTVar) return true;
      switch (t->kind) {
        case TypeKind::Base:
        case TypeKind::TBool: return true;
        case TypeKind::Arrow:
          if (!wellFormedType(n, t->a)) return false;
          t = t->b;
          break;
        case TypeKind::TVar: return t->index < n && t->index >= 0;
        case TypeKind::ForAll:
          n = inc(n);
          t = t->a;
          break;
      }
    }
  }

  // A context entry: a type, and the depth at which it entered the context. The rule for
  // TLam shifts every entry by one; k such shifts of cut-off 0 equal one shift by k, so an
  // entry is shifted only when it is looked up, by the number of TLams entered since. The
  // context is never copied, which keeps typing linear in the size of the term. The last
  // shifted form is kept, so that the uses of a variable under the same TLams share one.
  struct Bound {
    const TypeNode* type;  // borrowed: the term being typed, or the caller's context, owns it
    std::int64_t depth;
    Type shifted = Type::Base();
    std::uint64_t shiftedBy = 0;  // TLams that `shifted` is shifted across; 0 while unused
  };
  // The context holds the type of Var 0 at its back.
  using Context = std::vector<Bound>;

  // How typing holds the types it makes and passes on. Counted: every type returned is a
  // reference the caller owns. Borrowed: under an open draft scope, for a caller that only
  // compares what it gets; every type returned lives as long as the term typed, its context or
  // the scope, and nothing is counted.
  template <bool borrowed>
  struct Typing {
    using Held = std::conditional_t<borrowed, detail::Borrowed<TypeNode>, detail::Owned<TypeNode>>;
    static const TypeNode* share(const TypeNode* t) { return borrowed ? t : detail::retained(t); }
    static const TypeNode* arrow(const TypeNode* a, const TypeNode* r) {
      return borrowed ? detail::leaningArrow(a, r) : detail::makeArrow(detail::retained(a), r);
    }
    static const TypeNode* forAll(const TypeNode* r) {
      return borrowed ? detail::leaningForAll(r) : detail::makeForAll(r);
    }
    // A type made by a substitution: under the scope its new nodes are drafts, and the rest
    // belongs to its inputs.
    static const TypeNode* made(Type t) { return borrowed ? t.node() : t.take(); }
  };

  // The context entry of Var x, or null when there is none.
  QUORVANE_ALWAYS_INLINE static Bound* entryOf(Context& ctx, std::int64_t x) {
    if (x < 0 || static_cast<std::uint64_t>(x) >= ctx.size()) return nullptr;
    return &ctx[ctx.size() - 1 - static_cast<std::size_t>(x)];
  }

  // The type of e, held as H says, or null when e is ill-typed. Con and a Var bound under the
  // same type abstractions, about half of a term's nodes, are typed without a call.
  template <class H = Typing<false>>
  QUORVANE_ALWAYS_INLINE static const TypeNode* typeNode(std::int64_t n, Context& ctx,
                                                         const ExprNode* e) {
    if (e->kind == ExprKind::Con) return &detail::kBaseNode;
    if (e->kind == ExprKind::Var) {
      const Bound* b = entryOf(ctx, e->index);
      if (b == nullptr) return nullptr;
      if (b->depth == n) return H::share(b->type);
    }
    return typeOfNode<H>(n, ctx, e);
  }
  template <class H>
  static const TypeNode* typeOfNode(std::int64_t n, Context& ctx, const ExprNode* e) {
    if (stack::low()) return stack::onFresh([&] { return typeOfNode<H>(n, ctx, e); });
    using Held = typename H::Held;
    switch (e->kind) {
      case ExprKind::Con: return &detail::kBaseNode;
      case ExprKind::BTrue:
      case ExprKind::BFalse: return &detail::kTBoolNode;
      case ExprKind::Var: {
        Bound* b = entryOf(ctx, e->index);
        if (b == nullptr) return nullptr;
        const std::uint64_t tlams =
            static_cast<std::uint64_t>(n) - static_cast<std::uint64_t>(b->depth);
        if (tlams == 0) return H::share(b->type);
        if (b->shiftedBy != tlams) {
          b->shifted = liftType(NoFaults{}, 0, b->type, tlams);
          b->shiftedBy = tlams;
        }
        return H::share(b->shifted.node());
      }
      case ExprKind::Lam: {
        if (!wellFormedType(n, ty(e->p0))) return nullptr;
        ctx.push_back(Bound{ty(e->p0), n});
        const TypeNode* r = typeNode<H>(n, ctx, ex(e->p1));
        ctx.pop_back();
        if (r == nullptr) return nullptr;
        return H::arrow(ty(e->p0), r);
      }
      case ExprKind::Apply: {
        const Held tf(typeNode<H>(n, ctx, ex(e->p0)));
        if (!tf) return nullptr;
        const Held ta(typeNode<H>(n, ctx, ex(e->p1)));
        if (!ta) return nullptr;
        if (tf.get()->kind != TypeKind::Arrow || !detail::sameType(tf.get()->a, ta.get()))
          return nullptr;
        return H::share(tf.get()->b);
      }
      case ExprKind::Cond: {
        const Held tc(typeNode<H>(n, ctx, ex(e->p0)));
        if (!tc) return nullptr;
        Held tt(typeNode<H>(n, ctx, ex(e->p1)));
        if (!tt) return nullptr;
        const Held tu(typeNode<H>(n, ctx, ex(e->p2)));
        if (!tu) return nullptr;
        if (tc.get()->kind != TypeKind::TBool || !detail::sameType(tt.get(), tu.get()))
          return nullptr;
        return tt.give();
      }
      case ExprKind::TLam: {
        const TypeNode* r = typeNode<H>(inc(n), ctx, ex(e->p0));
        if (r == nullptr) return nullptr;
        return H::forAll(r);
      }
      case ExprKind::TApp: {
        const Held tg(typeNode<H>(n, ctx, ex(e->p0)));
        if (!tg) return nullptr;
        if (!wellFormedType(n, ty(e->p1))) return nullptr;
        if (tg.get()->kind != TypeKind::ForAll) return nullptr;
        return H::made(substInType(NoFaults{}, 0, Ty(e->p1), tg.get()->a));
      }
    }
    return nullptr;
  }

  static std::optional<Type> typeOf(std::int64_t n, Context& ctx, const ExprNode* e) {
    const TypeNode* t = typeNode(n, ctx, e);
    if (t == nullptr) return std::nullopt;
    return Type::adopt(t);
  }

  // The type of e with depth n and ctx, the type of Var 0 first.
  static std::optional<Type> typeOf(std::int64_t n, const std::vector<Type>& ctx, const Expr& e) {
    Context bound;
    bound.reserve(ctx.size());
    for (auto it = ctx.rbegin(); it != ctx.rend(); ++it) bound.push_back(Bound{it->node(), n});
    return typeOf(n, bound, e.node());
  }

  // The type of a closed term.
  static std::optional<Type> typeOf(const ExprNode* e) {
    return withContext([e](Context& ctx) { return typeOf(0, ctx, e); });
  }
  // Runs f with a context for closed terms. Its storage is kept per thread from one call to the
  // next, emptied when f ends, whether it returns or throws.
  template <class F>
  static auto withContext(F f) {
    thread_local Context ctx;
    struct Reset {
      Context& ctx;
      ~Reset() {
        ctx.clear();
        if (ctx.capacity() > 4096) Context().swap(ctx);
      }
    } reset{ctx};
    return f(ctx);
  }

  // Whether two closed terms have equal types or are both ill-typed. The types are compared
  // where they are made, under a draft scope of their own, and nothing is counted.
  static bool typesAgree(const ExprNode* x, const ExprNode* y) {
    const detail::DraftScope drafts;
    if (!drafts.drafting()) return typeOf(x) == typeOf(y);  // the thread is ending
    // The context's shifted types are let go of before the scope closes.
    return withContext([x, y](Context& ctx) {
      const TypeNode* tx = typeNode<Typing<true>>(0, ctx, x);
      const TypeNode* ty = typeNode<Typing<true>>(0, ctx, y);
      return tx == nullptr ? ty == nullptr : ty != nullptr && detail::sameType(tx, ty);
    });
  }

  // ----- reduction ------------------------------------------------------------------------

  // The contraction of (Lam ty b) :@: a, with the argument made only when needed.
  template <class P, class Arg>
  static Expr beta(P p, const ExprNode* lamNode, Arg&& arg) {
    // The argument comes as a callable so that a rule which drops it does no work for it; in pstep
    // that work is a whole reduction pass over the argument.
    const ExprNode* b = ex(lamNode->p1);
    if (p.on(Mutant::AppForgetSubst)) return E(b);
    if (p.on(Mutant::SubstSwapped)) {
      Expr a = arg();
      // This fault walks the argument and puts the body in for its variable 0.
      return subst(p, 0, E(b), a.node());
    }
    // With body Var 0 :@: Var 1 the result is the argument applied to Var 0: the bound variable is
    // replaced and the free one drops by one. The callable runs once here, even if the body never
    // mentions Var 0.
    return subst(p, 0, arg(), b);
  }
  // The contraction of TApp (TLam b) t.
  template <class P>
  static Expr tbeta(P p, const ExprNode* tlamNode, const TypeNode* t) {
    const ExprNode* b = ex(tlamNode->p0);
    if (p.on(Mutant::TAppForgetSubst)) return E(b);
    return tSubst(p, 0, T(t), b);
  }
  // The branch taken by Cond BFalse t u.
  template <class P>
  static const ExprNode* falseBranch(P p, const ExprNode* condNode) {
    return ex(p.on(Mutant::CondFalseToTrue) ? condNode->p1 : condNode->p2);
  }

  // The head part of a conditional, application or type application, or null.
  static const ExprNode* headOf(const ExprNode* e) {
    // Null marks a term where the search for a head redex ends; these are exactly the kinds for
    // which isHnf holds.
    switch (e->kind) {
      case ExprKind::Cond:
      case ExprKind::Apply:
      case ExprKind::TApp: return ex(e->p0);
      case ExprKind::Con:
      case ExprKind::Var:
      case ExprKind::Lam:
      case ExprKind::BTrue:
      case ExprKind::BFalse:
      case ExprKind::TLam: return nullptr;
    }
    return nullptr;
  }

  // The contraction of e when e itself is a redex.
  template <class P>
  static std::optional<Expr> contract(P p, const ExprNode* e) {
    const ExprNode* h = headOf(e);
    if (h == nullptr) return std::nullopt;
    return contractWith(p, e, h);
  }

  template <class P>
  static std::optional<Expr> step(P p, const ExprNode* e) {
    // The path borrows nodes of e, which the caller has to keep alive during the call. For ((Lam t
    // b :@: x) :@: y) :@: z it holds the outer two applications, outermost first, when the redex
    // is found.
    std::vector<const ExprNode*> path;
    const ExprNode* cur = e;
    std::optional<Expr> r;
    while (!(r = contract(p, cur))) {
      const ExprNode* h = headOf(cur);
      if (h == nullptr) return std::nullopt;
      path.push_back(cur);
      cur = h;
    }
    // Rebuilds from the redex outwards, so the walk is in reverse; each enclosing node receives
    // the new term as its head.
    for (auto it = path.rbegin(); it != path.rend(); ++it) r = withHead(*it, std::move(*r));
    ++reductionCounters.steps;
    return r;
  }

  static bool canStep(const ExprNode* e) {
    // Takes no policy because faults change what a redex turns into, not which terms are redexes.
    // It must therefore accept the same pairs of node and head as contractWith.
    for (const ExprNode* h; (h = headOf(e)) != nullptr; e = h) {
      switch (e->kind) {
        case ExprKind::Cond:
          if (h->kind == ExprKind::BTrue || h->kind == ExprKind::BFalse) return true;
          break;
        case ExprKind::Apply:
          if (h->kind == ExprKind::Lam) return true;
          break;
        case ExprKind::TApp:
          if (h->kind == ExprKind::TLam) return true;
          break;
        default: break;
      }
    }
    return false;
  }

  template <class P>
  static Lazy<Expr> stepTrace(P p, Expr e) {
    // The starting term is given before any step, so a trace has at least one term. The policy and
    // the term are parameters by value because the coroutine may run on after its caller's
    // arguments are gone.
    for (;;) {
      co_yield e;
      platform::interruptionPoint();
      std::optional<Expr> next = step(p, e.node());
      if (!next) co_return;
      e = std::move(*next);
    }
  }

  // The structured trace: the trace of a head part, each term wrapped in the enclosing
  // nodes, followed by the trace of the contraction once the head's trace has ended.
  // The enclosing nodes are kept as a stack of frames, so that a continuation replaces
  // its frame instead of nesting: an endless trace runs in constant stack depth.
  template <class P>
  static Lazy<Expr> evalTrace(P p, Expr e) {
    std::vector<const ExprNode*> frames;  // enclosing nodes, outermost first
    // Runs in parallel with frames, one handle for each pointer. It is needed because cur moves
    // down to its own head, after which nothing else here need hold the enclosing node.
    std::vector<Expr> keep;               // owns the frame nodes
    Expr cur = std::move(e);
    for (;;) {
      // Goes down to a term without a head part, stacking each node passed. The rest of the loop
      // relies on cur having no head when it arrives there.
      for (const ExprNode* h; (h = headOf(cur.node())) != nullptr;) {
        frames.push_back(cur.node());
        keep.push_back(cur);
        cur = E(h);
      }
      {
        // Wraps a copy in all the frames for display; cur and the frames stay as they are, for use
        // when the trace resumes.
        Expr shown = cur;
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
          shown = withHead(*it, std::move(shown));
        co_yield shown;
      }
      platform::interruptionPoint();
      // Works outwards from the finished head. For (if T then Lam t b else u) :@: a, the Cond
      // frame contracts to the Lam and the application around it is shown next; then the Apply
      // frame meets that Lam and contracts in turn.
      for (;;) {
        if (frames.empty()) co_return;
        const ExprNode* f = frames.back();
        // Keeps f alive for the rest of this pass, since both contractWith and withHead read it
        // after its entry has left the stack.
        Expr owner = std::move(keep.back());
        frames.pop_back();
        keep.pop_back();
        std::optional<Expr> next = contractWith(p, f, cur.node());
        if (next) {
          ++reductionCounters.contractions;
          cur = std::move(*next);
          break;
        }
        // No redex here, so the frame with its reduced head becomes the finished head for the next
        // frame out.
        cur = withHead(f, std::move(cur));
      }
    }
  }

  // The contraction of the node f with its head part replaced by h, if that is a redex.
  template <class P>
  static std::optional<Expr> contractWith(P p, const ExprNode* f, const ExprNode* h) {
    // The head is passed separately because evalTrace reduces it without writing it back into f;
    // the child p0 of f may be out of date and is not read.
    switch (f->kind) {
      case ExprKind::Cond:
        if (h->kind == ExprKind::BTrue) return E(f->p1);
        if (h->kind == ExprKind::BFalse) return E(falseBranch(p, f));
        return std::nullopt;
      case ExprKind::Apply:
        // The argument goes in unreduced, which makes the evaluation call-by-name.
        if (h->kind == ExprKind::Lam) return beta(p, h, [&] { return E(f->p1); });
        return std::nullopt;
      case ExprKind::TApp:
        if (h->kind == ExprKind::TLam) return tbeta(p, h, ty(f->p1));
        return std::nullopt;
      default: return std::nullopt;
    }
  }

  // The parallel step of e: the very node e when nothing in it steps, which costs no count.
  template <class P>
  static Expr pstep(P p, const ExprNode* e) {
    const ExprNode* r = pstepChanged(p, e);
    return r == nullptr ? E(e) : Expr::adopt(r);
  }

  // The parallel step of e as a node whose reference the caller owns, or null when the step
  // gives e itself. Parts that do not step are passed on as null, so that the walk makes and
  // counts nothing for them, and goes into no part without a redex.
  // A term without a redex does not step, whatever the rules: that test is inline.
  template <class P>
  QUORVANE_ALWAYS_INLINE static const ExprNode* pstepChanged(P p, const ExprNode* e) {
    return e->hasRedex ? pstepRedexes(p, e) : nullptr;
  }
  template <class P>
  static const ExprNode* pstepRedexes(P p, const ExprNode* e) {
    if (stack::low()) return stack::onFresh([&] { return pstepRedexes(p, e); });
    ++reductionCounters.pstepNodes;
    using Owned = detail::Owned<ExprNode>;
    switch (e->kind) {
      case ExprKind::Con:
      case ExprKind::Var:
      case ExprKind::BTrue:
      case ExprKind::BFalse: return nullptr;
      case ExprKind::Lam: {
        const ExprNode* b = pstepChanged(p, ex(e->p1));
        if (b == nullptr) return nullptr;
        return detail::makeExpr(ExprKind::Lam, detail::retained(ty(e->p0)), b, nullptr);
      }
      case ExprKind::TLam: {
        const ExprNode* b = pstepChanged(p, ex(e->p0));
        if (b == nullptr) return nullptr;
        return detail::makeExpr(ExprKind::TLam, b, nullptr, nullptr);
      }
      case ExprKind::Apply: {
        Owned f(pstepChanged(p, ex(e->p0)));
        const ExprNode* fn = f ? f.get() : ex(e->p0);
        if (fn->kind == ExprKind::Lam)
          return changedFrom(e, beta(p, fn, [&] { return pstep(p, ex(e->p1)); }));
        Owned a(pstepChanged(p, ex(e->p1)));
        if (!f && !a) return nullptr;
        const ExprNode* f1 = orShared(f, e->p0);
        return detail::makeExpr(ExprKind::Apply, f1, orShared(a, e->p1), nullptr);
      }
      case ExprKind::Cond: {
        Owned d(pstepChanged(p, ex(e->p0)));
        const ExprNode* dn = d ? d.get() : ex(e->p0);
        if (dn->kind == ExprKind::BTrue) return changedFrom(e, pstep(p, ex(e->p1)));
        if (dn->kind == ExprKind::BFalse) return changedFrom(e, pstep(p, falseBranch(p, e)));
        Owned t(pstepChanged(p, ex(e->p1)));
        Owned u(pstepChanged(p, ex(e->p2)));
        if (!d && !t && !u) return nullptr;
        const ExprNode* d1 = orShared(d, e->p0);
        const ExprNode* t1 = orShared(t, e->p1);
        return detail::makeExpr(ExprKind::Cond, d1, t1, orShared(u, e->p2));
      }
      case ExprKind::TApp: {
        Owned f(pstepChanged(p, ex(e->p0)));
        const ExprNode* fn = f ? f.get() : ex(e->p0);
        if (fn->kind == ExprKind::TLam) return changedFrom(e, tbeta(p, fn, ty(e->p1)));
        if (!f) return nullptr;
        return detail::makeExpr(ExprKind::TApp, f.give(), detail::retained(ty(e->p1)), nullptr);
      }
    }
    return nullptr;
  }

  // The reference to a part that changed, or a new one to the part it leaves as it was.
  static const ExprNode* orShared(detail::Owned<ExprNode>& changed, const void* part) {
    return changed ? changed.give() : detail::retained(ex(part));
  }

  // r as pstepChanged gives it for e: null when r is e itself, r's reference otherwise.
  static const ExprNode* changedFrom(const ExprNode* e, Expr r) {
    if (r.node() == e) return nullptr;
    return r.take();
  }

  template <class P>
  static Expr peval(P p, Expr e) {
    for (;;) {
      platform::interruptionPoint();
      Expr next = pstep(p, e.node());
      // Compares the terms rather than asking whether anything was contracted. A term that
      // contracts to an equal term, such as Lam t (Var 0 :@: Var 0) applied to itself, therefore
      // ends here, while its step trace goes on repeating it.
      if (next == e) return e;
      e = std::move(next);
    }
  }

  // ----- measures -------------------------------------------------------------------------

  static bool isHnf(const ExprNode* e) {
    // Judges by the outermost kind alone. A stuck term such as Var 0 :@: Con is not a head normal
    // form, although it cannot step.
    return e->kind != ExprKind::Apply && e->kind != ExprKind::Cond && e->kind != ExprKind::TApp;
  }

  static void vars(const ExprNode* e, std::vector<std::int64_t>& out) {
    if (stack::low()) return stack::onFresh([&] { vars(e, out); });
    switch (e->kind) {
      case ExprKind::Con:
      case ExprKind::BTrue:
      case ExprKind::BFalse: return;
      case ExprKind::Var: out.push_back(e->index); return;
      case ExprKind::Lam: vars(ex(e->p1), out); return;
      case ExprKind::Apply: vars(ex(e->p0), out), vars(ex(e->p1), out); return;
      case ExprKind::Cond: vars(ex(e->p0), out), vars(ex(e->p1), out), vars(ex(e->p2), out); return;
      case ExprKind::TLam:
      case ExprKind::TApp: vars(ex(e->p0), out); return;
    }
  }

  // Counts that wrap like the 64-bit integers they are.
  static std::int64_t lambdas(const ExprNode* e) {
    if (stack::low()) return stack::onFresh([&] { return lambdas(e); });
    switch (e->kind) {
      case ExprKind::Con:
      case ExprKind::Var:
      case ExprKind::BTrue:
      case ExprKind::BFalse: return 0;
      case ExprKind::Lam: return inc(lambdas(ex(e->p1)));
      case ExprKind::Apply: return add(lambdas(ex(e->p0)), lambdas(ex(e->p1)));
      case ExprKind::Cond:
        return add(add(lambdas(ex(e->p0)), lambdas(ex(e->p1))), lambdas(ex(e->p2)));
      case ExprKind::TLam:
      case ExprKind::TApp: return lambdas(ex(e->p0));
    }
    return 0;
  }

  static std::int64_t size(const ExprNode* e) {
    if (stack::low()) return stack::onFresh([&] { return size(e); });
    switch (e->kind) {
      case ExprKind::Con:
      case ExprKind::Var:
      case ExprKind::BTrue:
      case ExprKind::BFalse: return 1;
      case ExprKind::Lam: return inc(size(ex(e->p1)));
      case ExprKind::Apply: return inc(add(size(ex(e->p0)), size(ex(e->p1))));
      case ExprKind::Cond: return inc(add(add(size(ex(e->p0)), size(ex(e->p1))), size(ex(e->p2))));
      case ExprKind::TLam:
      case ExprKind::TApp: return inc(size(ex(e->p0)));
    }
    return 1;
  }

  static std::int64_t add(std::int64_t a, std::int64_t b) { return platform::wrapAdd(a, b); }

  // ----- printer --------------------------------------------------------------------------

  // Context levels: 0 Outer, 1 App, 2 Inner.
  static void showType(std::string& out, int level, const TypeNode* t) {
    if (stack::low()) return stack::onFresh([&] { showType(out, level, t); });
    switch (t->kind) {
      case TypeKind::Base: out += "()"; return;
      case TypeKind::TBool: out += "B"; return;
      case TypeKind::TVar: out += std::to_string(t->index); return;
      case TypeKind::Arrow: {
        const bool wrap = 1 < level;
        if (wrap) out += '(';
        showType(out, 2, t->a);
        out += "->";
        showType(out, 1, t->b);
        if (wrap) out += ')';
        return;
      }
      case TypeKind::ForAll: {
        const bool wrap = 0 < level;
        if (wrap) out += '(';
        out += "forall ";
        showType(out, 0, t->a);
        if (wrap) out += ')';
        return;
      }
    }
  }

  static void showExpr(std::string& out, int level, const ExprNode* e) {
    if (stack::low()) return stack::onFresh([&] { showExpr(out, level, e); });
    switch (e->kind) {
      case ExprKind::Con: out += "#"; return;
      case ExprKind::Var: out += std::to_string(e->index); return;
      case ExprKind::BTrue: out += "T"; return;
      case ExprKind::BFalse: out += "F"; return;
      case ExprKind::Lam: {
        const bool wrap = 0 < level;
        if (wrap) out += '(';
        out += "lam ";
        showType(out, 0, ty(e->p0));
        out += ". ";
        showExpr(out, 0, ex(e->p1));
        if (wrap) out += ')';
        return;
      }
      case ExprKind::Apply: {
        const bool wrap = 1 < level;
        if (wrap) out += '(';
        showExpr(out, 1, ex(e->p0));
        out += ' ';
        showExpr(out, 2, ex(e->p1));
        if (wrap) out += ')';
        return;
      }
      case ExprKind::Cond:
        // Own level Inner: never wrapped.
        out += "if ";
        showExpr(out, 0, ex(e->p0));
        out += " then ";
        showExpr(out, 0, ex(e->p1));
        out += " else ";
        showExpr(out, 0, ex(e->p2));
        return;
      case ExprKind::TLam: {
        const bool wrap = 0 < level;
        if (wrap) out += '(';
        out += "Lam. ";
        showExpr(out, 0, ex(e->p0));
        if (wrap) out += ')';
        return;
      }
      case ExprKind::TApp: {
        const bool wrap = 1 < level;
        if (wrap) out += '(';
        showExpr(out, 1, ex(e->p0));
        out += " [";
        showType(out, 0, ty(e->p1));
        out += ']';
        if (wrap) out += ')';
        return;
      }
    }
  }

  static void rnf(const TypeNode* t) {
    if (stack::low()) return stack::onFresh([&] { rnf(t); });
    switch (t->kind) {
      case TypeKind::Base:
      case TypeKind::TBool:
      case TypeKind::TVar: return;
      case TypeKind::Arrow: rnf(t->a), rnf(t->b); return;
      case TypeKind::ForAll: rnf(t->a); return;
    }
  }
  static void rnf(const ExprNode* e) {
    if (stack::low()) return stack::onFresh([&] { rnf(e); });
    switch (e->kind) {
      case ExprKind::Con:
      case ExprKind::Var:
      case ExprKind::BTrue:
      case ExprKind::BFalse: return;
      case ExprKind::Lam: rnf(ty(e->p0)), rnf(ex(e->p1)); return;
      case ExprKind::Apply: rnf(ex(e->p0)), rnf(ex(e->p1)); return;
      case ExprKind::Cond: rnf(ex(e->p0)), rnf(ex(e->p1)), rnf(ex(e->p2)); return;
      case ExprKind::TLam: rnf(ex(e->p0)); return;
      case ExprKind::TApp: rnf(ex(e->p0)), rnf(ty(e->p1)); return;
    }
  }
};

}  // namespace core
}  // namespace quorvane::calculus
