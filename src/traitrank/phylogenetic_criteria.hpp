// The trait-subset searches that bring in the phylogeny of the OTUs:
// phylogenetic signal at the metacommunity level (ChRankPhylogenyAssembly,
// criteria 11 r(PX), 12 r(PX.T) and 13 r(PT)) and niche conservation
// (ChRank_Phylogeny_x_Trait_Assembly, criteria 14 ro(PT) ro(TE) and 15
// ro(PX) ro(XE)), each run by the driver of search.hpp.
//
// Conventions
// - The phylogenetic block is formed once per run: Q, the belonging of the
//   OTUs to the taxa of partition_OTUs_Phyl (fuzzy from phylogenyRese when
//   fuzzyPhyl is 1, a dissimilarity only when phylogenyMatrixType is 3; for
//   type 2 phylogenyRese is first made the Gower similarities of the
//   phylogenetic variables: phylogeny_resemblance.hpp; crisp otherwise);
//   P = W0 Q (missing terms skipped); DP, the resemblance between
//   communities of P by rese_opt (upper triangle). Forming the fuzzy Q
//   mirrors the upper half of phylogenyRese onto its lower half, in place.
//   Q is always formed in double (rounded for a single-precision block).
// - X, T, DX, DT, DE as in the other criteria (evaluation.hpp): DT is the
//   Euclidean distance of the normalised trait averages; DE the Euclidean
//   distance over the variables present in both communities (-999 skipped).
// - Phylogenetic signal (double precision, partials at 1e-9): under Mantel
//   r(PT) = r(DP, DT), r(PX) = r(DP, DX), r(XT) = r(DT, DX), r(PX.T) =
//   pc(r(PX), r(XT), r(PT)); under Procrustes or RV the congruences of P, X
//   and T and the partial matrix correlation of P and X removing T.
//   Criterion 12 keeps the value of largest magnitude (start 0), 11 and 13
//   the largest (start -DBL_MAX). With saveStruct 'y' the matrices go to
//   "IntermediateRankResults.txt" in the current folder (one file shared by
//   all sessions), not to the session's structures file.
// - Niche conservation (double precision as the phylogenetic signal and
//   the functional analysis, partials at 1e-9, ro(XE.PT) by
//   SecondOrderPartial as the functional analysis' r(XE.TP), so that a
//   correlation printed here and by another criterion or by the functional
//   analysis has the same digits): fifteen matrix correlations whatever
//   opt_ro says (no co-variable); ro(PE) = r(DP, DE) once per run. Every
//   comparison is signed. Two lists:
//   the pair list, one entry per (subset, number of types), starting at
//   -DBL_MAX and so keeping values of 0 and below; the subset list, one
//   entry per subset with its best number of types, starting at 0. Both
//   are ordered by signed value, ties in the order they came. The result
//   file begins with the summary block (summary_block.hpp).
// - A session without a usable phylogeny (no partition into taxa, or no
//   phylogenetic resemblance for fuzzy belonging) writes nothing: the
//   search prints kNoPhylogenyText on the console.
#pragma once

#include <cstdio>
#include <vector>

#include "base/arrays.hpp"
#include "traitrank/ranking_settings.hpp"

RankingOutcome ChRankPhylogenyAssembly(const RankingSettings& settings, const CommunityDataView& data);
RankingOutcome ChRank_Phylogeny_x_Trait_Assembly(const RankingSettings& settings, const CommunityDataView& data);

inline constexpr char kNoPhylogenyText[] = "\nThis ranking criterion needs a phylogeny of the OTUs.\n";

// True when the data hold what the phylogenetic block needs.
bool PhylogenyUsable(const RankingContext& ctx);

// The phylogenetic block (see above), in the precision T of the search.
template <class T>
struct PhylogenyStructures {
  int taxa = 0;
  OwnedMatrix<T> Q;        // tcst x taxa
  OwnedMatrix<T> P;        // ncsm x taxa
  OwnedMatrix<double> DP;  // ncsm x ncsm, upper triangle

  // From W0 (communities x OTUs) and the phylogeny of the data; with a
  // structures stream, its blocks (phylogeny, taxa, Q, P, DP).
  void Build(const RankingContext& ctx, T** W0, std::FILE* structures);
  // The same over the OTUs `kept` (ascending) only, from W0 over them
  // (communities x kept), the phylogenetic resemblance and the taxa of
  // those OTUs (after a Build over every OTU, which forms the resemblance);
  // no blocks.
  void BuildOver(const RankingContext& ctx, T** keptW0, const std::vector<int>& kept);

 private:
  OwnedMatrix<double> keptF_;
  std::vector<int> keptTaxa_;
};

// The four phylogenetic-signal correlations of one (subset, g).
template <class T>
struct PhylogeneticSignal {
  T rPT = 0, rPX = 0, rXT = 0, rPXT = 0;
};
// r(PX.T) = pc(r(PX), r(XT), r(PT)) in the precision of T.
template <class T>
PhylogeneticSignal<T> PhylogeneticSignalFrom(T rPT, T rPX, T rXT);

// The fifteen niche-conservation values in the order of printing: ro(PT),
// ro(PX), ro(XT), ro(PX.T), ro(XE), ro(TE), ro(XE.T), ro(PE), ro(TE.P),
// ro(PE.T), ro(XE.P), ro(XE.PT), roBetaNiche, roAlphaBetaNiche,
// roAlphaNiche. ro(XE.PT) is SecondOrderPartial of the six correlations
// (resemblance/partial_correlation.hpp): 0 where X or E is explained by T,
// by P or by both.
template <class T>
struct NicheValues {
  static constexpr int kCount = 15;
  static constexpr int kBetaNiche = 12, kAlphaBetaNiche = 13;
  // The values built on a partial on T: ro(PX.T), ro(XE.T), ro(TE.P),
  // ro(PE.T), ro(XE.PT) and roAlphaNiche.
  static constexpr int kPartialsOnT[] = {3, 6, 8, 9, 11, 14};
  // The values on E: ro(XE) and every one after it.
  static constexpr int kFirstOnE = 4;
  T v[kCount] = {};
};
template <class T>
NicheValues<T> NicheValuesFrom(T rPT, T rPX, T rXT, T rXE, T rTE, T rPE);
