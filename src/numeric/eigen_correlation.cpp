/*
 * Computes the spectrum of each symmetric matrix in one shared 1-based work matrix, sorted
 * descending, and correlates their leading eigenvalues up to the smaller EigenRank count.
 */
#include "numeric/eigen_correlation.hpp"

#include "base/arrays.hpp"
#include "base/rounding.hpp"
#include "numeric/decompositions.hpp"
#include "numeric/eigen.hpp"
#include "numeric/correlation.hpp"

namespace {

// Eigenvalues of A, descending, into d[1..n], on the 1-based work matrix w.
void Spectrum(int n, float** A, float** w, float* d, float* e) {
  // The copy is shifted by one index for the 1-based routines, and it overwrites w completely, so
  // both calls can reuse it.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) w[i + 1][j + 1] = A[i][j];
  tred2(w, n, d, e);
  tqli(d, e, n, w);
  eigsrt(d, w, n);
}

}  // namespace

float EigenCorrelation2Rese(int n, float** A, float** B) {
  if (n < 1) return 0;
  OwnedMatrix<float> w(n + 1, n + 1);
  OwnedVector<float> dA(n + 1), dB(n + 1), e(n + 1);
  Spectrum(n, A, w.get(), dA.get(), e.get());
  Spectrum(n, B, w.get(), dB.get(), e.get());
  // The +1 offsets hand the 0-based callees the eigenvalues stored from index 1.
  const float k = Fmin(EigenRank(n, dA.get() + 1), EigenRank(n, dB.get() + 1));
  return Correlation2Vec(static_cast<int>(k), dA.get() + 1, dB.get() + 1);
}
