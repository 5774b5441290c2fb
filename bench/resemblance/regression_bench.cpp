// The residual matrix of a partial Mantel test, as the joint permutation test
// (once per permutation) and the trait ranking (once per subset) compute it:
// B regressed on A over the m = ncsm(ncsm-1)/2 cells above the diagonal.
//   ResidualsOnePredictor/ncsm   ResidualsMatrixRegression (the path in use)
//   ResidualsGeneral/ncsm        the same through the general float regression
// items/s is cells per second; the time per iteration is the time per call.
#include <benchmark/benchmark.h>

#include <gsl/gsl_rng.h>

#include "base/arrays.hpp"
#include "numeric/random.hpp"
#include "resemblance/regression.hpp"

namespace {

struct Resemblances {
  explicit Resemblances(int n) : A(n, n), B(n, n), R(n, n) {
    InitRndNumberGenerator(1);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        A[i][j] = gsl_rng_uniform(r);
        B[i][j] = 0.4 * A[i][j] + gsl_rng_uniform(r);
      }
  }
  OwnedMatrix<double> A, B, R;
};

template <int (*Fn)(int, double**, double**, double**)>
void Residuals(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Resemblances m(n);
  for (auto _ : state) {
    Fn(n, m.A.get(), m.B.get(), m.R.get());
    benchmark::DoNotOptimize(m.R[0]);
  }
  state.SetItemsProcessed(state.iterations() * (static_cast<long>(n) * (n - 1) / 2));
}

int General(int n, double** A, double** B, double** R) {
  return regression_detail::MatrixRegressionGeneral(n, A, B, R, true);
}

void ResidualsOnePredictor(benchmark::State& state) { Residuals<ResidualsMatrixRegression>(state); }
void ResidualsGeneral(benchmark::State& state) { Residuals<General>(state); }

}  // namespace

BENCHMARK(ResidualsOnePredictor)->Arg(50)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(ResidualsGeneral)->Arg(50)->Arg(300)->Unit(benchmark::kMicrosecond);
