// Reading PropType lists back from their text: the time per element must not grow with the
// length of the list.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "quorvane/prop_type.hpp"

namespace {

using quorvane::SystemFGen::PropType;

// "[PropTest, (PropEvalShort), PropTest, ...]" with n elements, about 9 bytes an element.
std::string listText(std::int64_t n) {
  std::string text = "[";
  for (std::int64_t i = 0; i < n; ++i) {
    if (i > 0) text += i % 2 ? ", " : ",";
    text += i % 3 == 0 ? "(PropTest)" : "PropPSame";
  }
  return text + "]";
}

void BM_ReadPropTypeList(benchmark::State& state) {
  const std::string text = listText(state.range(0));
  for (auto _ : state) {
    auto readings = quorvane::SystemFGen::readList<PropType>(text);
    benchmark::DoNotOptimize(readings);
    if (readings.size() != 1) state.SkipWithError("the list did not read");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadPropTypeList)
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Arg(400000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
