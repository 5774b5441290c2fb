// Fixture K with its phylogeny: the fifteen niche-conservation values of
// every subset in the order of the search (R:
// tests/reference/traitrank_phylogeny_k.R, .out; the subsets with q2, whose
// OTU 2 has no value: community_means_fixture_k.py, T the means over the
// OTUs with a value; q2 alone leaves OTU 2 out of X and P).
#pragma once

#include <cstdlib>
#include <vector>

#include "traitrank/session_fixture.hpp"

namespace traitrank_test {

// ro(PT), ro(PX), ro(XT), ro(PX.T), ro(XE), ro(TE), ro(XE.T), ro(PE),
// ro(TE.P), ro(PE.T), ro(XE.P), ro(XE.PT), roBetaNiche, roAlphaBetaNiche,
// roAlphaNiche.
struct PhylogenyRow {
  const char* labels;
  double v[15];
};

inline constexpr PhylogenyRow kFixtureKPhylogeny[] = {
    {"q1",
     {0.063288, 0.261669, 0.960796, 0.725922, 0.716752, 0.754553, -0.045177, 0.026046, 0.754673, -0.033147, 0.735815,
      -0.030718, 0.047754, 0.187552, -0.032795}},
    {"b",
     {0.847915, 0.684326, 0.869719, -0.203028, 0.526973, 0.121393, 0.860170, 0.026046, 0.187392, -0.146111, 0.698490,
      0.857371, 0.102931, 0.360622, -0.174639}},
    {"q2",
     {0.823719, 0.554555, 0.747410, -0.162205, 0.874195, 0.340248, 0.992263, 0.250607, 0.243792, -0.055634, 0.912645,
      0.997980, 0.280269, 0.484789, -0.160950}},
    {"q1 b",
     {0.462262, 0.666666, 0.928002, 0.719436, 0.600352, 0.774407, -0.501860, 0.026046, 0.860030, -0.591647, 0.782425,
      -0.136096, 0.357979, 0.400234, -0.361056}},
    {"q1 q2",
     {0.333720, 0.559498, 0.938708, 0.757750, 0.752855, 0.803346, -0.006103, 0.026046, 0.843266, -0.431169, 0.891052,
      0.544549, 0.268093, 0.421221, -0.004624}},
    {"b q2",
     {0.806084, 0.429051, 0.779820, -0.538639, 0.737356, 0.217816, 0.928843, 0.026046, 0.332692, -0.258889, 0.804211,
      0.969998, 0.175578, 0.316363, -0.500311}},
    {"q1 b q2",
     {0.592443, 0.646984, 0.904502, 0.323422, 0.660409, 0.738420, -0.026058, 0.026046, 0.897745, -0.757332, 0.844292,
      0.354213, 0.437472, 0.427274, -0.008428}},
};

// Phylogenetic distances d12 = 0.2, d34 = 0.4, d13 = d14 = d23 = d24 = 0.6,
// the fifth OTU at 1 from every other.
inline constexpr double kFixtureKDistances[5][5] = {{0, .2, .6, .6, 1},
                                                    {.2, 0, .6, .6, 1},
                                                    {.6, .6, 0, .4, 1},
                                                    {.6, .6, .4, 0, 1},
                                                    {1, 1, 1, 1, 0}};

// Adds the phylogeny to an installed session: distances (matrix type 3) or
// the similarities 1 - d (type 1); the taxa are the types, fuzzy.
inline void InstallPhylogeny(bool distances) {
  Ranking& k = K();
  k.phylogenyType = distances ? PhylogenyMatrixType::kDissimilarities : PhylogenyMatrixType::kSimilarities;
  k.F = OwnedMatrix<double>(k.nOTU, k.nOTU);
  for (int i = 0; i < k.nOTU; ++i)
    for (int j = 0; j < k.nOTU; ++j) k.F[i][j] = distances ? kFixtureKDistances[i][j] : 1 - kFixtureKDistances[i][j];
  k.taxa = k.otuTypes;
  k.nTaxa = 3;
  k.settings.fuzzyTaxa = true;
}

// Adds to an installed session the phylogenetic distances |i - j| / 5
// between OTUs i and j (matrix type 3; i and j the OTUs' `numbers` when
// given), the taxa the types, fuzzy.
inline void InstallLinearPhylogeny(const std::vector<int>& numbers = {}) {
  Ranking& k = K();
  k.phylogenyType = PhylogenyMatrixType::kDissimilarities;
  k.F = OwnedMatrix<double>(k.nOTU, k.nOTU);
  const auto number = [&numbers](int i) { return numbers.empty() ? i : numbers[static_cast<std::size_t>(i)]; };
  for (int i = 0; i < k.nOTU; ++i)
    for (int j = 0; j < k.nOTU; ++j) k.F[i][j] = std::abs(number(i) - number(j)) / 5.0;
  k.taxa = k.otuTypes;
  k.nTaxa = 3;
  k.settings.fuzzyTaxa = true;
}

inline const char* PhylogenySuffix(int criterion) {
  switch (criterion) {
    case 11: return "ChRank_PSAP_X.txt";
    case 12: return "ChRank_PSAP_X_T.txt";
    case 13: return "ChRank_PSAP_T.txt";
    case 14: return "ChRank_BetaNicheConserv.txt";
    default: return "ChRank_AlphaBetaNicheConserv.txt";
  }
}

// Fixture K with its phylogeny, set for criterion 11 to 15 as the dialogs
// leave it (fuzzy, Mantel, Euclidean distance, sizes 1..3, intermediate
// lines).
inline void InstallPhylogenyFixture(int criterion, bool distances = true) {
  Install(FixtureK(), 9);
  S().criterion = criterion;
  InstallPhylogeny(distances);
  S().resultFile = S().sessionName + PhylogenySuffix(criterion);
}

}  // namespace traitrank_test
