// Fixture K with its phylogeny: the fifteen niche-conservation values of
// every subset in the order of the search (R:
// tests/reference/traitrank_phylogeny_k.R, .out).
#pragma once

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
     {0.374670, 0.327136, 0.970427, -0.162881, 0.895765, 0.798817, 0.830289, 0.026046, 0.851339, -0.489906, 0.939224,
      0.872531, 0.299293, 0.293037, -0.135238}},
    {"q1 b",
     {0.462262, 0.666666, 0.928002, 0.719436, 0.600352, 0.774407, -0.501860, 0.026046, 0.860030, -0.591647, 0.782425,
      -0.136096, 0.357979, 0.400234, -0.361056}},
    {"q1 q2",
     {0.269998, 0.559498, 0.938915, 0.923427, 0.752855, 0.863825, -0.335707, 0.026046, 0.890143, -0.427115, 0.891052,
      0.169166, 0.233231, 0.421221, -0.310001}},
    {"b q2",
     {0.599135, 0.429051, 0.971825, -0.811820, 0.737356, 0.618408, 0.736227, 0.026046, 0.753150, -0.547469, 0.804211,
      0.597142, 0.370510, 0.316363, -0.597684}},
    {"q1 b q2",
     {0.467581, 0.646984, 0.893992, 0.578087, 0.660409, 0.820031, -0.283462, 0.026046, 0.914222, -0.706431, 0.844292,
      0.216294, 0.383431, 0.427274, -0.163866}},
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
