// Communalities, state expansion and vector equality; one template per pair
// of float and double members.
#include "resemblance/communality.hpp"

#include <cmath>

#include "base/arrays.hpp"
#include "base/missing.hpp"
#include "base/rounding.hpp"
#include "base/states.hpp"
#include "numeric/centring.hpp"
#include "numeric/cross_products.hpp"
#include "resemblance/partial_correlation.hpp"
#include "resemblance/ranks.hpp"
#include "resemblance/valence.hpp"

namespace {

template <class T>
bool AllFiniteSquare(int k, T** a) {
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j)
      if (!std::isfinite(a[i][j])) return false;
  return true;
}

template <class T>
bool CommunalityT(int n, int p, T** A, T* h, int* nUsed) {
  *nUsed = 0;
  if (n < 1) return true;
  // positives[i] is the number of observations of variable i that are > 0; -999 is never counted.
  OwnedVector<int> positives(n), order(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j)
      if (A[i][j] > 0) ++positives[i];
  // order gets 1-based variable indices in increasing order of positives, so reading it from the
  // end (n - 1 - r) puts the variable with the most positives first.
  IndexVector(n, positives.get(), order.get());
  OwnedMatrix<T> work(n, p), c(n, n), cInv(n, n);
  for (int r = 0; r < n; ++r)
    for (int j = 0; j < p; ++j) work[r][j] = A[order[n - 1 - r] - 1][j];
  CenterRowsCovMV(n, p, work.get(), work.get());

  // A matrix or inverse with a non-finite cell (a variable with fewer than
  // two present observations centres to NaN) counts as not invertible.
  int k = n;
  // Drops the last-ranked variable until the leading k x k matrix inverts with finite cells.
  // CrossProductMV fills the upper triangle, which is mirrored before inversion. When no k works,
  // nUsed is 0 and every h is -999.
  for (; k > 0; --k) {
    CrossProductMV(k, p, work.get(), c.get());
    for (int i = 0; i < k; ++i)
      for (int j = i + 1; j < k; ++j) c[j][i] = c[i][j];
    if (AllFiniteSquare(k, c.get()) && MatrixInverse(k, k, c.get(), cInv.get()) && AllFiniteSquare(k, cInv.get())) break;
  }
  *nUsed = k;
  for (int i = 0; i < n; ++i) h[i] = kMissing<T>;
  // Equals 1 - 1 / (C_rr Cinv_rr). Example: C_rr = 4 and Cinv_rr = 0.5 give (4 - 2) / 4 = 0.5.
  for (int r = 0; r < k; ++r) h[order[n - 1 - r] - 1] = (c[r][r] - 1 / cInv[r][r]) / c[r][r];
  return true;
}

// The first pass counts the states and the width of Y; the second writes the columns, so states[j]
// is filled before it is read.
template <class T>
bool BinarizeT(int n, int p, const bool* multistate, T** X, T** Y, int* nCols, int** states, int* nStates) {
  *nCols = 0;
  if (p < 1) return true;
  OwnedVector<T> column(n);
  for (int j = 0; j < p; ++j) {
    nStates[j] = 1;
    if (multistate[j]) {
      for (int i = 0; i < n; ++i) column[i] = X[i][j];
      // CountStates lists the distinct states of the column in states[j] and returns their number.
      nStates[j] = CountStates(n, column.get(), states[j]);
    }
    *nCols += nStates[j];
  }
  int col = 0;
  for (int j = 0; j < p; ++j) {
    if (!multistate[j]) {
      for (int i = 0; i < n; ++i) Y[i][col] = X[i][j];
      ++col;
      continue;
    }
    for (int t = 0; t < nStates[j]; ++t, ++col)
      for (int i = 0; i < n; ++i) {
        // A value is truncated toward zero, e.g. 2.7 to 2. An empty result, from -999 or an
        // unrepresentable value, marks the whole object row of this variable missing.
        const auto state = IsMissing(X[i][j]) ? std::nullopt : TruncToInt(static_cast<double>(X[i][j]));
        Y[i][col] = !state ? kMissing<T> : (*state == states[j][t] ? T(1) : T(0));
      }
  }
  return true;
}

}  // namespace

bool Communality(int n, int p, float** A, float* h, int* nUsed) { return CommunalityT(n, p, A, h, nUsed); }
bool Communality(int n, int p, double** A, double* h, int* nUsed) { return CommunalityT(n, p, A, h, nUsed); }

bool Binarize(int n, int p, bool* multistate, float** X, float** Y, int* nCols, int** states, int* nStates) {
  return BinarizeT(n, p, multistate, X, Y, nCols, states, nStates);
}
bool Binarize(int n, int p, bool* multistate, double** X, double** Y, int* nCols, int** states, int* nStates) {
  return BinarizeT(n, p, multistate, X, Y, nCols, states, nStates);
}

bool CompareTwoVectors(int n, float* a, float* b) { return CompareVector(n, a, b) != 0; }
