#pragma once
// The names that both generator-and-property modules offer without a mutant argument. Each
// module declares them in its own namespace, over its own Type and Expr, from this one list.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "quorvane/check/gen.hpp"
#include "quorvane/platform/lazy.hpp"
#include "quorvane/testing_support.hpp"

// Declares, in the enclosing namespace (which defines Type and Expr), the operations that take
// no mutant.
#define QUORVANE_TESTING_NAMES                                                             \
  using ::quorvane::bToE;                                                                  \
  using ::quorvane::oneofMaybe;                                                            \
  using ::quorvane::propTimeout;                                                           \
  using ::quorvane::TextOrPass;                                                            \
  /** Random well-formed types with k type variables in scope, at the current size. */     \
  check::Gen<Type> genType(std::int64_t k);                                                \
  /** The core of genType: a random type at size n, whatever the current size. */          \
  check::Gen<Type> arb(std::int64_t k, std::int64_t n);                                    \
  /** Whether any TVar occurs in t. */                                                     \
  bool hasTVars(const Type& t);                                                            \
  /** Whether every TVar of t is bound by one of its ForAlls. */                           \
  bool isClosed(const Type& t);                                                            \
  /** Whether every TVar of t is below d plus the ForAlls above it. */                     \
  bool isClosed_(std::int64_t d, const Type& t);                                           \
  /** A random closed sub-type of t, or nothing. */                                        \
  check::Gen<std::optional<Type>> fetchSubType(const Type& t);                             \
  /** t with a random selection of the occurrences of tsub replaced by type variable n. */ \
  check::Gen<Type> replaceSubType(std::int64_t n, const Type& tsub, const Type& t);        \
  /** A polymorphic type and a type argument whose instantiation is t, or nothing. */      \
  check::Gen<std::optional<std::pair<Type, Type>>> genT1T2(const Type& t);                 \
  /** The candidate argument types of an application with result type t. */                \
  std::vector<Type> zandrel(const std::vector<Type>& ctx, const Type& t);                  \
  /** Smaller types in place of t, in order. */                                            \
  Lazy<Type> shrinkType(Type t);                                                           \
  /** Structurally smaller terms in place of e, in order, untyped. */                      \
  Lazy<Expr> shrinkExpr_(Expr e);                                                          \
  /** The term is well typed. */                                                           \
  bool prop_wellTyped(const Expr& e);                                                      \
  /** No sub-term is (Lam t1 (Lam t2 b)) :@: (Lam t3 c). */                                \
  bool prop_test(const Expr& e)
