// The cost of the explained-side rule in K under RV: criterion 9 (r(XE.T))
// and criterion 17 (r(XE.TR)) over every subset of 10 traits (1,023
// subsets) of the session of trait_search_session.hpp (50 communities x 100
// OTUs, 10 user types, 3 ecosystem variables, 3 % -999 trait cells).
// Measured by instructions, one worker:
//   VELDRA_THREADS=1 valgrind --tool=callgrind bench_explained_criteria_bench
//     --benchmark_filter='^BM_Criterion9RV/' (or 17)
// Instructions of the whole program (the session made too):
//                         criterion 9           criterion 17
//   82a3083               1,437,815,979         1,984,254,610
//   f4a1fde               1,459,520,877 +1.51%  2,005,982,751 +1.10%
//     (E's and the sides' sums of squares taken again for every subset)
//   from the regression   1,438,515,093 +0.05%  1,985,018,661 +0.04%
//     and the coefficient (the sums they form; a part of the controls
//     tried only where the residuals keep at most 1e-6 of a side)
#include "traitrank/alpha_beta_divergence.hpp"
#include "traitrank/convergence_divergence.hpp"
#include "trait_search_session.hpp"
#include "ui/ranking_dispatch.hpp"  // the searches on the session

namespace {

using namespace trait_search_bench;

constexpr int kSearchTraits = 10;

void BM_Criterion9RV(benchmark::State& state) {
  InTemporaryFolder folder;
  InstallSession(9, 3, kTypes, kSearchTraits);
  for (auto _ : state) RunQuietly([] { ChRankTDAP(); });
  SetSubsetCounters(state, kSearchTraits);
}
BENCHMARK(BM_Criterion9RV)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Criterion17RV(benchmark::State& state) {
  InTemporaryFolder folder;
  InstallSession(17, 3, kTypes, kSearchTraits);
  for (auto _ : state) RunQuietly([] { ChRankAlphaBetaDivergence(2); });
  SetSubsetCounters(state, kSearchTraits);
}
BENCHMARK(BM_Criterion17RV)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
