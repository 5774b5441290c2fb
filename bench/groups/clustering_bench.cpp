// Agglomerative clustering of 1,000 random 5-D points (uniform, GSL MT19937,
// seed 1): sum of squares and the four linkage methods in float and double,
// and the cuts of one record array into 2..50 groups as the trait-subset
// search makes them (one cut per g, and one cutter for all g).
#include <benchmark/benchmark.h>
#include <gsl/gsl_rng.h>

#include <cmath>
#include <vector>

#include "base/arrays.hpp"
#include "groups/clustering.hpp"
#include "groups/fusion_records.hpp"

namespace {

constexpr int kObjects = 1000, kDims = 5;

// Both element types come from the same seed-1 points, so float and double runs cluster the same
// configuration and differ only in rounding to T.
template <class T>
OwnedMatrix<T> Distances() {
  gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
  gsl_rng_set(rng, 1);
  std::vector<double> x(kObjects * kDims);
  for (double& v : x) v = gsl_rng_uniform(rng);
  gsl_rng_free(rng);
  OwnedMatrix<T> d(kObjects, kObjects);
  // Both triangles and the diagonal are computed, giving a full symmetric matrix with zeros on the
  // diagonal.
  for (int i = 0; i < kObjects; ++i)
    for (int j = 0; j < kObjects; ++j) {
      double s = 0;
      for (int k = 0; k < kDims; ++k) s += (x[i * kDims + k] - x[j * kDims + k]) * (x[i * kDims + k] - x[j * kDims + k]);
      d[i][j] = static_cast<T>(std::sqrt(s));
    }
  return d;
}

// n objects fuse in n - 1 steps, hence kObjects - 1 records, each pointing to its own kObjects-int
// slice of members: record k starts at k * 1000 of 999,000 ints.
struct RecordArray {
  std::vector<clusterReport> records{kObjects - 1};
  std::vector<int> members = std::vector<int>(static_cast<std::size_t>(kObjects) * (kObjects - 1));
  RecordArray() {
    for (int k = 0; k < kObjects - 1; ++k) {
      records[k] = clusterReport{};
      // The pointer is set after the reset, since the value-initialised record would otherwise
      // overwrite it.
      records[k].members = members.data() + static_cast<std::size_t>(k) * kObjects;
    }
  }
};

template <class T>
void BM_SumSqCluster(benchmark::State& state) {
  const OwnedMatrix<T> d = Distances<T>();
  // The record array is reused, so each iteration overwrites the previous clustering rather than
  // allocating.
  RecordArray r;
  for (auto _ : state) {
    SumSqCluster(kObjects, d.get(), r.records.data(), false);
    // The last record is the final fusion, and reading its level keeps the whole clustering live.
    benchmark::DoNotOptimize(r.records.back().level);
  }
}
BENCHMARK(BM_SumSqCluster<float>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumSqCluster<double>)->Unit(benchmark::kMillisecond);

template <class T>
void BM_LinkageCluster(benchmark::State& state) {
  const OwnedMatrix<T> d = Distances<T>();
  RecordArray r;
  // The argument picks one of the registered method codes 1, 2, 4 and 5.
  const int method = static_cast<int>(state.range(0));
  for (auto _ : state) {
    LinkageCluster(kObjects, d.get(), r.records.data(), true, false, method, true);
    benchmark::DoNotOptimize(r.records.back().level);
  }
}
BENCHMARK(BM_LinkageCluster<float>)->Arg(1)->Arg(2)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkageCluster<double>)->Arg(1)->Arg(2)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

// Cuts into g = 2..50 groups of sum-of-squares records (sorted by level).
void BM_CutEachG(benchmark::State& state) {
  const OwnedMatrix<float> d = Distances<float>();
  RecordArray r;
  // The clustering runs once before the loop, so only the cuts are timed.
  SumSqCluster(kObjects, d.get(), r.records.data(), false);
  std::vector<int> part(kObjects);
  for (auto _ : state)
    for (int g = 2; g <= 50; ++g) {
      // Each call cuts the records independently, 49 calls per iteration for g = 2..50.
      GetClusterPartitionNew(kObjects, g, part.data(), r.records.data(), 3);
      benchmark::DoNotOptimize(part[0]);
    }
}
BENCHMARK(BM_CutEachG)->Unit(benchmark::kMillisecond);

void BM_CutterAllG(benchmark::State& state) {
  const OwnedMatrix<float> d = Distances<float>();
  RecordArray r;
  SumSqCluster(kObjects, d.get(), r.records.data(), false);
  std::vector<int> part(kObjects);
  for (auto _ : state) {
    // The cutter is built inside the timed loop so its setup cost counts, keeping the comparison
    // with BM_CutEachG fair.
    ClusterPartitionCutter cutter(kObjects, r.records.data(), 3);
    for (int g = 2; g <= 50; ++g) {
      cutter.Cut(g, part.data());
      benchmark::DoNotOptimize(part[0]);
    }
  }
}
BENCHMARK(BM_CutterAllG)->Unit(benchmark::kMillisecond);

}  // namespace
