#pragma once
// Making draft nodes inline. While a draft scope is open on a thread (see DraftScope), its
// nodes are carved one after the other from a chunk; the cursor below is where the next one
// goes. A node whose children are all drafts or static nodes is made here without a call;
// every other case, and every node made with no scope open, goes through the make functions.

#include <cstddef>

#include "quorvane/calculus/term.hpp"

namespace quorvane::calculus::detail {

// The free part of the open scope's current chunk: both null with no scope open, and always
// under AddressSanitizer, where each draft is an allocation of its own.
struct DraftCursor {
  char* cur;
  char* end;
};
struct Region;
// A thread's drafts, read together: the cursor, the open scope's region or null, the thread's
// region once made, and whether it is gone (the thread ends, and scopes open no more).
struct DraftThread {
  DraftCursor cursor;
  Region* region;
  Region* made;
  bool gone;
};
extern constinit thread_local DraftThread draftThread;

static_assert(offsetof(TypeNode, rc) == 0 && offsetof(ExprNode, rc) == 0);
static_assert(offsetof(TypeNode, hasTVar) == offsetof(ExprNode, hasTVar));

// Whether the node behind a child pointer, a type or a term, is never counted.
QUORVANE_ALWAYS_INLINE inline bool uncounted(const void* p) noexcept {
  return std::atomic_ref<std::uint32_t>(*static_cast<std::uint32_t*>(const_cast<void*>(p)))
             .load(std::memory_order_relaxed) >= kDraft;
}
QUORVANE_ALWAYS_INLINE inline bool hasTVarIn(const void* p) noexcept {
  return static_cast<const unsigned char*>(p)[offsetof(TypeNode, hasTVar)] != 0;
}

template <class Node>
QUORVANE_ALWAYS_INLINE inline Node* draftBlock() noexcept {
  DraftCursor& d = draftThread.cursor;
  if (static_cast<std::size_t>(d.end - d.cur) < sizeof(Node)) return nullptr;
  Node* n = reinterpret_cast<Node*>(d.cur);
  d.cur += sizeof(Node);
  return n;
}

/// makeArrow, inline for drafts. Children made under the open scope, or static, are known to
/// be uncounted: a caller that knows it says so and saves the test.
template <bool childrenUncounted = false>
QUORVANE_ALWAYS_INLINE inline const TypeNode* arrowNode(const TypeNode* a, const TypeNode* b) {
  if (childrenUncounted || (uncounted(a) && uncounted(b))) {
    if (TypeNode* n = draftBlock<TypeNode>()) {
      *n = TypeNode{
          kDraft, TypeKind::Arrow, a->hasTVar || b->hasTVar, arrowBound(a->bound, b->bound), 0, a,
          b};
      return n;
    }
  }
  return makeArrow(a, b);
}

/// makeForAll, inline for drafts.
template <bool childUncounted = false>
QUORVANE_ALWAYS_INLINE inline const TypeNode* forAllNode(const TypeNode* b) {
  if (childUncounted || uncounted(b)) {
    if (TypeNode* n = draftBlock<TypeNode>()) {
      *n = TypeNode{kDraft, TypeKind::ForAll, b->hasTVar, forAllBound(b->bound), 0, b, nullptr};
      return n;
    }
  }
  return makeForAll(b);
}

/// makeExpr of a node with one or two children (p1 may be null), inline for drafts.
QUORVANE_ALWAYS_INLINE inline const ExprNode* exprNode(ExprKind k, const void* p0, const void* p1) {
  if (uncounted(p0) && (p1 == nullptr || uncounted(p1))) {
    if (ExprNode* n = draftBlock<ExprNode>()) {
      *n = ExprNode{kDraft, k,      hasTVarIn(p0) || (p1 != nullptr && hasTVarIn(p1)), 0, p0,
                    p1,     nullptr};
      return n;
    }
  }
  return makeExpr(k, p0, p1, nullptr);
}

}  // namespace quorvane::calculus::detail
