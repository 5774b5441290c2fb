// Which trait-ranking routine a criterion starts and which file it writes,
// and the parameterless entry points of the trait-subset searches: each
// fills the search's settings record and data view from the session state,
// runs the search and writes back into the session what the search returns
// (the start time, the structures and random-data file names, the trait
// ranges) and the 100 subsets kept.
//
// The handler reaches the routines through a RankingRoutines given to it
// (DefaultRankingRoutines() for the menu, every entry filled). Tests give
// their own to watch the dispatch.
#pragma once

#include <functional>
#include <string>

#include "traitrank/ranking_settings.hpp"

// Each returns false when the search refused to run (nothing written).
struct RankingRoutines {
  std::function<bool()> tdapTcap;                // ChRankTDAP_TCAP, criterion 1
  std::function<bool()> tcap;                    // ChRankTCAP, criterion 10
  std::function<bool()> tdap;                    // ChRankTDAP, criterion 9
  std::function<bool()> phylogenyAssembly;       // ChRankPhylogenyAssembly, 11 to 13
  std::function<bool()> phylogenyTraitAssembly;  // ChRank_Phylogeny_x_Trait_Assembly, 14 and 15
  std::function<bool(int)> alphaBetaDivergence;  // ChRankAlphaBetaDivergence(mode), 16 to 24
  std::function<bool()> populationSearch;        // ChOrderSearch, the population branch
};
// The searches of this build.
RankingRoutines DefaultRankingRoutines();

// The session's settings of a trait-subset search, as the ranking dialogs
// leave them.
RankingSettings SessionRankingSettings();

// The parameterless searches of the session: false when the search refused
// to run (fewer than 2 communities holding an OTU, no usable phylogeny) and
// wrote nothing.
bool ChRankTDAP_TCAP();
bool ChRankTCAP();
bool ChRankTDAP();
bool ChRankPhylogenyAssembly();
bool ChRank_Phylogeny_x_Trait_Assembly();
bool ChRankAlphaBetaDivergence(int mode);
// The stepwise assembly-rules ranking (no criterion code reaches it).
bool ChRankAssemblyRulesStepwise();
// The character ordering search of the session's codes; nchor takes the
// order it returns. False when the search refused to run (nothing written).
bool ChOrderSearch();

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

// Runs the route's routine; false when the route has none or the routine
// refused to run (nothing written).
bool RunRankingRoute(const RankingRoute& route, const RankingRoutines& routines);
