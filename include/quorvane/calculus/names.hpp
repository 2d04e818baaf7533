#pragma once
// The names that each calculus offers in its own namespace: its value types, their
// constructors and the fault-free operations. Both calculi get them from this one list.

#include <optional>

#include "quorvane/calculus/ops.hpp"
#include "quorvane/calculus/term.hpp"
#include "quorvane/platform/lazy.hpp"

// Declares, in the enclosing namespace, the calculus of the given tag.
#define QUORVANE_CALCULUS_NAMES(TAG)                                                    \
  /** A type of this calculus. */                                                       \
  using Type = ::quorvane::calculus::BasicType<TAG>;                                    \
  /** A term of this calculus. */                                                       \
  using Expr = ::quorvane::calculus::BasicExpr<TAG>;                                    \
  /** The printer's context levels, ordered Outer < App < Inner. */                     \
  using Precedence = TAG::Precedence;                                                   \
  /** The terms an evaluation passes through, produced as they are read. */             \
  using Trace = ::quorvane::Lazy<Expr>;                                                 \
  using ::quorvane::calculus::ExprKind;                                                 \
  using ::quorvane::calculus::TypeKind;                                                 \
  /** The base type. */                                                                 \
  inline Type Base() noexcept { return Type::Base(); }                                  \
  /** The boolean type. */                                                              \
  inline Type TBool() noexcept { return Type::TBool(); }                                \
  /** The function type `:->`. */                                                       \
  inline Type Arrow(Type a, Type b) { return Type::Arrow(std::move(a), std::move(b)); } \
  /** A type variable. */                                                               \
  inline Type TVar(std::int64_t i) { return Type::TVar(i); }                            \
  /** A universal type. */                                                              \
  inline Type ForAll(Type b) { return Type::ForAll(std::move(b)); }                     \
  /** The constant of type Base. */                                                     \
  inline Expr Con() noexcept { return Expr::Con(); }                                    \
  /** A term variable. */                                                               \
  inline Expr Var(std::int64_t i) { return Expr::Var(i); }                              \
  /** A term abstraction. */                                                            \
  inline Expr Lam(Type t, Expr b) { return Expr::Lam(std::move(t), std::move(b)); }     \
  /** The application `:@:`. */                                                         \
  inline Expr Apply(Expr f, Expr a) { return Expr::Apply(std::move(f), std::move(a)); } \
  /** A conditional. */                                                                 \
  inline Expr Cond(Expr c, Expr t, Expr u) {                                            \
    return Expr::Cond(std::move(c), std::move(t), std::move(u));                        \
  }                                                                                     \
  /** The boolean true. */                                                              \
  inline Expr BTrue() noexcept { return Expr::BTrue(); }                                \
  /** The boolean false. */                                                             \
  inline Expr BFalse() noexcept { return Expr::BFalse(); }                              \
  /** A type abstraction. */                                                            \
  inline Expr TLam(Expr b) { return Expr::TLam(std::move(b)); }                         \
  /** A type application. */                                                            \
  inline Expr TApp(Expr e, Type t) { return Expr::TApp(std::move(e), std::move(t)); }   \
  using ::quorvane::calculus::compare;                                                  \
  using ::quorvane::calculus::isHnf;                                                    \
  using ::quorvane::calculus::lambdas;                                                  \
  using ::quorvane::calculus::nth;                                                      \
  using ::quorvane::calculus::rnf;                                                      \
  using ::quorvane::calculus::show;                                                     \
  using ::quorvane::calculus::show_;                                                    \
  using ::quorvane::calculus::showList;                                                 \
  using ::quorvane::calculus::showsPrec;                                                \
  using ::quorvane::calculus::showType_;                                                \
  using ::quorvane::calculus::size;                                                     \
  using ::quorvane::calculus::typeOf;                                                   \
  using ::quorvane::calculus::typeOf_;                                                  \
  using ::quorvane::calculus::vars;                                                     \
  using ::quorvane::calculus::wellFormedType;                                           \
  using ::quorvane::calculus::wellTyped
