// Resemblance-matrix conversions, one template per routine over the element
// type(s).
#include "resemblance/conversions.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/arrays.hpp"
#include "base/progress.hpp"
#include "numeric/correlation.hpp"

namespace {

// Sums in the element type; the count of cells n * n is formed in 64 bits.
template <class T>
void DissToCenterProdMatrixT(int n, T** D, T** G, bool squared) {
  HandleEventInfoWhere("DissToCenterProdMatrix");
  if (n < 1) return;
  OwnedVector<T> rowSum(n);
  // Only the upper triangle of G is filled, and each D cell is read before its own G cell is
  // written, so D and G may be one matrix.
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) G[i][j] = squared ? D[i][j] : D[i][j] * D[i][j];
  T total = 0;
  // The lower triangle of G is never written, so the full symmetric matrix is read by mirroring:
  // a_ij for j < i comes from G[j][i].
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const T a = j >= i ? G[i][j] : G[j][i];
      rowSum[i] += a;
      total += a;
    }
  // Formed in 64 bits so that n * n cannot overflow int, which it would from n = 46341.
  const std::int64_t cells = static_cast<std::int64_t>(n) * n;
  const T grand = total / static_cast<T>(cells);
  for (int i = 0; i < n; ++i) rowSum[i] /= static_cast<T>(n);
  // Example, n = 2, d_01 = 2, squared false: a_01 = 4, row means 2 and 2, grand mean 8 / 4 = 2, so
  // g_00 = g_11 = -0.5 (0 - 2 - 2 + 2) = 1 and g_01 = -0.5 (4 - 2 - 2 + 2) = -1.
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) G[i][j] = static_cast<T>(-0.5) * (G[i][j] - rowSum[i] - rowSum[j] + grand);
}

// Computed in the input type, stored in the output type.
template <class P, class D>
void ProdToSqDistT(int n, P** prod, D** d) {
  HandleEventInfoWhere("ProdToSqDist");
  // Only cells above the diagonal are written here and the diagonal is zeroed afterwards, since
  // when prod and d are one matrix each d_ij still needs prod[i][i] and prod[j][j]. Example: p_00
  // = p_11 = 1, p_01 = 0.5 gives 1.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) d[i][j] = prod[i][i] + prod[j][j] - 2 * prod[i][j];
  for (int i = 0; i < n; ++i) d[i][i] = 0;
}

// Writes f(a_ij) into both triangles for i < j (i <= j with the diagonal).
template <bool Diagonal, class T, class F>
void SymmetricMapT(int n, T** a, T** b, F f) {
  for (int i = 0; i < n; ++i)
    for (int j = Diagonal ? i : i + 1; j < n; ++j) {
      // Each upper cell is read before either write and a[j][i] is never read, so a and b may be
      // one matrix.
      const T v = f(a[i][j]);
      b[i][j] = v;
      b[j][i] = v;
    }
}

template <class T>
void CorrToSqDistT(int n, T** r, T** d) {
  HandleEventInfoWhere("CorrToSqDist");
  // Example: r = 0.5 gives 1 and r = -1 gives 4; the map skips the diagonal, which is set to 0
  // below.
  SymmetricMapT<false>(n, r, d, [](T v) { return (1 - v) + (1 - v); });
  for (int i = 0; i < n; ++i) d[i][i] = 0;
}

template <class T>
void ScoreCorrCompT(int m, int nObj, T** scores, T** X, int q, int byRows, int nAxes, T** out) {
  HandleEventInfoWhere("ScoreCorrComp");
  // k axes are used, clamped to [0, min(m, nAxes)]; a negative q counts as 0, and either count at
  // 0 writes nothing.
  const int k = std::max(0, std::min(m, nAxes));
  q = std::max(0, q);
  if (k == 0 || q == 0) return;
  // The axes fill rows 0..k-1 and the variables rows k..k+q-1, so CorrelationPartition takes the
  // axes as its first group and writes out[v][a].
  OwnedMatrix<T> work(k + q, nObj);
  for (int a = 0; a < k; ++a)
    for (int o = 0; o < nObj; ++o) work[a][o] = scores[a][o];
  for (int v = 0; v < q; ++v)
    for (int o = 0; o < nObj; ++o) work[k + v][o] = byRows ? X[v][o] : X[o][v];
  CorrelationPartition(k, q, nObj, work.get(), out);
}

}  // namespace

void DissToCenterProdMatrix(int n, float** D, float** G, bool squared) { DissToCenterProdMatrixT(n, D, G, squared); }
void DissToCenterProdMatrix(int n, double** D, double** G, bool squared) { DissToCenterProdMatrixT(n, D, G, squared); }
void ProdToSqDist(int n, float** P, float** D) { ProdToSqDistT(n, P, D); }
void ProdToSqDist(int n, double** P, double** D) { ProdToSqDistT(n, P, D); }
void ProdToSqDist(int n, float** P, double** D) { ProdToSqDistT(n, P, D); }
void CorrToSqDist(int n, float** R, float** D) { CorrToSqDistT(n, R, D); }
void CorrToSqDist(int n, double** R, double** D) { CorrToSqDistT(n, R, D); }

// clang-format off
const auto kOneMinus = [](auto v) { return static_cast<decltype(v)>(1 - v); };
const auto kSquare = [](auto v) { return v * v; };
const auto kRoot = [](auto v) { return std::sqrt(v); };
void ProbToDissim(int n, float** P, float** D) { HandleEventInfoWhere("ProbToDissim"); SymmetricMapT<true>(n, P, D, kOneMinus); }
void ProbToDissim(int n, double** P, double** D) { HandleEventInfoWhere("ProbToDissim"); SymmetricMapT<true>(n, P, D, kOneMinus); }
void SquareSqMatrix(int n, float** A, float** B) { HandleEventInfoWhere("SquareSqMatrix"); SymmetricMapT<true>(n, A, B, kSquare); }
void SquareSqMatrix(int n, double** A, double** B) { HandleEventInfoWhere("SquareSqMatrix"); SymmetricMapT<true>(n, A, B, kSquare); }
void SquareRootSqMatrix(int n, float** A, float** B) { HandleEventInfoWhere("SquareRootSqMatrix"); SymmetricMapT<true>(n, A, B, kRoot); }
void SquareRootSqMatrix(int n, double** A, double** B) { HandleEventInfoWhere("SquareRootSqMatrix"); SymmetricMapT<true>(n, A, B, kRoot); }
// clang-format on

void ScoreCorrComp(int m, int nObj, float** scores, float** X, int q, int byRows, int nAxes, float** out) {
  ScoreCorrCompT(m, nObj, scores, X, q, byRows, nAxes, out);
}
void ScoreCorrComp(int m, int nObj, double** scores, double** X, int q, int byRows, int nAxes, double** out) {
  ScoreCorrCompT(m, nObj, scores, X, q, byRows, nAxes, out);
}
