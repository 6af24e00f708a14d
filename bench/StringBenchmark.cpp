// Cost of String's copying operations as the length grows. Each should be
// linear in the characters it touches; the trace goes to a buffer that
// discards it, so that only String's own work is measured.
#include "DiscardedTrace.h"

#include <traced_string/String.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

String ofLength(benchmark::State &state) {
  return String(
      std::string(static_cast<std::size_t>(state.range(0)), 'x').c_str());
}

void BM_Copy(benchmark::State &state) {
  const DiscardedTrace trace;
  const String source = ofLength(state);
  for (auto _ : state) {
    String copy(source);
    benchmark::DoNotOptimize(copy);
  }
  state.SetComplexityN(state.range(0));
}

void BM_Assign(benchmark::State &state) {
  const DiscardedTrace trace;
  const String source = ofLength(state);
  String target;
  for (auto _ : state) {
    target = source;
    benchmark::DoNotOptimize(target);
  }
  state.SetComplexityN(state.range(0));
}

void BM_Concatenate(benchmark::State &state) {
  const DiscardedTrace trace;
  const String half = ofLength(state);
  for (auto _ : state) {
    String joined = half + half;
    benchmark::DoNotOptimize(joined);
  }
  state.SetComplexityN(state.range(0));
}

constexpr std::int64_t kShortest = 64;
constexpr std::int64_t kLongest =
    16384; // a concatenation of two stays below 65536

BENCHMARK(BM_Copy)
    ->RangeMultiplier(4)
    ->Range(kShortest, kLongest)
    ->Complexity();
BENCHMARK(BM_Assign)
    ->RangeMultiplier(4)
    ->Range(kShortest, kLongest)
    ->Complexity();
BENCHMARK(BM_Concatenate)
    ->RangeMultiplier(4)
    ->Range(kShortest, kLongest)
    ->Complexity();

} // namespace

BENCHMARK_MAIN();
