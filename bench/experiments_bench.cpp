// The experiments' hot loop: term generation, and whole cases under the runner.

#include <benchmark/benchmark.h>

#include "quorvane/check/runner.hpp"
#include "quorvane/system_f_clock.hpp"
#include "quorvane/system_f_gen.hpp"
#include "testing/properties.hpp"

namespace {

using quorvane::SystemFMutants::Mutant;
namespace qc = quorvane::check;
namespace qt = quorvane::testing;
namespace calc = quorvane::calculus;

// Terms drawn by genExpr, cycling through sizes 0-99 as the runner does.
void BM_GenExpr(benchmark::State& state) {
  const qt::GenExpr<calc::ReferenceTag, calc::NoFaults> gen{};
  qc::SMGen s = qc::mkSMGen(42);
  std::int64_t n = 0, terms = 0;
  for (auto _ : state) {
    const auto [c, rest] = qc::splitSMGen(s);
    s = rest;
    auto e = gen(c, n);
    terms += e.has_value();
    benchmark::DoNotOptimize(e);
    n = (n + 1) % 100;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["terms/draw"] =
      static_cast<double>(terms) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GenExpr);

// One whole case as the experiments make it (draw, propTimeout, check), without the runner,
// so that the loop goes on past failing cases under a mutant.
template <class Tag, class P>
void cases(benchmark::State& state, P p) {
  using Expr = calc::BasicExpr<Tag>;
  const qt::GenExpr<Tag, P> gen{p};
  qc::SMGen s = qc::mkSMGen(7);
  std::int64_t n = 0;
  for (auto _ : state) {
    const auto [c, rest] = qc::splitSMGen(s);
    s = rest;
    const auto x = gen(c, n);
    const qc::Property prop = quorvane::propTimeout(
        10000, [&](const Expr& e) { return qt::Properties<Tag>::prop_ppreservation(p, e); }, x);
    benchmark::DoNotOptimize(qc::evaluate(prop, c, n));
    n = (n + 1) % 100;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_CaseReference(benchmark::State& state) {
  cases<calc::ReferenceTag>(state, calc::NoFaults{});
}
BENCHMARK(BM_CaseReference);

void BM_CaseMutant(benchmark::State& state) {
  cases<calc::MutantTag>(state, calc::Faults{static_cast<Mutant>(state.range(0))});
}
BENCHMARK(BM_CaseMutant)
    ->Arg(static_cast<int>(Mutant::NoMutant))
    ->Arg(static_cast<int>(Mutant::LiftTLamA))
    ->Arg(static_cast<int>(Mutant::LiftTLamB))
    ->Arg(static_cast<int>(Mutant::LiftTApp))
    ->Arg(static_cast<int>(Mutant::LiftTNoIncr));

// The whole runner loop of one experiment run under NoMutant, which passes: 100 000 passing
// cases and the discarded ones; items are cases (passed and discarded).
void BM_ExperimentRunNoMutant(benchmark::State& state) {
  qc::Args args = qt::experimentArgs();
  args.chatty = false;
  std::int64_t cases = 0;
  for (auto _ : state) {
    const auto r = qt::experimentRun<calc::MutantTag>(calc::Faults{Mutant::NoMutant}, args);
    cases += r.numTests + r.numDiscarded;
  }
  state.SetItemsProcessed(cases);
}
BENCHMARK(BM_ExperimentRunNoMutant)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
// Types drawn by the type core, cycling through sizes 0-99: the first half of every draw.
void BM_GenType(benchmark::State& state) {
  qc::SMGen s = qc::mkSMGen(42);
  std::int64_t n = 0;
  for (auto _ : state) {
    const auto [c, rest] = qc::splitSMGen(s);
    s = rest;
    benchmark::DoNotOptimize(qt::Generators<calc::ReferenceTag>::arbType(c, 0, n));
    n = (n + 1) % 100;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenType);
}  // namespace
