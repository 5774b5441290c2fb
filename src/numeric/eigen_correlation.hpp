// Agreement of two symmetric matrices through their spectra: the Pearson
// correlation of their leading eigenvalues.
//
// Conventions: A and B are 0-based n x n row-pointer matrices, symmetric, read
// only. The eigenvalues come from tred2, tqli and eigsrt in single precision
// (the eigenvectors are discarded), so the routines of numeric/
// decompositions.hpp may end the process on non-convergence. -999 has no
// special meaning.
#pragma once

// k = the smaller of the EigenRank counts of the two spectra; the result is
// Correlation2Vec of the k leading eigenvalues of A and of B (0 when k < 1,
// and for n < 1).
float EigenCorrelation2Rese(int n, float** A, float** B);
