#include "ui/ranking_dispatch.hpp"

#include <iterator>

#include "traitrank/alpha_beta_divergence.hpp"
#include "traitrank/convergence_divergence.hpp"
#include "traitrank/phylogenetic_criteria.hpp"

RankingRoutines rankingRoutines{ChRankTDAP_TCAP, ChRankTCAP, ChRankTDAP, ChRankPhylogenyAssembly,
                                ChRank_Phylogeny_x_Trait_Assembly, ChRankAlphaBetaDivergence};

namespace {

struct Row {
  int criterion;
  RankingRoute route;
};

const Row kRows[] = {
    {1, {RankingRoute::kTdapTcap, 0, "ChRank_TDAP_TCAP.txt"}},
    {9, {RankingRoute::kTdap, 0, "ChRank_TDAP.txt"}},
    {11, {RankingRoute::kPhylogenyAssembly, 0, "ChRank_PSAP_X.txt"}},
    {12, {RankingRoute::kPhylogenyAssembly, 0, "ChRank_PSAP_X_T.txt"}},
    {13, {RankingRoute::kPhylogenyAssembly, 0, "ChRank_PSAP_T.txt"}},
    {14, {RankingRoute::kPhylogenyTraitAssembly, 0, "ChRank_BetaNicheConserv.txt"}},
    {15, {RankingRoute::kPhylogenyTraitAssembly, 0, "ChRank_AlphaBetaNicheConserv.txt"}},
    {16, {RankingRoute::kAlphaBeta, 1, "ChRank_AlphaDivergence.txt"}},
    {17, {RankingRoute::kAlphaBeta, 2, "ChRank_BetaDivergence.txt"}},
    {18, {RankingRoute::kAlphaBeta, 4, "ChRank_roXZ.txt"}},
    {19, {RankingRoute::kAlphaBeta, 5, "ChRank_roTZ.txt"}},
    {20, {RankingRoute::kAlphaBeta, 6, "ChRank_roXZ_T.txt"}},
    {21, {RankingRoute::kAlphaBeta, 7, "ChRank_roXY.txt"}},
    {22, {RankingRoute::kAlphaBeta, 8, "ChRank_roTY.txt"}},
    {23, {RankingRoute::kAlphaBeta, 9, "ChRank_roXY_T.txt"}},
    {24, {RankingRoute::kAlphaBeta, 3, "ChRank_DarkDiversity.txt"}},
};

}  // namespace

RankingRoute ChRankRoute(int criterion, int traitBasedOption, int poolOption, int algorithm) {
  if (traitBasedOption == 2) {
    RankingRoute route{RankingRoute::kNone, 0, "ChRank_TCAP.txt"};
    if (criterion == 10) route.routine = RankingRoute::kTcap;
    return route;
  }
  if (traitBasedOption != 1 || algorithm == 1) return {};
  for (const Row& row : kRows) {
    if (row.criterion != criterion) continue;
    RankingRoute route = row.route;
    if (criterion == 1 && poolOption != 2) route.suffix = "";
    return route;
  }
  return {};
}

bool RunRankingRoute(const RankingRoute& route) {
  const RankingRoutines& r = rankingRoutines;
  if (route.routine == RankingRoute::kAlphaBeta) {
    if (!r.alphaBetaDivergence) return false;
    r.alphaBetaDivergence(route.mode);
    return true;
  }
  // In the order of RankingRoute::Routine up to kPhylogenyTraitAssembly.
  void (*const plain[])() = {nullptr, r.tdapTcap, r.tcap, r.tdap, r.phylogenyAssembly, r.phylogenyTraitAssembly};
  const int k = static_cast<int>(route.routine);
  if (k < 0 || k >= static_cast<int>(std::size(plain)) || !plain[k]) return false;
  plain[k]();
  return true;
}
