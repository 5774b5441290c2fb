// Resemblance between the communities of a plain matrix (communities by
// variables: smoothed compositions, phylogeny-weighted or type compositions),
// chosen by the resemblance option of the session (rese_optInfo):
//   6, 7  Euclidean distance over the variables present in both rows;
//   8, 9  sum of absolute differences over the variables present in both;
//   10    chord distance: the rows scaled to unit length over their present
//         values (-999 kept), then the Euclidean distance as for 6.
// Options 7 and 9 ("relative") compute exactly what 6 and 8 compute; any other
// option leaves D as it was.
//
// Conventions: X is nComm rows by nVar columns, 0-based, never modified; -999
// is a missing value. D (nComm x nComm) receives its upper triangle (j > i)
// and a zero diagonal; the lower triangle is not written. Two communities
// with no variable present in both are at distance 0.
#pragma once

#include "base/analysis_options.hpp"
#include "resemblance/ecosystem_dissimilarity.hpp"

void NominalReseNonHier(int nComm, int nVar, double** X, double** D, CommunityResemblanceOption opt);
void NominalReseNonHier(int nComm, int nVar, float** X, double** D, CommunityResemblanceOption opt);
