// The data and settings records of the trait-ranking tests, set as the
// ranking dialogs leave them, and the reading of the result files.
#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <span>

#include "base/arrays.hpp"
#include "common/row_pointers.hpp"
#include "functional/community_data.hpp"
#include "traitrank/alpha_beta_divergence.hpp"
#include "traitrank/convergence_divergence.hpp"
#include "traitrank/phylogenetic_criteria.hpp"
#include "traitrank/search.hpp"
#include "traitrank/ranking_settings.hpp"
#include "traitrank/result_text.hpp"

namespace traitrank_test {

struct SessionData {
  std::vector<std::vector<float>> B;   // OTUs x traits
  std::vector<int> types;              // trait types
  std::vector<std::string> labels;     // trait labels
  std::vector<std::vector<float>> W;   // communities x OTUs
  std::vector<std::vector<float>> E;   // communities x variables
  std::vector<int> envTypes;
  int envKind = 1;                     // optEnvVarType
  std::vector<int> partition;          // OTU types
};

// Fixture K: q1 = (1, 2, 4, 7, 11), b = (1, 0, 1, 1, 0) binary, q2 = (10,
// -999, 14, 18, 11); types (1, 1, 2, 2, 3); four communities; E quantitative.
inline SessionData FixtureK() {
  SessionData d;
  d.B = {{1, 1, 10}, {2, 0, -999}, {4, 1, 14}, {7, 1, 18}, {11, 0, 11}};
  d.types = {3, 1, 3};
  d.labels = {"q1", "b", "q2"};
  d.W = {{2, 1, 0, 0, 1}, {0, 1, 3, 1, 0}, {1, 0, 1, 2, 2}, {0, 0, 1, 4, 1}};
  d.E = {{1, 0}, {2, 1}, {4, 1}, {5, 3}};
  d.envTypes = {3, 3};
  d.partition = {1, 1, 2, 2, 3};
  return d;
}

// q1 and q2 of six OTUs, q2 missing for OTUs 2 and 6, the only OTUs of the
// fifth of six communities: q2 alone leaves that community without a typed
// OTU. E in the same units; the types (1, 1, 2, 2, 3, 3).
inline SessionData FixtureEmptied() {
  constexpr float kM = -999;
  SessionData d;
  d.B = {{1, 10}, {2, kM}, {4, 14}, {7, 18}, {11, 11}, {5, kM}};
  d.types = {3, 3};
  d.labels = {"q1", "q2"};
  d.W = {{2, 1, 0, 0, 1, 0}, {0, 1, 3, 1, 0, 0}, {1, 0, 1, 2, 2, 0},
         {0, 0, 1, 4, 1, 0}, {0, 3, 0, 0, 0, 2}, {1, 0, 0, 2, 0, 1}};
  d.E = {{1, 0}, {2, 1}, {4, 1}, {5, 3}, {3, 3}, {0, 2}};
  d.envTypes = {1, 1};
  d.envKind = 1;
  d.partition = {1, 1, 2, 2, 3, 3};
  return d;
}

// FixtureEmptied grown to 600 communities, the fifth still holding OTUs 2
// and 6 alone (q2 empties it), the others a varying mix of the six OTUs; two
// ecosystem variables in different units (E standardised), so that DE over
// the communities a subset keeps would pass 1 MB and a search forms its rows
// as it reads them. With `missing`, the eleventh community lacks the second
// variable.
inline SessionData FixtureManyEmptied(bool missing) {
  SessionData d = FixtureEmptied();
  const std::vector<float> emptying = d.W[4];
  d.W.clear();
  d.E.clear();
  for (int c = 0; c < 600; ++c) {
    if (c == 4) {
      d.W.push_back(emptying);
    } else {
      d.W.push_back({float(1 + c % 3), float(c % 4 == 0), float(1 + c % 5), float(c % 7), float(1 + c % 2),
                     float(c % 6 == 1)});
    }
    d.E.push_back({float((c * 37) % 101), float(1000 + (c * 53) % 89 * 10)});
  }
  if (missing) d.E[10][1] = -999;
  d.envKind = 2;
  d.envTypes = {3, 3};
  return d;
}

// FixtureEmptied with q1 missing for OTU 5 (q2 missing for OTUs 2 and 6)
// and seven communities: the fifth holds OTUs 2 and 6 (q1 only), the sixth
// OTU 5 (q2 only), the seventh OTU 6 (q1 only). q1 and q2 together type
// every OTU, and the pairs (5, 6) and (6, 7) share no trait: DT has 19 of
// the 21 pairs.
inline SessionData FixtureUncommonPairs() {
  constexpr float kM = -999;
  SessionData d = FixtureEmptied();
  d.B[4][0] = kM;
  d.W[5] = {0, 0, 0, 0, 2, 0};
  d.W.push_back({0, 0, 0, 0, 0, 3});
  d.E[5] = {0, 2};
  d.E.push_back({6, 1});
  return d;
}

// FixtureUncommonPairs (q1 empties the sixth of the seven communities, q2
// the fifth and the seventh) with three ecosystem variables of kind `kind`.
inline SessionData FixtureSeveralEmptied(int kind) {
  SessionData d = FixtureUncommonPairs();
  d.E = {{1, 0, 2}, {2, 1, 3}, {4, 1, 1}, {5, 3, 4}, {12, -4, 9}, {0, 2, 2}, {7, 5, -1}};
  d.envTypes = {3, 3, 3};
  d.envKind = kind;
  return d;
}

// Six OTUs with q1, a third trait and q2 (FixtureEmptied's, q1 now missing
// for OTUs 2 and 6 too); OTUs 2 and 6, the only OTUs of the fifth of six
// communities, have a value of the third trait alone: n, nominal (states 1
// 2 1 2 1 3), or with `constant` k, 5 in every OTU (a trait without
// variation). A subset of the third trait with q1 or q2 types OTUs 2 and 6,
// so the fifth community keeps its composition, but has no value of T (the
// third trait does not enter T); q1 or q2 without it empties that
// community. E of three variables of kind `kind`, the fifth community
// holding the extremes of each.
inline SessionData FixtureTypedWithoutT(bool constant, int kind) {
  constexpr float kM = -999;
  SessionData d = FixtureEmptied();
  const float third[] = {1, 2, 1, 2, 1, 3};
  for (std::size_t i = 0; i < d.B.size(); ++i) d.B[i].insert(d.B[i].begin() + 1, constant ? 5.0f : third[i]);
  d.B[1][0] = d.B[5][0] = kM;
  d.types = {3, constant ? 3 : 2, 3};
  d.labels = {"q1", constant ? "k" : "n", "q2"};
  d.E = {{1, 0, 2}, {2, 1, 3}, {4, 1, 1}, {5, 3, 4}, {12, -4, 9}, {0, 2, 2}};
  d.envTypes = {3, 3, 3};
  d.envKind = kind;
  return d;
}

// Three communities, the first with only q1's values, the second with only
// q2's: q1 and q2 together leave 2 pairs of DT (the pair (1, 2) has no
// distance), and q1 or q2 alone leaves one community without a typed OTU.
inline SessionData FixtureTwoPairs() {
  constexpr float kM = -999;
  SessionData d;
  d.B = {{1, kM}, {3, kM}, {kM, 10}, {kM, 14}, {2, 12}, {6, 9}};
  d.types = {3, 3};
  d.labels = {"q1", "q2"};
  d.W = {{2, 3, 0, 0, 0, 0}, {0, 0, 1, 4, 0, 0}, {1, 0, 2, 0, 3, 1}};
  d.E = {{1, 0}, {2, 3}, {4, 1}};
  d.envTypes = {3, 3};
  d.partition = {1, 1, 2, 2, 3, 3};
  return d;
}

// The data of a search and its settings record, as the ranking dialogs leave
// them: the test changes the fields, View() gives the search its view.
struct Ranking {
  // Data, filled from a SessionData.
  int nOTU = 0, nTraits = 0, nComm = 0, nEnv = 0;
  std::vector<std::vector<float>> B;    // OTUs x traits
  std::vector<std::vector<float>> W;    // OTUs x communities (the session's layout)
  std::vector<std::vector<float>> E;    // communities x variables
  std::vector<std::string> traitLabels, communityLabels, envLabels;
  std::vector<int> types, states, envTypes, richness, otuTypes;
  std::vector<float> ranges, weights;
  EcosystemKind envKind = EcosystemKind::kQuantitativeSameUnits;
  // Phylogeny (none until given).
  PhylogenyMatrixType phylogenyType = PhylogenyMatrixType::kNone;
  OwnedMatrix<double> F;
  std::vector<int> taxa;
  int nTaxa = 0;
  // The current partition of the communities (none until given).
  int* communityGroups = nullptr;
  char** groupLabels = nullptr;
  std::vector<int> communitySelected;

  RankingSettings settings;
  RankingOutcome last;  // what the last search returned

  // A context over the settings and a view of the data as they stand (for
  // criteria built by the test); valid until the next call.
  RankingContext& Context() {
    view_ = View();
    context_ = std::make_unique<RankingContext>(settings, view_);
    return *context_;
  }

  CommunityDataView View() {
    rowsB_ = test_common::RowPointers(B);
    rowsW_ = test_common::RowPointers(W);
    rowsE_ = test_common::RowPointers(E);
    traitRows_ = test_common::RowPointers(traitLabels);
    communityRows_ = test_common::RowPointers(communityLabels);
    envRows_ = test_common::RowPointers(envLabels);
    CommunityDataView d;
    d.nOTU = nOTU;
    d.nTraits = nTraits;
    d.nComm = nComm;
    d.nEnv = nEnv;
    d.B = rowsB_.data();
    d.W = rowsW_.data();
    d.E = nEnv > 0 ? rowsE_.data() : nullptr;
    d.traitLabels = traitRows_.data();
    d.communityLabels = communityRows_.data();
    d.envLabels = envRows_.data();
    d.traitTypes = types.data();
    d.traitStates = states.data();
    d.traitRanges = ranges.data();
    d.traitWeights = weights.data();
    d.envTypes = std::span<int>(envTypes);
    d.envKind = envKind;
    d.richness = std::span<int>(richness);
    d.otuTypes = std::span<int>(otuTypes);
    d.phylogeny.type = phylogenyType;
    d.phylogeny.F = MatrixView<double>{F.get(), F.rows(), F.cols()};
    d.phylogeny.taxa = std::span<int>(taxa);
    d.phylogeny.nTaxa = nTaxa;
    d.communityGroups = communityGroups;
    d.groupLabels = groupLabels;
    d.communitySelected = std::span<int>(communitySelected);
    return d;
  }

 private:
  std::vector<float*> rowsB_, rowsW_, rowsE_;
  std::vector<char*> traitRows_, communityRows_, envRows_;
  CommunityDataView view_;
  std::unique_ptr<RankingContext> context_;
};

// The search the tests run (one at a time).
inline Ranking& K() {
  static Ranking ranking;
  return ranking;
}
inline RankingSettings& S() { return K().settings; }

// Loads the data and sets the options the ranking dialogs leave for
// criterion `criterion` (1, 9 or 10): fuzzy belonging, Mantel, Euclidean
// distance, W not standardised, all traits, sizes 1..nch, intermediate
// lines, default preferences.
inline void Install(const SessionData& d, int criterion) {
  Ranking& k = K();
  k = Ranking();
  k.nOTU = static_cast<int>(d.B.size());
  k.nTraits = static_cast<int>(d.types.size());
  k.nComm = static_cast<int>(d.W.size());
  k.nEnv = d.E.empty() ? 0 : static_cast<int>(d.E[0].size());
  k.B = d.B;
  k.W.assign(k.nOTU, std::vector<float>(k.nComm, 0.0f));
  for (int c = 0; c < k.nComm; ++c)
    for (int i = 0; i < k.nOTU; ++i) k.W[i][c] = d.W[c][i];
  k.E = d.E;
  k.traitLabels = d.labels;
  // Each label appended to its letter, not joined through a temporary the
  // compiler warns of.
  for (int c = 0; c < k.nComm; ++c) k.communityLabels.emplace_back(1, 'c').append(std::to_string(c + 1));
  for (int v = 0; v < k.nEnv; ++v) k.envLabels.emplace_back(1, 'e').append(std::to_string(v + 1));
  k.types = d.types;
  k.weights.assign(k.nTraits, 1.0f);
  k.ranges.assign(k.nTraits, 0.0f);
  for (int j = 0; j < k.nTraits; ++j) {
    std::vector<float> states;
    for (int i = 0; i < k.nOTU; ++i) {
      const float v = d.B[i][j];
      bool seen = false;
      for (float s : states) seen = seen || s == v;
      if (!seen) states.push_back(v);
    }
    k.states.push_back(static_cast<int>(states.size()));
  }
  k.envTypes = d.envTypes;
  k.envKind = static_cast<EcosystemKind>(d.envKind);
  k.richness.assign(k.nComm, 0);
  for (int c = 0; c < k.nComm; ++c)
    for (int i = 0; i < k.nOTU; ++i) k.richness[c] += d.W[c][i] > 0 ? 1 : 0;
  k.otuTypes.assign(k.nOTU, 0);
  for (int i = 0; i < k.nOTU && i < static_cast<int>(d.partition.size()); ++i) k.otuTypes[i] = d.partition[i];

  RankingSettings& s = k.settings;
  s.sessionName = "fixK";
  s.formattedDataFile = "fixKFormda.txt";
  s.structuresFile = "fixKStr.txt";
  s.randomDataFile = "fixKRDa.txt";
  s.criterion = criterion;
  s.algorithm = RankingAlgorithm::kAllCombinations;
  s.unitTotalsForConvergence = true;
  s.unitTotalsForDivergence = false;
  s.covariable = false;
  s.correlation = CorrelationMeasure::kMantel;
  s.communityResemblance = CommunityResemblanceOption::kEuclidean;
  s.partition = DataPartition::kMixed;
  s.groupDissimilarity = static_cast<GroupDissimilarityMethod>(0);
  s.printIntermediate = true;
  s.minTraits = 1;
  s.maxTraits = k.nTraits;
  s.print = PrintPreferences{6, 2147483647};
  if (criterion == 10) {
    s.approach = TraitBasedApproach::kTraitAverages;
    s.pooling = OtuPooling::kNone;
    s.resultFile = s.sessionName + "ChRank_TCAP.txt";
  } else {
    s.approach = TraitBasedApproach::kTypeComposition;
    s.pooling = OtuPooling::kPolythetic;
    s.otuResemblance = OtuResemblance::kGower;
    s.randomTests = false;
    s.fuzzy = FuzzyMode::kBelonging;
    s.typeClusteringMethod = ClusteringMethod::kNone;
    std::vector<int> seen;
    for (int i = 0; i < k.nOTU; ++i) {
      bool found = false;
      for (int x : seen) found = found || x == k.otuTypes[i];
      if (!found) seen.push_back(k.otuTypes[i]);
    }
    s.minTypes = s.maxTypes = static_cast<int>(seen.size());
    s.resultFile = s.sessionName + (criterion == 1 ? "ChRank_TDAP_TCAP.txt" : "ChRank_TDAP.txt");
  }
}

// Runs the search of criterion 1, 9 or 10 (and of the group codes 2 to 8,
// which ChRankTDAP_TCAP holds); false for any other code.
inline bool RunCriterion(int criterion) {
  Ranking& k = K();
  const CommunityDataView view = k.View();
  if (criterion >= 1 && criterion <= 8) k.last = ::ChRankTDAP_TCAP(k.settings, view);
  else if (criterion == 9) k.last = ::ChRankTDAP(k.settings, view);
  else if (criterion == 10) k.last = ::ChRankTCAP(k.settings, view);
  else return false;
  return true;
}

// The searches and checks run on the test's records.
inline bool ChRankHasEnoughCommunities() { return ::ChRankHasEnoughCommunities(K().View()); }
inline void ChRankTDAP_TCAP() { K().last = ::ChRankTDAP_TCAP(S(), K().View()); }
inline void ChRankTDAP() { K().last = ::ChRankTDAP(S(), K().View()); }
inline void ChRankTCAP() { K().last = ::ChRankTCAP(S(), K().View()); }
inline void ChRankAlphaBetaDivergence(int mode) { K().last = ::ChRankAlphaBetaDivergence(S(), K().View(), mode); }
inline void ChRankPhylogenyAssembly() { K().last = ::ChRankPhylogenyAssembly(S(), K().View()); }
inline void ChRank_Phylogeny_x_Trait_Assembly() { K().last = ::ChRank_Phylogeny_x_Trait_Assembly(S(), K().View()); }

}  // namespace traitrank_test
