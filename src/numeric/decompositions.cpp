/*
 * Dense symmetric eigen-solvers, Cholesky factorisation, singular value decomposition and
 * Gauss-Jordan elimination on 1-based arrays (choldc alone indexes from 0). Each public name is a
 * float/double wrapper over one template, except jacobi, which exists only for float. For a
 * symmetric eigenproblem the calls chain: tred2 leaves d, e and the reducing matrix in a, tqli
 * takes them as d, e and z, and eigsrt orders the result. The three gaussj policies differ in how
 * a singular matrix is reported and in which allocator supplies the index arrays.
 */
#include "numeric/decompositions.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "base/arrays.hpp"
#include "base/progress.hpp"
#include "base/rounding.hpp"
#include "numeric/one_based.hpp"

namespace {
// Sign returns the magnitude of a with the sign of b, and b = 0 counts as positive: Sign(3, -0.5)
// = -3 and Sign(-3, 0) = 3.
template <class T>
T Sign(T a, T b) {
  return b >= 0 ? std::fabs(a) : -std::fabs(a);
}

// Hypotenuse divides the smaller magnitude by the larger, so only a ratio of at most 1 is squared.
// For a = 3 and b = 4: r = 0.75, r2 = 0.5625, and 4 * sqrt(1.5625) = 5. The root is taken in
// double even for float.
template <class T>
T Hypotenuse(T a, T b) {
  const T absa = std::fabs(a), absb = std::fabs(b);
  if (absa > absb) {
    const T r = absb / absa, r2 = r * r;
    return static_cast<T>(static_cast<double>(absa) * std::sqrt(1.0 + static_cast<double>(r2)));
  }
  // This catches both inputs being zero, which would otherwise divide 0 by 0.
  if (absb == 0) return 0;
  const T r = absa / absb, r2 = r * r;
  return static_cast<T>(static_cast<double>(absb) * std::sqrt(1.0 + static_cast<double>(r2)));
}

// The symmetric matrix a (only its lower triangle is read) is reduced to tridiagonal form. d
// receives the diagonal, e the subdiagonal with e[1] = 0, and a is overwritten by the orthogonal
// matrix of the reduction.
template <class T>
void Tridiagonalize(T** a, int n, T* d, T* e) {
  for (int i = n; i >= 2; --i) {
    const int l = i - 1;
    T h = 0;
    if (l > 1) {
      HandleEventInfoWhere("EigenHouseholderQL");
      T scale = 0;
      // Scaling by the sum of magnitudes keeps h from overflowing or underflowing. An all-zero
      // part skips the transformation and leaves h at 0.
      for (int k = 1; k <= l; ++k) scale += std::fabs(a[i][k]);
      if (scale == 0) {
        e[i] = a[i][l];
      } else {
        for (int k = 1; k <= l; ++k) {
          a[i][k] /= scale;
          h += a[i][k] * a[i][k];
        }
        T f = a[i][l];
        // g takes the sign opposite to f, so f - g adds magnitudes instead of cancelling.
        T g = f >= 0 ? -std::sqrt(h) : std::sqrt(h);
        e[i] = scale * g;
        h -= f * g;
        a[i][l] = f - g;
        f = 0;
        for (int j = 1; j <= l; ++j) {
          // u / H is stored in column i above the diagonal, where the accumulation loop below
          // reads it.
          a[j][i] = a[i][j] / h;
          g = 0;
          for (int k = 1; k <= j; ++k) g += a[j][k] * a[i][k];
          for (int k = j + 1; k <= l; ++k) g += a[k][j] * a[i][k];
          e[j] = g / h;
          f += e[j] * a[i][j];
        }
        const T hh = f / (h + h);
        for (int j = 1; j <= l; ++j) {
          f = a[i][j];
          e[j] = g = e[j] - hh * f;
          for (int k = 1; k <= j; ++k) a[j][k] -= (f * e[k] + g * a[i][k]);
        }
      }
    } else {
      e[i] = a[i][l];
    }
    d[i] = h;
  }
  if (n < 1) return;
  d[1] = 0;
  e[1] = 0;
  // Accumulation of the transformations.
  for (int i = 1; i <= n; ++i) {
    const int l = i - 1;
    if (d[i] != 0) {
      HandleEventInfoWhere("EigenHouseholderQL");
      for (int j = 1; j <= l; ++j) {
        T g = 0;
        for (int k = 1; k <= l; ++k) g += a[i][k] * a[k][j];
        for (int k = 1; k <= l; ++k) a[k][j] -= g * a[k][i];
      }
    }
    // Once row i is accumulated, d gets the final diagonal and row and column i become part of the
    // identity.
    d[i] = a[i][i];
    a[i][i] = 1;
    for (int j = 1; j <= l; ++j) a[j][i] = a[i][j] = 0;
  }
}

// Eigenvalues of the tridiagonal d, e in tred2's layout are left in d. Every plane rotation is
// also applied to columns of z, so starting from tred2's a yields eigenvectors of the original
// matrix, in the columns of z.
template <class T>
void TridiagonalQL(T* d, T* e, int n, T** z) {
  if (n < 1) return;
  // Shifting e down makes e[i] the element between d[i] and d[i + 1]; e[n] = 0 ends the scan.
  for (int i = 2; i <= n; ++i) e[i - 1] = e[i];
  e[n] = 0;
  for (int l = 1; l <= n; ++l) {
    HandleEventInfoWhere("EigenHouseholderQL");
    int iter = 0;
    int m = l;
    do {
      // The scan stops at the first m whose e[m] no longer changes the sum of its neighbouring
      // diagonal magnitudes. If there is none, m ends at n.
      for (m = l; m <= n - 1; ++m) {
        const T dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
        if (AlmostEqual2sComplement(std::fabs(e[m]) + dd, dd, 1)) break;
      }
      // When m == l, d[l] is split off and holds an eigenvalue.
      if (m == l) break;
      // Each eigenvalue is allowed 30 iterations.
      if (iter++ == 30) nrerror("Too many iterations in tqli");
      // The shift comes from the 2 x 2 block at l; g + Sign(r, g) adds magnitudes.
      T g = (d[l + 1] - d[l]) / (2 * e[l]);
      T r = Hypotenuse(g, static_cast<T>(1));
      g = d[m] - d[l] + e[l] / (g + Sign(r, g));
      T s = 1, c = 1, p = 0;
      bool endedEarly = false;
      for (int i = m - 1; i >= l; --i) {
        T f = s * e[i];
        const T b = c * e[i];
        e[i + 1] = r = Hypotenuse(f, g);
        // If the rotation underflows, d[i + 1] is corrected and e[m] is zeroed. The continue then
        // jumps to the m != l test, which repeats the split search.
        if (r == 0) {
          d[i + 1] -= p;
          e[m] = 0;
          endedEarly = true;
          break;
        }
        s = f / r;
        c = g / r;
        g = d[i + 1] - p;
        r = (d[i] - g) * s + 2 * c * b;
        p = s * r;
        d[i + 1] = g + p;
        g = c * r - b;
        for (int k = 1; k <= n; ++k) {
          f = z[k][i + 1];
          z[k][i + 1] = s * z[k][i] + c * f;
          z[k][i] = c * z[k][i] - s * f;
        }
      }
      if (endedEarly) continue;
      d[l] -= p;
      e[l] = g;
      e[m] = 0;
    } while (m != l);
  }
}

// A selection sort puts the largest d first and swaps the matching columns of v. Because of >=,
// the last of equal values is chosen: d = {2, 5, 5} picks index 3 for i = 1 and gives {5, 5, 2}.
template <class T>
void SortDescending(T* d, T** v, int n) {
  for (int i = 1; i < n; ++i) {
    int k = i;
    T p = d[i];
    for (int j = i + 1; j <= n; ++j) {
      if (d[j] >= p) {
        k = j;
        p = d[j];
      }
    }
    if (k != i) {
      d[k] = d[i];
      d[i] = p;
      for (int j = 1; j <= n; ++j) std::swap(v[j][i], v[j][k]);
    }
  }
}

// Only a[i][j] with j >= i is read. The factor's off-diagonal goes below the diagonal and its
// diagonal into p, so the upper triangle survives. A pivot that is not > 0, including NaN, returns
// 0 with a partly overwritten.
template <class T>
int Cholesky(T** a, int n, T* p) {
  for (int i = 0; i < n; ++i) {
    for (int j = i; j < n; ++j) {
      T sum = a[i][j];
      for (int k = i - 1; k >= 0; --k) sum -= a[i][k] * a[j][k];
      if (i == j) {
        if (!(sum > 0)) {
          std::fputs("\ncholdc failed", stdout);
          return 0;
        }
        p[i] = std::sqrt(sum);
      } else {
        a[j][i] = sum / p[i];
      }
    }
  }
  return 1;
}

// Work vector of svdcmp from the index-range allocators.
inline float* SvdWork(int n, float*) { return vector(1, n); }
// The overloads are chosen by a null pointer of the element type, so the template gets vector or
// dvector to match T.
inline double* SvdWork(int n, double*) { return dvector(1, n); }
inline void FreeSvdWork(float* v, int n) { free_vector(v, 1, n); }
inline void FreeSvdWork(double* v, int n) { free_dvector(v, 1, n); }

// |x| + anorm == anorm, formed in double precision in both forms.
template <class T>
bool Negligible(T x, T anorm) {
  // A value is negligible when adding it to anorm leaves anorm unchanged: anorm = 1 and x = 1e-17
  // gives true.
  return static_cast<double>(std::fabs(x)) + static_cast<double>(anorm) == static_cast<double>(anorm);
}

// a (m x n) is overwritten by U, w receives n nonnegative singular values in no sorted order, and
// v receives V, so that the input equals U diag(w) V'. rv1 holds the superdiagonal of the
// bidiagonal form.
template <class T>
void SingularValues(T** a, int m, int n, T* w, T** v) {
  if (n < 1) return;
  T* rv1 = SvdWork(n, static_cast<T*>(nullptr));
  T g = 0, scale = 0, anorm = 0;
  int l = 1;
  // Householder reduction to bidiagonal form.
  for (int i = 1; i <= n; ++i) {
    l = i + 1;
    // rv1[i] takes scale * g left by the previous row transformation, which is the superdiagonal
    // element.
    rv1[i] = scale * g;
    g = scale = 0;
    T s = 0;
    if (i <= m) {
      for (int k = i; k <= m; ++k) scale += std::fabs(a[k][i]);
      if (scale != 0) {
        for (int k = i; k <= m; ++k) {
          a[k][i] /= scale;
          s += a[k][i] * a[k][i];
        }
        T f = a[i][i];
        g = -Sign(std::sqrt(s), f);
        const T h = f * g - s;
        a[i][i] = f - g;
        for (int j = l; j <= n; ++j) {
          s = 0;
          for (int k = i; k <= m; ++k) s += a[k][i] * a[k][j];
          f = s / h;
          for (int k = i; k <= m; ++k) a[k][j] += f * a[k][i];
        }
        for (int k = i; k <= m; ++k) a[k][i] *= scale;
      }
    }
    w[i] = scale * g;
    g = s = scale = 0;
    if (i <= m && i != n) {
      for (int k = l; k <= n; ++k) scale += std::fabs(a[i][k]);
      if (scale != 0) {
        for (int k = l; k <= n; ++k) {
          a[i][k] /= scale;
          s += a[i][k] * a[i][k];
        }
        const T f = a[i][l];
        g = -Sign(std::sqrt(s), f);
        const T h = f * g - s;
        a[i][l] = f - g;
        for (int k = l; k <= n; ++k) rv1[k] = a[i][k] / h;
        for (int j = l; j <= m; ++j) {
          s = 0;
          for (int k = l; k <= n; ++k) s += a[j][k] * a[i][k];
          for (int k = l; k <= n; ++k) a[j][k] += s * rv1[k];
        }
        for (int k = l; k <= n; ++k) a[i][k] *= scale;
      }
    }
    // anorm is the largest |w| + |rv1|, the yardstick every Negligible test compares against.
    const T size = std::fabs(w[i]) + std::fabs(rv1[i]);
    if (size > anorm) anorm = size;
  }
  // Accumulation of the right-hand transformations.
  for (int i = n; i >= 1; --i) {
    if (i < n) {
      if (g != 0) {
        // The division is done in two steps rather than by the product a[i][l] * g.
        for (int j = l; j <= n; ++j) v[j][i] = (a[i][j] / a[i][l]) / g;
        for (int j = l; j <= n; ++j) {
          T s = 0;
          for (int k = l; k <= n; ++k) s += a[i][k] * v[k][j];
          for (int k = l; k <= n; ++k) v[k][j] += s * v[k][i];
        }
      }
      for (int j = l; j <= n; ++j) v[i][j] = v[j][i] = 0;
    }
    v[i][i] = 1;
    g = rv1[i];
    l = i;
  }
  // Accumulation of the left-hand transformations.
  for (int i = m < n ? m : n; i >= 1; --i) {
    l = i + 1;
    g = w[i];
    for (int j = l; j <= n; ++j) a[i][j] = 0;
    if (g != 0) {
      g = 1 / g;
      for (int j = l; j <= n; ++j) {
        T s = 0;
        for (int k = l; k <= m; ++k) s += a[k][i] * a[k][j];
        const T f = (s / a[i][i]) * g;
        for (int k = i; k <= m; ++k) a[k][j] += f * a[k][i];
      }
      for (int j = i; j <= m; ++j) a[j][i] *= g;
    } else {
      for (int j = i; j <= m; ++j) a[j][i] = 0;
    }
    a[i][i] += 1;
  }
  // Diagonalisation of the bidiagonal form by implicit-shift QR.
  for (int k = n; k >= 1; --k) {
    for (int its = 1; its <= 30; ++its) {
      bool split = true;
      int nm = 0;
      // If rv1[l] is negligible, the block already splits at l. If w[nm] is negligible instead,
      // split stays true and rv1[l] is cancelled below.
      for (l = k; l >= 1; --l) {
        nm = l - 1;
        // rv1[1] is always 0, so the scan never reads w[0].
        if (l == 1 || Negligible(rv1[l], anorm)) {
          split = false;
          break;
        }
        if (Negligible(w[nm], anorm)) break;
      }
      if (split) {
        T c = 0, s = 1;
        // Rotations on columns nm and i of a remove rv1[l] when w[nm] is zero to working
        // precision.
        for (int i = l; i <= k; ++i) {
          const T f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (Negligible(f, anorm)) break;
          g = w[i];
          T h = Hypotenuse(f, g);
          w[i] = h;
          h = 1 / h;
          c = g * h;
          s = -f * h;
          for (int j = 1; j <= m; ++j) {
            const T y = a[j][nm], z = a[j][i];
            a[j][nm] = y * c + z * s;
            a[j][i] = z * c - y * s;
          }
        }
      }
      T z = w[k];
      // When l == k, w[k] has converged. A negative value is flipped together with column k of v,
      // which keeps the factorisation intact.
      if (l == k) {
        if (z < 0) {
          w[k] = -z;
          for (int j = 1; j <= n; ++j) v[j][k] = -v[j][k];
        }
        break;
      }
      if (its == 30) nrerror("no convergence in 30 svdcmp iterations");
      T x = w[l];
      nm = k - 1;
      T y = w[nm];
      g = rv1[nm];
      T h = rv1[k];
      // The shift comes from the bottom 2 x 2 block at k.
      T f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
      g = Hypotenuse(f, static_cast<T>(1));
      f = ((x - z) * (x + z) + h * ((y / (f + Sign(g, f))) - h)) / x;
      T c = 1, s = 1;
      // Each step chases the bulge one place down, rotating columns j and i of v and then of a.
      for (int j = l; j <= nm; ++j) {
        const int i = j + 1;
        g = rv1[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = Hypotenuse(f, h);
        rv1[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        for (int jj = 1; jj <= n; ++jj) {
          x = v[jj][j];
          z = v[jj][i];
          v[jj][j] = x * c + z * s;
          v[jj][i] = z * c - x * s;
        }
        z = Hypotenuse(f, h);
        w[j] = z;
        // When z is 0, c and s keep their previous values.
        if (z != 0) {
          z = 1 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        for (int jj = 1; jj <= m; ++jj) {
          y = a[jj][j];
          z = a[jj][i];
          a[jj][j] = y * c + z * s;
          a[jj][i] = z * c - y * s;
        }
      }
      rv1[l] = 0;
      rv1[k] = f;
      w[k] = x;
    }
  }
  FreeSvdWork(rv1, n);
}

// How each Gauss-Jordan form meets a singular matrix and where its work
// arrays come from.
struct GaussjEndsProcess {
  // Only GaussjQuiet sets kFinishStepOnReusedColumn, which lets the current elimination step
  // finish before GaussJordan returns false.
  static constexpr bool kFinishStepOnReusedColumn = false;
  static void Report(const char* text) { nrerror(text); }
  static int* Alloc(int n) { return ivector(1, n); }
  static void Free(int* v, int n) { free_ivector(v, 1, n); }
};
struct GaussjWarns {
  static constexpr bool kFinishStepOnReusedColumn = false;
  static void Report(const char* text) { std::fputs(text, stderr); }
  static int* Alloc(int n) { return dim1<int>(static_cast<long>(n) + 1); }
  static void Free(int* v, int) { free1D(v); }
};
struct GaussjQuiet {
  static constexpr bool kFinishStepOnReusedColumn = true;
  static void Report(const char*) {}
  static int* Alloc(int n) { return dim1<int>(static_cast<long>(n) + 1); }
  static void Free(int* v, int) { free1D(v); }
};

// GaussjWork owns the three index arrays and frees them through the same policy that allocated
// them. Copying is deleted, so each array is freed only once.
template <class Policy>
class GaussjWork {
 public:
  explicit GaussjWork(int n) : n_(n), indxc(Policy::Alloc(n)), indxr(Policy::Alloc(n)), ipiv(Policy::Alloc(n)) {}
  ~GaussjWork() {
    Policy::Free(ipiv, n_);
    Policy::Free(indxr, n_);
    Policy::Free(indxc, n_);
  }
  GaussjWork(const GaussjWork&) = delete;
  GaussjWork& operator=(const GaussjWork&) = delete;

 private:
  int n_;

 public:
  int* indxc;
  int* indxr;
  int* ipiv;
};

// indxc, indxr, ipiv: n + 1 entries each (1-based), set here before they are
// read.
template <class T, class Policy>
bool GaussJordan(T** a, int n, T** b, int m, int* indxc, int* indxr, int* ipiv) {
  // ipiv[j] counts how often column j has been used as a pivot column.
  for (int j = 1; j <= n; ++j) ipiv[j] = 0;
  for (int i = 1; i <= n; ++i) {
    T big = 0;
    int irow = 0, icol = 0;
    bool reusedColumn = false;
    // The pivot is the largest |a| among rows and columns not yet pivoted. With >=, later ties
    // win.
    for (int j = 1; j <= n && !reusedColumn; ++j) {
      if (ipiv[j] == 1) continue;
      for (int k = 1; k <= n; ++k) {
        if (ipiv[k] == 0) {
          if (std::fabs(a[j][k]) >= big) {
            big = std::fabs(a[j][k]);
            irow = j;
            icol = k;
          }
        } else if (ipiv[k] > 1) {
          reusedColumn = true;
          if (!Policy::kFinishStepOnReusedColumn) {
            Policy::Report("gaussj: Singular Matrix-1");
            return false;
          }
        }
      }
    }
    if (icol == 0) {  // no candidate: the data hold not-a-number values
      Policy::Report("gaussj: Singular Matrix-1");
      return false;
    }
    ++ipiv[icol];
    // Rows are swapped so the pivot lands on the diagonal. Column swaps are only recorded in indxr
    // and indxc and are undone at the end.
    if (irow != icol) {
      for (int l = 1; l <= n; ++l) std::swap(a[irow][l], a[icol][l]);
      for (int l = 1; l <= m; ++l) std::swap(b[irow][l], b[icol][l]);
    }
    indxr[i] = irow;
    indxc[i] = icol;
    if (a[icol][icol] == 0) {
      Policy::Report("gaussj: Singular Matrix-2");
      return false;
    }
    const T pivinv = 1 / a[icol][icol];
    // Setting the pivot to 1 before scaling leaves pivinv in its place, which builds the inverse
    // in a.
    a[icol][icol] = 1;
    for (int l = 1; l <= n; ++l) a[icol][l] *= pivinv;
    for (int l = 1; l <= m; ++l) b[icol][l] *= pivinv;
    for (int ll = 1; ll <= n; ++ll) {
      if (ll == icol) continue;
      const T dum = a[ll][icol];
      a[ll][icol] = 0;
      for (int l = 1; l <= n; ++l) a[ll][l] -= a[icol][l] * dum;
      for (int l = 1; l <= m; ++l) b[ll][l] -= b[icol][l] * dum;
    }
    if (reusedColumn) return false;
  }
  // Column interchanges are undone in reverse order to restore the inverse's column order.
  for (int l = n; l >= 1; --l) {
    if (indxr[l] != indxc[l])
      for (int k = 1; k <= n; ++k) std::swap(a[k][indxr[l]], a[k][indxc[l]]);
  }
  return true;
}

template <class T, class Policy>
bool GaussJordan(T** a, int n, T** b, int m) {
  // n < 1 succeeds without allocating.
  if (n < 1) return true;
  GaussjWork<Policy> work(n);
  return GaussJordan<T, Policy>(a, n, b, m, work.indxc, work.indxr, work.ipiv);
}
}  // namespace

float pythag(float a, float b) { return Hypotenuse(a, b); }
double pythag(double a, double b) { return Hypotenuse(a, b); }
void tred2(float** a, int n, float* d, float* e) { Tridiagonalize(a, n, d, e); }
void tred2(double** a, int n, double* d, double* e) { Tridiagonalize(a, n, d, e); }
void tqli(float* d, float* e, int n, float** z) { TridiagonalQL(d, e, n, z); }
void tqli(double* d, double* e, int n, double** z) { TridiagonalQL(d, e, n, z); }
void eigsrt(float* d, float** v, int n) { SortDescending(d, v, n); }
void eigsrt(double* d, double** v, int n) { SortDescending(d, v, n); }
int choldc(float** a, int n, float* p) { return Cholesky(a, n, p); }
int choldc(double** a, int n, double* p) { return Cholesky(a, n, p); }
void svdcmp(float** a, int m, int n, float* w, float** v) { SingularValues(a, m, n, w, v); }
void svdcmp(double** a, int m, int n, double* w, double** v) { SingularValues(a, m, n, w, v); }
bool gaussj(float** a, int n, float** b, int m) { return GaussJordan<float, GaussjEndsProcess>(a, n, b, m); }
bool gaussj(double** a, int n, double** b, int m) { return GaussJordan<double, GaussjWarns>(a, n, b, m); }
bool gaussj(double** a, int n, double** b, int m, OwnedVector<int>& work) {
  if (n < 1) return true;
  const int stride = n + 1;
  // The caller's vector is reused and replaced only when it is smaller than three slices of n + 1.
  if (work.size() < 3 * stride) work = OwnedVector<int>(3 * stride);
  int* w = work.get();
  return GaussJordan<double, GaussjWarns>(a, n, b, m, w, w + stride, w + 2 * stride);
}
bool gaussj_ZQ(double** a, int n, double** b, int m) { return GaussJordan<double, GaussjQuiet>(a, n, b, m); }

// Eigenvalues go into d and eigenvectors into the columns of v. The part of a above the diagonal
// is destroyed, and *nrot counts the rotations. b and z have n + 1 entries for 1-based use.
void jacobi(float** a, int n, float* d, float** v, int* nrot) {
  float* b = dim1<float>(static_cast<long>(n) + 1);
  float* z = dim1<float>(static_cast<long>(n) + 1);
  for (int ip = 1; ip <= n; ++ip) {
    for (int iq = 1; iq <= n; ++iq) v[ip][iq] = 0;
    v[ip][ip] = 1;
    b[ip] = d[ip] = a[ip][ip];
    z[ip] = 0;
  }
  *nrot = 0;
  // Unchanged sums are tested in double precision.
  auto unchanged = [](float x, float g) {
    return static_cast<double>(std::fabs(x)) + static_cast<double>(g) == static_cast<double>(std::fabs(x));
  };
  for (int sweep = 1; sweep <= 50; ++sweep) {
    float sm = 0;
    for (int ip = 1; ip <= n - 1; ++ip)
      for (int iq = ip + 1; iq <= n; ++iq) sm += std::fabs(a[ip][iq]);
    // All off-diagonal elements are zero, so the solver returns after freeing its work arrays.
    if (sm == 0) {
      free1D(z);
      free1D(b);
      return;
    }
    // During the first three sweeps only elements above 0.2 * sm / n^2 are rotated, e.g. 0.1 for n
    // = 4 and sm = 8. After that the threshold is 0.
    const float tresh = sweep < 4 ? 0.2f * sm / (static_cast<float>(n) * static_cast<float>(n)) : 0.0f;
    for (int ip = 1; ip <= n - 1; ++ip) {
      for (int iq = ip + 1; iq <= n; ++iq) {
        const float g = 100.0f * std::fabs(a[ip][iq]);
        // After four sweeps, an element too small to change either diagonal value is zeroed
        // without a rotation.
        if (sweep > 4 && unchanged(d[ip], g) && unchanged(d[iq], g)) {
          a[ip][iq] = 0;
        } else if (std::fabs(a[ip][iq]) > tresh) {
          float h = d[iq] - d[ip];
          float t;
          // When h dwarfs the element, t is approximated by a / h.
          if (unchanged(h, g)) {
            t = a[ip][iq] / h;
          } else {
            const float theta = 0.5f * h / a[ip][iq];
            // t is the smaller root of t^2 + 2 theta t - 1 = 0.
            t = 1.0f / (std::fabs(theta) + std::sqrt(1.0f + theta * theta));
            if (theta < 0) t = -t;
          }
          const float c = 1.0f / std::sqrt(1 + t * t);
          const float s = t * c;
          const float tau = s / (1.0f + c);
          h = t * a[ip][iq];
          // z collects this sweep's updates to d; after the sweep they are added to b to refresh
          // d.
          z[ip] -= h;
          z[iq] += h;
          d[ip] -= h;
          d[iq] += h;
          a[ip][iq] = 0;
          auto rotate = [s, tau](float& x, float& y) {
            const float gx = x, hy = y;
            x = gx - s * (hy + gx * tau);
            y = hy + s * (gx - hy * tau);
          };
          // The three ranges touch only elements above the diagonal, choosing the index order for
          // each.
          for (int j = 1; j <= ip - 1; ++j) rotate(a[j][ip], a[j][iq]);
          for (int j = ip + 1; j <= iq - 1; ++j) rotate(a[ip][j], a[j][iq]);
          for (int j = iq + 1; j <= n; ++j) rotate(a[ip][j], a[iq][j]);
          for (int j = 1; j <= n; ++j) rotate(v[j][ip], v[j][iq]);
          ++*nrot;
          HandleEventInfoWhere("jacobi");
        }
      }
    }
    for (int ip = 1; ip <= n; ++ip) {
      b[ip] += z[ip];
      d[ip] = b[ip];
      z[ip] = 0;
    }
  }
  // The solver gives up after 50 sweeps.
  nrerror("Too many iterations in routine jacobi");
}
