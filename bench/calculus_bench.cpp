// Cost of the term representation and of the calculus' hot operations, on both calculi.

#include <benchmark/benchmark.h>

#include "quorvane/system_f.hpp"
#include "quorvane/system_f_mutants.hpp"

namespace {

// Times building, parallel reduction, substitution and typing of System F terms on the reference
// and the mutant calculus. The two calculi have distinct C++ types, so Fixture is instantiated
// once per tag and gives both the same terms. Apart from the build benchmark, each one makes its
// corpus before the timed loop and then passes every term by const reference, so neither
// construction nor destruction of the corpus is timed. An item is one term of the corpus, or one
// Lam or Apply node when building.
template <class Tag>
struct Fixture {
  using Type = quorvane::calculus::BasicType<Tag>;
  using Expr = quorvane::calculus::BasicExpr<Tag>;
  static Type B() { return Type::Base(); }
  static Expr V(std::int64_t i) { return Expr::Var(i); }

  // A small corpus of typical generated terms: polymorphic identities, applications,
  // type applications, nested binders.
  static std::vector<Expr> corpus() {
    const Type ab = Type::Arrow(B(), B());
    const Expr id = Expr::Lam(B(), V(0));
    const Expr pid = Expr::TLam(Expr::Lam(Type::TVar(0), V(0)));
    // Under the inner Lam, Var 1 is the function bound outside and Var 0 the argument, so k
    // applied to id and Con reduces to id applied to Con.
    const Expr k = Expr::Lam(ab, Expr::Lam(B(), Expr::Apply(V(1), V(0))));
    std::vector<Expr> out = {
        Expr::Apply(id, Expr::Con()),
        Expr::Apply(Expr::TApp(pid, B()), Expr::Apply(id, Expr::Con())),
        Expr::Apply(Expr::Apply(k, id), Expr::Con()),
        Expr::TApp(Expr::TLam(Expr::Apply(Expr::TApp(pid, Type::TVar(0)), V(0))), ab),
        Expr::Lam(ab, Expr::Apply(Expr::Apply(k, V(0)), Expr::Apply(V(0), Expr::Con()))),
        Expr::Apply(Expr::Lam(Type::ForAll(Type::Arrow(Type::TVar(0), Type::TVar(0))),
                              Expr::Apply(Expr::TApp(V(0), B()), Expr::Con())),
                    pid),
    };
    return out;
  }

  // Builds a term of n Lam/Apply nodes and drops it.
  static Expr build(int n) {
    Expr e = Expr::Con();
    // Even steps wrap e in an Apply and odd ones in a Lam: n = 2 gives Lam(Base, Apply(Con, Var
    // 0)). Indices stay below 8, within the static Var nodes, so each step makes exactly one
    // pooled node.
    for (int i = 0; i < n; ++i)
      e = (i & 1) ? Expr::Lam(B(), std::move(e)) : Expr::Apply(std::move(e), V(i & 7));
    return e;
  }
};

using Ref = Fixture<quorvane::calculus::ReferenceTag>;
using Mut = Fixture<quorvane::calculus::MutantTag>;

void BM_BuildAndDrop(benchmark::State& state) {
  // The temporary dies at the end of the statement, so releasing the 32 nodes falls within the
  // timed iteration.
  for (auto _ : state) benchmark::DoNotOptimize(Ref::build(32));
  state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_BuildAndDrop);

void BM_PstepReference(benchmark::State& state) {
  const auto terms = Ref::corpus();
  for (auto _ : state)
    for (const auto& e : terms) benchmark::DoNotOptimize(quorvane::SystemF::pstep(e));
  state.SetItemsProcessed(state.iterations() * terms.size());
}
BENCHMARK(BM_PstepReference);

void BM_PstepMutantNoMutant(benchmark::State& state) {
  const auto terms = Mut::corpus();
  const auto m = quorvane::SystemFMutants::Mutant::NoMutant;
  for (auto _ : state)
    for (const auto& e : terms) benchmark::DoNotOptimize(quorvane::SystemFMutants::pstep(m, e));
  state.SetItemsProcessed(state.iterations() * terms.size());
}
BENCHMARK(BM_PstepMutantNoMutant);

void BM_SubstReference(benchmark::State& state) {
  const auto terms = Ref::corpus();
  // Var 1 under this Lam points past it to the surrounding Var 0. The substituted term is
  // therefore open, and its free index matters whenever it is carried below another binder.
  const auto s = Ref::Expr::Lam(Ref::B(), Ref::V(1));
  for (auto _ : state)
    for (const auto& e : terms) benchmark::DoNotOptimize(quorvane::SystemF::subst(0, s, e));
  state.SetItemsProcessed(state.iterations() * terms.size());
}
BENCHMARK(BM_SubstReference);

void BM_SubstMutantNoMutant(benchmark::State& state) {
  const auto terms = Mut::corpus();
  const auto s = Mut::Expr::Lam(Mut::B(), Mut::V(1));
  const auto m = quorvane::SystemFMutants::Mutant::NoMutant;
  for (auto _ : state)
    for (const auto& e : terms)
      benchmark::DoNotOptimize(quorvane::SystemFMutants::subst(m, 0, s, e));
  state.SetItemsProcessed(state.iterations() * terms.size());
}
BENCHMARK(BM_SubstMutantNoMutant);

void BM_TypeOfReference(benchmark::State& state) {
  const auto terms = Ref::corpus();
  for (auto _ : state)
    for (const auto& e : terms) benchmark::DoNotOptimize(quorvane::SystemF::typeOf(e));
  state.SetItemsProcessed(state.iterations() * terms.size());
}
BENCHMARK(BM_TypeOfReference);

void BM_TypeOfMutant(benchmark::State& state) {
  const auto terms = Mut::corpus();
  // Typing takes no mutant argument, unlike pstep and subst above.
  for (auto _ : state)
    for (const auto& e : terms) benchmark::DoNotOptimize(quorvane::SystemFMutants::typeOf(e));
  state.SetItemsProcessed(state.iterations() * terms.size());
}
BENCHMARK(BM_TypeOfMutant);

}  // namespace
