// X = W0 U and its Euclidean distances DX as the trait-subset search forms
// them for each subset and number of types (criterion 1): 50 communities x
// 100 OTUs with 30 % present, 10 types. The product with missing values over
// every OTU and the distances of the community resemblance dispatcher
// (EucliDistMV for option 6), against the product over the present OTUs and
// the prepared row distances.
#include <benchmark/benchmark.h>
#include <gsl/gsl_rng.h>

#include "base/arrays.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/present_product.hpp"
#include "resemblance/distances.hpp"

namespace {

constexpr int kCommunities = 50, kOtus = 100, kTypes = 10;

struct Data {
  OwnedMatrix<float> W{kCommunities, kOtus};
  OwnedMatrix<double> U{kOtus, kTypes}, X{kCommunities, kTypes}, DX{kCommunities, kCommunities};
  Data() {
    gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(rng, 23);
    for (int i = 0; i < kCommunities; ++i)
      for (int k = 0; k < kOtus; ++k)
        W[i][k] = gsl_rng_uniform(rng) < 0.3 ? static_cast<float>(1 + gsl_rng_uniform_int(rng, 20)) : 0.0f;
    for (int k = 0; k < kOtus; ++k) U[k][k % kTypes] = 1;
    gsl_rng_free(rng);
  }
};

void BM_TypeCompositionEveryOtu(benchmark::State& state) {
  Data d;
  for (auto _ : state) {
    MatrixProdMV(kCommunities, kOtus, kOtus, kTypes, d.W.get(), d.U.get(), d.X.get());
    EucliDistMV(kCommunities, kTypes, d.X.get(), d.DX.get());
    benchmark::DoNotOptimize(d.DX[0][1]);
  }
}
BENCHMARK(BM_TypeCompositionEveryOtu)->Unit(benchmark::kMicrosecond);

void BM_TypeCompositionPresentOtus(benchmark::State& state) {
  Data d;
  const PresentRowProduct<float> product(kCommunities, kOtus, d.W.get());
  RowDistances distances(kCommunities, kTypes, true);
  for (auto _ : state) {
    product.Multiply(kTypes, d.U.get(), d.X.get());
    distances.Euclidean(d.X.get(), d.DX.get());
    benchmark::DoNotOptimize(d.DX[0][1]);
  }
}
BENCHMARK(BM_TypeCompositionPresentOtus)->Unit(benchmark::kMicrosecond);

}  // namespace
