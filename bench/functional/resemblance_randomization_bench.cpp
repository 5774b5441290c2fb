// Randomization test of community resemblances: 50 communities, 100 OTUs of
// 3 traits (the hierarchy's 3 levels), Euclidean resemblance, 999 data sets
// (the observed one included) under random community location, and a few
// under random composition. Files go to a folder under the system's temporary folder.
#include <benchmark/benchmark.h>
#include <gsl/gsl_rng.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "functional/resemblance_randomization.hpp"

namespace {

constexpr int kOTUs = 100, kCommunities = 50, kTraits = 3;

void BM_ResemblanceRandomization(benchmark::State& state) {
  gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
  gsl_rng_set(rng, 3);
  OwnedMatrix<float> W(kOTUs, kCommunities);
  std::vector<std::string> codeText(kOTUs);
  std::vector<char*> codes(kOTUs);
  std::vector<int> richness(kCommunities, 0);
  for (int i = 0; i < kOTUs; ++i) {
    for (int t = 0; t < kTraits; ++t) (codeText[i] += "0") += std::to_string(1 + gsl_rng_uniform_int(rng, 9));
    codes[i] = codeText[i].data();
    for (int j = 0; j < kCommunities; ++j)
      if (gsl_rng_uniform(rng) < 0.3) {
        W[i][j] = static_cast<float>(1 + gsl_rng_uniform_int(rng, 10));
        ++richness[j];
      }
  }
  gsl_rng_free(rng);
  std::vector<int> types(kTraits, 2), states(kTraits, 9), order = {1, 2, 3};
  std::vector<float> ranges(kTraits, 1), weights(kTraits, 1);
  CommunityDataView view;
  view.nOTU = kOTUs;
  view.nTraits = kTraits;
  view.nComm = kCommunities;
  view.W = W.get();
  view.traitTypes = types.data();
  view.traitStates = states.data();
  view.traitRanges = ranges.data();
  view.traitWeights = weights.data();
  view.richness = richness;
  HierarchyCodesView codeView;
  codeView.codes = codes.data();
  codeView.order = order.data();
  ResemblanceRandomizationSettings s;
  s.nullModel = static_cast<NullModel>(state.range(0));
  s.niter = static_cast<int>(state.range(1));
  s.seed = 1;
  s.resemblance.fuzzy.hierarchical = true;
  const auto folder = std::filesystem::temp_directory_path() / "veldra-bench-randomization";
  std::filesystem::create_directories(folder);
  const std::string f = (folder / "b").string();
  ResemblanceRandomizationFiles files{f + "Prinda.txt", f + "PrN.txt", "", ""};
  for (auto _ : state) benchmark::DoNotOptimize(Randomization(s, view, codeView, files).units);
  std::filesystem::remove_all(folder);
}
// Random community location over 999 data sets; random composition over 5
// only: at this density (30 % presences) a composition that keeps the
// richness of every community is a rare success of the random placement, and
// each data set takes many attempts.
BENCHMARK(BM_ResemblanceRandomization)->Args({4, 999})->Args({1, 5})->Unit(benchmark::kMillisecond);

}  // namespace
