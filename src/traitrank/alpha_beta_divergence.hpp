// The alpha and beta divergence and smoothed-composition criteria of the
// trait-subset search (criteria 16 to 24), one search ChRankAlphaBetaDivergence
// run by the driver of search.hpp in one of nine modes:
//
//   mode  criterion  value                                      compared
//    1     16        r(RE): Rao entropy R of each community vs E  signed
//    2     17        r(XE.TR): X vs E removing T and R            absolute
//    3     24        r(SE): dark diversity S vs E                 signed
//    4     18        r(XZ): X vs Z (Beals, weighting 2, rows normalised)  signed
//    5     19        r(TZ)                                        signed
//    6     20        r(XZ.T)                                      absolute
//    7     21        r(XY): X vs Y (Beals, weighting 1)           signed
//    8     22        r(TY)                                        signed
//    9     23        r(XY.T)                                      absolute
//
// Conventions
// - X is the composition of types W0 U, T the community trait averages (E1
//   of evaluation.hpp), E the ecosystem variables, Z and Y the Beals-smoothed
//   compositions (formed once per search, with their resemblance DZ by the
//   community resemblance option). D. are resemblances between communities,
//   upper triangles, indices from 0.
// - R of community c is 1 / (1 - Q), Q its Rao entropy over the OTUs with the
//   dissimilarity 1 - s of the subset's OTU similarity (its root with
//   sqrtDissimOpt_RaoTraits); DR the absolute differences of R.
// - S (dark diversity) of community c is 0.5 sum |w_i / sum w - x_i / sum x|,
//   pairing each OTU i with the column of X of its own type (its label's rank
//   among the distinct labels, as the belonging orders the columns); OTUs
//   whose W0 cell is -999 leave both sides. It is defined only when every OTU
//   is its own type: a number of types below the number of OTUs is not
//   evaluated in mode 3. DS the Euclidean distances of S.
// - Under the Mantel measure r(TE), r(XE), r(XT), r(XZ), r(TZ) (and the
//   co-variable's) follow the two-community rule; r(ER), r(XR), r(TR) and
//   the values of modes 1 and 3 are plain MatrixCorr values (0 with two
//   communities). Every correlation and partial is double, with
//   PartialCorrelation's double tolerance, as in the functional analysis:
//   a side near explained keeps its partial.
// - Without ecosystem variables no E copy and no DE are built (modes 4 to 9
//   need neither); the correlations with E are then 0.
// - Z or Y without spread beyond rounding over the communities left with a
//   typed OTU (under Mantel, or DZ without spread over their pairs) gives
//   NA in modes 4 to 9 under every measure, never ranked.
// - The top list is ordered by magnitude in every mode (in the signed modes
//   only values above 0 enter it, so this is also their signed order).
#pragma once

#include <string>

#include "traitrank/ranking_settings.hpp"

// Runs the search of one mode (1..9); any other mode does nothing.
RankingOutcome ChRankAlphaBetaDivergence(const RankingSettings& settings, const CommunityDataView& data, int mode);

// ---- pieces with their own tests -------------------------------------------

// The correlations of one (subset, number of types) that the Mantel table
// combines.
struct AlphaBetaCorrelations {
  double rTE = 0, rXE = 0, rXT = 0, rXZ = 0, rTZ = 0;  // two-community rule
  double rER = 0, rXR = 0, rTR = 0, rES = 0;           // plain MatrixCorr
  // Whether T, X and R vary over the communities beyond rounding
  // (SideVaries), and Z (or Y) with, under Mantel, DZ's pairs.
  bool tVaries = true, xVaries = true, rVaries = true, zVaries = true;
};

// The criterion value of a mode under the Mantel measure:
// 1 r(ER); 2 pc(a, c, b) with a = pc(r(XE), r(XR), r(ER)),
// b = pc(r(TE), r(TR), r(ER)), c = pc(r(XT), r(XR), r(TR)); 3 r(ES);
// 4 and 7 r(XZ); 5 and 8 r(TZ); 6 and 9 pc(r(XZ), r(XT), r(TZ)). 0 for any
// other mode. A correlation of a side without variance (among them Z or Y
// of modes 4 to 9: the smoothing of compositions alike is 1 everywhere up to
// rounding) is NA (NaN), and a partial on a control without variance (T or
// R) is the correlation of the other two (ControlledPartial), as in the
// functional analysis. Mode 2 is
// SecondOrderPartial: 0 where X or E is explained by T, by R or by both.
double AlphaBetaMantelValue(int mode, const AlphaBetaCorrelations& r);

// True in the modes compared by magnitude (2, 6, 9).
bool AlphaBetaModeAbsolute(int mode);
// The criterion number of a mode (16..24), 0 outside 1..9.
int AlphaBetaCriterion(int mode);
// The name of the value in the intermediate line ("r(RE)" for mode 1, ...,
// "r(XY.T)" for mode 9; "" outside 1..9): the line reads the name, "=\t",
// the value ("%g", "NA" for a NaN), "\tTraits:\t" and the labels.
const char* AlphaBetaValueName(int mode);
// The heading of the top list for the mode and congruence measure opt_ro.
std::string AlphaBetaTopListHeading(int mode, int optRo);

// Dark diversity of `communities` communities over `otus` OTUs: S[c] from
// row c of W0 and row c of X, OTU i paired with column column[i] of X (an
// entry outside 0..columns - 1 leaves the OTU out). `a` and `b` are work
// vectors of `otus` entries.
void DarkDiversity(int communities, int otus, int columns, double** W0, double** X, const int* column, double* S,
                   double* a, double* b);
