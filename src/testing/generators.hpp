#pragma once
// Random types and well-typed terms, written once over the calculus.
//
// Each generator is a function of a random state and returns its value; it consumes the
// state exactly as the engine's combinators would: a sequencing of two draws runs the
// first at the left half of a split and the rest at the right half, a mapping runs at the
// state unsplit, `elements` draws from the left half, `oneof`/`frequency` draw the choice
// from the left half and run the pick at the right half. A chain whose result is built from
// its draws ends with a pure return, which wastes one split level, as it does in the engine.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "calculus/drafts.hpp"
#include "quorvane/check/gen.hpp"
#include "testing/calculus.hpp"

namespace quorvane::testing {

using check::SMGen;
namespace stack = platform::stack;

template <class Tag>
struct Generators {
  using C = calculus::core::Calc<Tag>;
  using Type = BasicType<Tag>;
  using Expr = BasicExpr<Tag>;
  using OptExpr = std::optional<Expr>;
  using OptType = std::optional<Type>;
  using TypeNode = detail::TypeNode;

  // ----- types ----------------------------------------------------------------------------

  static Type arbType(SMGen g, std::int64_t k, std::int64_t n) {
    return Type::adopt(arbTypeNode(g, k, n));
  }

  // The draws below pass the nodes they make on as owned references, so that what one level
  // makes and the next takes over needs no counting in between.
  using OwnedType = detail::Owned<TypeNode>;
  using OwnedExpr = detail::Owned<detail::ExprNode>;

  // A drawn type as a node whose reference the caller owns. The node is returned bare, which
  // keeps it in a register; the one draw that holds a node while it makes another releases it
  // when that throws. Under a draft scope every node it makes is a draft or static.
  static const TypeNode* arbTypeNode(SMGen g, std::int64_t k, std::int64_t n) {
    // A chain of ForAlls is drawn in a loop, its nodes made around the body at the end.
    std::int64_t forAlls = 0;
    const TypeNode* body;
    for (;;) {
      if (n <= 0) {  // negative sizes are treated as 0, so that every draw ends
        body = arbType0(g, k);
        break;
      }
      const std::size_t i = check::oneofIndex(g, 3);
      // The pick runs at the right half of g.
      if (i == 0) {
        body = arbTypeAt([g] { return check::splitRight(g); }, k, 0);
        break;
      }
      const SMGen h = check::splitRight(g);
      if (i == 1) {
        // do a <- arb k (n div 6); b <- arb k (n div 4); return (a :-> b)
        OwnedType a(arbTypeAt([h] { return check::splitLeft(h); }, k, n / 6));
        const TypeNode* b =
            arbTypeAt([h] { return check::splitLeft(check::splitRight(h)); }, k, n / 4);
        body = detail::arrowNode<true>(a.give(), b);
        break;
      }
      // ForAll <$> arb (k + 1) (n - 1), at h
      ++forAlls;
      g = h, k = calculus::core::inc(k), n = n - 1;
    }
    for (; forAlls > 0; --forAlls) body = detail::forAllNode<true>(body);
    return body;
  }

  // Size 0: Base, TVar 0, ..., TVar (k - 1), only Base when k is not positive.
  QUORVANE_ALWAYS_INLINE static const TypeNode* arbType0(SMGen g, std::int64_t k) {
    const std::size_t vars = k > 0 ? static_cast<std::size_t>(k) : 0;
    const std::size_t i = check::elementsPick(g, vars + 1);
    return i == 0 ? &detail::kBaseNode : detail::tvarNode(static_cast<std::int64_t>(i - 1));
  }

  // arbType at the state that at() makes, made only for a draw that needs it: with no type
  // variable in scope, size 0 gives Base without a draw. Size 0 is drawn without a call.
  template <class At>
  QUORVANE_ALWAYS_INLINE static const TypeNode* arbTypeAt(At at, std::int64_t k, std::int64_t n) {
    if (n <= 0) return k <= 0 ? &detail::kBaseNode : arbType0(at(), k);
    return arbTypeNode(at(), k, n);
  }

  // Every node records whether a TVar occurs in it.
  static bool hasTVars(const Type& t) { return t.node()->hasTVar; }

  static bool isClosed_(std::int64_t d, const detail::TypeNode* t) {
    // The recorded bound answers for every cut-off far from the wrap-around of the indices.
    if (t->bound != detail::boundUnknown && d >= 0 && d < (std::int64_t{1} << 62))
      return t->bound <= d;
    return isClosedWalk(d, t);
  }
  static bool isClosedWalk(std::int64_t d, const detail::TypeNode* t) {
    if (stack::low()) return stack::onFresh([&] { return isClosedWalk(d, t); });
    switch (t->kind) {
      case TypeKind::Base:
      case TypeKind::TBool: return true;
      case TypeKind::Arrow: return isClosed_(d, t->a) && isClosed_(d, t->b);
      case TypeKind::TVar: return t->index < d;
      case TypeKind::ForAll: return isClosed_(calculus::core::inc(d), t->a);
    }
    return true;
  }

  // The chosen part of t, borrowed from it, or null when there is none.
  static const TypeNode* fetchSubNode(SMGen g, const TypeNode* t) {
    if (stack::low()) return stack::onFresh([&] { return fetchSubNode(g, t); });
    const std::size_t children = t->kind == TypeKind::Arrow    ? 2
                                 : t->kind == TypeKind::ForAll ? 1
                                                               : 0;
    const bool closed = isClosed_(0, t);
    const std::size_t total = children + (closed ? 1 : 0);
    if (total == 0) return nullptr;  // oneofMaybe of an empty list
    // The pick's state is made only for a pick that draws.
    std::size_t i = check::oneofIndex(g, total);
    if (closed) {
      if (i == 0) return t;
      --i;
    }
    const SMGen h = check::splitRight(g);
    if (t->kind == TypeKind::Arrow) return fetchSubNode(h, i == 0 ? t->a : t->b);
    return fetchSubNode(h, t->a);
  }
  static OptType fetchSubType(SMGen g, const Type& t) {
    const TypeNode* sub = fetchSubNode(g, t.node());
    if (sub == nullptr) return std::nullopt;
    return Type::borrow(sub);
  }

  // replaceSubType as a node whose reference the caller owns.
  static const TypeNode* replaceSubNode(SMGen g, std::int64_t n, const TypeNode* tsub,
                                        const TypeNode* t) {
    if (stack::low()) return stack::onFresh([&] { return replaceSubNode(g, n, tsub, t); });
    const bool equal = detail::sameType(tsub, t);
    const bool arrow = t->kind == TypeKind::Arrow;
    const bool forAll = t->kind == TypeKind::ForAll && detail::sameType(t->a, tsub);
    const std::size_t total = 1 + (equal ? 1 : 0) + (arrow ? 1 : 0) + (forAll ? 1 : 0);
    std::size_t i = check::oneofIndex(g, total);
    if (i == 0) return detail::retained(t);
    if (equal && --i == 0) return detail::tvarNode(n);
    const SMGen h = check::splitRight(g);
    if (arrow) {
      // do a <- replace a; b <- replace b; return (a :-> b)
      const auto [l, r] = check::splitSMGen(h);
      OwnedType a(replaceSubNode(l, n, tsub, t->a));
      const TypeNode* b = replaceSubNode(check::splitLeft(r), n, tsub, t->b);
      return detail::arrowNode(a.give(), b);
    }
    // do b <- replace (n + 1) body; return (ForAll b)
    return detail::forAllNode(
        replaceSubNode(check::splitLeft(h), calculus::core::inc(n), tsub, t->a));
  }
  static Type replaceSubType(SMGen g, std::int64_t n, const Type& tsub, const Type& t) {
    return Type::adopt(replaceSubNode(g, n, tsub.node(), t.node()));
  }

  // A draw of genT1T2: ForAll t1 as an owned node, and tsub borrowed from the lifted type it
  // was fetched from, which the draw holds; tsub is null when there is none.
  struct T1T2 {
    Type lifted;
    const TypeNode* tsub = nullptr;
    OwnedType forAllT1;
  };
  static T1T2 drawT1T2(SMGen g, const TypeNode* t) {
    // Lifting leaves a closed type as it is.
    T1T2 d{t->bound == 0 ? Type::borrow(t) : C::liftType(calculus::NoFaults{}, 0, t), nullptr,
           OwnedType()};
    d.tsub = fetchSubNode(check::splitLeft(g), d.lifted.node());
    if (d.tsub == nullptr) return d;
    d.forAllT1 = OwnedType(detail::forAllNode(
        replaceSubNode(check::splitLeft(check::splitRight(g)), 0, d.tsub, d.lifted.node())));
    return d;
  }
  static std::optional<std::pair<Type, Type>> genT1T2(SMGen g, const Type& t) {
    T1T2 d = drawT1T2(g, t.node());
    if (d.tsub == nullptr) return std::nullopt;
    return std::pair<Type, Type>(Type::adopt(d.forAllT1.give()), Type::borrow(d.tsub));
  }

  // ----- terms ----------------------------------------------------------------------------
  //
  // The term generators read types through borrowed node pointers: every type they look at
  // is owned by the caller's goal, by a context entry of an enclosing level or by a local of
  // an enclosing frame, all of which outlive the draw below them. A draw returns the node it
  // made, whose reference the caller owns, or null when it gives no term. Each draw runs under
  // a draft scope of its own (see kept), so that the nodes it makes and drops cost no counting.

  // Whether the lifting rules of P leave closed types unchanged, as the reference rules do.
  template <class P>
  static bool liftKeepsClosed(const P& p) {
    return !p.on(calculus::Mutant::LiftTypeTVar) && !p.on(calculus::Mutant::LiftTypeForAll);
  }

  // A typing context with the type of Var 0 at the back, and how many of its entries a lift
  // may change: a type without a type variable never changes, nor does a closed one when the
  // lifting rules keep closed types.
  struct Context {
    std::vector<const TypeNode*> types;
    std::size_t open = 0;
    bool keepsClosed = true;
    // Without a branch: whether an entry changes is as unforeseeable as the entry.
    bool keeps(const TypeNode* t) const noexcept {
      const unsigned closed = static_cast<unsigned>(keepsClosed & (t->bound == 0));
      return static_cast<bool>(static_cast<unsigned>(!t->hasTVar) | closed);
    }
    void push(const TypeNode* t) {
      types.push_back(t);
      open += keeps(t) ? 0 : 1;
    }
    void pop() noexcept {
      open -= keeps(types.back()) ? 0 : 1;
      types.pop_back();
    }
    void reset(bool keepsClosedTypes) noexcept {
      types.clear(), open = 0, keepsClosed = keepsClosedTypes;
    }
  };

  // The candidate argument types of an application with result t: for each context type,
  // in context order, the argument before the first suffix of its arrow chain equal to t.
  static std::vector<Type> zandrel(const std::vector<Type>& ctxFront, const Type& t) {
    std::vector<const TypeNode*> found;
    for (const Type& x : ctxFront) zandrelOne(x.node(), t.node(), found);
    std::vector<Type> out;
    for (const TypeNode* a : found) out.push_back(Type::borrow(a));
    return out;
  }
  static void zandrelOne(const TypeNode* n, const TypeNode* t, std::vector<const TypeNode*>& out) {
    while (n->kind == TypeKind::Arrow) {
      if (detail::sameType(n->b, t)) {
        out.push_back(n->a);
        return;
      }
      n = n->b;
    }
  }

  // The size-0 choice at the state that at() gives; it is asked for only when a draw needs
  // it, which the one-candidate and no-candidate choices never do.
  template <class P, class At>
  QUORVANE_ALWAYS_INLINE static const detail::ExprNode* arbExpr0(const P& p, At at, std::int64_t k,
                                                                 Context& ctx, const TypeNode* t) {
    // Candidates in order: Con, each matching Var (ascending index), Lam, TLam.
    const bool base = t->kind == TypeKind::Base;
    const std::vector<const TypeNode*>& types = ctx.types;
    std::size_t vars = 0;
    for (const TypeNode* x : types) vars += detail::sameType(x, t) ? 1 : 0;
    const bool arrow = t->kind == TypeKind::Arrow;
    const bool forAll = t->kind == TypeKind::ForAll;
    const std::size_t total = (base ? 1 : 0) + vars + (arrow ? 1 : 0) + (forAll ? 1 : 0);
    if (total == 0) return nullptr;
    std::size_t i = total == 1 ? 0 : check::oneofIndex(at(), total);
    if (base && i-- == 0) return &detail::kConNode;
    if (i < vars) {
      for (std::size_t j = types.size(), idx = 0; j-- > 0; ++idx)
        if (detail::sameType(types[j], t) && i-- == 0)
          return detail::varNode(static_cast<std::int64_t>(idx));
    }
    if (arrow) return lamOver(p, check::splitRight(at()), k, ctx, t, 0);
    return tlamOver(p, check::splitRight(at()), k, ctx, t, 0);
  }

  static const detail::ExprNode* node(calculus::ExprKind kind, const void* p0, const void* p1) {
    return detail::exprNode(kind, p0, p1);
  }

  // Lam a mapped over a term of the result type with a in front of the context.
  template <class P>
  static const detail::ExprNode* lamOver(const P& p, SMGen h, std::int64_t k, Context& ctx,
                                         const TypeNode* t, std::int64_t n) {
    // A draw follows its goal type's binders down as deep as they go (at size 0 a function
    // goal without a matching variable has only this candidate), on fresh stack segments when
    // the goal is deep; the other recursions of the draw shrink their size.
    if (stack::low()) return stack::onFresh([&] { return lamOver(p, h, k, ctx, t, n); });
    ctx.push(t->a);
    const detail::ExprNode* b = arbExpr(p, h, k, ctx, t->b, n);
    ctx.pop();
    if (b == nullptr) return nullptr;
    return node(calculus::ExprKind::Lam, detail::retained(t->a), b);
  }

  // TLam mapped over a term of the body type with one more type variable in scope.
  template <class P>
  static const detail::ExprNode* tlamOver(const P& p, SMGen h, std::int64_t k, Context& ctx,
                                          const TypeNode* t, std::int64_t n) {
    if (stack::low()) return stack::onFresh([&] { return tlamOver(p, h, k, ctx, t, n); });
    if (ctx.open == 0) {
      const detail::ExprNode* b = arbExpr(p, h, calculus::core::inc(k), ctx, t->a, n);
      if (b == nullptr) return nullptr;
      return node(calculus::ExprKind::TLam, b, nullptr);
    }
    // The lifted context and the lifted types it points to come from a per-thread stock, so
    // that their storage is reused; entries that a lift keeps are shared unlifted.
    struct Lifted {
      Context ctx;
      std::vector<Type> owned;
    };
    thread_local std::vector<Lifted> stock;
    Lifted lifted;
    if (!stock.empty()) {
      lifted = std::move(stock.back());
      stock.pop_back();
    }
    lifted.ctx.reset(ctx.keepsClosed);
    for (const TypeNode* x : ctx.types) {
      if (ctx.keeps(x)) {
        lifted.ctx.push(x);
        continue;
      }
      lifted.owned.push_back(C::liftType(p, 0, x));
      lifted.ctx.push(lifted.owned.back().node());
    }
    OwnedExpr b(arbExpr(p, h, calculus::core::inc(k), lifted.ctx, t->a, n));
    lifted.ctx.reset(true);
    lifted.owned.clear();
    stock.push_back(std::move(lifted));
    if (!b) return nullptr;
    return node(calculus::ExprKind::TLam, b.give(), nullptr);
  }

  template <class P>
  QUORVANE_ALWAYS_INLINE static const detail::ExprNode* arbExpr(const P& p, SMGen g, std::int64_t k,
                                                                Context& ctx, const TypeNode* t,
                                                                std::int64_t n) {
    // Negative sizes draw as size 0.
    if (n <= 0)
      return arbExpr0(
          p, [g] { return g; }, k, ctx, t);
    // The weighted alternatives, in order: size 0, Lam (arrow goals), TLam (ForAll goals),
    // application, type application, given to frequency's draw as the running totals of their
    // weights. The table of three repeats its total as a fourth, which no draw exceeds.
    enum Entry { Size0, LamE, TLamE, AppE, TAppE };
    static constexpr Entry arrowEntries[] = {Size0, LamE, AppE, TAppE};
    static constexpr Entry forAllEntries[] = {Size0, TLamE, AppE, TAppE};
    static constexpr Entry otherEntries[] = {Size0, AppE, TAppE, Size0};
    using Running = std::array<std::int64_t, 4>;
    static constexpr auto running = [](Running w) {
      for (std::size_t j = 1; j < w.size(); ++j) w[j] += w[j - 1];
      return w;
    };
    static constexpr Running arrowRunning = running({6, 8, 8, 4});
    static constexpr Running forAllRunning = running({6, 4, 8, 4});
    static constexpr Running otherRunning = running({6, 8, 4, 0});
    const bool arrow = t->kind == TypeKind::Arrow;
    const bool forAll = t->kind == TypeKind::ForAll;
    const Entry* entries = arrow ? arrowEntries : forAll ? forAllEntries : otherEntries;
    const std::size_t i = check::frequencyIndexRunning(g, arrow    ? arrowRunning
                                                          : forAll ? forAllRunning
                                                                   : otherRunning);
    if (entries[i] == Size0)
      return arbExpr0(
          p, [g] { return check::splitRight(g); }, k, ctx, t);
    const SMGen h = check::splitRight(g);
    switch (entries[i]) {
      case Size0: break;
      case LamE: return lamOver(p, h, k, ctx, t, n - 1);
      case TLamE: return tlamOver(p, h, k, ctx, t, n - 1);
      case AppE: return application(p, h, k, ctx, t, n);
      case TAppE: return typeApplication(p, h, k, ctx, t, n);
    }
    return nullptr;
  }

  // arbExpr at the state that at() makes, made only for a draw that needs it (see arbExpr0).
  template <class P, class At>
  QUORVANE_ALWAYS_INLINE static const detail::ExprNode* arbExprAt(const P& p, At at, std::int64_t k,
                                                                  Context& ctx, const TypeNode* t,
                                                                  std::int64_t n) {
    if (n <= 0) return arbExpr0(p, at, k, ctx, t);  // negative sizes as 0
    return arbExpr(p, at(), k, ctx, t, n);
  }

  // do fresh <- arbType k 10; targ <- elements (nub (zandrel ctx t ++ [fresh]));
  //    f <- arb (targ :-> t) (n div 2); a <- arb targ (n div 2); return (f :@: a)
  template <class P>
  static const detail::ExprNode* application(const P& p, SMGen g, std::int64_t k, Context& ctx,
                                             const TypeNode* t, std::int64_t n) {
    const SMGen r1 = check::splitRight(g);
    const SMGen r2 = check::splitRight(r1);
    const OwnedType fresh(arbTypeNode(check::splitLeft(g), k, 10));
    // The candidates live only until one is chosen, before any recursion, so one buffer per
    // thread serves every level.
    thread_local std::vector<const TypeNode*> cands;
    cands.clear();
    for (std::size_t j = ctx.types.size(); j-- > 0;) zandrelOne(ctx.types[j], t, cands);
    cands.push_back(fresh.get());
    std::size_t distinct = 0;
    for (std::size_t j = 0; j < cands.size(); ++j) {
      bool seen = false;
      for (std::size_t q = 0; q < distinct && !seen; ++q)
        seen = detail::sameType(cands[q], cands[j]);
      if (!seen) cands[distinct++] = cands[j];
    }
    const TypeNode* targ = cands[check::elementsPick(check::splitLeft(r1), distinct)];
    cands.clear();
    const OwnedType goal(detail::arrowNode(detail::retained(targ), detail::retained(t)));
    OwnedExpr f(arbExpr(p, check::splitLeft(r2), k, ctx, goal.get(), n / 2));
    if (!f) return nullptr;
    const detail::ExprNode* a = arbExprAt(
        p, [r2] { return check::splitLeft(check::splitRight(r2)); }, k, ctx, targ, n / 2);
    if (a == nullptr) return nullptr;
    return node(calculus::ExprKind::Apply, f.give(), a);
  }

  // do (t1, tsub) <- genT1T2 t; e <- arb (ForAll t1) (n - 1); return (TApp e tsub)
  template <class P>
  static const detail::ExprNode* typeApplication(const P& p, SMGen g, std::int64_t k, Context& ctx,
                                                 const TypeNode* t, std::int64_t n) {
    const T1T2 d = drawT1T2(check::splitLeft(g), t);
    if (d.tsub == nullptr) return nullptr;
    const detail::ExprNode* e =
        arbExpr(p, check::splitLeft(check::splitRight(g)), k, ctx, d.forAllT1.get(), n - 1);
    if (e == nullptr) return nullptr;
    return node(calculus::ExprKind::TApp, e, detail::retained(d.tsub));
  }

  // The nodes of a draw are drafts (see DraftScope): the term that draw() returns is kept as
  // the scope closes, once the draw's own holders of its drafts are gone, and adopted only
  // then; the rest goes with the scope.
  template <class Draw>
  static OptExpr kept(Draw draw) {
    const detail::ExprNode* e;
    {
      detail::DraftScope drafts;
      const OwnedExpr drawn(draw());
      e = drawn ? drafts.keep(drawn.get()) : nullptr;
    }
    if (e == nullptr) return std::nullopt;
    return Expr::adopt(e);
  }

  // A term of type t in a context given as a list with the type of Var 0 at the back.
  template <class P>
  static OptExpr arbExpr(const P& p, SMGen g, std::int64_t k, const std::vector<Type>& ctxBack,
                         const Type& t, std::int64_t n) {
    return kept([&] {
      Context ctx;
      ctx.reset(liftKeepsClosed(p));
      for (const Type& x : ctxBack) ctx.push(x.node());
      return arbExpr(p, g, k, ctx, t.node(), n);
    });
  }

  // do t <- arbType 0 n; arbExpr 0 [] t n
  template <class P>
  static OptExpr genExpr(const P& p, SMGen g, std::int64_t n) {
    return kept([&] {
      const auto [l, r] = check::splitSMGen(g);
      const OwnedType t(arbTypeNode(l, 0, n));
      // The context grows and shrinks in place during the draw; one per thread keeps its
      // storage.
      thread_local Context ctx;
      ctx.reset(liftKeepsClosed(p));
      return arbExpr(p, r, 0, ctx, t.get(), n);
    });
  }
};

}  // namespace quorvane::testing
