// Statistics that judge how many ordination axes are worth keeping, from a
// vector of eigenvalues in descending order: the broken-stick expectation,
// Bartlett's test of the equality of the last eigenvalues with its chi-square
// probability, the RVDIM statistic and the pseudo-F of one axis.
//
// Conventions: eigenvalues are 0-based, eigenvalue number i (counted from 1)
// in e[i-1]; axis numbers are counted from 1. Every result is a double. An
// axis number outside its range, or (Bartlett) a non-positive mean of the
// tested eigenvalues or no degrees of freedom, gives not-a-number. -999 has no
// special meaning here.
#pragma once

// Share of the variance of axis j of p under the broken-stick model:
// (1/p) sum_{i=j..p} 1/i; 0 for j > p; not-a-number for j < 1 or p < 1.
double BrokenStick(int j, int p);

// Bartlett's statistic for the equality of eigenvalues k..p (1 <= k <= p) for
// n observations; a non-positive eigenvalue counts as 1e-10. The argument a is
// not used. The float form computes in double precision.
double Bartlett_u(int a, int k, const double* e, int n, int p);
double Bartlett_u(int a, int k, const float* e, int n, int p);

// Upper-tail chi-square probability of Bartlett_u with (a-k)(a-k+3)/2 degrees
// of freedom.
double Bartlett_uProb(int a, int k, const double* e, int n, int p);
double Bartlett_uProb(int a, int k, const float* e, int n, int p);

// e[k-1] / sqrt(sum_{i=k..p} e[i-1]^2), 1 <= k <= p. The float form squares
// in single precision and sums in double precision.
double RVDIM(int p, int k, const float* e);
double RVDIM(int p, int k, const double* e);

// e[k-1] / (e[k] + ... + e[n-2]) for n objects with n - 1 eigenvalues,
// 1 <= k < n - 1.
double PseudoF_eig(int n, int k, const float* e);
double PseudoF_eig(int n, int k, const double* e);
