// Degrees of belonging of objects to groups (fuzzy and crisp) and
// neighbourhood measures between groups, from resemblance matrices: mean and
// nearest-neighbour dissimilarity between groups, mean resemblance, mean
// dissimilarity per pair of groups, a randomised greedy matching of two sets,
// the nearest-neighbour trait resemblance within communities and the
// nearest-neighbour beta divergence.
//
// Conventions
// - Row-pointer matrices, indices from 0; "upper half" = [i][j] with i < j.
//   FuzzyBelonging and BetaDivergence, and the trait resemblance with its
//   mirror flag, copy the upper half onto the lower half of the caller's
//   matrix (n >= 2).
// - Group labels are any int; the columns of a belonging matrix follow the
//   distinct labels in ascending order. A null labels pointer makes every
//   object its own group (labels 1..n). More distinct labels than g columns
//   is refused with std::invalid_argument; fewer leave the extra columns 0.
// - Selection masks: the value 1 selects an object.
// - -999 (kMissing): FuzzyBelonging skips it; elsewhere it is a number.
// - Each member computes and accumulates in its own element type unless said
//   otherwise; "largest value" is the largest finite value of the type.
// - A mean without any term (no pair, one group) is NaN.
// - Only the greedy matching draws random numbers (RndList, generator `r`).
#pragma once

// Fuzzy belonging U (n x g): U[i][k] = mean resemblance of i to the distinct
// members of group k (objects of one group and one missing-value pattern
// whose similarity to an earlier such object is 1 within one float ulp count
// once, through the first of them), each row then scaled to unit sum over
// its present values. isDissim: the matrix holds dissimilarities in [0, 1],
// taken as 1 - value. patterns: n labels of the objects' patterns of missing
// values (any int; null: one pattern for all). Two objects that lack
// different variables are never the same object, whatever their
// similarity: over the variables both have it can be 1 while they differ
// elsewhere, and which of them stood for the other would then depend on
// their order. Objects of one pattern are compared over the same variables,
// so that a similarity of 1 means equal values, as with no missing value.
// Precision: every term is formed in the element type of s; the double form
// compares identical objects in single precision. Returns true.
bool FuzzyBelonging(int n, int g, float** s, const int* labels, float** u, bool isDissim,
                    const int* patterns = nullptr);
bool FuzzyBelonging(int n, int g, float** s, const int* labels, double** u, bool isDissim,
                    const int* patterns = nullptr);
bool FuzzyBelonging(int n, int g, double** s, const int* labels, double** u, bool isDissim,
                    const int* patterns = nullptr);

// Older form: groups are the numbers 1..g themselves (refused otherwise),
// -999 is a number, the identical test compares s with 1, rows scaled to unit
// sum without missing values; with `complement` every entry becomes 1 minus
// itself and the rows are scaled again. Returns true.
bool FuzzyBelonging_OLD(int n, int g, float** s, const int* groups, float** u, bool complement);

// Crisp belonging: U[i][k] = 1 where object i carries the k-th smallest label.
bool CrispBelonging(int n, int g, const int* labels, float** u);
bool CrispBelonging(int n, int g, const int* labels, double** u);

// Mean of d[i][j] (i < j) over the selected pairs with different labels.
float AverageDissim(int n, float** d, const int* labels, const int* select);
double AverageDissim(int n, double** d, const int* labels, const int* select);

// Mean, over every ordered pair of different groups (a, b) of the selected
// objects (groups in order of first appearance) and every member x of a, of
// the least dissimilarity from x to the members of b.
float NearNeighDist(int n, float** d, const int* labels, const int* select);
double NearNeighDist(int n, double** d, const int* labels, const int* select);

// Mean of the upper half.
float AverageResemblance(int n, float** s);
double AverageResemblance(int n, double** s);

// out[a-1][b-1] (a < b, labels 1..g) = mean of d over all pairs of objects
// with one in group a and the other in group b (NaN when there is none);
// other cells untouched. Labels outside 1..g are refused.
void CentroidDist(int n, float** d, const int* labels, int g, float** out);
void CentroidDist(int n, double** d, const int* labels, int g, double** out);

// Greedy matching of the first set (rows 0..n-1) to the second (columns
// n..2n-1) of a 2n x 2n matrix: tries in random orders of the first set, each
// object taking the nearest free object of the second (the first free one
// when none is nearer than the largest value); the least sum of a try wins.
// The search stops after trunc(100 log10 n!) tries in a row without a
// strictly better sum (n! in float below 35 objects, log-gamma in double
// from 35 on); at least one try runs.
float NearNeigSSq(int n, float** d);
double NearNeigSSq(int n, double** d);
// Also partner[i] = position (0..n-1) in the second set of i's partner.
float NearNeigSSqWhich(int n, float** d, int* partner);
double NearNeigSSqWhich(int n, double** d, int* partner);
// Mean over the matched pairs (i, n + p) of d * (m[i] + m[n+p]) / (m[i] m[n+p]),
// m the 2n group sizes.
float NearNeigAvgCentroid(int n, float** d, const int* sizes);
double NearNeigAvgCentroid(int n, double** d, const int* sizes);

// Nearest-neighbour trait resemblance within communities: W communities x
// OTUs, R OTUs x OTUs (read in full; mirrored from its upper half when
// `mirror` and nOTU >= 2). For every OTU s present (W != 0) in a community,
// its nearest other present OTU t (least distance from the largest float, or
// greatest similarity from 0, first in OTU order) adds best W[s] W[t]
// (distances) or best / (W[s] W[t]) (similarities); an OTU with no such
// neighbour adds nothing. A community with richness >= 2 (richness counted as
// W > 0 when the array is null) gives its sum / richness; the result is the
// mean over those communities.
float NearNeigAvgTraitResemblance_WithinCommunity(int nOTU, int nComm, float** W, float** R, bool isDistance,
                                                  bool mirror, const int* richness);
double NearNeigAvgTraitResemblance_WithinCommunity(int nOTU, int nComm, double** W, double** R, bool isDistance,
                                                   bool mirror, const int* richness);
// The same with double abundances and float resemblances, also writing each
// community's value (0 below richness 2) into perCommunity.
double NearNeigAvgTraitRese_WithinEachCommunity(int nOTU, int nComm, double* perCommunity, double** W, float** R,
                                                bool isDistance, bool mirror, const int* richness);

// out[i] = mean of D2[i][j] over the nearest neighbours j of i in D1 (every j
// at the least D1[i][j]); NaN for n = 1. Mirrors both matrices. Returns true.
bool BetaDivergence(int n, double** D1, double** D2, double* out);
