// Which trait-ranking routine a criterion starts and which file it writes.
//
// The routines of the trait-subset ranking are reached through the table
// `rankingRoutines`: a null entry stands for a routine that is not in this
// build (IFChOrderSearch then says so and returns to the menu). Tests replace
// entries to watch the dispatch.
#pragma once

#include <string>

struct RankingRoutines {
  void (*tdapTcap)() = nullptr;                 // ChRankTDAP_TCAP, criterion 1
  void (*tcap)() = nullptr;                     // ChRankTCAP, criterion 10
  void (*tdap)() = nullptr;                     // ChRankTDAP, criterion 9
  void (*phylogenyAssembly)() = nullptr;        // ChRankPhylogenyAssembly, 11 to 13
  void (*phylogenyTraitAssembly)() = nullptr;   // ChRank_Phylogeny_x_Trait_Assembly, 14 and 15
  void (*alphaBetaDivergence)(int) = nullptr;   // ChRankAlphaBetaDivergence(mode), 16 to 24
  void (*populationSearch)() = nullptr;         // ChOrderSearch, the population branch
};
extern RankingRoutines rankingRoutines;

// The routine of one criterion and the suffix of its result file.
struct RankingRoute {
  enum Routine { kNone, kTdapTcap, kTcap, kTdap, kPhylogenyAssembly, kPhylogenyTraitAssembly, kAlphaBeta };
  Routine routine = kNone;
  int mode = 0;             // the mode of ChRankAlphaBetaDivergence
  const char* suffix = "";  // appended to the session name
};

// The route of the community branch: traitBasedOpt 2 is the criterion-10 form
// (routine only when the criterion is 10); with traitBasedOpt 1 the table of
// criteria, when rankingAlgorithm is not 1; kNone otherwise. Criterion 1
// writes the bare session name unless poolCSTopt is 2.
RankingRoute ChRankRoute(int criterion, int traitBasedOption, int poolOption, int algorithm);

// Runs the route's routine; false when it is not in this build (or the route
// has none).
bool RunRankingRoute(const RankingRoute& route);
