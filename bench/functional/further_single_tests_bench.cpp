// The joint trait, belonging and Rao test Prob_ro_Traits (Mantel), the
// redundancy test Prob_Redundancy and the Procrustes test Prob_ProcrustesTE
// (against 4 random environmental variables; on the process's workers,
// VELDRA_THREADS) on fixed-seed data of 100 communities x 200 OTUs (about a
// quarter present per community), 8 traits, 8 types, Euclidean resemblance,
// 999 permutations, trace off, plain and occurrence-weighted lists.
// "per_permutation" is the time of one run divided by its iterations.
#include <benchmark/benchmark.h>

#include <vector>

#include "functional/redundancy_permutation.hpp"
#include "functional/trait_belonging_rao_tests.hpp"
#include "numeric/random.hpp"
#include "resemblance/rao.hpp"

namespace {

// Sizes shared by Data and all three benchmarks; kIter is both the permutation count passed to
// each test and the divisor of the per_permutation counter.
constexpr int kComm = 100, kOTU = 200, kTraits = 8, kTypes = 8, kIter = 999;

// Fixed-seed tables kept as vectors of rows, with the pointer vectors as row views for the tests'
// pointer-to-pointer arguments; W is communities x OTUs, B and U are OTUs x traits and types.
struct Data {
  std::vector<std::vector<double>> W, DE, U;
  std::vector<std::vector<float>> B, S;
  std::vector<double*> w, de, u;
  std::vector<float*> b, s;
  std::vector<int> sel = std::vector<int>(kTraits, 1);
  std::vector<double> D;
  std::vector<std::vector<float>> E;
  std::vector<float*> e;
  Data() {
    // Seeding the global generator first makes every table the same on each run; uni draws from
    // that global generator.
    InitRndNumberGenerator(20240611);
    auto uni = [] { return gsl_rng_uniform(r); };
    W.assign(kComm, std::vector<double>(kOTU, 0));
    for (auto& row : W)
      for (double& v : row) v = uni() < 0.25 ? 1 + 9 * uni() : 0;
    B.assign(kOTU, std::vector<float>(kTraits));
    for (auto& row : B)
      for (float& v : row) v = static_cast<float>(uni());
    U.assign(kOTU, std::vector<double>(kTypes));
    for (auto& row : U)
      for (double& v : row) v = uni();
    // Starting every cell at 1 keeps S's diagonal at 1, since the loop below fills and mirrors
    // only the off-diagonal pairs.
    S.assign(kOTU, std::vector<float>(kOTU, 1));
    for (int i = 0; i < kOTU; ++i)
      for (int j = i + 1; j < kOTU; ++j) S[i][j] = S[j][i] = static_cast<float>(uni());
    DE.assign(kComm, std::vector<double>(kComm, 0));
    for (int i = 0; i < kComm; ++i)
      for (int j = i + 1; j < kComm; ++j) DE[i][j] = DE[j][i] = uni();
    // The row pointers are taken only after every assign, so no later reallocation of a row can
    // leave them dangling.
    for (auto& row : W) w.push_back(row.data());
    for (auto& row : DE) de.push_back(row.data());
    for (auto& row : U) u.push_back(row.data());
    for (auto& row : B) b.push_back(row.data());
    for (auto& row : S) s.push_back(row.data());
    E.assign(kComm, std::vector<float>(4));
    for (auto& row : E)
      for (float& v : row) v = static_cast<float>(uni());
    for (auto& row : E) e.push_back(row.data());
    // One Rao value per community, in W's row order, which Prob_Redundancy receives as d.D.
    for (auto& row : W) D.push_back(RaoIndex(kOTU, row.data(), static_cast<float**>(nullptr), false, false, true));
  }
};

// A function-local static: the data is built once, on first use, and shared by every benchmark and
// argument.
Data& Shared() {
  static Data d;
  return d;
}

// The counter's rate is kIter times the iterations over the elapsed time, inverted to time per
// permutation: one iteration of 0.999 s gives 999 / 0.999 = 1000 per second, shown as 1 ms.
void PerPermutation(benchmark::State& state) {
  state.counters["per_permutation"] =
      benchmark::Counter(kIter, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Prob_ro_Traits_Mantel(benchmark::State& state) {
  Data& d = Shared();
  // Arg(0) and Arg(1) select the plain or the occurrence-weighted lists, passed as the test's last
  // argument.
  const bool weighted = state.range(0) != 0;
  for (auto _ : state) {
    InitRndNumberGenerator(12345);
    // Five separate doubles passed by address, one per pointer parameter of Prob_ro_Traits.
    double p[5];
    benchmark::DoNotOptimize(Prob_ro_Traits(kIter, kTraits, d.sel.data(), kOTU, kTypes, kComm, d.b.data(),
                                            d.s.data(), d.u.data(), d.w.data(), d.de.data(), &p[0], &p[1], &p[2],
                                            &p[3], &p[4], 6, false, nullptr, weighted));
  }
  PerPermutation(state);
}
BENCHMARK(BM_Prob_ro_Traits_Mantel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Prob_Redundancy(benchmark::State& state) {
  Data& d = Shared();
  const bool weighted = state.range(0) != 0;
  // P, one double per community, is allocated once outside the timed loop so that allocation is
  // not measured.
  std::vector<double> P(kComm);
  for (auto _ : state) {
    InitRndNumberGenerator(12345);
    benchmark::DoNotOptimize(Prob_Redundancy(kIter, kOTU, 0, kComm, d.D.data(), P.data(), d.s.data(), d.w.data(),
                                             false, false, nullptr, weighted));
  }
  PerPermutation(state);
}
BENCHMARK(BM_Prob_Redundancy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Prob_ProcrustesTE(benchmark::State& state) {
  Data& d = Shared();
  const bool weighted = state.range(0) != 0;
  for (auto _ : state) {
    InitRndNumberGenerator(12345);
    // The 4 is the number of environmental columns in each row of E, passed as d.e.
    benchmark::DoNotOptimize(Prob_ProcrustesTE(kIter, kOTU, kTraits, kComm, d.b.data(), d.w.data(), d.sel.data(), 4,
                                               d.e.data(), false, nullptr, weighted));
  }
  PerPermutation(state);
}
BENCHMARK(BM_Prob_ProcrustesTE)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
