// Permutation tests of how many ordination axes of a data matrix reflect
// structure: the RVDIM test (each column of the residual after the first a
// axes permuted independently; "(Fenwold 2008)") and the eigenvalue and
// pseudo-F test (each column of the raw data permuted; "(Moltre 1988)").
// Every permuted matrix goes through the resemblance dispatcher and the
// ordination dispatcher (OrdinationLib_D) again.
//
// Conventions: X is n sampling units (rows) by p variables, indices from 0,
// never changed. With orientation 2 the ordination compares the p columns
// (m = p objects of m' = n values), otherwise the n rows (m = n, m' = p).
// Eigenvalues are decreasing; k axes are tested; the outputs hold k values.
// The observed data count as the first of nPerm arrangements. Permutations
// are drawn with RndList from the program's generator as the caller left it
// (never seeded here): per permutation, per tested axis (RVDIM test only), per
// column one list of n. A random statistic reaches the observed one when it
// is greater or equal within one single-precision unit in the last place, and
// always when it is not finite; an observed statistic that is not finite
// gets the probability NaN. -999 is handled by the dispatchers.
// Statistics, K the number of eigenvalues considered: RVDIM of axis a
// l_a / sqrt(l_a^2 + ... + l_{K-1}^2); pseudo-F of axis a <= K - 2
// l_a / (l_{a+1} + ... + l_{K-2}) (NaN for a = K - 2, whose sum is empty);
// axis K - 1 has the pseudo-F 0.
//
// With detail 'y' every permutation (data, layers, residuals, eigenvalues,
// scores, statistics; matrices and result lines with `digits` significant
// digits) is appended to "Prinda.txt" in the current folder. When that file
// cannot be opened (fopenck reports it) the test runs without the report; a
// failed write raises recovery code 3. Scores are printed for n sampling
// units.

#pragma once

// RVDIM test. F: k rows of p loadings; G: k rows of n scores; eig: at least
// k eigenvalues. The residual of axis a is the sum of the layers
// G[b] F[b]^T, b = a..k-1. Each permutation retains M axes in the ordination
// of the last tested axis; the axes a < min(k, M) count it (effective count)
// and gain 1 when the first RVDIM of their permuted residual reaches
// rvdim[a]; prob[a] = (1 + gains) / (1 + effective count). Resemblance code 1
// (cross products) for R, `code` for the ordination. The three integers
// after the method are not read. The float member computes in float and
// ordinates through the float-data OrdinationLib_D.
void RVDIMPermutation_D(int n, int p, int k, int nPerm, double** X, double** F, double** G, double* eig, int method,
                        int unused1, int unused2, int unused3, int orientation, int code, int* types, double alpha,
                        double kVC, bool gowerOpt, double* rvdim, double* prob, char detail, int digits);
void RVDIMPermutation(int n, int p, int k, int nPerm, float** X, float** F, float** G, float* eig, int method,
                      int unused1, int unused2, int unused3, int orientation, int code, int* types, float alpha,
                      float kVC, bool gowerOpt, double* rvdim, double* prob, char detail, int digits);

// Eigenvalue test. Each permuted matrix is transformed (scalarOpt, colOpt,
// rowOpt; class counts n for columns and p for rows: DataTransformationsLib_D,
// or the float DataTransformationsLib with includeTarget), its resemblance
// taken with `code`, and ordinated (method 3 from the raw permuted data). For
// every axis a < k: probEig[a] = (1 + permutations whose eigenvalue a reaches
// eig[a]) / nPerm, probF[a] the same for the pseudo-F (an axis a permutation
// did not retain does not reach); flags[a] = 1 when the mean of the nPerm - 1
// random eigenvalues a (0 where not retained) is >= eig[a], else 0 (0 when
// nPerm < 2). The matrix after X is not read. Returns false, and writes NaN
// into the k values of the three outputs, when m and m' do not match the
// orientation.
bool EigenPermutation_D(int n, int p, int m, int mPrime, int k, int nPerm, double** X, double** unused, double* eig,
                        int method, int scalarOpt, int colOpt, int rowOpt, int orientation, int code, int* types,
                        double alpha, double kVC, bool gowerOpt, double* probEig, double* probF, double* flags,
                        char detail, int digits);
bool EigenPermutation(int n, int p, int m, int mPrime, int k, int nPerm, float** X, float** unused, float* eig,
                      int method, int scalarOpt, int colOpt, int rowOpt, int orientation, int code, int* types,
                      float alpha, float kVC, bool gowerOpt, double* probEig, double* probF, double* flags,
                      char detail, int digits);
