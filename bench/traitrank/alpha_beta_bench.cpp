// The alpha and beta divergence and smoothed-composition searches over every
// subset of 15 traits (32,767 subsets) at 50 communities x 100 OTUs, 3
// ecosystem variables, fuzzy belonging, Mantel: criteria 16 (r(RE)), 17
// (r(XE.TR)), 18 (r(XZ)) and 21 (r(XY)) with 10 user types, 24 (r(SE)) with
// every OTU its own type (trait_search_session.hpp). The counters give the
// time per subset.
#include "traitrank/alpha_beta_divergence.hpp"
#include "trait_search_session.hpp"
#include "ui/ranking_dispatch.hpp"  // the searches on the session

namespace {

using namespace trait_search_bench;

void BM_AlphaBetaSearch(benchmark::State& state) {
  const int criterion = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  InTemporaryFolder folder;
  InstallSession(criterion, 1, criterion == 24 ? kOtus : kTypes);
  for (auto _ : state) RunQuietly([&] { ChRankAlphaBetaDivergence(mode); });
  SetSubsetCounters(state);
  state.SetLabel("criterion " + std::to_string(criterion) + " Mantel");
}
BENCHMARK(BM_AlphaBetaSearch)
    ->Args({16, 1})
    ->Args({17, 2})
    ->Args({18, 4})
    ->Args({21, 7})
    ->Args({24, 3})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
