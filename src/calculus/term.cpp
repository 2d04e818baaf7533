// Node storage for types and terms: static nodes, pooled allocation, release without
// recursion, and structural equality and ordering.

#include "quorvane/calculus/term.hpp"

#include "quorvane/platform/stack.hpp"

#include <cstdlib>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvane::calculus::detail {

namespace stack = platform::stack;

namespace {

constexpr std::array<TypeNode, kSmallIndices> makeTVarNodes() {
  std::array<TypeNode, kSmallIndices> nodes{};
  for (std::int64_t i = 0; i < kSmallIndices; ++i)
    nodes[static_cast<std::size_t>(i)] =
        TypeNode{kImmortal, TypeKind::TVar, true, i, nullptr, nullptr};
  return nodes;
}

constexpr std::array<ExprNode, kSmallIndices> makeVarNodes() {
  std::array<ExprNode, kSmallIndices> nodes{};
  for (std::int64_t i = 0; i < kSmallIndices; ++i)
    nodes[static_cast<std::size_t>(i)] =
        ExprNode{kImmortal, ExprKind::Var, false, i, nullptr, nullptr, nullptr};
  return nodes;
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer every node is its own allocation, so that a use after release
// is reported instead of being hidden by the pool.
template <std::size_t Size>
void* poolAlloc() {
  return ::operator new(Size);
}
template <std::size_t Size>
void poolFree(void* p) noexcept {
  ::operator delete(p);
}
#else
// A per-thread free list of fixed-size blocks carved from 64 KiB slabs. Slabs are never
// returned: they stay reachable from one process-wide list, because a node may outlive
// the thread that made it.
struct FreeBlock {
  FreeBlock* next;
};

void keepSlab(void* slab) {
  static std::mutex mutex;
  static auto* slabs = new std::vector<void*>();
  std::lock_guard<std::mutex> lock(mutex);
  slabs->push_back(slab);
}

template <std::size_t Size>
struct Pool {
  static_assert(Size >= sizeof(FreeBlock) && Size % alignof(FreeBlock) == 0);
  FreeBlock* head = nullptr;

  void* alloc() {
    if (head == nullptr) refill();
    FreeBlock* b = head;
    head = b->next;
    return b;
  }
  void free(void* p) noexcept {
    auto* b = static_cast<FreeBlock*>(p);
    b->next = head;
    head = b;
  }
  void refill() {
    constexpr std::size_t kSlab = 64 * 1024;
    char* slab = static_cast<char*>(::operator new(kSlab));
    keepSlab(slab);
    for (std::size_t off = 0; off + Size <= kSlab; off += Size) free(slab + off);
  }
};

template <std::size_t Size>
Pool<Size>& pool() {
  thread_local Pool<Size> p;
  return p;
}
template <std::size_t Size>
void* poolAlloc() {
  return pool<Size>().alloc();
}
template <std::size_t Size>
void poolFree(void* p) noexcept {
  pool<Size>().free(p);
}
#endif

// Drops one reference; true when the node is now unreferenced and must be freed.
template <class Node>
bool drop(const Node* n) noexcept {
  return dropLast(n);
}

// Frees an unreferenced node and every node that becomes unreferenced with it. Nodes
// still to be visited are chained through their index field, which only leaves use, so
// that a deep term is released in constant stack space without allocating.
void destroyFrom(std::uintptr_t first) noexcept {
  std::uintptr_t work = first;
  auto push = [&](std::uintptr_t item, std::int64_t& link) {
    link = static_cast<std::int64_t>(work);
    work = item;
  };
  auto type = [&](const TypeNode* c) {
    if (!drop(c)) return;
    auto* m = const_cast<TypeNode*>(c);
    if (c->kind == TypeKind::Arrow || c->kind == TypeKind::ForAll)
      push(reinterpret_cast<std::uintptr_t>(c) | 1u, m->index);
    else
      poolFree<sizeof(TypeNode)>(m);
  };
  auto expr = [&](const void* p) {
    const auto* c = static_cast<const ExprNode*>(p);
    if (!drop(c)) return;
    auto* m = const_cast<ExprNode*>(c);
    if (c->kind == ExprKind::Var || c->kind == ExprKind::Con || c->kind == ExprKind::BTrue ||
        c->kind == ExprKind::BFalse)
      poolFree<sizeof(ExprNode)>(m);
    else
      push(reinterpret_cast<std::uintptr_t>(c), m->index);
  };
  while (work != 0) {
    const std::uintptr_t item = work;
    if (item & 1u) {
      auto* t = reinterpret_cast<TypeNode*>(item & ~std::uintptr_t{1});
      work = static_cast<std::uintptr_t>(t->index);
      if (t->kind == TypeKind::Arrow || t->kind == TypeKind::ForAll) type(t->a);
      if (t->kind == TypeKind::Arrow) type(t->b);
      poolFree<sizeof(TypeNode)>(t);
      continue;
    }
    auto* e = reinterpret_cast<ExprNode*>(item);
    work = static_cast<std::uintptr_t>(e->index);
    switch (e->kind) {
      case ExprKind::Con:
      case ExprKind::Var:
      case ExprKind::BTrue:
      case ExprKind::BFalse: break;
      case ExprKind::Lam: type(static_cast<const TypeNode*>(e->p0)), expr(e->p1); break;
      case ExprKind::Apply: expr(e->p0), expr(e->p1); break;
      case ExprKind::Cond: expr(e->p0), expr(e->p1), expr(e->p2); break;
      case ExprKind::TLam: expr(e->p0); break;
      case ExprKind::TApp: expr(e->p0), type(static_cast<const TypeNode*>(e->p1)); break;
    }
    poolFree<sizeof(ExprNode)>(e);
  }
}

const ExprNode* ex(const void* p) { return static_cast<const ExprNode*>(p); }
const TypeNode* ty(const void* p) { return static_cast<const TypeNode*>(p); }

}  // namespace

constinit TypeNode kBaseNode{kImmortal, TypeKind::Base, false, 0, nullptr, nullptr};
constinit TypeNode kTBoolNode{kImmortal, TypeKind::TBool, false, 0, nullptr, nullptr};
constinit std::array<TypeNode, kSmallIndices> kTVarNodes = makeTVarNodes();
constinit ExprNode kConNode{kImmortal, ExprKind::Con, false, 0, nullptr, nullptr, nullptr};
constinit ExprNode kBTrueNode{kImmortal, ExprKind::BTrue, false, 0, nullptr, nullptr, nullptr};
constinit ExprNode kBFalseNode{kImmortal, ExprKind::BFalse, false, 0, nullptr, nullptr, nullptr};
constinit std::array<ExprNode, kSmallIndices> kVarNodes = makeVarNodes();

void destroyType(const TypeNode* n) noexcept {
  auto* m = const_cast<TypeNode*>(n);
  m->index = 0;
  destroyFrom(reinterpret_cast<std::uintptr_t>(n) | 1u);
}
void destroyExpr(const ExprNode* n) noexcept {
  auto* m = const_cast<ExprNode*>(n);
  m->index = 0;
  destroyFrom(reinterpret_cast<std::uintptr_t>(n));
}

TypeNode* allocType() { return static_cast<TypeNode*>(poolAlloc<sizeof(TypeNode)>()); }
ExprNode* allocExpr() { return static_cast<ExprNode*>(poolAlloc<sizeof(ExprNode)>()); }

const TypeNode* makeTVar(std::int64_t i) {
  if (i >= 0 && i < kSmallIndices) return &kTVarNodes[static_cast<std::size_t>(i)];
  TypeNode* n = allocType();
  *n = TypeNode{1, TypeKind::TVar, true, i, nullptr, nullptr};
  return n;
}

const TypeNode* makeArrow(const TypeNode* a, const TypeNode* b) {
  TypeNode* n = allocType();
  *n = TypeNode{1, TypeKind::Arrow, a->hasTVar || b->hasTVar, 0, a, b};
  return n;
}

const TypeNode* makeForAll(const TypeNode* b) {
  TypeNode* n = allocType();
  *n = TypeNode{1, TypeKind::ForAll, b->hasTVar, 0, b, nullptr};
  return n;
}

const ExprNode* makeVar(std::int64_t i) {
  if (i >= 0 && i < kSmallIndices) return &kVarNodes[static_cast<std::size_t>(i)];
  ExprNode* n = allocExpr();
  *n = ExprNode{1, ExprKind::Var, false, i, nullptr, nullptr, nullptr};
  return n;
}

// Whether a TVar occurs in the node behind a child pointer (a term or a type, both of which
// keep the flag at the same offset), or false for an absent child.
static_assert(offsetof(TypeNode, hasTVar) == offsetof(ExprNode, hasTVar));
static bool hasTVarAt(const void* p) noexcept {
  return p != nullptr && static_cast<const unsigned char*>(p)[offsetof(ExprNode, hasTVar)] != 0;
}

const ExprNode* makeExpr(ExprKind k, const void* p0, const void* p1, const void* p2) {
  ExprNode* n = allocExpr();
  *n = ExprNode{1, k, hasTVarAt(p0) || hasTVarAt(p1) || hasTVarAt(p2), 0, p0, p1, p2};
  return n;
}

void wrongAlternative(const char* part) {
  throw std::invalid_argument(std::string(part) + ": not a part of this alternative");
}

bool typeEqual(const TypeNode* x, const TypeNode* y) noexcept {
  if (stack::lowNoInterrupt()) return stack::onFresh([&] { return typeEqual(x, y); });
  for (;;) {
    if (x == y) return true;
    if (x->kind != y->kind) return false;
    switch (x->kind) {
      case TypeKind::Base:
      case TypeKind::TBool: return true;
      case TypeKind::TVar: return x->index == y->index;
      case TypeKind::Arrow:
        if (!typeEqual(x->a, y->a)) return false;
        x = x->b, y = y->b;
        break;
      case TypeKind::ForAll: x = x->a, y = y->a; break;
    }
  }
}

bool exprEqual(const ExprNode* x, const ExprNode* y) noexcept {
  if (stack::lowNoInterrupt()) return stack::onFresh([&] { return exprEqual(x, y); });
  for (;;) {
    if (x == y) return true;
    if (x->kind != y->kind) return false;
    switch (x->kind) {
      case ExprKind::Con:
      case ExprKind::BTrue:
      case ExprKind::BFalse: return true;
      case ExprKind::Var: return x->index == y->index;
      case ExprKind::Lam:
        if (!typeEqual(ty(x->p0), ty(y->p0))) return false;
        x = ex(x->p1), y = ex(y->p1);
        break;
      case ExprKind::Apply:
        if (!exprEqual(ex(x->p0), ex(y->p0))) return false;
        x = ex(x->p1), y = ex(y->p1);
        break;
      case ExprKind::Cond:
        if (!exprEqual(ex(x->p0), ex(y->p0)) || !exprEqual(ex(x->p1), ex(y->p1))) return false;
        x = ex(x->p2), y = ex(y->p2);
        break;
      case ExprKind::TLam: x = ex(x->p0), y = ex(y->p0); break;
      case ExprKind::TApp:
        if (!exprEqual(ex(x->p0), ex(y->p0))) return false;
        return typeEqual(ty(x->p1), ty(y->p1));
    }
  }
}

std::strong_ordering typeCompare(const TypeNode* x, const TypeNode* y) noexcept {
  if (stack::lowNoInterrupt()) return stack::onFresh([&] { return typeCompare(x, y); });
  for (;;) {
    if (x == y) return std::strong_ordering::equal;
    if (x->kind != y->kind) return x->kind <=> y->kind;
    switch (x->kind) {
      case TypeKind::Base:
      case TypeKind::TBool: return std::strong_ordering::equal;
      case TypeKind::TVar: return x->index <=> y->index;
      case TypeKind::Arrow:
        if (auto c = typeCompare(x->a, y->a); c != 0) return c;
        x = x->b, y = y->b;
        break;
      case TypeKind::ForAll: x = x->a, y = y->a; break;
    }
  }
}

std::strong_ordering exprCompare(const ExprNode* x, const ExprNode* y) noexcept {
  if (stack::lowNoInterrupt()) return stack::onFresh([&] { return exprCompare(x, y); });
  for (;;) {
    if (x == y) return std::strong_ordering::equal;
    if (x->kind != y->kind) return x->kind <=> y->kind;
    switch (x->kind) {
      case ExprKind::Con:
      case ExprKind::BTrue:
      case ExprKind::BFalse: return std::strong_ordering::equal;
      case ExprKind::Var: return x->index <=> y->index;
      case ExprKind::Lam:
        if (auto c = typeCompare(ty(x->p0), ty(y->p0)); c != 0) return c;
        x = ex(x->p1), y = ex(y->p1);
        break;
      case ExprKind::Apply:
        if (auto c = exprCompare(ex(x->p0), ex(y->p0)); c != 0) return c;
        x = ex(x->p1), y = ex(y->p1);
        break;
      case ExprKind::Cond:
        if (auto c = exprCompare(ex(x->p0), ex(y->p0)); c != 0) return c;
        if (auto c = exprCompare(ex(x->p1), ex(y->p1)); c != 0) return c;
        x = ex(x->p2), y = ex(y->p2);
        break;
      case ExprKind::TLam: x = ex(x->p0), y = ex(y->p0); break;
      case ExprKind::TApp:
        if (auto c = exprCompare(ex(x->p0), ex(y->p0)); c != 0) return c;
        return typeCompare(ty(x->p1), ty(y->p1));
    }
  }
}

}  // namespace quorvane::calculus::detail
