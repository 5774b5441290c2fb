// Ordination dispatcher: principal coordinates of a resemblance matrix
// (method 1), component scores of objects from the eigenvectors of a matrix
// between variables (method 2, principal components when that matrix is a
// covariance, correlation or cross-product matrix), and row and column scores
// in the manner of correspondence analysis (method 3).
//
// Conventions: indices from 0. R is n x n: method 1 reads its upper triangle
// with the diagonal; methods 2 and 3 read it whole (both triangles). X (methods
// 2 and 3) holds n variables by p objects when orientation is 1, otherwise p
// objects by n variables (read transposed); -999 marks a missing cell. V
// (n x n) receives the eigenvectors in its rows (V[k][i] is component i of
// eigenvector k, sign arbitrary), eig the n eigenvalues, decreasing, and
// scores one row per retained axis (n coordinates for method 1, p object
// scores for methods 2 and 3); the caller allocates them (n rows of scores are
// always enough). An axis is retained when 100 lambda / S exceeds the member's
// threshold, S the sum of the positive eigenvalues. *ok receives the eigen
// routine's flag (false when an eigenvalue / the sum of all is below -0.001).
// Any other method retains no axis. Every member returns 1.
//
// The code is a resemblance code of the resemblance dispatcher. Method 1 turns
// R into squared distances by the class of the code:
//   float member:  similarities 5 6 7 9 11-16 19 (1 - s); products 1 10 17
//                  (p_ii + p_jj - 2 p_ij); distances otherwise (r^2);
//                  threshold 1e-4
//   double member: products 1 5 6 7 9-17 19 22; distances otherwise;
//                  threshold 1e-6
//   float data, double results: products 1 5 6 7 9-17 19; distances
//                  otherwise (22 included); threshold 1e-10
// so a similarity code gives 1 - s in the float member and 2 (1 - s) in the
// double ones. Method 2 centres the variables for covariance with code 22,
// centres and scales them to unit length with code 17, and leaves them as
// they are otherwise.
#pragma once

#include "base/arrays.hpp"
#include "numeric/eigen.hpp"

int OrdinationLib(int n, int p, float** X, float** R, float** V, float** scores, int* nAxes, float* eig, bool* ok,
                  int method, int code, int orientation);
int OrdinationLib_D(int n, int p, double** X, double** R, double** V, double** scores, int* nAxes, double* eig,
                    bool* ok, int method, int code, int orientation);
int OrdinationLib_D(int n, int p, float** X, float** R, double** V, double** scores, int* nAxes, double* eig,
                    bool* ok, int method, int code, int orientation);

// The dispatcher with its own V and eig; returns the number of axes retained.
// Only the eigenvectors of the retained axes are formed (EigenLapackWork):
// the scores equal those of the members above within rounding, each axis up
// to its sign.
int OrdinationLib_Scores(int n, int p, double** X, double** R, double** scores, int method, int code,
                         int orientation);
int OrdinationLib_Scores(int n, int p, float** X, float** R, float** scores, int method, int code, int orientation);
// Work storage of the double scores routine for repeated calls (permutation
// tests): grown to the largest size asked for, then reused, so that calls of
// no larger size allocate nothing (the eigen routine's storage is kept while
// n stays the same).
struct OrdinationWork {
  explicit OrdinationWork(EigenLapackWork::Method method = EigenLapackWork::Method::kInverseIteration)
      : eigen(method) {}
  OwnedMatrix<double> A, xc, V;
  OwnedVector<double> eig;
  EigenLapackWork eigen;
};
// The same scores, bit for bit, with the caller's work storage (its eigen
// work by inverse iteration; by kSpan the same axes within rounding, each
// axis's sign as computed).
int OrdinationLib_Scores(int n, int p, double** X, double** R, double** scores, int method, int code,
                         int orientation, OrdinationWork& work);
// R's upper triangle with the diagonal is copied, and mirrored, into a float
// matrix for the float member.
int OrdinationLib_Scores(int n, int p, float** X, double** R, float** scores, int method, int code, int orientation);
