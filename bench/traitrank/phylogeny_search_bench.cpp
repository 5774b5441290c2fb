// The phylogenetic trait-subset searches over every subset of 15 traits
// (32,767 subsets) on the data of the trait-subset search benchmark (50
// communities x 100 OTUs, 10 user types, 3 ecosystem variables) with a
// phylogeny of its 100 OTUs: fixed-seed distances (MT19937) between points
// on a line, scaled to [0, 1]; the taxa are the types, fuzzy belonging.
// Criteria 11 and 12 (phylogenetic signal) and 14 (niche conservation),
// under the Mantel correlation. The counters give the time per subset.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "trait_search_session.hpp"
#include "ui/ranking_dispatch.hpp"  // the searches on the session
#include "traitrank/phylogenetic_criteria.hpp"

namespace {

using namespace trait_search_bench;

void InstallPhylogeny() {
  gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
  gsl_rng_set(rng, 77);
  std::vector<double> position(static_cast<std::size_t>(tcst));
  for (double& p : position) p = gsl_rng_uniform(rng);
  gsl_rng_free(rng);
  hasPhylogeny = includePhylogeny = true;
  phylogenyMatrixType = 3;
  phylogenyRese = OwnedMatrix<double>(tcst, tcst);
  for (int i = 0; i < tcst; ++i)
    for (int j = 0; j < tcst; ++j) phylogenyRese[i][j] = std::fabs(position[i] - position[j]);
  partition_OTUs_Phyl = OwnedVector<int>(tcst);
  for (int i = 0; i < tcst; ++i) partition_OTUs_Phyl[i] = partition_OTUs[i];
  nTaxa = kTypes;
  fuzzyPhyl = 1;
}

void BM_PhylogeneticSearch(benchmark::State& state) {
  const int criterion = static_cast<int>(state.range(0));
  InTemporaryFolder folder;
  InstallSession(criterion, 1);
  InstallPhylogeny();
  whichChorder = "benchChRankPhylogeny.txt";
  for (auto _ : state) {
    RunQuietly([&] {
      if (criterion <= 13) ChRankPhylogenyAssembly();
      else ChRank_Phylogeny_x_Trait_Assembly();
    });
  }
  SetSubsetCounters(state);
  state.SetLabel("criterion " + std::to_string(criterion) + " Mantel");
}
BENCHMARK(BM_PhylogeneticSearch)->Arg(11)->Arg(12)->Arg(14)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
