// The permutation loops of the community-dynamics tests at a realistic size.
//   VelocityTest        200 units, sliding window 10, 9,999 permutations
//                       (three series, windows and whole series)
//   MarkovityTest       50 releves x 20 populations, lags 1..5, 999 orders
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "base/arrays.hpp"
#include "dynamics/markov.hpp"
#include "dynamics/velocity.hpp"
#include "numeric/random.hpp"

namespace {

// One step of a 64-bit linear congruential generator; the top 53 bits of the state over 2^53 give
// a double in [0, 1), so each seed always yields the same sequence.
double Uniform(std::uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<double>(state >> 11) / 9007199254740992.0;
}

void VelocityTest(benchmark::State& state) {
  const int n = 200;
  std::uint64_t seed = 1;
  // v holds one value fewer than the other series and is filled in the same loop only while i + 1
  // < n; t is simply 0, 1, ..., 199.
  std::vector<float> v(n - 1), t(n), h(n), l(n), s(n);
  for (int i = 0; i < n; ++i) {
    t[i] = static_cast<float>(i);
    h[i] = static_cast<float>(Uniform(seed));
    l[i] = static_cast<float>(Uniform(seed));
    s[i] = static_cast<float>(Uniform(seed));
    if (i + 1 < n) v[i] = static_cast<float>(Uniform(seed));
  }
  VelocityCorrelationInput in;
  in.n = n;
  in.velocity = v.data();
  in.time = t.data();
  in.series[0] = h.data();
  in.series[1] = l.data();
  in.series[2] = s.data();
  in.window = 10;
  in.permutations = 9999;
  for (auto _ : state) {
    // Reseeding the library's generator before every run makes each timed call draw the same
    // permutations, so the runs do identical work and their times compare.
    InitRndNumberGenerator(7);
    benchmark::DoNotOptimize(CorrelateVelocity(in));
  }
}
BENCHMARK(VelocityTest)->Unit(benchmark::kMillisecond);

void MarkovityTest(benchmark::State& state) {
  const int n = 50, p = 20;
  std::uint64_t seed = 3;
  OwnedMatrix<double> X(n, p);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < p; ++k) X[i][k] = 10 * Uniform(seed);
  for (auto _ : state) {
    // Reseeded for the same reason as in VelocityTest: every iteration repeats the same 999 random
    // orders over the one fixed X.
    InitRndNumberGenerator(7);
    benchmark::DoNotOptimize(TestMarkovity(n, p, 5, X.get(), 999));
  }
}
BENCHMARK(MarkovityTest)->Unit(benchmark::kMillisecond);

}  // namespace
