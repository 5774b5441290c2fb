// The stepwise assembly-rules ranking: the trait-divergence criterion
// ro(XE.T) (criterion 9) on subsets grown one trait at a time instead of on
// every subset. Before size k the first k - 1 positions hold the best subset
// of size k - 1 (in its order) and the other traits follow ascending; each
// of those others is then tried at position k. Every candidate is evaluated
// for every number of types of a dendrogram of all OTUs (clusMethPoolCSTs;
// 0 takes the linkage's "any other code" rule), and the result file starts
// with the summary of the best subset of each size.
//
// T = W0 B' over the candidate's traits (W0 the plain transposed W), columns
// scaled to unit length, DT by rese_opt; X = W0 U, DX by rese_opt; r(TE),
// r(XE), r(XT) are Mantel correlations in single precision, r(XT) = 1 taken
// as 0.999999, and the criterion their partial correlation in double (0
// where its denominator vanishes). Larger values are better (signed).
#pragma once

#include "traitrank/ranking_settings.hpp"

// Sizes below settings.minTraits are evaluated without output; the search
// stops after settings.maxTraits. Refused (nothing written, the reason on
// `out` as "\nThis ranking cannot run: %s.\n") without traits, with fewer
// than 2 communities or without ecosystem variables.
RankingOutcome ChRankAssemblyRulesStepwise(const RankingSettings& settings, const CommunityDataView& data);
