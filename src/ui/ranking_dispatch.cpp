/*
 * Builds a trait-ranking settings record from the session globals, runs one ranking search on the
 * session's data view, and copies what the run returns back into the session: start time, file
 * names, and trait ranges or order. ChRankRoute turns a criterion code and the trait-based, pool
 * and algorithm options into a routine, a mode and a result-file suffix. RunRankingRoute then
 * calls that routine through a RankingRoutines table, so a caller can put its own functions in.
 * Every entry point reads the session state when it is called, so the dialogs must have set it
 * first.
 */
#include "ui/ranking_dispatch.hpp"

#include <iterator>

#include "base/states.hpp"
#include "session/globals.hpp"
#include "traitrank/alpha_beta_divergence.hpp"
#include "traitrank/assembly_rules_stepwise.hpp"
#include "traitrank/character_ordering.hpp"
#include "traitrank/convergence_divergence.hpp"
#include "traitrank/phylogenetic_criteria.hpp"
#include "traitrank/search.hpp"
#include "ui/analysis_inputs.hpp"

RankingSettings SessionRankingSettings() {
  RankingSettings s;
  // Assigning through the base reference copies only the TraitOptions part; the lines below fill
  // the ranking-specific fields.
  static_cast<TraitOptions&>(s) = SessionTraitOptions();
  s.criterion = opt_struct;
  s.unitTotalsForConvergence = optUnitTotalAdjust1;
  s.algorithm = static_cast<RankingAlgorithm>(rankingAlgorithm);
  s.covariable = optCoVariable;
  s.partition = static_cast<enum DataPartition>(part);
  s.groupDissimilarity = static_cast<GroupDissimilarityMethod>(groupDissMeth);
  s.minTraits = nMinTraitsChRank;
  s.maxTraits = nMaxTraitsChRank;
  s.minTypes = nMinCSTGroupsChRank;
  s.maxTypes = nMaxCSTGroupsChRank;
  s.redundancyTypes = nCSTGroupsChRankRedundancy;
  // Only the character 'y' turns these flags on; any other stored answer leaves them false.
  s.printIntermediate = printRankIntermedResults == 'y';
  s.saveStructures = saveStruct == 'y';
  s.randomTests = optRndTests;
  s.saveRandomData = saveRndData == 'y';
  s.print = SessionPrintPreferences();
  s.folder = volumeName;
  s.resultFile = whichChorder;
  s.structuresFile = sessionName + structExt;
  s.randomDataFile = sessionName + rndDataExt;
  s.sessionName = sessionName;
  s.formattedDataFile = whichFormda;
  return s;
}

namespace {

// Runs one search on the session and records what it returns; false when
// the search refused to run.
template <class Search>
bool RunOnSession(Search search) {
  // Set before the search runs, so it stays changed even when the search refuses to run.
  nKeepTrack = kKeptSubsets;
  const RankingSettings settings = SessionRankingSettings();
  const RankingOutcome outcome = search(settings, SessionDataView());
  // A refused run leaves time0, the file names and chrange as they were.
  if (!outcome.ran) return false;
  time0 = outcome.start;
  if (outcome.structuresWritten) whichStructures = settings.structuresFile;
  if (outcome.randomDataOpened) whichRndData = settings.randomDataFile;
  // Copies at most nch ranges; when the search returns fewer, the remaining chrange entries keep
  // their old values.
  for (int j = 0; j < nch && j < static_cast<int>(outcome.ranges.size()); ++j) chrange[j] = outcome.ranges[j];
  return true;
}

}  // namespace

bool ChRankTDAP_TCAP() {
  return RunOnSession([](const RankingSettings& s, const CommunityDataView& d) { return ChRankTDAP_TCAP(s, d); });
}
bool ChRankTCAP() {
  return RunOnSession([](const RankingSettings& s, const CommunityDataView& d) { return ChRankTCAP(s, d); });
}
bool ChRankTDAP() {
  return RunOnSession([](const RankingSettings& s, const CommunityDataView& d) { return ChRankTDAP(s, d); });
}
bool ChRankPhylogenyAssembly() {
  return RunOnSession(
      [](const RankingSettings& s, const CommunityDataView& d) { return ChRankPhylogenyAssembly(s, d); });
}
bool ChRank_Phylogeny_x_Trait_Assembly() {
  return RunOnSession(
      [](const RankingSettings& s, const CommunityDataView& d) { return ChRank_Phylogeny_x_Trait_Assembly(s, d); });
}
bool ChRankAlphaBetaDivergence(int mode) {
  return RunOnSession([mode](const RankingSettings& s, const CommunityDataView& d) {
    return ChRankAlphaBetaDivergence(s, d, mode);
  });
}

bool ChRankAssemblyRulesStepwise() {
  return RunOnSession(
      [](const RankingSettings& s, const CommunityDataView& d) { return ChRankAssemblyRulesStepwise(s, d); });
}

// Not built on RunOnSession: it passes extra input and receives an order instead of ranges. It
// neither sets nKeepTrack nor records a random-data file name.
bool ChOrderSearch() {
  const RankingSettings settings = SessionRankingSettings();
  OrderSearchInput in;
  in.codes = csm.get();
  in.fuzziness = fuzziness;
  in.branch = static_cast<char>(optmain1);
  const OrderSearchOutcome outcome = ChOrderSearch(settings, SessionDataView(), in);
  if (!outcome.ran) return false;
  time0 = outcome.start;
  if (outcome.structuresWritten) whichStructures = settings.structuresFile;
  // Bounded three ways, so neither a short returned order nor a short nchor is read or written
  // past its end.
  for (int j = 0; j < nch && j < static_cast<int>(outcome.order.size()) && j < static_cast<int>(nchor.size()); ++j)
    nchor[j] = outcome.order[j];
  return true;
}

// ChRankAssemblyRulesStepwise has no slot here, so no route reaches it.
RankingRoutines DefaultRankingRoutines() {
  RankingRoutines r;
  r.tdapTcap = [] { return ChRankTDAP_TCAP(); };
  r.tcap = [] { return ChRankTCAP(); };
  r.tdap = [] { return ChRankTDAP(); };
  r.phylogenyAssembly = [] { return ChRankPhylogenyAssembly(); };
  r.phylogenyTraitAssembly = [] { return ChRank_Phylogeny_x_Trait_Assembly(); };
  r.alphaBetaDivergence = [](int mode) { return ChRankAlphaBetaDivergence(mode); };
  r.populationSearch = [] { return ChOrderSearch(); };
  return r;
}

namespace {

struct Row {
  int criterion;
  RankingRoute route;
};

// Criterion 10 is absent because ChRankRoute handles it in the traitBasedOption 2 branch. Modes
// follow the criteria from 16 to 23, and 24 takes mode 3.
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

// For example, criterion 16 with traitBasedOption 1 and algorithm 0 gives kAlphaBeta, mode 1 and
// "ChRank_AlphaDivergence.txt". Criterion 5 with traitBasedOption 2 gives kNone, yet still carries
// the TCAP suffix.
RankingRoute ChRankRoute(int criterion, int traitBasedOption, int poolOption, int algorithm) {
  if (traitBasedOption == 2) {
    RankingRoute route{RankingRoute::kNone, 0, "ChRank_TCAP.txt"};
    if (criterion == 10) route.routine = RankingRoute::kTcap;
    return route;
  }
  // Algorithm 1, or any trait-based option other than 1 or 2, yields kNone with an empty suffix.
  if (traitBasedOption != 1 || algorithm == 1) return {};
  for (const Row& row : kRows) {
    if (row.criterion != criterion) continue;
    RankingRoute route = row.route;
    // With criterion 1 and poolOption 1, the suffix is blanked, so the result file carries the
    // bare session name.
    if (criterion == 1 && poolOption != 2) route.suffix = "";
    return route;
  }
  // A criterion missing from the table also ends here with kNone.
  return {};
}

bool RunRankingRoute(const RankingRoute& route, const RankingRoutines& r) {
  // Handled apart because this is the only routine that takes an argument, the route's mode.
  if (route.routine == RankingRoute::kAlphaBeta) return r.alphaBetaDivergence(route.mode);
  // In the order of RankingRoute::Routine up to kPhylogenyTraitAssembly.
  const std::function<bool()>* const plain[] = {nullptr, &r.tdapTcap, &r.tcap, &r.tdap, &r.phylogenyAssembly,
                                                &r.phylogenyTraitAssembly};
  const int k = static_cast<int>(route.routine);
  // kNone maps to the null first entry, so it returns false without calling anything.
  // populationSearch is never reached from this function.
  if (k < 0 || k >= static_cast<int>(std::size(plain)) || !plain[k]) return false;
  return (*plain[k])();
}
