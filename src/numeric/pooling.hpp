// Pooling of communities: a table of OTUs (rows) by communities (columns), or
// of communities (rows) by variables (columns), becomes a smaller table by
// pooling rows, columns or both by group labels, by taking the change between
// the communities of a unit, or by means in windows that slide along a series.
//
// Conventions
// - Row-pointer matrices [row][column], 0-based; sizes are int (negative
//   sizes count as 0). The result matrix belongs to the caller and has the
//   stated extent; nothing else is written.
// - Group labels run from 1 to the number of groups; group c is written to
//   row or column c - 1 of the result.
// - Missing value: -999 in the element type (base/missing.hpp). It is never a
//   number here: sums, counts and means take the present cells only, and a
//   result cell without any present cell is -999. NaN and infinities are
//   present values and propagate as in plain arithmetic.
// - Sums and means are formed in double for both element types and rounded
//   once into the result.
// - A computed change or mean that happens to equal -999 reads as missing
//   afterwards, like any other -999 in the data.
#pragma once

// Forms of the group pooling.
//   1: scaled means. Each cell's mean over its present cells is multiplied by
//      S / M, S the total of the sums and M the total of the means over the
//      result cells that have a value, so that those cells add up to S. When
//      M is 0 the means are left unscaled.
//   2: means over the present cells.
//   any other value: means in ConcentrateGroups; sums of the present cells in
//      ConcentrateRowGroups and ConcentrateColGroups.
// Every label must lie in 1..number of groups, else std::invalid_argument is
// thrown before anything is written (a null label array with members counts
// as such a label). A group without members has no present cell: -999.

// B (g x h): B[r][c] pools the cells of A (n x p) whose row is in row group
// r + 1 and whose column is in column group c + 1.
void ConcentrateGroups(int n, int p, float** A, float** B, int g, const int* rowLabels, int h,
                       const int* colLabels, int form);
void ConcentrateGroups(int n, int p, double** A, double** B, int g, const int* rowLabels, int h,
                       const int* colLabels, int form);

// B (g x p): B[r][j] pools column j of A (n x p) over the rows of group r + 1.
void ConcentrateRowGroups(int n, int p, float** A, float** B, int g, const int* rowLabels, int form);
void ConcentrateRowGroups(int n, int p, double** A, double** B, int g, const int* rowLabels, int form);

// B (n x g): B[i][c] pools row i of A (n x p) over the columns of group c + 1.
void ConcentrateColGroups(int n, int p, float** A, float** B, int g, const int* colLabels, int form);
void ConcentrateColGroups(int n, int p, double** A, double** B, int g, const int* colLabels, int form);

// Change between the columns of a group. A is rows x n, B rows x g and is
// updated in place (the caller sets it, normally to 0): for each column j of A
// in increasing order whose label c lies in 1..g, B[r][c - 1] becomes
// A[r][j] - B[r][c - 1]. From zero, two columns give the later minus the
// earlier, one column gives itself, three give A[j3] - A[j2] + A[j1]. Once
// an operand is -999 the cell is -999 (and stays so for later columns of the
// group). Labels outside 1..g are ignored; a null label array does nothing.
// A table of communities by variables goes through a transposed copy.
void ReleveChange(int n, float** A, float** B, int rows, int g, const int* colLabels);
void ReleveChange(int n, double** A, double** B, int rows, int g, const int* colLabels);

// The change of a nominal variable, after ReleveChange on its category codes:
// x[i] becomes 1 where it is present and not 0, stays 0 where 0 and -999
// where missing (a change of category or none).
void NominalChange(int n, float* x);
void NominalChange(int n, double* x);

// Means in windows of w cells moving by one along a series. Along the columns
// (alongRows false): *nWindows = p - w + 1 and B (n x *nWindows) gets
// B[i][k] = mean of A[i][k..k + w - 1]. Along the rows (alongRows true):
// *nWindows = n - w + 1 and B (*nWindows x p) gets B[k][j] = mean of
// A[k..k + w - 1][j]. Each mean divides by the window's present cells; a
// window without one gives -999. With w < 1 the count is 0; whenever the
// count is below 1 nothing is written. O(n p) through compensated running
// sums; a window holding NaN or an infinity (or whose sum leaves the double
// range) is summed afresh, O(w), and gives NaN or the infinity.
void SplitMovingWinPool(int n, int p, float** A, float** B, int w, int* nWindows, bool alongRows);
void SplitMovingWinPool(int n, int p, double** A, double** B, int w, int* nWindows, bool alongRows);
