// Draft scopes: the nodes a scope makes are neither counted nor freed one by one, what it
// keeps comes out as counted nodes that outlive it, and the counted nodes it was given are
// back at their own counts when it closes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "calculus/core.hpp"
#include "calculus/drafts.hpp"
#include "quorvane/check/splitmix.hpp"
#include "quorvane/system_f.hpp"
#include "quorvane/system_f_gen.hpp"
#include "quorvane/system_f_mutants.hpp"
#include "testing/generators.hpp"

namespace quorvane::tests {
namespace {

using SystemF::Expr;
using SystemF::Type;
namespace detail = calculus::detail;

std::uint32_t countOf(const Type& t) { return detail::count(t.node()).load(); }
std::uint32_t countOf(const Expr& e) { return detail::count(e.node()).load(); }
std::uint32_t countOf(const SystemFMutants::Expr& e) { return detail::count(e.node()).load(); }

TEST(Drafts, KeptNodesAreCountedCopiesThatOutliveTheScope) {
  const Type outside = Type::Arrow(Type::TVar(100), Type::Base());  // a counted node
  std::optional<Expr> kept;
  {
    detail::DraftScope drafts;
    // Two annotations share one draft type, and both share the counted one given in.
    const Type shared = Type::ForAll(Type::Arrow(Type::TVar(70), outside));
    const Expr e = Expr::Apply(Expr::Lam(shared, Expr::Var(90)),
                               Expr::TApp(Expr::TLam(Expr::Lam(shared, Expr::Con())), outside));
    EXPECT_EQ(countOf(shared), detail::kDraft);
    EXPECT_EQ(countOf(e), detail::kDraft);
    kept = Expr::adopt(drafts.keep(e.node()));
    EXPECT_EQ(*kept, e);
  }
  EXPECT_EQ(show(*kept),
            "(lam forall 70->100->(). 90) ((Lam. lam forall 70->100->(). #) [100->()])");
  EXPECT_EQ(countOf(*kept), 1u);
  {
    // The shared draft was copied once, and the counted node was shared, not copied.
    const Type first = kept->function().annotation();
    const Type second = kept->argument().term().body().annotation();
    EXPECT_TRUE(first.same(second));
    EXPECT_TRUE(first.body().result().same(outside));
    EXPECT_TRUE(kept->argument().typeArgument().same(outside));
  }
  kept.reset();
  EXPECT_EQ(countOf(outside), 1u);
}

TEST(Drafts, CountedNodesGivenToDraftsAreReleasedWhenTheScopeCloses) {
  const Type t = Type::Arrow(Type::TVar(100), Type::TVar(200));
  const Expr e = Expr::Lam(t, Expr::Var(80));
  {
    detail::DraftScope drafts;
    for (int i = 0; i < 1000; ++i) {
      const Expr d = Expr::Apply(e, Expr::TApp(e, Type::ForAll(t)));
      EXPECT_EQ(countOf(d), detail::kDraft);
    }
    EXPECT_GT(countOf(e), 1000u);
  }
  EXPECT_EQ(countOf(t), 2u);  // t and e's annotation
  EXPECT_EQ(countOf(e), 1u);
}

// A scope inside another draws in the other's region, and what it keeps outlives both, also
// where it reaches the other's drafts; the other's own keep is not misled by it.
TEST(Drafts, WhatAScopeInsideAnotherKeepsOutlivesBoth) {
  std::optional<Expr> drawn, inner, outer;
  const detail::ExprNode* kept = nullptr;
  {
    detail::DraftScope drafts;
    const Type d = Type::Arrow(Type::TVar(100), Type::Base());
    drawn = SystemFGen::arb(0, {}, d, 3)(check::mkSMGen(1), 0);
    {
      detail::DraftScope nested;
      const Expr e = Expr::Lam(d, Expr::Con());
      EXPECT_EQ(countOf(e), detail::kDraft);
      inner = Expr::adopt(nested.keep(e.node()));
    }
    inner.reset();  // frees the copy of d that the nested keep made
    kept = drafts.keep(Expr::TLam(Expr::Lam(d, Expr::Var(70))).node());
  }
  outer = Expr::adopt(kept);
  // The same draw with no scope around it.
  const auto alone =
      SystemFGen::arb(0, {}, Type::Arrow(Type::TVar(100), Type::Base()), 3)(check::mkSMGen(1), 0);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(countOf(*drawn), 1u);
  EXPECT_EQ(show(*drawn), show(*alone));
  EXPECT_NE(countOf(drawn->annotation()), detail::kDraft);
  EXPECT_EQ(show(*outer), "Lam. lam 100->(). 70");
  EXPECT_NE(countOf(outer->body().annotation()), detail::kDraft);
}

// The generators draw under a scope of their own: what they return is no draft, equal to what
// they drew, and the user's context and goal come back at their own counts, on every thread.
TEST(Drafts, GeneratedTermsAreCountedAndLeaveTheirInputsAsTheyWere) {
  const std::vector<Type> ctx{Type::Arrow(Type::TVar(0), Type::Base()),
                              Type::Arrow(Type::TVar(0), Type::TVar(0))};
  const Type goal =
      Type::Arrow(Type::TVar(0), Type::ForAll(Type::Arrow(Type::TVar(1), Type::Base())));
  auto run = [&](std::uint64_t from) {
    std::int64_t terms = 0;
    for (std::uint64_t i = from; i < from + 400; ++i) {
      const check::SMGen g = check::mkSMGen(i);
      const auto e = SystemFGen::arb(1, ctx, goal, 20)(g, 0);
      if (e) {
        ++terms;
        EXPECT_NE(countOf(*e), detail::kDraft);
        EXPECT_EQ(SystemF::typeOf_(1, ctx, *e), std::optional(goal)) << show(*e);
        EXPECT_EQ(e, SystemFGen::arb(1, ctx, goal, 20)(g, 0));
      }
      const auto f = SystemFGen::genExpr()(g, 30);
      if (f) {
        EXPECT_NE(countOf(*f), detail::kDraft);
      }
    }
    EXPECT_GT(terms, 40);
  };
  std::vector<std::thread> threads;
  for (std::uint64_t k = 0; k < 4; ++k) threads.emplace_back(run, k * 400);
  for (auto& t : threads) t.join();
  for (const Type& t : ctx) EXPECT_EQ(countOf(t), 1u);
  EXPECT_EQ(countOf(goal), 1u);
}

// A draw given no counted node hands its result on in the chunk where it made it. Such results
// outlive the thread that drew them and the draws after them on it, whatever thread drops
// them, in whatever order, also when a later draw shares them.
TEST(Drafts, HandedOnResultsOutliveTheirThreadAndLaterDraws) {
  std::vector<Expr> kept, shared;
  std::vector<std::uint64_t> seeds;
  std::thread([&] {
    for (std::uint64_t i = 0; i < 4000; ++i) {
      const auto e = SystemFGen::genExpr()(check::mkSMGen(i), 30);
      if (!e) continue;
      EXPECT_NE(countOf(*e), detail::kDraft);
      if (i % 7 != 0) continue;  // the others go at once, so chunks start over and are given up
      kept.push_back(*e);
      seeds.push_back(i);
      if (i % 2 == 0) shared.push_back(*e);
    }
  }).join();
  ASSERT_GT(kept.size(), 100u);
#if !defined(__SANITIZE_ADDRESS__)
  // Without AddressSanitizer, where each draft is an allocation of its own, results are
  // handed on, until the results kept hold a few chunks; later ones are copied.
  const auto handedOn = std::count_if(kept.begin(), kept.end(), [](const Expr& e) {
    return countOf(e) >= detail::kChunked && countOf(e) < detail::kDraft;
  });
  EXPECT_GT(handedOn, 20);
  EXPECT_LT(handedOn, static_cast<std::ptrdiff_t>(kept.size()) - 20);
#endif
  // A later draw on this thread, in the context of a type that a kept result holds.
  const Type inner = SystemF::typeOf(kept[0]).value();
  std::vector<Expr> drawn;
  for (std::uint64_t i = 0; i < 50; ++i)
    if (auto e = SystemFGen::arb(0, {inner}, inner, 10)(check::mkSMGen(i), 0)) drawn.push_back(*e);
  ASSERT_FALSE(drawn.empty());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const auto again = SystemFGen::genExpr()(check::mkSMGen(seeds[i]), 30);
    ASSERT_TRUE(again);
    EXPECT_EQ(kept[i], *again);
    EXPECT_EQ(show(kept[i]), show(*again));
  }
  std::thread([&] {
    for (std::size_t i = 0; i < kept.size(); i += 2) kept[i] = Expr::Con();
    shared.clear();
    kept.clear();
  }).join();
  for (const Expr& e : drawn) EXPECT_EQ(SystemF::typeOf_(0, {inner}, e), std::optional(inner));
}

// Types compared as drafts agree with the types as counted nodes: on the steps of generated
// terms, which under faults are often ill-typed or change their type, on pairs of unrelated
// terms, and inside another scope. The terms come back at their own counts.
TEST(Drafts, TypesComparedAsDraftsAreTheCountedTypes) {
  using Calc = calculus::core::Calc<calculus::MutantTag>;
  using Gen = testing::Generators<calculus::MutantTag>;
  using M = SystemFMutants::Mutant;
  using MExpr = SystemFMutants::Expr;
  std::int64_t agree = 0, differ = 0, bothIllTyped = 0;
  for (const M m : {M::NoMutant, M::SubstNoLift, M::TSubstNoIncr, M::SubstInTypeNoDecr,
                    M::AppForgetSubst, M::CondFalseToTrue}) {
    std::optional<MExpr> illTyped;  // the last step seen that has no type
    for (std::uint64_t i = 0; i < 1500; ++i) {
      const auto e = Gen::genExpr(calculus::Faults(m), check::mkSMGen(i), 40);
      if (!e) continue;
      const MExpr e1 = SystemFMutants::pstep(m, *e);
      const MExpr other = illTyped.value_or(*e);
      const std::uint32_t counts[] = {countOf(*e), countOf(e1)};
      for (const auto& [x, y] : {std::pair{*e, e1}, std::pair{e1, other}}) {
        const bool counted = SystemFMutants::typeOf(x) == SystemFMutants::typeOf(y);
        const bool asDrafts = [&] {
          if (i % 5 != 0) return Calc::typesAgree(x.node(), y.node());
          const detail::DraftScope outer;  // the drafts are the outer scope's
          return Calc::typesAgree(x.node(), y.node());
        }();
        ASSERT_EQ(asDrafts, counted) << show(x) << " / " << show(y);
        ++(counted ? agree : differ);
        if (!SystemFMutants::typeOf(x) && !SystemFMutants::typeOf(y)) ++bothIllTyped;
      }
      EXPECT_EQ(countOf(*e), counts[0]);
      EXPECT_EQ(countOf(e1), counts[1]);
      if (!SystemFMutants::typeOf(e1)) illTyped = e1;
    }
  }
  EXPECT_GT(agree, 1000);
  EXPECT_GT(differ, 100);
  EXPECT_GT(bothIllTyped, 10);
}

}  // namespace
}  // namespace quorvane::tests
