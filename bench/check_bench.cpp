// Micro-benchmarks of the engine: generator draws, the deadline, and the runner per case.
// Every benchmark reports heap allocations per item, counted by the replaced operator new.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "quorvane/check/check.hpp"
#include "quorvane/platform/deadline.hpp"

namespace {

// Measures the time and heap use of drawing values, of deadlines and of whole quickCheckWith runs.
// The replaced operator new raises this one process-wide counter, and an AllocationCounter turns
// its growth over a scope into a figure per item. Generator benchmarks share drawLoop, while the
// others open that scope themselves. In each, SetItemsProcessed must run before the scope closes,
// because the destructor divides by that number. Allocations made by other threads in the meantime
// are counted too.
std::atomic<std::uint64_t> allocations{0};

}  // namespace

// The replacements pair malloc with free; GCC cannot see that through inlined call sites.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  // Relaxed order is enough, since the counter is only a total and no other data is published
  // through it.
  allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like exhausted memory, so an empty request asks
  // for one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace quorvane::check;
namespace platform = quorvane::platform;

// Counts allocations over a benchmark loop and reports them per processed item.
struct AllocationCounter {
  benchmark::State& state;
  std::uint64_t start = allocations.load();
  ~AllocationCounter() {
    // Falls back to 1 when no items were recorded, which avoids a division by zero and reports the
    // raw total.
    const double items = static_cast<double>(state.items_processed() ? state.items_processed() : 1);
    state.counters["allocs/item"] = static_cast<double>(allocations.load() - start) / items;
  }
};

template <class G>
void drawLoop(benchmark::State& state, const G& gen) {
  SMGen s = mkQCGen(1);
  {
    // The generator is already built when counting starts, so only allocations made while drawing
    // are charged to the items.
    AllocationCounter count{state};
    for (auto _ : state) {
      s.seed += goldenGamma;  // a fresh state per draw without the cost of a split
      benchmark::DoNotOptimize(gen(s, 30));
    }
    state.SetItemsProcessed(state.iterations());
  }
}

void BM_Elements(benchmark::State& state) {
  drawLoop(state, elements({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}
BENCHMARK(BM_Elements);

void BM_OneofVector(benchmark::State& state) {
  std::vector<Pure<std::int64_t>> gens;
  for (std::int64_t i = 0; i < 7; ++i) gens.push_back(pure(i));
  drawLoop(state, oneof(gens));
}
BENCHMARK(BM_OneofVector);

void BM_OneofTuple(benchmark::State& state) {
  drawLoop(state, oneof(choose(0, 9), chooseInt(0, 99), pure(std::int64_t{7})));
}
BENCHMARK(BM_OneofTuple);

void BM_FrequencyVector(benchmark::State& state) {
  drawLoop(
      state,
      frequency(std::vector<std::pair<std::int64_t, Pure<std::int64_t>>>{
          {1, pure(std::int64_t{0})}, {3, pure(std::int64_t{1})}, {6, pure(std::int64_t{2})}}));
}
BENCHMARK(BM_FrequencyVector);

// Twenty nested sequencing steps, each drawing with chooseInt and adding to the rest.
template <int N>
auto chain() {
  // The branches return different types, so the choice must be made at compile time; it also ends
  // the recursion at N = 0. With N = 20 the result is a sum of twenty draws from 0 to 9, hence
  // between 0 and 180.
  if constexpr (N == 0) {
    return pure(std::int64_t{0});
  } else {
    return bind(chooseInt(0, 9), [](std::int64_t x) {
      // x is captured by value because the generator returned here is run after this lambda's
      // parameter is gone.
      return fmap([x](std::int64_t rest) { return x + rest; }, chain<N - 1>());
    });
  }
}

void BM_TwentyNestedBinds(benchmark::State& state) { drawLoop(state, chain<20>()); }
BENCHMARK(BM_TwentyNestedBinds);

void BM_TwentyNestedBindsErased(benchmark::State& state) {
  // Converting to Gen happens once, ahead of drawLoop, so the difference from the benchmark above
  // is the cost of drawing through the erased type.
  const Gen<std::int64_t> erased = chain<20>();
  drawLoop(state, erased);
}
BENCHMARK(BM_TwentyNestedBindsErased);

void BM_DeadlineArmCancel(benchmark::State& state) {
  {
    AllocationCounter count{state};
    std::int64_t x = 0;
    for (auto _ : state) {
      auto r = platform::timeout(10'000, [&x] { return ++x; });
      benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
  }
}
BENCHMARK(BM_DeadlineArmCancel);

void BM_InterruptionPoint(benchmark::State& state) {
  const bool armed = state.range(0) != 0;
  {
    AllocationCounter count{state};
    // Keeping the whole benchmark loop in one callable lets the armed variant run it inside a
    // single timeout. Arming is then paid once, not per iteration, and the figures for arguments 0
    // and 1 compare the polling itself.
    auto loop = [&] {
      for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
          platform::interruptionPoint();
          benchmark::ClobberMemory();
        }
      }
    };
    if (armed) {
      platform::timeout(1'000'000'000, [&] { loop(); });
    } else {
      loop();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
  }
}
BENCHMARK(BM_InterruptionPoint)->Arg(0)->Arg(1);

Args quietRun(std::int64_t cases) {
  Args a = stdArgs();
  a.maxSuccess = cases;
  a.chatty = false;
  // A fixed seed and a starting size of 0 make every run, and so every benchmark iteration, repeat
  // the same cases.
  a.replay = std::pair{mkQCGen(3), std::int64_t{0}};
  return a;
}

constexpr std::int64_t casesPerRun = 100'000;

void BM_RunnerTrivialPassingCase(benchmark::State& state) {
  const auto prop = forAll(chooseInt(0, 9), [](std::int64_t x) { return x >= 0; });
  {
    AllocationCounter count{state};
    for (auto _ : state) benchmark::DoNotOptimize(quickCheckWith(quietRun(casesPerRun), prop));
    state.SetItemsProcessed(state.iterations() * casesPerRun);
  }
}
BENCHMARK(BM_RunnerTrivialPassingCase)->Unit(benchmark::kMillisecond);

// The experiments' shape: the body builds its Property under the deadline, the runner checks
// it afterwards, and a case that times out is discarded.
void BM_RunnerTimedPropertyCase(benchmark::State& state) {
  const auto prop = forAll(chooseInt(0, 9), [](std::int64_t x) -> Property {
    auto built = platform::timeout(10'000, [x] {
      // The message lambda copies x, as it may be called after the timed body has returned.
      return Property(counterexample([x] { return "Just " + show(x); }, x >= 0));
    });
    if (!built) return discard();
    return std::move(*built);
  });
  {
    AllocationCounter count{state};
    for (auto _ : state) benchmark::DoNotOptimize(quickCheckWith(quietRun(casesPerRun), prop));
    state.SetItemsProcessed(state.iterations() * casesPerRun);
  }
}
BENCHMARK(BM_RunnerTimedPropertyCase)->Unit(benchmark::kMillisecond);

void BM_RunnerDiscardedCase(benchmark::State& state) {
  const auto prop = forAll(chooseInt(0, 9), [](std::int64_t) { return discard(); });
  {
    AllocationCounter count{state};
    // No case can succeed here, so the run cannot end by reaching its 10 000 successes and has to
    // stop on discards. Items are therefore counted as discarded cases, 100 000 per run, a figure
    // that must be kept in step with the runner's discard limit.
    for (auto _ : state) benchmark::DoNotOptimize(quickCheckWith(quietRun(10'000), prop));
    state.SetItemsProcessed(state.iterations() * 100'000);
  }
}
BENCHMARK(BM_RunnerDiscardedCase)->Unit(benchmark::kMillisecond);

}  // namespace
