// Test criteria for differences among groups of objects, each one number from
// a partition and a data matrix (objects by variables) or a dissimilarity
// matrix: the sum over variables of the analysis-of-variance F (F_SUM), the
// likelihood ratio for independent variables (LR_IND), the weighted mean
// within-group distance of the multi-response permutation procedure (MRPP)
// and the rank statistic R of the analysis of similarities (ANOSIM).
//
// Conventions
// - Group numbers (F_SUM, LR_IND, MRPP): 1..g per object; objects with a
//   number outside 1..n (F_SUM, LR_IND) or 1..g (MRPP) belong to no group.
//   F_SUM and LR_IND take g as the count of leading numbers 1, 2, ... that
//   have members; objects after the first empty number, and those outside
//   1..n, count in n and in the total sum of squares only.
// - F_SUM and LR_IND skip -999 per variable: n, group sizes, means and sums
//   run over the objects present in that variable.
// - Dissimilarity matrices: n x n, only the cells above the diagonal are read
//   (the list forms read the lower half, see below). A NaN cell makes the
//   statistic NaN.
// - ANOSIM labels: any ints, equal labels mean one group; g is not used.
// - Nothing is checked beyond what keeps every access in bounds; a statistic
//   that cannot be computed comes out NaN or infinite (F_SUM with one group
//   divides by g - 1 = 0).
#pragma once

#include <vector>

// Work space of the forms used in permutation loops: sized at the first call,
// reused (not reallocated) by every later call on the same sizes.
struct GroupDifferenceWork {
  std::vector<int> members;
  struct VariableSums {
    int n = 0;
    double mean = 0;
    double sst = 0;
    std::vector<double> sum;
    std::vector<int> count;
  } variable;
  std::vector<double> sums;
  std::vector<int> counts;
};

// Sum over variables of F = (SSB / (g - 1)) / (SSW / (n - g)); a variable with
// SSW <= 0 adds nothing; 0 with p < 1.
double F_SUM(int n, int p, const int* groups, double** data);
// Sum over variables of n ln(SST / SSW); a variable with SSW <= 0 adds
// nothing; 0 with p < 1.
double LR_IND(int n, int p, const int* groups, double** data);
// Sum over groups k of C_k x (mean delta over the pairs of k); C_k = n_k / n,
// or (n_k - 1) / (n - g) with useSquared. delta: distances when useSquared is
// clear (square root of the cell when inputSquared), squared distances when
// set (the cell squared unless inputSquared). Groups of fewer than two
// members add nothing; 0 with g < 1.
double MRPP(int n, int g, const int* groups, double** d, bool inputSquared, bool useSquared);
// R = (mean between-group rank - mean within-group rank) / (M / 2), M =
// n(n - 1)/2, with the cells above the diagonal ranked (midranks) unless
// `ranked`; 0 with n < 2.
double ANOSIM(int n, int g, const int* labels, double** d, bool ranked);

// Forms for permutation loops, with a work space kept across calls.
double F_SUM(int n, int p, const int* groups, double** data, GroupDifferenceWork& work);
double LR_IND(int n, int p, const int* groups, double** data, GroupDifferenceWork& work);
// MRPP where the pair of positions i < j reads the lower cell
// d[max(a, b) - 1][min(a, b) - 1] of the units a = list[i], b = list[j]
// (1-based).
double MRPP(int n, int g, const int* groups, double** d, const int* list, bool inputSquared, bool useSquared,
            GroupDifferenceWork& work);
// ANOSIM of a matrix whose lower half already holds the midranks of the
// dissimilarities.
double ANOSIMRanked(int n, const int* labels, double** lowerRanks, const int* list);

// The pairs of positions i < j in one group, in row order, listed once for
// the permutation loops (labels stay with the positions). MRPP form (g >= 1):
// only numbers 1..g form groups, group[t] = number - 1; ANOSIM form (g = 0):
// any equal labels.
struct WithinGroupPairs {
  int n = 0, g = 0;
  std::vector<int> first, second, group;
  std::vector<int> members;  // MRPP form: objects with each number
};
WithinGroupPairs ListWithinGroupPairs(int n, const int* labels, int g);
// MRPP over the listed pairs; ranks/cells read d[list[i] - 1][list[j] - 1],
// so d must hold both halves. Sums per group in row order, as MRPP sums them.
double MRPP(const WithinGroupPairs& pairs, double** d, const int* list, bool inputSquared, bool useSquared,
            GroupDifferenceWork& work);
// ANOSIM over the listed pairs; `ranks` holds the midranks in both halves and
// `rankTotal` their sum over the pairs i < j (ranks are halves of integers,
// so every sum is exact and equals the one of the full pass).
double ANOSIMRanked(const WithinGroupPairs& pairs, double** ranks, double rankTotal, const int* list);
