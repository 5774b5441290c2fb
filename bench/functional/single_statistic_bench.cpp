// The single-statistic permutation tests Prob_roTE_P (plain and occurrence-
// weighted lists) and the double Prob_ro_XE_T on fixed-seed data of 100
// communities x 200 OTUs (about half present per community), 8 traits, 8
// types, Euclidean resemblance, 999 permutations, trace off.
// "per_permutation" is the time of one run divided by its iterations.
#include <benchmark/benchmark.h>

#include <vector>

#include "functional/single_statistic_tests.hpp"
#include "numeric/random.hpp"

namespace {

// kIter is the permutation count passed to both routines, and PerPermutation divides each run's
// time by it, so changing it keeps per_permutation comparable.
constexpr int kComm = 100, kOTU = 200, kTraits = 8, kTypes = 8, kIter = 999;

// The owning row vectors hold the values, and the pointer vectors hold each row's data() for the
// routines' pointer-to-pointer arguments, so no row may be resized or reassigned once its pointers
// are taken.
struct Data {
  std::vector<std::vector<double>> W, DE, DP, DT, U;
  std::vector<std::vector<float>> B;
  std::vector<double*> w, de, dp, dt, u;
  std::vector<float*> b;
  std::vector<int> sel = std::vector<int>(kTraits, 1);
  Data() {
    // Every value below comes from one generator in a fixed order (W, B, U, DE, DP, DT), so moving
    // a block changes all later values.
    InitRndNumberGenerator(20240611);
    auto uni = [] { return gsl_rng_uniform(r); };
    // square fills a symmetric kComm x kComm matrix with a zero diagonal, drawing each pair once
    // for j > i and copying it to [j][i].
    auto square = [&](std::vector<std::vector<double>>& m) {
      m.assign(kComm, std::vector<double>(kComm, 0));
      for (int i = 0; i < kComm; ++i)
        for (int j = i + 1; j < kComm; ++j) m[i][j] = m[j][i] = uni();
    };
    W.assign(kComm, std::vector<double>(kOTU, 0));
    for (auto& row : W)
      for (double& v : row) v = uni() < 0.5 ? 1 + 9 * uni() : 0;
    B.assign(kOTU, std::vector<float>(kTraits));
    for (auto& row : B)
      for (float& v : row) v = static_cast<float>(uni());
    U.assign(kOTU, std::vector<double>(kTypes));
    for (auto& row : U)
      for (double& v : row) v = uni();
    square(DE);
    square(DP);
    square(DT);
    // The pointer vectors are filled only after every assign above, since an assign afterwards
    // would reallocate the rows and leave these pointers dangling.
    for (auto& row : W) w.push_back(row.data());
    for (auto& row : DE) de.push_back(row.data());
    for (auto& row : DP) dp.push_back(row.data());
    for (auto& row : DT) dt.push_back(row.data());
    for (auto& row : U) u.push_back(row.data());
    for (auto& row : B) b.push_back(row.data());
  }
};

// The function-local static builds Data on the first call only, so both benchmarks share it and
// its generation stays outside the timed loops.
Data& Shared() {
  static Data d;
  return d;
}

void PerPermutation(benchmark::State& state) {
  // kIsIterationInvariantRate gives iterations * 999 / seconds and kInvert flips it to seconds per
  // permutation: 10 iterations in 1 s give 1 / 9990, about 0.1 ms.
  state.counters["per_permutation"] =
      benchmark::Counter(kIter, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Prob_roTE_P(benchmark::State& state) {
  Data& d = Shared();
  const bool weighted = state.range(0) != 0;
  for (auto _ : state) {
    // Reseeding inside the loop gives each iteration the same permutation sequence; the data in
    // Shared() were drawn earlier and are unaffected.
    InitRndNumberGenerator(12345);
    benchmark::DoNotOptimize(Prob_roTE_P(kIter, kOTU, kTraits, kComm, d.b.data(), d.w.data(), 0.3, d.de.data(),
                                         d.dp.data(), d.sel.data(), 6, false, nullptr, weighted));
  }
  PerPermutation(state);
}
BENCHMARK(BM_Prob_roTE_P)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Prob_ro_XE_T_double(benchmark::State& state) {
  Data& d = Shared();
  for (auto _ : state) {
    InitRndNumberGenerator(12345);
    // The probabilities come back through the two pointers, and only pXET is kept live for the
    // optimiser.
    double pXE = 0, pXET = 0;
    Prob_ro_XE_T(kIter, kOTU, kTypes, kComm, d.u.data(), d.w.data(), 0.3, d.dt.data(), d.de.data(), &pXE, &pXET, 6,
                 false, nullptr);
    benchmark::DoNotOptimize(pXET);
  }
  PerPermutation(state);
}
BENCHMARK(BM_Prob_ro_XE_T_double)->Unit(benchmark::kMillisecond);

}  // namespace
