// One experiment run from a fixed seed, the workload the experiments' speed is judged by:
// replay (mkQCGen 1, 0), no mutant, 100 000 passes, discard ratio 10, maximum size 100, chatty
// off. It ends "+++ OK, passed 100000 tests; 165841 discarded." (265 841 cases).
//
// For instruction counts, run one of these benchmarks under callgrind, e.g.
//   valgrind --tool=callgrind --toggle-collect='quorvane::check::quickCheckWithProperty*'
//     build-rel/quorvane_benchmarks --benchmark_filter=BM_ExperimentRunSeedOne/0/
// (one command line) and divide the instructions collected by the cases it reports.

#include <benchmark/benchmark.h>

#include "quorvane/check/runner.hpp"
#include "testing/properties.hpp"

namespace {

namespace qc = quorvane::check;
namespace qt = quorvane::testing;
namespace calc = quorvane::calculus;
using quorvane::SystemFMutants::Mutant;

template <class Tag, class P>
void runFromSeedOne(benchmark::State& state, P p) {
  qc::Args args = qt::experimentArgs();
  args.chatty = false;
  args.replay = std::pair(qc::mkQCGen(1), std::int64_t{0});
  std::int64_t cases = 0;
  for (auto _ : state) {
    const qc::Result r = qt::experimentRun<Tag>(p, args);
    cases += r.numTests + r.numDiscarded;
  }
  state.counters["cases"] = static_cast<double>(cases);
  // Microseconds per case, from the run's own wall time.
  state.counters["us_per_case"] = benchmark::Counter(
      static_cast<double>(cases) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The argument is the mutant: NoMutant passes all 100 000 tests; each hard mutant's run ends at
// its first failing case.
void BM_ExperimentRunSeedOne(benchmark::State& state) {
  runFromSeedOne<calc::MutantTag>(state, calc::Faults{static_cast<Mutant>(state.range(0))});
}
BENCHMARK(BM_ExperimentRunSeedOne)
    ->Arg(static_cast<int>(Mutant::NoMutant))
    ->Arg(static_cast<int>(Mutant::LiftTLamA))
    ->Arg(static_cast<int>(Mutant::LiftTLamB))
    ->Arg(static_cast<int>(Mutant::LiftTApp))
    ->Arg(static_cast<int>(Mutant::LiftTNoIncr))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_ExperimentRunSeedOneReference(benchmark::State& state) {
  runFromSeedOne<calc::ReferenceTag>(state, calc::NoFaults{});
}
BENCHMARK(BM_ExperimentRunSeedOneReference)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
