// Node storage for types and terms: static nodes, pooled allocation, release without
// recursion, and structural equality and ordering.

#include "quorvane/calculus/term.hpp"

#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "calculus/drafts.hpp"
#include "quorvane/platform/stack.hpp"

namespace quorvane::calculus::detail {

namespace stack = platform::stack;

namespace {

constexpr std::array<TypeNode, kSmallIndices> makeTVarNodes() {
  std::array<TypeNode, kSmallIndices> nodes{};
  for (std::int64_t i = 0; i < kSmallIndices; ++i)
    nodes[static_cast<std::size_t>(i)] =
        TypeNode{kImmortal, TypeKind::TVar, true, freeBound(i), i, nullptr, nullptr};
  return nodes;
}

constexpr std::array<ExprNode, kSmallIndices> makeVarNodes() {
  std::array<ExprNode, kSmallIndices> nodes{};
  for (std::int64_t i = 0; i < kSmallIndices; ++i)
    nodes[static_cast<std::size_t>(i)] =
        ExprNode{kImmortal, ExprKind::Var, false, false, i, nullptr, nullptr, nullptr};
  return nodes;
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer every node is its own allocation, so that a use after release
// is reported instead of being hidden by the pool.
template <std::size_t Size>
void* poolAllocFast() noexcept {
  return nullptr;
}
template <std::size_t Size>
void* poolAllocSlow() {
  return ::operator new(Size);
}
struct Frees {
  void type(TypeNode* n) const noexcept { ::operator delete(n); }
  void expr(ExprNode* n) const noexcept { ::operator delete(n); }
};
#else
// Each thread allocates from its own pools, one per node size. A pool carves blocks from
// 64 KiB slabs aligned to their size, so that the slab of a block, and through the slab's
// header the pool that owns it, is found from the block's address. A slab keeps its own free
// list and a count of its blocks in use, so that a slab whose blocks are all free goes back
// to the system (one empty slab is kept for reuse).
//
// A block freed on a thread that does not own its pool is pushed onto the pool's lock-free
// list of remote frees; the owner takes the whole list over when its current slab runs out.
// When a thread ends, its pools give back their empty slabs and wait, as orphans, for the
// next thread that starts allocating. A block freed into an orphan meanwhile is taken over
// at once, under the registry's lock, by the freeing thread. Pools are never destroyed, so
// that a free after every thread has ended still finds its pool. Memory held is thus bounded
// by the nodes alive plus a slab or two per pool, and pools by the threads alive at once.
constexpr std::size_t kSlabBytes = 64 * 1024;

struct FreeBlock {
  FreeBlock* next;
};

template <std::size_t Size>
struct Pool;

enum class SlabState : std::uint8_t { Current, Partial, Full, Spare };

template <std::size_t Size>
struct Slab {
  // The owning pool's address, plus one unless this is the pool's current slab: a single
  // comparison tells a free into the current slab of the freeing thread's own pool. Only the
  // owner changes the low bit; other threads read the address.
  std::atomic<std::uintptr_t> tag;
  FreeBlock* free;     // blocks freed into this slab
  char* fresh;         // the first block never handed out
  char* limit;         // the end of the blocks
  std::uint32_t used;  // blocks handed out and not freed, kept while the slab is not current
  SlabState state;
  Slab* prev;  // the pool's list of partial slabs
  Slab* next;

  Pool<Size>* owner() const noexcept {
    return reinterpret_cast<Pool<Size>*>(tag.load(std::memory_order_relaxed) & ~std::uintptr_t{1});
  }
};

template <std::size_t Size>
Slab<Size>* slabOf(const void* p) noexcept {
  return reinterpret_cast<Slab<Size>*>(reinterpret_cast<std::uintptr_t>(p) &
                                       ~std::uintptr_t{kSlabBytes - 1});
}

// Maps one slab-aligned slab: twice the size, with the unaligned ends unmapped again.
void* mapSlab() {
  constexpr std::size_t kLength = 2 * kSlabBytes;
  void* m = ::mmap(nullptr, kLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  const auto begin = reinterpret_cast<std::uintptr_t>(m);
  const std::uintptr_t slab = (begin + kSlabBytes - 1) & ~std::uintptr_t{kSlabBytes - 1};
  if (slab != begin) ::munmap(m, slab - begin);
  if (const std::uintptr_t tail = begin + kLength - (slab + kSlabBytes); tail != 0)
    ::munmap(reinterpret_cast<void*>(slab + kSlabBytes), tail);
  return reinterpret_cast<void*>(slab);
}

// The lock of the registry of orphan pools; whoever holds it acts as the owner of every
// orphan. It is never destroyed: threads may free nodes while the process exits.
std::mutex& registryLock() {
  static auto* m = new std::mutex();
  return *m;
}

template <std::size_t Size>
struct Pool {
  static_assert(Size >= sizeof(FreeBlock) && Size % alignof(FreeBlock) == 0);
  // Stands for "no slab" as the current slab, so that allocation tests nothing but its list.
  static inline constinit Slab<Size> kNoSlab{};
  static constexpr std::size_t kFirstBlock = (sizeof(Slab<Size>) + Size - 1) / Size * Size;
  static constexpr std::uint32_t kCapacity = (kSlabBytes - kFirstBlock) / Size;

  Slab<Size>* cur = &kNoSlab;
  Slab<Size>* partial = nullptr;  // slabs other than the current one with blocks to hand out
  Slab<Size>* spare = nullptr;    // one empty slab kept for reuse
  Pool* nextOrphan = nullptr;
  bool orphan = false;  // changed and read under the registry's lock
  alignas(64) std::atomic<FreeBlock*> remote{nullptr};
  std::atomic<bool> orphaned{false};  // orphan, for frees on other threads

  std::uintptr_t key() const noexcept { return reinterpret_cast<std::uintptr_t>(this); }

  // A free by the owner (or, for an orphan, by the holder of the registry's lock).
  void freeOwned(Slab<Size>* s, void* p) noexcept {
    auto* b = static_cast<FreeBlock*>(p);
    b->next = s->free;
    s->free = b;
    if (s->state != SlabState::Current) settle(s);
  }

  // A free on a thread that does not own the pool.
  void freeRemote(void* p) noexcept {
    auto* b = static_cast<FreeBlock*>(p);
    FreeBlock* head = remote.load(std::memory_order_relaxed);
    do b->next = head;
    while (!remote.compare_exchange_weak(head, b, std::memory_order_seq_cst,
                                         std::memory_order_relaxed));
    // An orphan has no owner to take the list over: take it over now. Pushing and then
    // reading the flag, against setting the flag and then taking the list over in
    // orphanUnderLock(), both sequentially consistent, leaves no block behind.
    if (orphaned.load(std::memory_order_seq_cst)) [[unlikely]] {
      std::lock_guard<std::mutex> lock(registryLock());
      if (orphan) takeRemote();
    }
  }

  // Frees every block on the list of remote frees into its slab.
  void takeRemote() noexcept {
    FreeBlock* b = remote.exchange(nullptr, std::memory_order_seq_cst);
    while (b != nullptr) {
      FreeBlock* next = b->next;
      freeOwned(slabOf<Size>(b), b);
      b = next;
    }
  }

  // A block came back to a slab that is not the current one.
  void settle(Slab<Size>* s) noexcept {
    if (--s->used == 0) {
      if (s->state == SlabState::Partial) unlink(s);
      retire(s);
    } else if (s->state == SlabState::Full) {
      link(s);
    }
  }

  void link(Slab<Size>* s) noexcept {
    s->state = SlabState::Partial;
    s->prev = nullptr;
    s->next = partial;
    if (partial != nullptr) partial->prev = s;
    partial = s;
  }
  void unlink(Slab<Size>* s) noexcept {
    if (s->prev != nullptr)
      s->prev->next = s->next;
    else
      partial = s->next;
    if (s->next != nullptr) s->next->prev = s->prev;
  }

  // An empty slab: kept as the spare, or given back.
  void retire(Slab<Size>* s) noexcept {
    if (spare == nullptr && !orphan) {
      s->state = SlabState::Spare;
      spare = s;
    } else {
      ::munmap(s, kSlabBytes);
    }
  }

  void makeCurrent(Slab<Size>* s) noexcept {
    s->state = SlabState::Current;
    s->tag.store(key(), std::memory_order_relaxed);
    cur = s;
  }
  // The current slab stops being current with `used` blocks in use.
  void leaveCurrent(Slab<Size>* s, std::uint32_t used) noexcept {
    s->used = used;
    s->state = SlabState::Full;
    s->tag.store(key() | 1u, std::memory_order_relaxed);
    cur = &kNoSlab;
  }

  Slab<Size>* newSlab() {
    char* base = static_cast<char*>(mapSlab());
    return new (base) Slab<Size>{{key() | 1u},
                                 nullptr,
                                 base + kFirstBlock,
                                 base + kFirstBlock + std::size_t{kCapacity} * Size,
                                 0,
                                 SlabState::Spare,
                                 nullptr,
                                 nullptr};
  }

  // The current slab's free list is empty: takes the remote frees over, then carves a fresh
  // block, or moves on to a partial slab, the spare or a new slab.
  [[gnu::noinline]] void* refill() {
    takeRemote();
    for (;;) {
      Slab<Size>* s = cur;
      if (FreeBlock* b = s->free) {
        s->free = b->next;
        return b;
      }
      if (s->fresh != s->limit) {
        void* b = s->fresh;
        s->fresh += Size;
        return b;
      }
      if (s != &kNoSlab) leaveCurrent(s, kCapacity);  // every block is handed out
      if (partial != nullptr) {
        s = partial;
        unlink(s);
      } else if (spare != nullptr) {
        s = std::exchange(spare, nullptr);
      } else {
        s = newSlab();
      }
      makeCurrent(s);
    }
  }

  // Sets the current slab aside: given back when empty, else partial or full.
  void park() noexcept {
    Slab<Size>* s = cur;
    if (s == &kNoSlab) return;
    std::uint32_t idle = static_cast<std::uint32_t>((s->limit - s->fresh) / Size);
    for (FreeBlock* b = s->free; b != nullptr; b = b->next) ++idle;
    leaveCurrent(s, kCapacity - idle);
    if (s->used == 0)
      retire(s);
    else if (idle != 0)
      link(s);
  }

  // The owning thread ends (called under the registry's lock).
  void orphanUnderLock() noexcept {
    orphan = true;
    orphaned.store(true, std::memory_order_seq_cst);
    takeRemote();
    park();
    if (spare != nullptr) ::munmap(std::exchange(spare, nullptr), kSlabBytes);
  }
};

template <std::size_t Size>
struct Registry {
  static inline Pool<Size>* orphans = nullptr;  // guarded by the registry's lock
  // A pool that no thread owns, taken from the orphans or made (under the registry's lock).
  static Pool<Size>* take() {
    Pool<Size>* p = orphans;
    if (p == nullptr) return new Pool<Size>();
    orphans = p->nextOrphan;
    return p;
  }
  static void give(Pool<Size>* p) noexcept {
    p->nextOrphan = orphans;
    orphans = p;
  }
};

// The pools the thread owns, null until its first allocation and after it has ended.
template <std::size_t Size>
constinit thread_local Pool<Size>* threadPool = nullptr;
constinit thread_local bool threadEnded = false;

// Gives the thread's pools up when the thread ends.
struct ThreadExit {
  bool armed = false;
  ~ThreadExit();
};
thread_local ThreadExit threadExit;

template <std::size_t Size>
void giveUp() noexcept {
  Pool<Size>* p = std::exchange(threadPool<Size>, nullptr);
  if (p == nullptr) return;
  std::lock_guard<std::mutex> lock(registryLock());
  p->orphanUnderLock();
  Registry<Size>::give(p);
}

ThreadExit::~ThreadExit() {
  threadEnded = true;
  giveUp<sizeof(TypeNode)>();
  giveUp<sizeof(ExprNode)>();
}

// The first allocation of a thread binds a pool to it; one after the thread has given its
// pools up (by a destructor of another thread-local object) is made from an orphan.
template <std::size_t Size>
[[gnu::noinline]] void* allocUnbound() {
  if (threadEnded) {
    std::lock_guard<std::mutex> lock(registryLock());
    Pool<Size>* p = Registry<Size>::take();
    p->orphan = true;
    p->orphaned.store(true, std::memory_order_seq_cst);
    void* b = p->refill();
    p->park();
    Registry<Size>::give(p);
    return b;
  }
  Pool<Size>* p;
  {
    std::lock_guard<std::mutex> lock(registryLock());
    p = Registry<Size>::take();
    p->orphan = false;
    p->orphaned.store(false, std::memory_order_seq_cst);
  }
  threadExit.armed = true;  // registers the thread's exit
  threadPool<Size> = p;
  return p->refill();
}

// A block from the current slab's free list, or null.
template <std::size_t Size>
QUORVANE_ALWAYS_INLINE inline void* poolAllocFast() noexcept {
  Pool<Size>* p = threadPool<Size>;
  if (p == nullptr) [[unlikely]]
    return nullptr;
  Slab<Size>* s = p->cur;
  FreeBlock* b = s->free;
  if (b != nullptr) [[likely]]
    s->free = b->next;
  return b;
}
template <std::size_t Size>
void* poolAllocSlow() {
  Pool<Size>* p = threadPool<Size>;
  if (p == nullptr) return allocUnbound<Size>();
  return p->refill();
}

// Frees into the pool that owns the block; mine is the freeing thread's pool of that size.
template <std::size_t Size>
[[gnu::noinline]] void poolFreeSlow(Slab<Size>* s, void* p, Pool<Size>* mine) noexcept {
  Pool<Size>* owner = s->owner();
  if (owner == mine)
    owner->freeOwned(s, p);
  else
    owner->freeRemote(p);
}
template <std::size_t Size>
QUORVANE_ALWAYS_INLINE inline void poolFree(void* p, Pool<Size>* mine) noexcept {
  Slab<Size>* s = slabOf<Size>(p);
  if (s->tag.load(std::memory_order_relaxed) == reinterpret_cast<std::uintptr_t>(mine)) [[likely]] {
    auto* b = static_cast<FreeBlock*>(p);
    b->next = s->free;
    s->free = b;
    return;
  }
  poolFreeSlow(s, p, mine);
}
// Frees blocks of both sizes, with the freeing thread's pools read once.
struct Frees {
  Pool<sizeof(TypeNode)>* types = threadPool<sizeof(TypeNode)>;
  Pool<sizeof(ExprNode)>* exprs = threadPool<sizeof(ExprNode)>;
  void type(TypeNode* n) const noexcept { poolFree<sizeof(TypeNode)>(n, types); }
  void expr(ExprNode* n) const noexcept { poolFree<sizeof(ExprNode)>(n, exprs); }
};
#endif

// Releasing without recursion: the nodes still to be freed are chained through their index
// field, which only leaves use, so that a deep term is released in constant stack space
// without allocating. Each step goes on with a child directly and chains only the others.

template <class Node>
Node* chained(Node* link) noexcept {
  return reinterpret_cast<Node*>(static_cast<std::uintptr_t>(link->index));
}
template <class Node>
void chain(Node*& pending, Node* n) noexcept {
  n->index = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(pending));
  pending = n;
}

// Frees the unreferenced type first and every type node that becomes unreferenced with it.
QUORVANE_ALWAYS_INLINE inline void freeTypes(const TypeNode* first, const Frees frees) noexcept {
  auto* t = const_cast<TypeNode*>(first);
  TypeNode* pending = nullptr;
  for (;;) {
    TypeNode* next = nullptr;
    if (t->kind == TypeKind::Arrow || t->kind == TypeKind::ForAll) {
      if (dropLast(t->a)) next = const_cast<TypeNode*>(t->a);
      if (t->kind == TypeKind::Arrow && dropLast(t->b)) {
        auto* b = const_cast<TypeNode*>(t->b);
        if (next == nullptr)
          next = b;
        else
          chain(pending, b);
      }
    }
    frees.type(t);
    if (next == nullptr) {
      if (pending == nullptr) return;
      next = std::exchange(pending, chained(pending));
    }
    t = next;
  }
}

// Frees the unreferenced term first and every node that becomes unreferenced with it.
void freeExprs(const ExprNode* first, const Frees frees) noexcept {
  auto* e = const_cast<ExprNode*>(first);
  ExprNode* pending = nullptr;
  for (;;) {
    ExprNode* next = nullptr;
    auto term = [&](const void* p) {
      auto* c = const_cast<ExprNode*>(static_cast<const ExprNode*>(p));
      if (!dropLast(c)) return;
      if (next == nullptr)
        next = c;
      else
        chain(pending, c);
    };
    auto type = [&](const void* p) {
      const auto* c = static_cast<const TypeNode*>(p);
      if (dropLast(c)) freeTypes(c, frees);
    };
    switch (e->kind) {
      case ExprKind::Con:
      case ExprKind::Var:
      case ExprKind::BTrue:
      case ExprKind::BFalse: break;
      case ExprKind::Lam: type(e->p0), term(e->p1); break;
      case ExprKind::Apply: term(e->p0), term(e->p1); break;
      case ExprKind::Cond: term(e->p0), term(e->p1), term(e->p2); break;
      case ExprKind::TLam: term(e->p0); break;
      case ExprKind::TApp: term(e->p0), type(e->p1); break;
    }
    frees.expr(e);
    if (next == nullptr) {
      if (pending == nullptr) return;
      next = std::exchange(pending, chained(pending));
    }
    e = next;
  }
}

// A block for a new node: from the current slab's free list, else out of line.
template <std::size_t Size>
QUORVANE_ALWAYS_INLINE inline void* newBlock() {
  if (void* b = poolAllocFast<Size>()) [[likely]]
    return b;
  return poolAllocSlow<Size>();
}
TypeNode* newType() { return static_cast<TypeNode*>(newBlock<sizeof(TypeNode)>()); }
ExprNode* newExpr() { return static_cast<ExprNode*>(newBlock<sizeof(ExprNode)>()); }

const ExprNode* ex(const void* p) { return static_cast<const ExprNode*>(p); }
const TypeNode* ty(const void* p) { return static_cast<const TypeNode*>(p); }

// ----- drafts ---------------------------------------------------------------------------------

}  // namespace

// A chunk's count holds one reference for the region that carves from it, and one for each
// reference to a node that a draw handed on in it.

void freeChunk(void* chunk) noexcept { std::free(chunk); }

namespace {

// Drops the region's reference to a chunk, which frees it unless handed-on nodes live in it.
void dropChunk(void* chunk) noexcept {
  if (countOfChunk(chunk).fetch_sub(1, std::memory_order_acq_rel) == 1) freeChunk(chunk);
}
DraftCursor freeSpan(void* chunk) noexcept {
  char* b = static_cast<char*>(chunk);
  return DraftCursor{b + kChunkHead, b + kChunkBytes};
}

// Marks the drafts that e reaches as handed on in the chunk that starts at chunk, where they
// all are; nodes that are not drafts, and drafts marked already, end the walk.
void handOnType(char* chunk, const TypeNode* t);
void handOnExpr(char* chunk, const ExprNode* e);
template <class Node>
bool handOn(char* chunk, const Node* n) {
  auto c = count(n);
  if (c.load(std::memory_order_relaxed) != kDraft) return false;
  const auto words = static_cast<std::uint32_t>((reinterpret_cast<const char*>(n) - chunk) / 8);
  c.store(kChunked + words, std::memory_order_relaxed);
  return true;
}
// The walk goes into a part only when it is a draft not yet handed on: parts are often static
// leaves or shared.
QUORVANE_ALWAYS_INLINE inline void handOnTypePart(char* chunk, const void* t) {
  if (countOfPart(t) == kDraft) handOnType(chunk, ty(t));
}
QUORVANE_ALWAYS_INLINE inline void handOnExprPart(char* chunk, const void* e) {
  if (countOfPart(e) == kDraft) handOnExpr(chunk, ex(e));
}
void handOnType(char* chunk, const TypeNode* t) {
  if (stack::lowNoInterrupt()) return stack::onFresh([&] { handOnType(chunk, t); });
  while (handOn(chunk, t) && (t->kind == TypeKind::Arrow || t->kind == TypeKind::ForAll)) {
    if (t->kind == TypeKind::Arrow) handOnTypePart(chunk, t->b);
    t = t->a;
  }
}
void handOnExpr(char* chunk, const ExprNode* e) {
  if (stack::lowNoInterrupt()) return stack::onFresh([&] { handOnExpr(chunk, e); });
  while (handOn(chunk, e)) {
    switch (e->kind) {
      case ExprKind::Lam: handOnTypePart(chunk, e->p0), e = ex(e->p1); break;
      case ExprKind::Cond:
        handOnExprPart(chunk, e->p2), handOnExprPart(chunk, e->p1), e = ex(e->p0);
        break;
      case ExprKind::Apply: handOnExprPart(chunk, e->p1), e = ex(e->p0); break;
      case ExprKind::TLam: e = ex(e->p0); break;
      case ExprKind::TApp: handOnTypePart(chunk, e->p1), e = ex(e->p0); break;
      default: return;
    }
  }
}

}  // namespace

// The nodes of an open draft scope: carved one after the other from chunks that are kept from
// one scope to the next, with the counted nodes that drafts hold references to.
//
// A draw whose drafts all lie in the first chunk, and which was given no counted node, hands
// its result on where it is: the result's drafts become nodes of the chunk, counted with it.
// The next scopes carve after them; the chunk starts over once nothing handed on in it is
// referenced, and is set aside when it is nearly full with some still referenced, to be
// taken back once they are gone. While a few chunks are set aside, results are copied
// instead. When the thread ends, a chunk still referenced is freed with its last reference,
// on whichever thread that is. Nodes handed on never point to a node outside their chunk,
// other than static ones, so chunks never hold each other alive.
struct Region {
  static constexpr std::size_t kChunksKept = 4;           // at most 256 KiB stay with the thread
  static constexpr std::size_t kGiveUpBelow = 16 * 1024;  // free bytes of a chunk still in use
  static constexpr std::size_t kPinnedMax = 4;  // chunks given up that stop further hand-ons

  std::vector<void*> chunks;
  std::size_t inUse = 0;  // chunks[0, inUse) hold drafts
  // Chunks given up while results handed on in them were referenced. The region keeps its
  // reference to them, so that they are freed or reused here, never by another thread.
  std::vector<void*> pinned;
  std::vector<const TypeNode*> keptTypes;
  std::vector<const ExprNode*> keptExprs;
  char* handedTo = nullptr;           // in the first chunk, the end of the nodes handed on
  const ExprNode* handing = nullptr;  // the open scope's result, handed on when it closes
#if defined(__SANITIZE_ADDRESS__)
  // Each draft is its own allocation, so that a draft used after its scope is reported.
  std::vector<void*> blocks;
#endif

  template <class Node>
  QUORVANE_ALWAYS_INLINE Node* take() {
#if defined(__SANITIZE_ADDRESS__)
    blocks.push_back(nullptr);  // grows geometrically; a null block is deleted harmlessly
    draftThread.dirty = true;
    return static_cast<Node*>(blocks.back() = ::operator new(sizeof(Node)));
#else
    if (Node* n = draftBlock<Node>()) [[likely]]
      return n;
    return static_cast<Node*>(grow(sizeof(Node)));
#endif
  }
  [[gnu::noinline]] void* grow(std::size_t size) {
    if (inUse == chunks.size()) {
      chunks.reserve(chunks.size() + 1);
      void* c = std::malloc(kChunkBytes);
      if (c == nullptr) throw std::bad_alloc();
      countOfChunk(c).store(1, std::memory_order_relaxed);
      chunks.push_back(c);
    }
    DraftCursor span = freeSpan(chunks[inUse++]);
    char* b = span.cur;
    span.cur += size;
    draftThread.cursor = span;
    draftThread.dirty = true;  // the next scope starts at the first chunk again
    return b;
  }
  TypeNode* type() { return take<TypeNode>(); }
  ExprNode* expr() { return take<ExprNode>(); }
  // A counted child given to a draft: its reference is dropped when the scope closes. Children
  // are nearly always drafts or static nodes, whose counts are at kDraft or above.
  QUORVANE_ALWAYS_INLINE void adopt(const TypeNode* c) {
    if (count(c).load(std::memory_order_relaxed) < kDraft) [[unlikely]]
      hold(c);
  }
  QUORVANE_ALWAYS_INLINE void adopt(const ExprNode* c) {
    if (count(c).load(std::memory_order_relaxed) < kDraft) [[unlikely]]
      hold(c);
  }
  QUORVANE_ALWAYS_INLINE void adoptChild(const void* c, bool type) {
    if (c == nullptr) return;
    if (type)
      adopt(static_cast<const TypeNode*>(c));
    else
      adopt(static_cast<const ExprNode*>(c));
  }
  [[gnu::noinline]] void hold(const TypeNode* c) {
    keptTypes.push_back(c);
    draftThread.dirty = true;
  }
  [[gnu::noinline]] void hold(const ExprNode* c) {
    keptExprs.push_back(c);
    draftThread.dirty = true;
  }
  // Forgets every draft; called with no scope open, so that the references dropped here free
  // counted nodes as usual.
  void reset() noexcept {
    if (handing != nullptr) handOnNow();
    for (const TypeNode* t : keptTypes) release(t);
    for (const ExprNode* e : keptExprs) release(e);
    keptTypes.clear();
    keptExprs.clear();
#if defined(__SANITIZE_ADDRESS__)
    for (void* b : blocks) ::operator delete(b);
    blocks.clear();
#endif
    while (chunks.size() > kChunksKept) {
      dropChunk(chunks.back());
      chunks.pop_back();
    }
    if (draftThread.handedIn != nullptr) {
      // The first chunk starts over once nothing handed on in it is referenced; it is given
      // up when it is nearly full and still referenced.
      if (countOfChunk(chunks[0]).load(std::memory_order_acquire) == 1) {
        draftThread.handedIn = nullptr;
      } else if (static_cast<std::size_t>(freeSpan(chunks[0]).end - handedTo) < kGiveUpBelow) {
        pinned.push_back(chunks[0]);
        chunks.erase(chunks.begin());
        draftThread.handedIn = nullptr;
        unpin();
      }
    }
    // The next scope starts in the first chunk, without a call for its first node.
    inUse = chunks.empty() ? 0 : 1;
#if !defined(__SANITIZE_ADDRESS__)
    draftThread.first = DraftCursor{nullptr, nullptr};
    if (!chunks.empty()) {
      draftThread.first = freeSpan(chunks[0]);
      if (draftThread.handedIn != nullptr) draftThread.first.cur = handedTo;
    }
#endif
    draftThread.dirty = false;
  }
  // Whether the open scope may hand e on in the first chunk, where it made it; if so, e is
  // handed on when the scope closes, once every other holder of its drafts is gone, and the
  // caller owns a reference to it from then on.
  bool handOnLater(const ExprNode* e) noexcept {
#if defined(__SANITIZE_ADDRESS__)
    (void)e;
    return false;
#else
    if (inUse != 1 || !keptTypes.empty() || !keptExprs.empty()) return false;
    // Each result handed on holds its chunk: once a few chunks are held so, results are
    // copied, which keeps the memory held near that of the results themselves.
    if (pinned.size() >= kPinnedMax && (unpin(), pinned.size() >= kPinnedMax)) return false;
    handing = e;
    handedTo = draftThread.cursor.cur;
    draftThread.dirty = true;
    return true;
#endif
  }
  void handOnNow() noexcept {
    char* chunk = static_cast<char*>(chunks[0]);
    handOnExpr(chunk, std::exchange(handing, nullptr));
    countOfChunk(chunk).fetch_add(1, std::memory_order_relaxed);
    draftThread.handedIn = chunk;
  }
  // Takes back the given-up chunks that nothing handed on in them references any more.
  void unpin() noexcept {
    std::erase_if(pinned, [this](void* c) {
      if (countOfChunk(c).load(std::memory_order_acquire) != 1) return false;
      if (chunks.size() < kChunksKept)
        chunks.push_back(c);  // a spare: no scope carves from it before the next reset
      else
        dropChunk(c);
      return true;
    });
  }
  ~Region();
};

constinit thread_local DraftThread draftThread{DraftCursor{nullptr, nullptr},
                                               nullptr,
                                               nullptr,
                                               DraftCursor{nullptr, nullptr},
                                               nullptr,
                                               false,
                                               false};
Region::~Region() {
  reset();
  for (void* c : chunks) dropChunk(c);
  for (void* c : pinned) dropChunk(c);
  draftThread.made = nullptr;
  draftThread.first = DraftCursor{nullptr, nullptr};
  draftThread.handedIn = nullptr;
  draftThread.gone = true;
}

namespace {
thread_local Region threadRegion;

// The counted copy of a draft: a node that is not a draft is shared, and a draft that is not a leaf
// is copied once: its copy is recorded in its index, which only leaves use. children(c) puts the
// copies of the children into c and holds their references until block() has allocated.
// Recorded copies last as long as the scope's drafts, which the scope's one keep copies; a keep
// under a scope inside it copies drafts of the enclosing scope, which that scope may keep in
// turn, and so it logs the drafts whose index it set, to clear them when it is done.
constinit thread_local std::vector<std::int64_t*>* forwardLog = nullptr;

template <bool Logged, class Node, class Children>
const Node* keepNode(const Node* d, bool leaf, Node* (*block)(), Children children) {
  if (count(d).load(std::memory_order_relaxed) != kDraft) return retained(d);
  if (!leaf && d->index != 0)
    return retained(reinterpret_cast<const Node*>(static_cast<std::uintptr_t>(d->index)));
  Node c = *d;
  c.rc = 1;
  auto held = children(c);
  if constexpr (Logged) {
    if (!leaf) forwardLog->push_back(&const_cast<Node*>(d)->index);
  }
  Node* n = block();
  held.give();
  *n = c;
  if (!leaf)
    const_cast<Node*>(d)->index = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(n));
  return n;
}

// The children's references of a copy under way.
struct Held {
  Owned<TypeNode> type, type2;
  Owned<ExprNode> p0, p1, p2;
  void give() noexcept { type.give(), type2.give(), p0.give(), p1.give(), p2.give(); }
};

template <bool Logged>
const ExprNode* keepExpr(const ExprNode* e);

template <bool Logged>
const TypeNode* keepType(const TypeNode* t) {
  if (stack::low()) return stack::onFresh([&] { return keepType<Logged>(t); });
  return keepNode<Logged>(t, t->kind == TypeKind::TVar, newType, [t](TypeNode& c) {
    Held h;
    if (t->kind == TypeKind::Arrow || t->kind == TypeKind::ForAll)
      c.a = (h.type = Owned(keepType<Logged>(t->a))).get();
    if (t->kind == TypeKind::Arrow) c.b = (h.type2 = Owned(keepType<Logged>(t->b))).get();
    return h;
  });
}

template <bool Logged>
const ExprNode* keepExpr(const ExprNode* e) {
  if (stack::low()) return stack::onFresh([&] { return keepExpr<Logged>(e); });
  return keepNode<Logged>(e, e->kind == ExprKind::Var, newExpr, [e](ExprNode& c) {
    Held h;
    switch (e->kind) {
      case ExprKind::Lam:
        c.p0 = (h.type = Owned(keepType<Logged>(ty(e->p0)))).get();
        c.p1 = (h.p1 = Owned(keepExpr<Logged>(ex(e->p1)))).get();
        break;
      case ExprKind::Cond:
        c.p2 = (h.p2 = Owned(keepExpr<Logged>(ex(e->p2)))).get();
        [[fallthrough]];
      case ExprKind::Apply:
        c.p0 = (h.p0 = Owned(keepExpr<Logged>(ex(e->p0)))).get();
        c.p1 = (h.p1 = Owned(keepExpr<Logged>(ex(e->p1)))).get();
        break;
      case ExprKind::TLam: c.p0 = (h.p0 = Owned(keepExpr<Logged>(ex(e->p0)))).get(); break;
      case ExprKind::TApp:
        c.p0 = (h.p0 = Owned(keepExpr<Logged>(ex(e->p0)))).get();
        c.p1 = (h.type = Owned(keepType<Logged>(ty(e->p1)))).get();
        break;
      default: break;
    }
    return h;
  });
}

// Copies with the scope's region set aside, so that the copies are counted nodes.
template <class Node, class F>
const Node* keepOutside(F copy, const Node* n) {
  struct Restore {
    Region* r = std::exchange(draftThread.region, nullptr);
    DraftCursor d = std::exchange(draftThread.cursor, DraftCursor{nullptr, nullptr});
    ~Restore() { draftThread.region = r, draftThread.cursor = d; }
  } restore;
  return copy(n);
}

}  // namespace

bool DraftScope::openFirst() noexcept {
  if (draftThread.gone) return false;
  draftThread.made = &threadRegion;
  draftThread.region = draftThread.made;
  draftThread.cursor = draftThread.first;
  return true;
}

void DraftScope::reset(Region* r) noexcept { r->reset(); }

TypeNode* draftTypeBlock() { return draftThread.region->type(); }

const ExprNode* DraftScope::keep(const ExprNode* e) {
  if (open_) {
    if (count(e).load(std::memory_order_relaxed) != kDraft) return retained(e);
    if (draftThread.region->handOnLater(e)) return e;
    return keepOutside(keepExpr<false>, e);
  }
  if (draftThread.region == nullptr) return retained(e);  // no scope: e is counted
  // Inside another scope: the copies this keep records in that scope's drafts are cleared.
  std::vector<std::int64_t*> log;
  struct Clear {
    std::vector<std::int64_t*>& log;
    std::vector<std::int64_t*>* outer = std::exchange(forwardLog, &log);
    ~Clear() {
      forwardLog = outer;
      for (std::int64_t* index : log) *index = 0;
    }
  } clear{log};
  return keepOutside(keepExpr<true>, e);
}

constinit TypeNode kBaseNode{kImmortal, TypeKind::Base, false, 0, 0, nullptr, nullptr};
constinit TypeNode kTBoolNode{kImmortal, TypeKind::TBool, false, 0, 0, nullptr, nullptr};
constinit std::array<TypeNode, kSmallIndices> kTVarNodes = makeTVarNodes();
constinit ExprNode kConNode{kImmortal, ExprKind::Con, false, false, 0, nullptr, nullptr, nullptr};
constinit ExprNode kBTrueNode{kImmortal, ExprKind::BTrue, false,   false,
                              0,         nullptr,         nullptr, nullptr};
constinit ExprNode kBFalseNode{kImmortal, ExprKind::BFalse, false,   false,
                               0,         nullptr,          nullptr, nullptr};
constinit std::array<ExprNode, kSmallIndices> kVarNodes = makeVarNodes();

void destroyType(const TypeNode* n) noexcept { freeTypes(n, Frees{}); }
void destroyExpr(const ExprNode* n) noexcept { freeExprs(n, Frees{}); }

// The exported allocType and allocExpr could be interposed, so the library's own
// allocations do not call them.
TypeNode* allocType() { return static_cast<TypeNode*>(poolAllocSlow<sizeof(TypeNode)>()); }
ExprNode* allocExpr() { return static_cast<ExprNode*>(poolAllocSlow<sizeof(ExprNode)>()); }

const TypeNode* makeTVar(std::int64_t i) {
  if (i >= 0 && i < kSmallIndices) return &kTVarNodes[static_cast<std::size_t>(i)];
  const std::uint32_t rc = draftThread.region != nullptr ? kDraft : 1;
  TypeNode* n = rc == kDraft ? draftThread.region->type() : newType();
  *n = TypeNode{rc, TypeKind::TVar, true, freeBound(i), i, nullptr, nullptr};
  return n;
}

const TypeNode* makeArrow(const TypeNode* a, const TypeNode* b) {
  if (Region* r = draftThread.region) {
    TypeNode* n = r->type();
    r->adopt(a), r->adopt(b);
    *n = arrowFields(kDraft, a, b);
    return n;
  }
  TypeNode* n = newType();
  *n = arrowFields(1, a, b);
  return n;
}

const TypeNode* makeForAll(const TypeNode* b) {
  if (Region* r = draftThread.region) {
    TypeNode* n = r->type();
    r->adopt(b);
    *n = forAllFields(kDraft, b);
    return n;
  }
  TypeNode* n = newType();
  *n = forAllFields(1, b);
  return n;
}

const ExprNode* makeVar(std::int64_t i) {
  if (i >= 0 && i < kSmallIndices) return &kVarNodes[static_cast<std::size_t>(i)];
  const std::uint32_t rc = draftThread.region != nullptr ? kDraft : 1;
  ExprNode* n = rc == kDraft ? draftThread.region->expr() : newExpr();
  *n = ExprNode{rc, ExprKind::Var, false, false, i, nullptr, nullptr, nullptr};
  return n;
}

const ExprNode* makeExpr(ExprKind k, const void* p0, const void* p1, const void* p2) {
  if (Region* r = draftThread.region) {
    ExprNode* n = r->expr();
    r->adoptChild(p0, k == ExprKind::Lam);
    r->adoptChild(p1, k == ExprKind::TApp);
    r->adoptChild(p2, false);
    *n = exprFields(kDraft, k, p0, p1, p2);
    return n;
  }
  ExprNode* n = newExpr();
  *n = exprFields(1, k, p0, p1, p2);
  return n;
}

void wrongAlternative(const char* part) {
  throw std::invalid_argument(std::string(part) + ": not a part of this alternative");
}

bool typeEqual(const TypeNode* x, const TypeNode* y) noexcept {
  if (stack::lowNoInterrupt()) return stack::onFresh([&] { return typeEqual(x, y); });
  for (;;) {
    if (x == y) return true;
    // Equal types have equal summaries.
    if (summaryOf(x) != summaryOf(y)) return false;
    switch (x->kind) {
      case TypeKind::Base:
      case TypeKind::TBool: return true;
      case TypeKind::TVar: return x->index == y->index;
      case TypeKind::Arrow:
        if (!sameType(x->a, y->a)) return false;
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
        if (!sameType(ty(x->p0), ty(y->p0))) return false;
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
