// RV, Procrustes and the partial matrix correlation between two
// configurations of 200 communities (10 ecosystem variables against 30
// community-weighted traits; 5 control columns), as the joint permutation
// test computes them once per permutation: the reference members against the
// fixed-side form and the workspace form.
#include <benchmark/benchmark.h>
#include <gsl/gsl_rng.h>

#include "base/arrays.hpp"
#include "resemblance/partial_matrix_correlation.hpp"
#include "resemblance/rv_procrustes.hpp"

namespace {

constexpr int kN = 200, kP = 10, kQ = 30, kC = 5;

struct Data {
  OwnedMatrix<double> e{kN, kP}, t{kN, kQ}, c{kN, kC};
  Data() {
    gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(rng, 3);
    for (int i = 0; i < kN; ++i) {
      for (int k = 0; k < kP; ++k) e[i][k] = gsl_rng_uniform(rng);
      for (int k = 0; k < kQ; ++k) t[i][k] = 0.3 * e[i][k % kP] + gsl_rng_uniform(rng);
      for (int k = 0; k < kC; ++k) c[i][k] = 0.3 * t[i][k] + gsl_rng_uniform(rng);
    }
    gsl_rng_free(rng);
  }
};

void BM_RVcoeffReference(benchmark::State& state) {
  Data d;
  for (auto _ : state) benchmark::DoNotOptimize(RVcoeff(kN, kP, kQ, d.e.get(), d.t.get()));
}
BENCHMARK(BM_RVcoeffReference)->Unit(benchmark::kMicrosecond);

void BM_ProcrustesReference(benchmark::State& state) {
  Data d;
  for (auto _ : state) benchmark::DoNotOptimize(ProcrustesCoeff(kN, kP, kQ, d.e.get(), d.t.get()));
}
BENCHMARK(BM_ProcrustesReference)->Unit(benchmark::kMicrosecond);

void BM_ConfigurationFixedSide(benchmark::State& state) {
  Data d;
  ConfigurationFixedSide fixed(static_cast<int>(state.range(0)), kN, kP, d.e.get());
  for (auto _ : state) benchmark::DoNotOptimize(fixed.Coeff(kQ, d.t.get()));
}
BENCHMARK(BM_ConfigurationFixedSide)->Arg(ConfigurationFixedSide::kRV)->Arg(ConfigurationFixedSide::kProcrustes)
    ->Unit(benchmark::kMicrosecond);

void BM_PartialMatrixCorrelation(benchmark::State& state) {
  Data d;
  const int measure = static_cast<int>(state.range(0));
  const bool reuse = state.range(1) != 0;
  PartialMatrixWorkspace ws;
  const ControlMatrix controls[] = {{kC, nullptr, d.c.get()}};
  for (auto _ : state)
    benchmark::DoNotOptimize(
        PartialMatrixCorrelation(kN, kP, kQ, d.e.get(), d.t.get(), measure, 2.0, controls, reuse ? &ws : nullptr));
}
BENCHMARK(BM_PartialMatrixCorrelation)->Args({3, 0})->Args({3, 1})->Args({2, 0})->Args({2, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// Procrustes with more variables than objects: 100 communities, 200 types on
// each side (the joint test's Procrustes with 200 types), the reference
// member decomposing the 200 x 200 cross product against the fixed side,
// which decomposes the 100 x 100 core of the triangular factors.
struct WideData {
  static constexpr int kObjects = 100, kVariables = 200;
  OwnedMatrix<double> x{kObjects, kVariables}, y{kObjects, kVariables};
  WideData() {
    gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(rng, 5);
    for (int i = 0; i < kObjects; ++i)
      for (int k = 0; k < kVariables; ++k) {
        x[i][k] = gsl_rng_uniform(rng);
        y[i][k] = 0.5 * x[i][(k * 7) % kVariables] + gsl_rng_uniform(rng);
      }
    gsl_rng_free(rng);
  }
};

void BM_ProcrustesWideReference(benchmark::State& state) {
  WideData d;
  for (auto _ : state)
    benchmark::DoNotOptimize(ProcrustesCoeff(d.kObjects, d.kVariables, d.kVariables, d.x.get(), d.y.get()));
}
BENCHMARK(BM_ProcrustesWideReference)->Unit(benchmark::kMillisecond);

void BM_ProcrustesWideFixedSide(benchmark::State& state) {
  WideData d;
  ConfigurationFixedSide fixed(ConfigurationFixedSide::kProcrustes, d.kObjects, d.kVariables, d.x.get());
  for (auto _ : state) benchmark::DoNotOptimize(fixed.Coeff(d.kVariables, d.y.get()));
}
BENCHMARK(BM_ProcrustesWideFixedSide)->Unit(benchmark::kMillisecond);
