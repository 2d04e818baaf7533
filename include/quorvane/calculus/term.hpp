#pragma once
// Types and terms of System F as immutable, shared, reference-counted nodes.
//
//   Type = Base | TBool | Type :-> Type | TVar Int64 | ForAll Type
//   Expr = Con | Var Int64 | Lam Type Expr | Expr :@: Expr | Cond Expr Expr Expr
//        | BTrue | BFalse | TLam Expr | TApp Expr Type
//
// A handle (BasicType<Tag>, BasicExpr<Tag>) is one pointer, never null, and cheap to copy.
// The Tag makes the reference calculus and the mutant calculus distinct C++ types that
// share one node representation. Nullary alternatives and small indices are static nodes
// that are never counted; every other node is pooled and released without recursion, or, made
// under a draft scope, is a draft that goes with its scope.

#include <array>
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "quorvane/platform/inline.hpp"

namespace quorvane::calculus {

/// The alternatives of Type, in declaration order (the order decides the ordering).
enum class TypeKind : std::uint8_t { Base, TBool, Arrow, TVar, ForAll };
/// The alternatives of Expr, in declaration order (the order decides the ordering).
enum class ExprKind : std::uint8_t { Con, Var, Lam, Apply, Cond, BTrue, BFalse, TLam, TApp };

/// Names one calculus: values of different calculi are distinct C++ types.
template <int Id>
struct CalculusTag {
  /// The context level at which the printer renders a sub-term.
  enum class Precedence : std::uint8_t { Outer, App, Inner };
};
/// The reference calculus.
using ReferenceTag = CalculusTag<0>;
/// The mutant calculus.
using MutantTag = CalculusTag<1>;

namespace detail {

/// Reference count of a static node: never incremented, decremented or freed.
inline constexpr std::uint32_t kImmortal = 0xffffffffu;
/// Reference count of a draft node: never counted, freed with the draft scope that made it.
inline constexpr std::uint32_t kDraft = 0xfffffffeu;
/// The bytes of a chunk that drafts are carved from.
inline constexpr std::size_t kChunkBytes = 64 * 1024;
/// Counts from kChunked up to below kDraft mark a node that a draw handed on where it was
/// made, in a chunk of drafts: the chunk's count at its start stands for all of its nodes,
/// and the node's count tells how many 8-byte words it lies past that start.
inline constexpr std::uint32_t kChunked = kDraft - kChunkBytes / 8;
/// Indices 0..kSmallIndices-1 of Var and TVar are static nodes.
inline constexpr std::int64_t kSmallIndices = 64;

struct TypeNode {
  std::uint32_t rc;
  TypeKind kind;
  bool hasTVar;         // whether a TVar occurs in the type: a type without one is unchanged
                        // by every shift and substitution of type variables
  std::uint16_t bound;  // the free type variables' bound, see freeBound
  std::int64_t index;   // TVar
  const TypeNode* a;    // Arrow argument, ForAll body
  const TypeNode* b;    // Arrow result
};

struct ExprNode {
  std::uint32_t rc;
  ExprKind kind;
  bool hasTVar;        // whether a TVar occurs in an annotation or type argument of the term:
                       // a term without one is unchanged by every shift and substitution of
                       // type variables
  bool hasRedex;       // whether a redex occurs in the term: a term without one does not step
  std::int64_t index;  // Var
  const void*
      p0;  // Lam annotation (TypeNode), TApp term, Apply function, Cond condition, TLam body
  const void* p1;  // Lam body, TApp type (TypeNode), Apply argument, Cond then-branch
  const void* p2;  // Cond else-branch
};

/// Whether a term node of kind k with parts p0, p1 and p2 holds a redex: is one, or has one in
/// a part that is a term. Without a branch on the parts: which of them hold one is as
/// unforeseeable as the term.
QUORVANE_ALWAYS_INLINE constexpr bool redexIn(ExprKind k, const void* p0, const void* p1,
                                              const void* p2) noexcept {
  const auto part = [](const void* p) { return static_cast<const ExprNode*>(p); };
  switch (k) {
    case ExprKind::Lam: return part(p1)->hasRedex;
    case ExprKind::TLam: return part(p0)->hasRedex;
    case ExprKind::TApp:
      return static_cast<bool>(part(p0)->hasRedex | (part(p0)->kind == ExprKind::TLam));
    case ExprKind::Apply:
      return static_cast<bool>(part(p0)->hasRedex | part(p1)->hasRedex |
                               (part(p0)->kind == ExprKind::Lam));
    case ExprKind::Cond:
      return static_cast<bool>(part(p0)->hasRedex | part(p1)->hasRedex | part(p2)->hasRedex |
                               (part(p0)->kind == ExprKind::BTrue) |
                               (part(p0)->kind == ExprKind::BFalse));
    default: return false;
  }
}

/// The bound of the free type variables of a type that records boundUnknown: no bound is
/// kept for types with a free index of boundUnknown or more.
inline constexpr std::uint16_t boundUnknown = 0xffff;

/// The least b >= 0 such that every TVar of the type under d ForAlls has an index below b + d
/// (negative indices count as bound); boundUnknown when that is boundUnknown or more. A type
/// whose bound is at most n is unchanged by lifting its type variables from n on, and a type of
/// bound 0 is closed.
constexpr std::uint16_t freeBound(std::int64_t tvarIndex) noexcept {
  if (tvarIndex < 0) return 0;
  return tvarIndex >= boundUnknown - 1 ? boundUnknown : static_cast<std::uint16_t>(tvarIndex + 1);
}
constexpr std::uint16_t arrowBound(std::uint16_t a, std::uint16_t b) noexcept {
  return a > b ? a : b;
}
constexpr std::uint16_t forAllBound(std::uint16_t body) noexcept {
  return body == boundUnknown || body == 0 ? body : static_cast<std::uint16_t>(body - 1);
}

/// The fields of new nodes with count rc, wherever they are made: the flags and bound each
/// records follow from its parts. A term's parts may be types or terms (see ExprNode); its
/// first part is always there, the others may be null.
static_assert(offsetof(TypeNode, hasTVar) == offsetof(ExprNode, hasTVar));
QUORVANE_ALWAYS_INLINE inline bool partHasTVar(const void* p) noexcept {
  return static_cast<const unsigned char*>(p)[offsetof(TypeNode, hasTVar)] != 0;
}
QUORVANE_ALWAYS_INLINE inline TypeNode arrowFields(std::uint32_t rc, const TypeNode* a,
                                                   const TypeNode* b) noexcept {
  return TypeNode{rc,
                  TypeKind::Arrow,
                  static_cast<bool>(a->hasTVar | b->hasTVar),
                  arrowBound(a->bound, b->bound),
                  0,
                  a,
                  b};
}
QUORVANE_ALWAYS_INLINE inline TypeNode forAllFields(std::uint32_t rc, const TypeNode* b) noexcept {
  return TypeNode{rc, TypeKind::ForAll, b->hasTVar, forAllBound(b->bound), 0, b, nullptr};
}
QUORVANE_ALWAYS_INLINE inline ExprNode exprFields(std::uint32_t rc, ExprKind k, const void* p0,
                                                  const void* p1, const void* p2) noexcept {
  return ExprNode{rc,
                  k,
                  static_cast<bool>(partHasTVar(p0) | (p1 != nullptr && partHasTVar(p1)) |
                                    (p2 != nullptr && partHasTVar(p2))),
                  redexIn(k, p0, p1, p2),
                  0,
                  p0,
                  p1,
                  p2};
}

void destroyType(const TypeNode* n) noexcept;
void destroyExpr(const ExprNode* n) noexcept;
TypeNode* allocType();
ExprNode* allocExpr();

// The count of a node, read atomically: other threads may change it at the same time.
template <class Node>
QUORVANE_ALWAYS_INLINE inline std::atomic_ref<std::uint32_t> count(const Node* n) noexcept {
  return std::atomic_ref<std::uint32_t>(const_cast<Node*>(n)->rc);
}
// A chunk of drafts starts with its count (see kChunked).
QUORVANE_ALWAYS_INLINE inline std::atomic_ref<std::uint64_t> countOfChunk(void* chunk) noexcept {
  return std::atomic_ref<std::uint64_t>(*static_cast<std::uint64_t*>(chunk));
}
// The start of the chunk that holds a node whose count c is in the chunked range.
QUORVANE_ALWAYS_INLINE inline void* chunkOf(const void* n, std::uint32_t c) noexcept {
  return const_cast<char*>(static_cast<const char*>(n)) -
         static_cast<std::size_t>(c - kChunked) * 8;
}
QUORVANE_ALWAYS_INLINE inline std::atomic_ref<std::uint64_t> chunkCount(const void* n,
                                                                        std::uint32_t c) noexcept {
  return countOfChunk(chunkOf(n, c));
}
// Frees a chunk that its last reference has left.
void freeChunk(void* chunk) noexcept;

// Static and draft nodes are never counted; a node in a chunk counts its chunk.
template <class Node>
QUORVANE_ALWAYS_INLINE inline void retainNode(const Node* n) noexcept {
  const std::uint32_t c = count(n).load(std::memory_order_relaxed);
  if (c < kChunked)
    count(n).fetch_add(1, std::memory_order_relaxed);
  else if (c < kDraft)
    chunkCount(n, c).fetch_add(1, std::memory_order_relaxed);
}
QUORVANE_ALWAYS_INLINE inline void retain(const TypeNode* n) noexcept { retainNode(n); }
QUORVANE_ALWAYS_INLINE inline void retain(const ExprNode* n) noexcept { retainNode(n); }
// Whether dropping one reference leaves the node unreferenced. A count of one means the
// caller holds the only reference, so no other thread can change it: the atomic
// read-modify-write, the costly part, is needed only for shared nodes. A node in a chunk is
// never unreferenced on its own: the reference is the chunk's, which goes with its last one.
template <class Node>
QUORVANE_ALWAYS_INLINE inline bool dropLast(const Node* n) noexcept {
  const std::uint32_t c = count(n).load(std::memory_order_acquire);
  if (c >= kChunked) {
    if (c < kDraft && chunkCount(n, c).fetch_sub(1, std::memory_order_acq_rel) == 1)
      freeChunk(chunkOf(n, c));
    return false;
  }
  return c == 1 || count(n).fetch_sub(1, std::memory_order_acq_rel) == 1;
}

QUORVANE_ALWAYS_INLINE inline void release(const TypeNode* n) noexcept {
  if (dropLast(n)) destroyType(n);
}
QUORVANE_ALWAYS_INLINE inline void release(const ExprNode* n) noexcept {
  if (dropLast(n)) destroyExpr(n);
}

extern constinit TypeNode kBaseNode;
extern constinit TypeNode kTBoolNode;
extern constinit std::array<TypeNode, kSmallIndices> kTVarNodes;
extern constinit ExprNode kConNode;
extern constinit ExprNode kBTrueNode;
extern constinit ExprNode kBFalseNode;
extern constinit std::array<ExprNode, kSmallIndices> kVarNodes;

bool typeEqual(const TypeNode* x, const TypeNode* y) noexcept;

/// A type's summary: its kind, whether a TVar occurs in it and its bound, which lie side by
/// side after the count and are read as one word, so that comparing two costs one test.
static_assert(offsetof(TypeNode, hasTVar) == offsetof(TypeNode, kind) + 1 &&
              offsetof(TypeNode, bound) == offsetof(TypeNode, kind) + 2 && sizeof(TypeKind) == 1 &&
              sizeof(bool) == 1 && sizeof(std::uint16_t) == 2);
QUORVANE_ALWAYS_INLINE inline std::uint32_t summaryOf(const TypeNode* t) noexcept {
  std::uint32_t s;
  std::memcpy(&s, reinterpret_cast<const unsigned char*>(t) + offsetof(TypeNode, kind), sizeof s);
  return s;
}

/// Whether two types are equal. The common cases (the same node, different summaries, leaves)
/// are decided inline; equal types always have equal summaries.
QUORVANE_ALWAYS_INLINE inline bool sameType(const TypeNode* x, const TypeNode* y) noexcept {
  if (x == y) return true;
  if (summaryOf(x) != summaryOf(y)) return false;
  switch (x->kind) {
    case TypeKind::Base:
    case TypeKind::TBool: return true;
    case TypeKind::TVar: return x->index == y->index;
    case TypeKind::Arrow:
    case TypeKind::ForAll: return typeEqual(x, y);
  }
  return false;
}
bool exprEqual(const ExprNode* x, const ExprNode* y) noexcept;
std::strong_ordering typeCompare(const TypeNode* x, const TypeNode* y) noexcept;
std::strong_ordering exprCompare(const ExprNode* x, const ExprNode* y) noexcept;

const TypeNode* makeTVar(std::int64_t i);
const TypeNode* makeArrow(const TypeNode* a, const TypeNode* b);  // takes ownership of a, b
const TypeNode* makeForAll(const TypeNode* b);                    // takes ownership of b
const ExprNode* makeVar(std::int64_t i);
const ExprNode* makeExpr(ExprKind k, const void* p0, const void* p1,
                         const void* p2);  // owns children

/// makeTVar and makeVar with the static small indices found inline, without a call.
QUORVANE_ALWAYS_INLINE inline const TypeNode* tvarNode(std::int64_t i) {
  if (i >= 0 && i < kSmallIndices) return &kTVarNodes[static_cast<std::size_t>(i)];
  return makeTVar(i);
}
QUORVANE_ALWAYS_INLINE inline const ExprNode* varNode(std::int64_t i) {
  if (i >= 0 && i < kSmallIndices) return &kVarNodes[static_cast<std::size_t>(i)];
  return makeVar(i);
}

/// A reference to a node that its holder owns, or none. Unlike a handle it may be empty, which
/// a draw uses for "no value", and an emptied one needs no release: code that moves nodes
/// from one to the next leaves nothing to do at their ends.
template <class Node>
class Owned {
 public:
  Owned() noexcept = default;
  explicit Owned(const Node* n) noexcept : n_(n) {}
  Owned(Owned&& o) noexcept : n_(o.n_) { o.n_ = nullptr; }
  Owned& operator=(Owned&& o) noexcept {
    if (this != &o) {
      if (n_ != nullptr) release(n_);
      n_ = o.n_;
      o.n_ = nullptr;
    }
    return *this;
  }
  QUORVANE_ALWAYS_INLINE ~Owned() {
    if (n_ != nullptr) release(n_);
  }
  explicit operator bool() const noexcept { return n_ != nullptr; }
  const Node* get() const noexcept { return n_; }
  /// Gives the reference up to the caller.
  const Node* give() noexcept {
    const Node* n = n_;
    n_ = nullptr;
    return n;
  }

 private:
  const Node* n_ = nullptr;
};

/// Shares a node that someone else owns: the caller gets a reference of its own.
template <class Node>
QUORVANE_ALWAYS_INLINE inline const Node* retained(const Node* n) noexcept {
  retain(n);
  return n;
}

/// Refuses to read a part that the alternative at hand does not have.
[[noreturn]] void wrongAlternative(const char* part);

}  // namespace detail

/// A System F type; the Tag names the calculus it belongs to.
template <class Tag>
class BasicType {
 public:
  QUORVANE_ALWAYS_INLINE BasicType(const BasicType& o) noexcept : n_(o.n_) { detail::retain(n_); }
  BasicType(BasicType&& o) noexcept : n_(std::exchange(o.n_, &detail::kBaseNode)) {}
  BasicType& operator=(const BasicType& o) noexcept {
    detail::retain(o.n_);
    detail::release(std::exchange(n_, o.n_));
    return *this;
  }
  BasicType& operator=(BasicType&& o) noexcept {
    if (this != &o) detail::release(std::exchange(n_, std::exchange(o.n_, &detail::kBaseNode)));
    return *this;
  }
  QUORVANE_ALWAYS_INLINE ~BasicType() { detail::release(n_); }

  /// The base type, printed "()".
  static BasicType Base() noexcept { return BasicType(&detail::kBaseNode); }
  /// The boolean type, printed "B".
  static BasicType TBool() noexcept { return BasicType(&detail::kTBoolNode); }
  /// The function type from a to b (`:->`).
  static BasicType Arrow(BasicType a, BasicType b) {
    return BasicType(detail::makeArrow(a.take(), b.take()));
  }
  /// The type variable with de Bruijn index i.
  static BasicType TVar(std::int64_t i) { return BasicType(detail::tvarNode(i)); }
  /// The universal type binding one type variable in its body.
  static BasicType ForAll(BasicType b) { return BasicType(detail::makeForAll(b.take())); }

  /// Which alternative this is.
  TypeKind kind() const noexcept { return n_->kind; }
  /// The index of a TVar.
  std::int64_t index() const noexcept { return n_->index; }
  // Each part below throws std::invalid_argument on an alternative that does not have it.
  /// The argument type of an arrow.
  BasicType argument() const { return borrow(partOf(TypeKind::Arrow, n_->a, "Type::argument")); }
  /// The result type of an arrow.
  BasicType result() const { return borrow(partOf(TypeKind::Arrow, n_->b, "Type::result")); }
  /// The body of a ForAll.
  BasicType body() const { return borrow(partOf(TypeKind::ForAll, n_->a, "Type::body")); }

  bool isArrow() const noexcept { return n_->kind == TypeKind::Arrow; }
  bool isForAll() const noexcept { return n_->kind == TypeKind::ForAll; }
  /// Whether both handles refer to the very same node.
  bool same(const BasicType& o) const noexcept { return n_ == o.n_; }

  friend bool operator==(const BasicType& x, const BasicType& y) noexcept {
    return detail::sameType(x.n_, y.n_);
  }
  friend std::strong_ordering operator<=>(const BasicType& x, const BasicType& y) noexcept {
    return detail::typeCompare(x.n_, y.n_);
  }

  /// The node behind the handle (for the calculus' own algorithms).
  const detail::TypeNode* node() const noexcept { return n_; }
  /// Adopts a node whose reference the caller owns.
  static BasicType adopt(const detail::TypeNode* n) noexcept { return BasicType(n); }
  /// Shares a node that someone else owns.
  QUORVANE_ALWAYS_INLINE static BasicType borrow(const detail::TypeNode* n) noexcept {
    detail::retain(n);
    return BasicType(n);
  }
  /// Gives up the handle's reference to its node (the handle becomes Base).
  const detail::TypeNode* take() noexcept { return std::exchange(n_, &detail::kBaseNode); }

 private:
  explicit BasicType(const detail::TypeNode* n) noexcept : n_(n) {}
  // The child p, read only from the alternative that has it: on another one the field is null.
  const detail::TypeNode* partOf(TypeKind k, const detail::TypeNode* p, const char* part) const {
    if (n_->kind != k) detail::wrongAlternative(part);
    return p;
  }
  const detail::TypeNode* n_;
};

/// A System F term; the Tag names the calculus it belongs to.
template <class Tag>
class BasicExpr {
 public:
  using Type = BasicType<Tag>;

  QUORVANE_ALWAYS_INLINE BasicExpr(const BasicExpr& o) noexcept : n_(o.n_) { detail::retain(n_); }
  BasicExpr(BasicExpr&& o) noexcept : n_(std::exchange(o.n_, &detail::kConNode)) {}
  BasicExpr& operator=(const BasicExpr& o) noexcept {
    detail::retain(o.n_);
    detail::release(std::exchange(n_, o.n_));
    return *this;
  }
  BasicExpr& operator=(BasicExpr&& o) noexcept {
    if (this != &o) detail::release(std::exchange(n_, std::exchange(o.n_, &detail::kConNode)));
    return *this;
  }
  QUORVANE_ALWAYS_INLINE ~BasicExpr() { detail::release(n_); }

  /// The constant of type Base, printed "#".
  static BasicExpr Con() noexcept { return BasicExpr(&detail::kConNode); }
  /// The term variable with de Bruijn index i.
  static BasicExpr Var(std::int64_t i) { return BasicExpr(detail::varNode(i)); }
  /// The abstraction over a variable of type t.
  static BasicExpr Lam(Type t, BasicExpr b) {
    return make(ExprKind::Lam, t.take(), b.take(), nullptr);
  }
  /// The application of f to a (`:@:`).
  static BasicExpr Apply(BasicExpr f, BasicExpr a) {
    return make(ExprKind::Apply, f.take(), a.take(), nullptr);
  }
  /// The conditional.
  static BasicExpr Cond(BasicExpr c, BasicExpr t, BasicExpr u) {
    return make(ExprKind::Cond, c.take(), t.take(), u.take());
  }
  /// The boolean true, printed "T".
  static BasicExpr BTrue() noexcept { return BasicExpr(&detail::kBTrueNode); }
  /// The boolean false, printed "F".
  static BasicExpr BFalse() noexcept { return BasicExpr(&detail::kBFalseNode); }
  /// The type abstraction.
  static BasicExpr TLam(BasicExpr b) { return make(ExprKind::TLam, b.take(), nullptr, nullptr); }
  /// The type application of e to t.
  static BasicExpr TApp(BasicExpr e, Type t) {
    return make(ExprKind::TApp, e.take(), t.take(), nullptr);
  }

  /// Which alternative this is.
  ExprKind kind() const noexcept { return n_->kind; }
  /// The index of a Var.
  std::int64_t index() const noexcept { return n_->index; }
  // Each part below throws std::invalid_argument on an alternative that does not have it.
  /// The annotation of a Lam.
  Type annotation() const {
    return Type::borrow(typeAt(partOf(ExprKind::Lam, n_->p0, "Expr::annotation")));
  }
  /// The body of a Lam or a TLam.
  BasicExpr body() const {
    if (n_->kind == ExprKind::Lam) return borrow(exprAt(n_->p1));
    return borrow(exprAt(partOf(ExprKind::TLam, n_->p0, "Expr::body")));
  }
  /// The function part of an application.
  BasicExpr function() const {
    return borrow(exprAt(partOf(ExprKind::Apply, n_->p0, "Expr::function")));
  }
  /// The argument of an application.
  BasicExpr argument() const {
    return borrow(exprAt(partOf(ExprKind::Apply, n_->p1, "Expr::argument")));
  }
  /// The condition of a conditional.
  BasicExpr condition() const {
    return borrow(exprAt(partOf(ExprKind::Cond, n_->p0, "Expr::condition")));
  }
  /// The then-branch of a conditional.
  BasicExpr thenBranch() const {
    return borrow(exprAt(partOf(ExprKind::Cond, n_->p1, "Expr::thenBranch")));
  }
  /// The else-branch of a conditional.
  BasicExpr elseBranch() const {
    return borrow(exprAt(partOf(ExprKind::Cond, n_->p2, "Expr::elseBranch")));
  }
  /// The term of a type application.
  BasicExpr term() const { return borrow(exprAt(partOf(ExprKind::TApp, n_->p0, "Expr::term"))); }
  /// The type argument of a type application.
  Type typeArgument() const {
    return Type::borrow(typeAt(partOf(ExprKind::TApp, n_->p1, "Expr::typeArgument")));
  }

  /// Whether both handles refer to the very same node.
  bool same(const BasicExpr& o) const noexcept { return n_ == o.n_; }

  friend bool operator==(const BasicExpr& x, const BasicExpr& y) noexcept {
    return x.n_ == y.n_ || detail::exprEqual(x.n_, y.n_);
  }
  friend std::strong_ordering operator<=>(const BasicExpr& x, const BasicExpr& y) noexcept {
    return detail::exprCompare(x.n_, y.n_);
  }

  /// The node behind the handle (for the calculus' own algorithms).
  const detail::ExprNode* node() const noexcept { return n_; }
  /// Adopts a node whose reference the caller owns.
  static BasicExpr adopt(const detail::ExprNode* n) noexcept { return BasicExpr(n); }
  /// Shares a node that someone else owns.
  QUORVANE_ALWAYS_INLINE static BasicExpr borrow(const detail::ExprNode* n) noexcept {
    detail::retain(n);
    return BasicExpr(n);
  }
  /// Gives up the handle's reference to its node (the handle becomes Con).
  const detail::ExprNode* take() noexcept { return std::exchange(n_, &detail::kConNode); }

 private:
  explicit BasicExpr(const detail::ExprNode* n) noexcept : n_(n) {}
  static const detail::ExprNode* exprAt(const void* p) noexcept {
    return static_cast<const detail::ExprNode*>(p);
  }
  static const detail::TypeNode* typeAt(const void* p) noexcept {
    return static_cast<const detail::TypeNode*>(p);
  }
  // The child p, read only from the alternative that has it: on another one the field is
  // null or a child of the other kind (a term where a type is expected, or the reverse).
  const void* partOf(ExprKind k, const void* p, const char* part) const {
    if (n_->kind != k) detail::wrongAlternative(part);
    return p;
  }
  static BasicExpr make(ExprKind k, const void* p0, const void* p1, const void* p2) {
    return BasicExpr(detail::makeExpr(k, p0, p1, p2));
  }
  const detail::ExprNode* n_;
};

}  // namespace quorvane::calculus
