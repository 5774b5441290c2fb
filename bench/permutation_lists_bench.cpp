// Permutation lists as the joint permutation test draws them (one per
// iteration) and the full subset enumeration of the trait ranking.
//   RndListSpecified/n              unrestricted shuffle of n OTUs
//   NestedPerCall/n/G               RndListNestedNew(n, labels, 1, list)
//   NestedPrepared/n/G              the same lists from a NestedPermutationPlan
//   PermuteArrayAllSubsets/20       every subset of 20 (2^20 calls)
// items/s is lists (or subsets) per second.
#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "numeric/random.hpp"
#include "numeric/subsets.hpp"

namespace {

// Group g holds the objects i with i % G == g: G groups of nearly equal size.
std::vector<int> Labels(int n, int groups) {
  std::vector<int> labels(n);
  for (int i = 0; i < n; ++i) labels[i] = i % groups;
  return labels;
}

void RndListSpecifiedBench(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<int> list(n);
  std::iota(list.begin(), list.end(), 1);
  InitRndNumberGenerator(1);
  for (auto _ : state) {
    RndListSpecified(n, list.data());
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void NestedPerCall(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<int> labels = Labels(n, static_cast<int>(state.range(1)));
  std::vector<int> list(n);
  InitRndNumberGenerator(1);
  for (auto _ : state) {
    RndListNestedNew(n, labels.data(), 1, list.data());
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void NestedPrepared(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<int> labels = Labels(n, static_cast<int>(state.range(1)));
  NestedPermutationPlan plan(n, labels.data());
  std::vector<int> list(n);
  InitRndNumberGenerator(1);
  for (auto _ : state) {
    RndListNestedNew(plan, 1, list.data());
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void PermuteArrayAllSubsets(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<int> arrangement(n);
  std::int64_t calls = 0;
  for (auto _ : state) {
    for (int k = 0; k <= n; ++k) {
      std::int64_t count = PermuteArray(n, k, arrangement.data(), true);
      while (!PermuteArrayIdle()) count = PermuteArray(n, k, arrangement.data(), false);
      calls += count;
      benchmark::DoNotOptimize(arrangement.data());
    }
  }
  state.SetItemsProcessed(calls);
}

}  // namespace

BENCHMARK(RndListSpecifiedBench)->Arg(50)->Arg(500);
BENCHMARK(NestedPerCall)->ArgsProduct({{50, 500}, {1, 10, 100}});
BENCHMARK(NestedPrepared)->ArgsProduct({{50, 500}, {1, 10, 100}});
BENCHMARK(PermuteArrayAllSubsets)->Arg(20)->Unit(benchmark::kMillisecond);
