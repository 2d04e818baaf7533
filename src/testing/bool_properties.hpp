/*
 * Tests how a term evaluates through yes-or-no questions, under rules picked at each call by a
 * fault policy. The trace properties start a stepTrace or an evalTrace and hand it to a helper
 * that finds the last term, looks for equal neighbours or compares two prefixes. The Same
 * properties run one calculus twice, with the given policy and with the one from referenceOf. No
 * state is kept between calls.
 */
#pragma once
// The boolean properties, written once over the calculus and its fault policy.
//
// Traces are read as streams: a whole-trace property keeps only the current term (and its
// successor for the neighbour checks), and the prefix comparisons read at most 100 terms.

#include <cstdint>
#include <optional>

#include "testing/calculus.hpp"

namespace quorvane::testing {

/// The policy that gives the reference behaviour in the calculus of policy P.
constexpr calculus::NoFaults referenceOf(calculus::NoFaults) { return {}; }
// Faults names its mutant at run time, so the reference is the same type holding NoMutant, and
// both runs of a comparison go through the same calculus.
inline calculus::Faults referenceOf(calculus::Faults) {
  return calculus::Faults{calculus::Mutant::NoMutant};
}

template <class Tag>
struct BoolProperties {
  using C = calculus::core::Calc<Tag>;
  using Expr = BasicExpr<Tag>;
  using Type = BasicType<Tag>;

  static std::optional<Type> typeOf(const Expr& e) { return C::typeOf(e.node()); }

  // The last term of a trace.
  template <class Trace>
  static Expr last(Trace trace) {
    // The trace must give at least one term, because the optional is read without a test at the
    // end.
    std::optional<Expr> out;
    for (const Expr& x : trace) out = x;
    return std::move(*out);
  }

  // No two neighbouring terms are equal.
  template <class Trace>
  static bool noEqualNeighbours(Trace trace) {
    // A trace of one term passes, as there is no pair to compare.
    std::optional<Expr> previous;
    for (const Expr& x : trace) {
      if (previous && *previous == x) return false;
      previous = x;
    }
    return true;
  }

  // The prefixes of at most 100 terms are equal.
  template <class Trace>
  static bool samePrefix(Trace a, Trace b) {
    auto i = a.begin();
    auto j = b.begin();
    for (int read = 0; read < 100; ++read) {
      // Traces of 3 and 4 terms that agree on the first 3 fail at read = 3, where just one has
      // ended. Two that agree on 100 terms pass whatever follows.
      const bool endA = i == a.end(), endB = j == b.end();
      if (endA || endB) return endA == endB;
      if (!(*i == *j)) return false;
      if (read + 1 == 100) break;  // never produce the 101st term
      ++i, ++j;
    }
    return true;
  }

  template <class P>
  static bool prop_normalform(const P& p, const Expr& e) {
    return C::isHnf(last(C::evalTrace(p, e)).node());
  }
  template <class P>
  static bool prop_normalform_(const P& p, const Expr& e) {
    return C::isHnf(last(C::stepTrace(p, e)).node());
  }
  // Typing takes no policy, so a mutant's terms are judged by the same typing rules as the
  // reference's.
  static bool prop_wellTyped(const Expr& e) { return typeOf(e).has_value(); }
  template <class P>
  static bool prop_evalMakesProgress(const P& p, const Expr& e) {
    return noEqualNeighbours(C::evalTrace(p, e));
  }
  template <class P>
  static bool prop_stepMakesProgress(const P& p, const Expr& e) {
    return noEqualNeighbours(C::stepTrace(p, e));
  }
  template <class P>
  static bool prop_evalShort(const P& p, const Expr& e) {
    std::uint64_t count = 0;
    for (const Expr& x : C::evalTrace(p, e)) {
      (void)x;
      ++count;
    }
    // Terms are counted, not steps: a trace of 99 terms passes and one of 100 fails.
    return count < 100;
  }
  template <class P>
  static bool prop_bigSmallStep(const P& p, const Expr& e) {
    const Expr small = last(C::stepTrace(p, e));
    const Expr big = last(C::evalTrace(p, e));
    return small == big;
  }
  // Judged from the term alone, without asking step, so that prop_hnfNoStep and prop_progress can
  // hold step against a separate answer. Together they demand that step gives a term exactly when
  // isHnf is false.
  static bool isReducible(const Expr& e) { return !C::isHnf(e.node()); }
  template <class P>
  static bool prop_hnfNoStep(const P& p, const Expr& e) {
    return isReducible(e) || !C::step(p, e.node()).has_value();
  }
  template <class P>
  static bool prop_evalNoMoreSteps(const P& p, const Expr& e) {
    // The temporary from last lives until the full expression ends, so its node stays valid while
    // step reads it.
    return !C::step(p, last(C::evalTrace(p, e)).node()).has_value();
  }
  template <class P>
  static bool prop_progress(const P& p, const Expr& e) {
    return !isReducible(e) || C::step(p, e.node()).has_value();
  }
  template <class P>
  static bool prop_evalSame(const P& p, const Expr& e) {
    return samePrefix(C::evalTrace(p, e), C::evalTrace(referenceOf(p), e));
  }
  template <class P>
  static bool prop_pevalSame(const P& p, const Expr& e) {
    const Expr a = C::peval(p, e);
    return a == C::peval(referenceOf(p), e);
  }
  template <class P>
  static bool prop_PSame(const P& p, const Expr& e) {
    const Expr a = C::pstep(p, e.node());
    return a == C::pstep(referenceOf(p), e.node());
  }
  template <class P>
  static bool prop_evalStepSame(const P& p, const Expr& e) {
    return samePrefix(C::stepTrace(p, e), C::stepTrace(referenceOf(p), e));
  }

  // (Lam t1 (Lam t2 b)) :@: (Lam t3 c)
  static bool hasShape(const detail::ExprNode* e) {
    // Only for an Apply node, whose p0 is the function and p1 the argument.
    const auto* f = calculus::core::ex(e->p0);
    const auto* a = calculus::core::ex(e->p1);
    // The kind of f must be tested before its p1 is read: that is the body in a Lam, but null in a
    // TLam and a type in a TApp.
    return f->kind == ExprKind::Lam && calculus::core::ex(f->p1)->kind == ExprKind::Lam &&
           a->kind == ExprKind::Lam;
  }
  static bool noShape(const detail::ExprNode* e) {
    using calculus::core::ex;
    switch (e->kind) {
      case ExprKind::Con:
      case ExprKind::Var:
      case ExprKind::BTrue:
      case ExprKind::BFalse: return true;
      case ExprKind::Apply: return !hasShape(e) && noShape(ex(e->p0)) && noShape(ex(e->p1));
      // p0 of a Lam is the argument type, so only the body can hold an application.
      case ExprKind::Lam: return noShape(ex(e->p1));
      case ExprKind::Cond: return noShape(ex(e->p0)) && noShape(ex(e->p1)) && noShape(ex(e->p2));
      case ExprKind::TLam:
      case ExprKind::TApp: return noShape(ex(e->p0));
    }
    return true;
  }
  static bool prop_test(const Expr& e) { return noShape(e.node()); }
};

}  // namespace quorvane::testing
