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

struct RankingRoutines {
  std::function<void()> tdapTcap;                // ChRankTDAP_TCAP, criterion 1
  std::function<void()> tcap;                    // ChRankTCAP, criterion 10
  std::function<void()> tdap;                    // ChRankTDAP, criterion 9
  std::function<void()> phylogenyAssembly;       // ChRankPhylogenyAssembly, 11 to 13
  std::function<void()> phylogenyTraitAssembly;  // ChRank_Phylogeny_x_Trait_Assembly, 14 and 15
  std::function<void(int)> alphaBetaDivergence;  // ChRankAlphaBetaDivergence(mode), 16 to 24
  std::function<bool()> populationSearch;        // ChOrderSearch, the population branch: false when refused
};
// The searches of this build.
RankingRoutines DefaultRankingRoutines();

// The session's settings of a trait-subset search, as the ranking dialogs
// leave them.
RankingSettings SessionRankingSettings();

// The parameterless searches of the session.
void ChRankTDAP_TCAP();
void ChRankTCAP();
void ChRankTDAP();
void ChRankPhylogenyAssembly();
void ChRank_Phylogeny_x_Trait_Assembly();
void ChRankAlphaBetaDivergence(int mode);
// The stepwise assembly-rules ranking (no criterion code reaches it).
void ChRankAssemblyRulesStepwise();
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

// Runs the route's routine; false when the route has none.
bool RunRankingRoute(const RankingRoute& route, const RankingRoutines& routines);
