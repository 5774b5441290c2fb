// Rao's entropy of 200 communities over 300 OTUs at 20 % occupancy against
// one float similarity matrix (square-root option), as the joint permutation
// test computes it once per permutation: the reference member (mirror, root
// and all n^2 pairs on every call) against the prepared form (mirror and
// convert once, then the present OTUs only).
#include <benchmark/benchmark.h>
#include <gsl/gsl_rng.h>

#include <vector>

#include "base/arrays.hpp"
#include "resemblance/rao.hpp"

namespace {

constexpr int kCommunities = 200, kOtus = 300;

struct Data {
  OwnedMatrix<float> s{kOtus, kOtus};
  std::vector<std::vector<double>> w;
  Data() {
    gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(rng, 3);
    for (int i = 0; i < kOtus; ++i)
      for (int j = i; j < kOtus; ++j) s[i][j] = i == j ? 1.0f : static_cast<float>(gsl_rng_uniform(rng));
    for (int c = 0; c < kCommunities; ++c) {
      std::vector<double> x(kOtus, 0);
      for (double& v : x)
        if (gsl_rng_uniform(rng) < 0.2) v = 1 + gsl_rng_uniform_int(rng, 50);
      w.push_back(x);
    }
    gsl_rng_free(rng);
  }
};

void BM_RaoIndexReferencePass(benchmark::State& state) {
  Data d;
  for (auto _ : state) {
    double sum = 0;
    for (auto& x : d.w) sum += RaoIndex(kOtus, x.data(), d.s.get(), false, true);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_RaoIndexReferencePass)->Unit(benchmark::kMillisecond);

void BM_RaoPreparedPass(benchmark::State& state) {
  Data d;
  RaoPrepared prepared(kOtus, d.s.get(), false, true);
  for (auto _ : state) {
    double sum = 0;
    for (auto& x : d.w) sum += prepared.Index(x.data());
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_RaoPreparedPass)->Unit(benchmark::kMillisecond);

void BM_RaoPrepare(benchmark::State& state) {
  Data d;
  for (auto _ : state) {
    RaoPrepared prepared(kOtus, d.s.get(), false, true);
    benchmark::DoNotOptimize(prepared.size());
  }
}
BENCHMARK(BM_RaoPrepare)->Unit(benchmark::kMillisecond);

}  // namespace
