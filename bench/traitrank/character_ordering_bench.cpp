// The character ordering searches and the stepwise assembly-rules ranking at
// 100 OTUs x 10 nominal traits (3 states) x 20 communities, 2 ecosystem
// variables, crisp types, squared Euclidean resemblance between communities
// (fixed-seed data, MT19937; a sparse W). Stepwise searches: criterion 1
// forward and 5 backward (55 and 54 candidates); every subset: criterion 1
// (1,023 candidates); clustered CSTs: criterion 1 with 2..5 groups and
// criterion 5 into 5 groups (UPGMA); the stepwise assembly-rules ranking
// clusters all OTUs for each candidate (types 2..5, UPGMA). The result files
// go to a temporary folder.
#include <benchmark/benchmark.h>
#include <gsl/gsl_rng.h>

#include <string>
#include <vector>

#include "trait_search_session.hpp"  // InTemporaryFolder, RunQuietly
#include "traitrank/assembly_rules_stepwise.hpp"
#include "traitrank/character_ordering.hpp"

namespace {

using trait_search_bench::InTemporaryFolder;
using trait_search_bench::RunQuietly;

// Each trait takes states 1 to kStates, so every trait spans kStates - 1 = 2, which the ranges
// below record.
constexpr int kOtus = 100, kTraits = 10, kCommunities = 20, kVariables = 2, kStates = 3;

// Owns the tables as vectors, plus the char and float row pointers that CommunityDataView reads;
// those pointers point into the vectors' storage, so nothing may grow them once the constructor
// has filled them.
struct Data {
  std::vector<std::string> codes, traitLabels, communityLabels;
  std::vector<std::vector<float>> B, W, E;
  std::vector<int> types = std::vector<int>(kTraits, 2), states = std::vector<int>(kTraits, kStates);
  std::vector<int> envTypes = std::vector<int>(kVariables, 3), groups, selected;
  std::vector<float> ranges = std::vector<float>(kTraits, kStates - 1), weights = std::vector<float>(kTraits, 1);
  std::vector<char*> codeRows, traitRows, communityRows;
  std::vector<float*> bRows, wRows, eRows;
  CommunityDataView view;

  Data() {
    gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
    // The fixed seed gives every run and every benchmark row the same B, W and E.
    gsl_rng_set(rng, 2026);
    B.assign(kOtus, std::vector<float>(kTraits));
    for (int i = 0; i < kOtus; ++i) {
      std::string code;
      for (int t = 0; t < kTraits; ++t) {
        // gsl_rng_uniform_int returns 0 to kStates - 1, so state falls in 1 to 3.
        const int state = 1 + static_cast<int>(gsl_rng_uniform_int(rng, kStates));
        B[i][t] = static_cast<float>(state);
        (code += "0") += std::to_string(state);
      }
      // Each trait adds "0" and then its state, so states 2, 1, 3 start the code "020103", and 10
      // traits make 20 characters.
      codes.push_back(code);
    }
    W.assign(kOtus, std::vector<float>(kCommunities));
    // About 30 % of the cells get an abundance of 1 to 20; the rest stay 0, which keeps W sparse.
    for (auto& row : W)
      for (float& v : row) v = gsl_rng_uniform(rng) < 0.3 ? static_cast<float>(1 + gsl_rng_uniform_int(rng, 20)) : 0;
    E.assign(kCommunities, std::vector<float>(kVariables));
    for (auto& row : E)
      for (float& v : row) v = static_cast<float>(10 * gsl_rng_uniform(rng));
    gsl_rng_free(rng);
    for (int t = 0; t < kTraits; ++t) traitLabels.push_back("t" + std::to_string(t));
    for (int c = 0; c < kCommunities; ++c) {
      communityLabels.push_back(std::string("c").append(std::to_string(c + 1)));
      // The communities alternate between groups 1 and 2 (c1 → 1, c2 → 2, c3 → 1).
      groups.push_back(1 + c % 2);
      selected.push_back(1);
    }
    // The row pointers are taken only after every vector is complete, which keeps them valid.
    for (auto& s : codes) codeRows.push_back(s.data());
    for (auto& s : traitLabels) traitRows.push_back(s.data());
    for (auto& s : communityLabels) communityRows.push_back(s.data());
    for (auto& r : B) bRows.push_back(r.data());
    for (auto& r : W) wRows.push_back(r.data());
    for (auto& r : E) eRows.push_back(r.data());
  }

  // The view afresh before every run (the searches work on copies).
  const CommunityDataView& View() {
    // The view is reset to a default object so that no field set by an earlier run carries over.
    view = CommunityDataView{};
    view.nOTU = kOtus;
    view.nTraits = kTraits;
    view.nComm = kCommunities;
    view.nEnv = kVariables;
    view.B = bRows.data();
    view.W = wRows.data();
    view.E = eRows.data();
    view.traitLabels = traitRows.data();
    view.communityLabels = communityRows.data();
    view.traitTypes = types.data();
    view.traitStates = states.data();
    view.traitRanges = ranges.data();
    view.traitWeights = weights.data();
    view.envTypes = std::span<int>(envTypes);
    view.communityGroups = groups.data();
    view.communitySelected = std::span<int>(selected);
    return view;
  }
};

// Gives one baseline for every row, where only the criterion varies; BM_AssemblyRulesStepwise then
// overrides the pooling, the type and trait ranges and the result file.
RankingSettings Settings(int criterion) {
  RankingSettings s;
  s.criterion = criterion;
  s.communityResemblance = CommunityResemblanceOption::kEuclidean;
  s.fuzzy = FuzzyMode::kCrisp;
  s.partition = DataPartition::kMixed;
  s.pooling = OtuPooling::kMonothetic;
  s.algorithm = RankingAlgorithm::kStepwise;
  s.groupDissimilarity = GroupDissimilarityMethod::kAverage;
  s.sessionName = "bench";
  s.formattedDataFile = "benchFormda.txt";
  s.resultFile = "benchchRankRedncyPopLevel.txt";
  s.structuresFile = "benchStr.txt";
  s.print = PrintPreferences{6, 2147483647};
  s.typeClusteringMethod = ClusteringMethod::kAverageUpgma;
  s.maxTypes = 5;
  s.redundancyTypes = 5;
  return s;
}

// These values travel as the first benchmark argument, so the order of the enumerators fixes what
// each Args row runs.
enum Search { kStepwise, kAll, kClusterCSTs, kRedundancy };

void BM_CharacterOrdering(benchmark::State& state) {
  const Search search = static_cast<Search>(state.range(0));
  const int criterion = static_cast<int>(state.range(1));
  InTemporaryFolder folder;
  Data data;
  const RankingSettings settings = Settings(criterion);
  OrderSearchInput in;
  in.branch = 'V';
  long long evaluations = 0;
  for (auto _ : state) {
    in.codes = data.codeRows.data();
    const CommunityDataView& d = data.View();
    RunQuietly([&] {
      // kStepwise has no test of its own: it falls through to ChOrderSearch.
      const OrderSearchOutcome o = search == kAll           ? ChOrderSearchAll(settings, d, in)
                                   : search == kClusterCSTs ? ChOrderSearchClusterCSTs(settings, d, in)
                                   : search == kRedundancy  ? ChOrderRedundancyPolythetic(settings, d, in)
                                                            : ChOrderSearch(settings, d, in);
      // Only the last iteration's count survives to the candidates counter.
      evaluations = o.evaluations;
      // A search that reports it did not run marks the whole row as failed.
      if (!o.ran) state.SkipWithError("the search refused to run");
    });
  }
  // The count of evaluated candidates, e.g. 1,023 for every subset of 10 traits.
  state.counters["candidates"] = static_cast<double>(evaluations);
  state.SetLabel(std::string(search == kAll           ? "ChOrderSearchAll"
                             : search == kClusterCSTs ? "ChOrderSearchClusterCSTs"
                             : search == kRedundancy  ? "ChOrderRedundancyPolythetic"
                                                      : "ChOrderSearch") +
                 " criterion " + std::to_string(criterion));
}
BENCHMARK(BM_CharacterOrdering)
    ->Args({kStepwise, 1})
    ->Args({kStepwise, 5})
    ->Args({kAll, 1})
    ->Args({kClusterCSTs, 1})
    ->Args({kRedundancy, 5})
    ->Unit(benchmark::kMillisecond);

// Runs the stepwise assembly-rules ranking with polythetic pooling, trying 2 to 5 types and subset
// sizes 1 to kTraits.
void BM_AssemblyRulesStepwise(benchmark::State& state) {
  InTemporaryFolder folder;
  Data data;
  RankingSettings settings = Settings(1);
  settings.pooling = OtuPooling::kPolythetic;
  settings.minTypes = 2;
  settings.maxTypes = 5;
  settings.minTraits = 1;
  settings.maxTraits = kTraits;
  settings.resultFile = "benchStepwise.txt";
  bool ran = false;
  for (auto _ : state) {
    const CommunityDataView& d = data.View();
    RunQuietly([&] { ran = ChRankAssemblyRulesStepwise(settings, d).ran; });
  }
  // The check runs after the loop, so it sees only the last iteration's result.
  if (!ran) state.SkipWithError("the ranking refused to run");
  state.SetLabel("ChRankAssemblyRulesStepwise, sizes 1..10, 2..5 types");
}
BENCHMARK(BM_AssemblyRulesStepwise)->Unit(benchmark::kMillisecond);

}  // namespace
