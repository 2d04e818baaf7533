// Typing and reduction of large terms: linear growth in the term's size.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "quorvane/system_f.hpp"

namespace {

using namespace quorvane::SystemF;

// lam () ... lam (). Lam. ... Lam. #, with n of each (2n + 1 nodes): every context entry
// lives through n type abstractions.
Expr lamsOverTLams(std::int64_t n) {
  Expr e = Con();
  for (std::int64_t i = 0; i < n; ++i) e = TLam(std::move(e));
  for (std::int64_t i = 0; i < n; ++i) e = Lam(Base(), std::move(e));
  return e;
}

void BM_TypeOfLamsOverTLams(benchmark::State& state) {
  const Expr e = lamsOverTLams(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(typeOf(e));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TypeOfLamsOverTLams)
    ->Arg(4'000)
    ->Arg(16'000)
    ->Arg(64'000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

// (Lam. ... Lam. #) [()] ... [()], n of each: one parallel step contracts all n redexes.
void BM_PstepNestedTypeRedexes(benchmark::State& state) {
  Expr e = Con();
  for (std::int64_t i = 0; i < state.range(0); ++i) e = TLam(std::move(e));
  for (std::int64_t i = 0; i < state.range(0); ++i) e = TApp(std::move(e), Base());
  for (auto _ : state) benchmark::DoNotOptimize(pstep(e));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PstepNestedTypeRedexes)
    ->Arg(10'000)
    ->Arg(40'000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

}  // namespace
