// The convergence and divergence criteria of the trait-subset search: the
// searches of criterion 1, r(XE) (ChRankTDAP_TCAP, both assembly patterns),
// criterion 10, r(TE) (ChRankTCAP, trait convergence) and criterion 9,
// r(XE.T) (ChRankTDAP, trait divergence), each run by the driver of
// search.hpp with its criterion object.
//
// Conventions
// - Each search takes the settings record and the data view
//   (ranking_settings.hpp) and writes settings.resultFile (and the structures
//   file with saveStructures); the parameterless searches of the session are
//   the console's (ui/ranking_dispatch.hpp).
// - X is the composition of the types of OTUs (W0 U), T the community trait
//   averages over the subset's traits (unit-summed W1 times B', columns to
//   unit length), E the ecosystem variables; D. their resemblances between
//   communities. r(A, B) is the Mantel correlation of two resemblances (the
//   two-community rule below 3 communities), or with opt_ro 2 and 3 the
//   Procrustes or RV congruence of the data; pc(a, b, c) the first-order
//   partial correlation, 0 when b or c is +-1.
// - Types: with clusMethPoolCSTs 0 the user's partition partition_OTUs, every
//   subset evaluated once at its number of groups; 1..5 types by clustering
//   of the OTU similarity of each subset.
// - Precision: E, W0, T and every resemblance between communities in
//   double, E and DE formed as the functional analysis forms them, so that
//   a correlation printed by two criteria (r(TE) by 9 and 10, r(XE) by 1
//   and 9) or by a criterion and the functional analysis has the same
//   digits.
// - Criteria 1 and 10 keep the largest values; criterion 9 the values of
//   largest magnitude (printed with their sign).
// - ChRankTDAP_TCAP also holds the group criteria 2 to 8 that no dialog
//   passes (2 and 3 group dissimilarity of communities, 4 and 5 trait
//   redundancy, 6 to 8 no value of their own).
#pragma once

#include "traitrank/ranking_settings.hpp"

RankingOutcome ChRankTDAP_TCAP(const RankingSettings& settings, const CommunityDataView& data);
RankingOutcome ChRankTCAP(const RankingSettings& settings, const CommunityDataView& data);
RankingOutcome ChRankTDAP(const RankingSettings& settings, const CommunityDataView& data);

// Criterion 9 under the Mantel correlation, from the correlations of one
// (subset, g): r(TE), r(XE), r(XT), and with the co-variable C r(CE), r(CT)
// and r(CX), which first replace r(TE), r(XE) and r(XT) by their partials on
// C. Correlations, partials and the criterion r(XE.T) =
// pc(r(XE), r(XT), r(TE)) are double, as the functional analysis forms them
// (PartialCorrelation's double tolerance): a side near explained by T keeps
// its partial where single precision would round its correlation to 1.
struct TraitDivergenceValues {
  double rTE = 0;
  double rXE = 0;
  double rXT = 0;
  double value = 0;
};
TraitDivergenceValues TraitDivergenceFromCorrelations(double rTE, double rXE, double rXT);
TraitDivergenceValues TraitDivergenceFromCorrelations(double rTE, double rXE, double rXT, double rCE, double rCT,
                                                      double rCX);
// The same from the resemblance matrices between n communities (upper
// triangles; DC null without a co-variable).
TraitDivergenceValues TraitDivergenceFromResemblances(int n, double** DE, double** DT, double** DX,
                                                      double** DC = nullptr);
