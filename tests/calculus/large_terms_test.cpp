// Large terms: typing in linear memory, time limits that stop one long operation, and a
// trace that outgrows memory under a fault.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "quorvane/platform/deadline.hpp"
#include "quorvane/system_f.hpp"
#include "quorvane/system_f_mutants.hpp"

// Bytes requested from the global allocator, counted for the memory bound below. Node pools
// and every container draw on it, so the count bounds what an operation allocates.
// The replacements reach malloc and free through calls the compiler does not see into, so
// that it does not take the pairs for mismatched.
namespace {
std::atomic<std::uint64_t> bytesRequested{0};
[[gnu::noinline]] void* rawAllocate(std::size_t n) { return std::malloc(n == 0 ? 1 : n); }
[[gnu::noinline]] void rawFree(void* p) { std::free(p); }
}  // namespace

// Every form without an alignment is replaced, so that each allocation is released by the
// matching replacement; the aligned forms keep the library's own pairs.
void* operator new(std::size_t n) {
  bytesRequested.fetch_add(n, std::memory_order_relaxed);
  if (void* p = rawAllocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  bytesRequested.fetch_add(n, std::memory_order_relaxed);
  return rawAllocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { rawFree(p); }
void operator delete[](void* p) noexcept { rawFree(p); }
void operator delete(void* p, std::size_t) noexcept { rawFree(p); }
void operator delete[](void* p, std::size_t) noexcept { rawFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { rawFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { rawFree(p); }

namespace quorvane::tests {
namespace {

using namespace quorvane::SystemF;
namespace M = quorvane::SystemFMutants;
using Clock = std::chrono::steady_clock;

// lam () ... lam (). Lam. ... Lam. #, with n of each: every context entry lives through n TLams.
Expr lamsOverTLams(std::int64_t n) {
  Expr e = Con();
  for (std::int64_t i = 0; i < n; ++i) e = TLam(std::move(e));
  for (std::int64_t i = 0; i < n; ++i) e = Lam(Base(), std::move(e));
  return e;
}

TEST(LargeTerms, TypingKeepsNoCopyOfTheContextPerTypeAbstraction) {
  constexpr std::int64_t n = 16'000;  // 32 001 nodes
  const Expr e = lamsOverTLams(n);
  const std::uint64_t before = bytesRequested.load();
  const std::optional<Type> t = typeOf(e);
  const std::uint64_t used = bytesRequested.load() - before;
  ASSERT_TRUE(t.has_value());
  // The type: n arrows over n ForAlls over (), about 32 000 nodes. A copy of the context per
  // TLam would request n * n / 2 entries, over a gigabyte.
  EXPECT_LT(used, std::uint64_t{16} << 20);
  Type expected = Base();
  for (std::int64_t i = 0; i < n; ++i) expected = ForAll(std::move(expected));
  for (std::int64_t i = 0; i < n; ++i) expected = Arrow(Base(), std::move(expected));
  EXPECT_EQ(*t, expected);
}

// Lam. lam (0->...->0). Lam. if T then 0 else if T then 0 else ... 0, with an annotation of
// s arrows and m uses of its variable, all under one more TLam than its binder.
TEST(LargeTerms, UsesOfAVariableUnderTheSameTypeAbstractionsShareOneShiftedType) {
  constexpr std::int64_t s = 2'000, m = 2'000;
  Type annotation = TVar(0);
  for (std::int64_t i = 0; i < s; ++i) annotation = Arrow(TVar(0), std::move(annotation));
  Expr body = Var(0);
  for (std::int64_t i = 0; i < m; ++i) body = Cond(BTrue(), Var(0), std::move(body));
  const Expr e = TLam(Lam(annotation, TLam(std::move(body))));
  const std::uint64_t before = bytesRequested.load();
  const std::optional<Type> t = typeOf(e);
  const std::uint64_t used = bytesRequested.load() - before;
  ASSERT_TRUE(t.has_value());
  // One shifted copy of the annotation: some 2 000 nodes, not one per use (4 million). The
  // count tells them apart where every node is its own allocation (the sanitizer build); the
  // node pool of a plain build reuses the nodes of copies dropped along the way.
  EXPECT_LT(used, std::uint64_t{16} << 20);
  EXPECT_EQ(*t, ForAll(Arrow(annotation, ForAll(liftType(0, annotation)))));
}

// A context entry looked up under k type abstractions is shifted by k at once; the result
// must be that of the rule's k shifts by one, wrap-around past INT64_MAX included.
TEST(LargeTerms, ContextEntryShiftedOnLookupEqualsOneShiftPerTypeAbstraction) {
  constexpr std::int64_t kMax = INT64_MAX, kMin = INT64_MIN;
  const Type entries[] = {
      TVar(0),
      TVar(5),
      TVar(-1),
      TVar(kMin),
      TVar(kMax - 1),
      TVar(kMax),
      Arrow(TVar(kMax), Base()),
      ForAll(Arrow(TVar(0), TVar(kMax - 2))),
  };
  for (const Type& entry : entries) {
    for (const std::int64_t k : {0, 1, 2, 3, 70}) {
      SCOPED_TRACE(show(entry) + " under " + std::to_string(k));
      Expr e = Var(0);
      for (std::int64_t i = 0; i < k; ++i) e = TLam(std::move(e));
      Type expected = entry;
      for (std::int64_t i = 0; i < k; ++i) expected = liftType(0, expected);
      for (std::int64_t i = 0; i < k; ++i) expected = ForAll(std::move(expected));
      const std::optional<Type> t = typeOf_(kMax - 1, {entry}, e);
      ASSERT_TRUE(t.has_value());
      EXPECT_EQ(*t, expected);
    }
  }
  // An annotation bound under one TLam and looked up under two more moves by two.
  EXPECT_EQ(typeOf(TLam(Lam(TVar(0), TLam(TLam(Var(0)))))),
            ForAll(Arrow(TVar(0), ForAll(ForAll(TVar(2))))));
}

// A term shared with itself k times over: a tree of 2^k applications in k nodes, so that one
// walk over it takes far longer than any test runs. Its leaves are redexes, so that a step
// cannot pass over any part of it.
Expr doubled(std::int64_t k) {
  Expr e = Apply(Lam(Base(), Var(0)), Con());
  for (std::int64_t i = 0; i < k; ++i) e = Apply(e, e);
  return e;
}
// The same, well typed: if T then x else x, each branch the previous term.
Expr doubledCond(std::int64_t k) {
  Expr e = Con();
  for (std::int64_t i = 0; i < k; ++i) e = Cond(BTrue(), e, e);
  return e;
}

struct LimitedCall {
  const char* name;
  bool (*run)();  // whether the call gave a result
};

const LimitedCall kLimitedCalls[] = {
    {"pstep",
     [] {
       const Expr e = doubled(60);
       return platform::timeout(10'000, [&] { return pstep(e); }).has_value();
     }},
    {"peval",
     [] {
       const Expr e = doubled(60);
       return platform::timeout(10'000, [&] { return peval(e); }).has_value();
     }},
    {"typeOf",
     [] {
       const Expr e = doubledCond(60);
       return platform::timeout(10'000, [&] { return typeOf(e); }).has_value();
     }},
    {"mutant pstep",
     [] {
       const M::Expr e = M::Expr::borrow(doubled(60).node());
       return platform::timeout(10'000, [&] { return M::pstep(M::Mutant::SubstNoLift, e); })
           .has_value();
     }},
};

TEST(LargeTerms, TimeLimitStopsOneLongOperation) {
  for (const LimitedCall& call : kLimitedCalls) {
    SCOPED_TRACE(call.name);
    const auto start = Clock::now();
    EXPECT_FALSE(call.run());
    // Alone, the call would walk 2^60 nodes.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(platform::deadlineArmed());
  }
}

// (lam (). W W) W with W = lam (). 0 0: under SubstNoIncr the contraction puts the argument in
// for variables that a binder inside shadows, and the terms of the trace grow faster than
// exponentially. They share their sub-terms, so the making of the seventh takes time more
// than memory: a time limit is what ends it.
M::Expr selfApplication() {
  const M::Expr w = M::Lam(M::Base(), M::Apply(M::Var(0), M::Var(0)));
  return M::Apply(M::Lam(M::Base(), M::Apply(w, w)), w);
}

TEST(LargeTerms, FaultyTraceGrowsOnlyUntilTheTimeLimit) {
  std::vector<std::int64_t> sizes;
  for (const M::Expr& x : M::eval_(M::Mutant::SubstNoIncr, selfApplication())) {
    sizes.push_back(M::size(x));
    if (sizes.size() == 6) break;
  }
  EXPECT_EQ(sizes, (std::vector<std::int64_t>{15, 21, 45, 189, 3069, 786429}));
  // The limit stops the making of the seventh term, far larger again.
  const auto start = Clock::now();
  const auto r = platform::timeout(20'000, [] {
    std::int64_t total = 0;
    for (const M::Expr& x : M::eval(M::Mutant::SubstNoIncr, selfApplication())) total += M::size(x);
    return total;
  });
  EXPECT_FALSE(r.has_value());
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace quorvane::tests
