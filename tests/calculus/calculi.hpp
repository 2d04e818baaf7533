/*
 * Gives two implementations of the calculus one set of static functions, so a typed test written
 * against its type parameter runs on either. Reference forwards its arguments unchanged, while
 * MutantUnderNoMutant puts a fixed mutant in front of them. Terms builds terms for whichever
 * calculus a test is instantiated with, QUORVANE_TERMS brings those builders into the test body,
 * and prefix cuts a possibly endless trace down to a vector that can be compared.
 */
#pragma once
// The two calculi behind one interface, so that shared behaviour is tested on both from one
// typed test. The mutant calculus is driven with NoMutant.

#include <gtest/gtest.h>

#include "quorvane/system_f.hpp"
#include "quorvane/system_f_mutants.hpp"

namespace quorvane::tests {

// Names and parameter lists must match those in MutantUnderNoMutant, since a typed test body is
// compiled once for each. The Trace types may differ, so tests hold traces in auto.
struct Reference {
  using Type = SystemF::Type;
  using Expr = SystemF::Expr;
  using Precedence = SystemF::Precedence;
  static Type liftType(std::int64_t n, const Type& t) { return SystemF::liftType(n, t); }
  static Expr tlift(std::int64_t n, const Expr& e) { return SystemF::tlift(n, e); }
  static Expr lift(std::int64_t n, const Expr& e) { return SystemF::lift(n, e); }
  static Type substInType(std::int64_t k, const Type& s, const Type& t) {
    return SystemF::substInType(k, s, t);
  }
  static Expr tSubst(std::int64_t k, const Type& s, const Expr& e) {
    return SystemF::tSubst(k, s, e);
  }
  static Expr subst(std::int64_t k, const Expr& s, const Expr& e) {
    return SystemF::subst(k, s, e);
  }
  static std::optional<Expr> step(const Expr& e) { return SystemF::step(e); }
  static SystemF::Trace eval_(Expr e) { return SystemF::eval_(std::move(e)); }
  static bool canStep(const Expr& e) { return SystemF::canStep(e); }
  static SystemF::Trace eval(Expr e) { return SystemF::eval(std::move(e)); }
  static Expr pstep(const Expr& e) { return SystemF::pstep(e); }
  static Expr peval(Expr e) { return SystemF::peval(std::move(e)); }
};

struct MutantUnderNoMutant {
  using Type = SystemFMutants::Type;
  using Expr = SystemFMutants::Expr;
  using Precedence = SystemFMutants::Precedence;
  // Goes in as the first argument of each call below. Another value here would run the shared
  // tests on a calculus their expectations were not written for.
  static constexpr SystemFMutants::Mutant m = SystemFMutants::Mutant::NoMutant;
  static Type liftType(std::int64_t n, const Type& t) { return SystemFMutants::liftType(m, n, t); }
  static Expr tlift(std::int64_t n, const Expr& e) { return SystemFMutants::tlift(m, n, e); }
  static Expr lift(std::int64_t n, const Expr& e) { return SystemFMutants::lift(m, n, e); }
  static Type substInType(std::int64_t k, const Type& s, const Type& t) {
    return SystemFMutants::substInType(m, k, s, t);
  }
  static Expr tSubst(std::int64_t k, const Type& s, const Expr& e) {
    return SystemFMutants::tSubst(m, k, s, e);
  }
  static Expr subst(std::int64_t k, const Expr& s, const Expr& e) {
    return SystemFMutants::subst(m, k, s, e);
  }
  static std::optional<Expr> step(const Expr& e) { return SystemFMutants::step(m, e); }
  static SystemFMutants::Trace eval_(Expr e) { return SystemFMutants::eval_(m, std::move(e)); }
  static bool canStep(const Expr& e) { return SystemFMutants::canStep(m, e); }
  static SystemFMutants::Trace eval(Expr e) { return SystemFMutants::eval(m, std::move(e)); }
  static Expr pstep(const Expr& e) { return SystemFMutants::pstep(m, e); }
  static Expr peval(Expr e) { return SystemFMutants::peval(m, std::move(e)); }
};

// Short constructors for writing terms in tests.
template <class C>
struct Terms {
  using Type = typename C::Type;
  using Expr = typename C::Expr;
  // Each name must keep a single signature: QUORVANE_TERMS copies these functions into auto
  // variables as function pointers, and auto cannot choose from an overload set.
  static Type B() { return Type::Base(); }
  static Type TB() { return Type::TBool(); }
  static Type arr(Type a, Type b) { return Type::Arrow(std::move(a), std::move(b)); }
  static Type tv(std::int64_t i) { return Type::TVar(i); }
  static Type all(Type b) { return Type::ForAll(std::move(b)); }
  static Expr con() { return Expr::Con(); }
  // Indices count lam binders outward, with 0 the nearest; tv counts all and tlam in the same way.
  // The two counts are separate, so the variable in lam(B(), tlam(v(0))) is still bound by the
  // lam. Negative indices are accepted and are never bound.
  static Expr v(std::int64_t i) { return Expr::Var(i); }
  static Expr lam(Type t, Expr b) { return Expr::Lam(std::move(t), std::move(b)); }
  static Expr app(Expr f, Expr a) { return Expr::Apply(std::move(f), std::move(a)); }
  static Expr cond(Expr c, Expr t, Expr u) {
    return Expr::Cond(std::move(c), std::move(t), std::move(u));
  }
  static Expr tt() { return Expr::BTrue(); }
  static Expr ff() { return Expr::BFalse(); }
  static Expr tlam(Expr b) { return Expr::TLam(std::move(b)); }
  static Expr tapp(Expr e, Type t) { return Expr::TApp(std::move(e), std::move(t)); }
};

// Reads at most limit terms of a trace.
template <class Trace>
auto prefix(Trace&& trace, std::size_t limit) {
  // Dereferencing the iterator gives a reference, which a vector cannot hold, so decay strips it.
  // The begin() inside decltype is not evaluated and starts no work.
  std::vector<std::decay_t<decltype(*trace.begin())>> out;
  // The loop would ask for a first term and push it before testing the size, so zero has to be
  // handled here.
  if (limit == 0) return out;
  for (auto& x : trace) {
    out.push_back(x);
    // Leaving before the loop increments means the term after the last one kept is never asked
    // for. With limit 2 on an endless trace, two terms are read and the function returns.
    if (out.size() >= limit) break;
  }
  return out;
}

using Calculi = ::testing::Types<Reference, MutantUnderNoMutant>;

}  // namespace quorvane::tests

// Brings the short constructors of Terms<C> into a test body as local names.
#define QUORVANE_TERMS(C)                     \
  using Terms_ = ::quorvane::tests::Terms<C>; \
  [[maybe_unused]] auto B = Terms_::B;        \
  [[maybe_unused]] auto TB = Terms_::TB;      \
  [[maybe_unused]] auto arr = Terms_::arr;    \
  [[maybe_unused]] auto tv = Terms_::tv;      \
  [[maybe_unused]] auto all = Terms_::all;    \
  [[maybe_unused]] auto con = Terms_::con;    \
  [[maybe_unused]] auto v = Terms_::v;        \
  [[maybe_unused]] auto lam = Terms_::lam;    \
  [[maybe_unused]] auto app = Terms_::app;    \
  [[maybe_unused]] auto cond = Terms_::cond;  \
  [[maybe_unused]] auto tt = Terms_::tt;      \
  [[maybe_unused]] auto ff = Terms_::ff;      \
  [[maybe_unused]] auto tlam = Terms_::tlam;  \
  [[maybe_unused]] auto tapp = Terms_::tapp
