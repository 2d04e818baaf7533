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
// region once made (null again once it is gone, when the thread ends and scopes open no
// more), the cursor a scope starts at, the chunk that holds results handed on, and whether
// closing the scope has work to do (counted nodes to let go of, chunks beyond the first to
// give back, separate drafts to free, or a result to hand on).
struct DraftThread {
  DraftCursor cursor;
  Region* region;
  Region* made;
  DraftCursor first;
  char* handedIn;  // the first chunk while results handed on in it may be referenced
  bool dirty;
  bool gone;
};

// The bytes at a chunk's start that hold its count; its nodes follow.
inline constexpr std::size_t kChunkHead = 16;
extern constinit thread_local DraftThread draftThread;

static_assert(offsetof(TypeNode, rc) == 0 && offsetof(ExprNode, rc) == 0);

// The count of the node behind a child pointer, a type or a term.
QUORVANE_ALWAYS_INLINE inline std::uint32_t countOfPart(const void* p) noexcept {
  return std::atomic_ref<std::uint32_t>(*static_cast<std::uint32_t*>(const_cast<void*>(p)))
      .load(std::memory_order_relaxed);
}
// Whether the node behind a child pointer is never counted.
QUORVANE_ALWAYS_INLINE inline bool uncounted(const void* p) noexcept {
  return countOfPart(p) >= kDraft;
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
      *n = arrowFields(kDraft, a, b);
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
      *n = forAllFields(kDraft, b);
      return n;
    }
  }
  return makeForAll(b);
}

// A block for a draft type under the open scope, when the inline cursor has no room.
TypeNode* draftTypeBlock();
QUORVANE_ALWAYS_INLINE inline TypeNode* draftType() {
  TypeNode* n = draftBlock<TypeNode>();
  return n != nullptr ? n : draftTypeBlock();
}

/// Drafts that hold no reference of their children, for a caller that keeps the children
/// alive until the scope closes and links the draft into no node that is kept: typing that
/// only compares the types it makes.
QUORVANE_ALWAYS_INLINE inline const TypeNode* leaningArrow(const TypeNode* a, const TypeNode* b) {
  TypeNode* n = draftType();
  *n = arrowFields(kDraft, a, b);
  return n;
}
QUORVANE_ALWAYS_INLINE inline const TypeNode* leaningForAll(const TypeNode* b) {
  TypeNode* n = draftType();
  *n = forAllFields(kDraft, b);
  return n;
}

/// A node borrowed for as long as its owner keeps it: Owned's interface without the count.
template <class Node>
class Borrowed {
 public:
  explicit Borrowed(const Node* n) noexcept : n_(n) {}
  explicit operator bool() const noexcept { return n_ != nullptr; }
  const Node* get() const noexcept { return n_; }
  const Node* give() const noexcept { return n_; }

 private:
  const Node* n_;
};

/// makeExpr of a node with one or two children (p1 may be null), inline for drafts.
QUORVANE_ALWAYS_INLINE inline const ExprNode* exprNode(ExprKind k, const void* p0, const void* p1) {
  if (uncounted(p0) && (p1 == nullptr || uncounted(p1))) {
    if (ExprNode* n = draftBlock<ExprNode>()) {
      *n = exprFields(kDraft, k, p0, p1, nullptr);
      return n;
    }
  }
  return makeExpr(k, p0, p1, nullptr);
}

/// While a scope is open, the nodes that its thread makes are drafts: they come from a region
/// of the thread's, one after the other, and are neither counted nor freed one by one; the
/// region is emptied when the scope closes. A draw that makes and drops many nodes, most of
/// which never reach its result, opens one, and keeps what it returns.
/// A draft holds the references given to it of counted nodes until the scope closes.
/// A scope opened while another is open on the thread draws in the other's region, and its
/// keep copies every draft that what it keeps reaches. Counted nodes never point to drafts.
class DraftScope {
 public:
  // Opening and closing are inline for a draw that used one chunk and no counted node.
  // The thread's state is named directly, not through a reference: with GCC 12, the null test
  // that UndefinedBehaviorSanitizer puts on such a reference here fails on a valid address.
  QUORVANE_ALWAYS_INLINE DraftScope() noexcept {
    if (draftThread.region != nullptr) {
      open_ = false;
      return;
    }
    if (draftThread.made == nullptr) [[unlikely]] {
      open_ = openFirst();
      return;
    }
    open_ = true;
    draftThread.region = draftThread.made;
    // Once nothing handed on in the first chunk is referenced, the scope starts at its start,
    // where the memory is most likely still cached.
    if (char* c = draftThread.handedIn;
        c != nullptr && countOfChunk(c).load(std::memory_order_acquire) == 1) {
      draftThread.first.cur = c + kChunkHead;
      draftThread.handedIn = nullptr;
    }
    draftThread.cursor = draftThread.first;
  }
  QUORVANE_ALWAYS_INLINE ~DraftScope() {
    if (!open_) return;
    Region* r = draftThread.region;
    draftThread.region = nullptr;
    draftThread.cursor = DraftCursor{nullptr, nullptr};
    if (draftThread.dirty) [[unlikely]]
      reset(r);
  }
  DraftScope(const DraftScope&) = delete;
  DraftScope& operator=(const DraftScope&) = delete;
  /// Whether nodes made now are drafts: false only on a thread that is ending.
  bool drafting() const noexcept { return draftThread.region != nullptr; }
  /// A node made under this scope as one that outlives it, sharing every node that is not a
  /// draft; the caller owns its reference. Called at most once per scope.
  /// The outermost scope hands e on where it is when it may (see Region), which happens as
  /// the scope closes, after every other holder of its drafts is gone: until then e is still
  /// a draft, and the caller adopts the reference only once the scope has closed. Otherwise
  /// e is copied as counted nodes.
  const ExprNode* keep(const ExprNode* e);

 private:
  // The first scope on a thread makes its region, unless the thread is ending.
  static bool openFirst() noexcept;
  static void reset(Region* r) noexcept;
  bool open_;  // whether this scope holds the region, as the outermost one does
};

}  // namespace quorvane::calculus::detail
