// Comparison of two resemblance matrices. The Mantel family (MatrixCorr,
// MatrixCorrAdj, MatrixProdMomentAdj and the fallback of the fixed-side form)
// shares one two-pass engine over the strict upper triangle: the value type
// in which deviations are formed, the accumulator (rounded after every
// addition), the pair rule and the sources of the two triangles are template
// parameters.
#include "resemblance/matrix_comparison.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <limits>
#include <memory>

#include "base/progress.hpp"
#include "base/vector_kernels.hpp"
#include "numeric/centring.hpp"
#include "resemblance/distances.hpp"
#include "numeric/missing.hpp"
#include "resemblance/ranks.hpp"
#include "resemblance/spread.hpp"

using resemblance::IsMissing;
using resemblance::kMissing;

namespace {

// Sums of squared deviations of the A side (saa) and of the B side (sbb), and of their
// co-deviations (sab).
template <class S>
struct Sums {
  S saa = 0, sbb = 0, sab = 0;
};

// Pair rule of the plain Mantel members: a pair is taken only when neither value is -999.
struct NotMissing {
  template <class X, class Y>
  bool operator()(X a, Y b) const {
    return !IsMissing(a) && !IsMissing(b);
  }
};

// Pair rule of the adjusted members: a pair is dropped only when both magnitudes are below 1e-6; a
// pair with one near-zero value is kept.
struct NotDoubleZero {
  template <class X, class Y>
  bool operator()(X a, Y b) const {
    return !(std::fabs(static_cast<double>(a)) < 1e-6 && std::fabs(static_cast<double>(b)) < 1e-6);
  }
};

// Reads m[i][j] as it stands; TwoPass asks only for j > i, so the lower triangle is never read.
template <class T>
struct Upper {
  T** m;
  T operator()(int i, int j) const { return m[i][j]; }
};

struct NoRowStart {
  void operator()(int) const {}
};

// First pass: count and means of the pairs taken; second pass: the sums of
// squared deviations and of co-deviations. `startRow(i)` is called before the
// pairs (i, j) of each pass (a side formed row by row forms row i there).
template <class V, class S, class GetA, class GetB, class Take, class StartRow = NoRowStart>
Sums<S> TwoPass(int n, GetA a, GetB b, Take take, StartRow startRow = {}) {
  Sums<S> out;
  S sa = 0, sb = 0;
  // The pair count is long long because n(n - 1) / 2 can exceed an int.
  long long k = 0;
  for (int i = 0; i < n; ++i) {
    // The progress handler runs once per row of the first pass only.
    HandleEventInfoWhere("MatrixCorr");
    startRow(i);
    for (int j = i + 1; j < n; ++j) {
      const auto x = a(i, j);
      const auto y = b(i, j);
      if (!take(x, y)) continue;
      // Each addition is cast back to S, so with S = float the running sum is rounded after every
      // step even when V is double.
      sa = static_cast<S>(sa + static_cast<V>(x));
      sb = static_cast<S>(sb + static_cast<V>(y));
      ++k;
    }
  }
  // With no pair taken all three sums stay 0 and Pearson then returns 0.
  if (k == 0) return out;
  const S ma = sa / static_cast<S>(k), mb = sb / static_cast<S>(k);
  for (int i = 0; i < n; ++i) {
    startRow(i);
    for (int j = i + 1; j < n; ++j) {
      const auto x = a(i, j);
      const auto y = b(i, j);
      if (!take(x, y)) continue;
      // Deviations are formed in V from means held in S. Example pairs (1, 2), (3, 6): means 2 and
      // 4, deviations ±1 and ±2, so saa = 2, sbb = 8, sab = 4 and r = 4 / sqrt(16) = 1.
      const V da = static_cast<V>(x) - ma, db = static_cast<V>(y) - mb;
      out.saa = static_cast<S>(out.saa + da * da);
      out.sbb = static_cast<S>(out.sbb + db * db);
      out.sab = static_cast<S>(out.sab + da * db);
    }
  }
  return out;
}

// Sab / sqrt(Saa Sbb) in double; 0 when either sum of squares is 0.
template <class S>
double Pearson(const Sums<S>& s) {
  // A side with no spread gives 0 instead of dividing by zero.
  if (s.saa == 0 || s.sbb == 0) return 0;
  return s.sab / std::sqrt(static_cast<double>(s.saa) * static_cast<double>(s.sbb));
}

template <class V, class S, class Take, class TA, class TB>
double MantelT(int n, TA** A, TB** B, Take take) {
  // Fewer than two objects have no pair, so no pass is run.
  if (n < 2) return 0;
  return Pearson(TwoPass<V, S>(n, Upper<TA>{A}, Upper<TB>{B}, take));
}

// sqrt(sum (a - b)^2 / sum ((a + b)/2)^2) over the upper triangle, -1 when n < 2 or the
// denominator is 0; one pair a = 1, b = 3 gives sqrt(4 / 4) = 1.
template <class T>
T StressKruskalT(int n, T** A, T** B) {
  HandleEventInfoWhere("MatrixStressKruskal");
  if (n < 2) return -1;
  T num = 0, den = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const T d = A[i][j] - B[i][j], h = (A[i][j] + B[i][j]) / 2;
      num += d * d;
      den += h * h;
    }
  if (den == 0) return -1;
  return std::sqrt(num / den);
}

template <class T>
T AbsValDistT(int n, T** A, T** B) {
  HandleEventInfoWhere("MatrixAbsValDist");
  T s = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) s += std::fabs(A[i][j] - B[i][j]);
  return s;
}

template <class T>
T EudDistT(int n, T** A, T** B) {
  HandleEventInfoWhere("MatrixEudDist");
  T s = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const T d = A[i][j] - B[i][j];
      s += d * d;
    }
  // The root is taken only when s > 0; a zero sum is returned as 0.
  return s > 0 ? std::sqrt(s) : s;
}

// The two triangles as the rows of a 2 x m float matrix, pairs in visiting
// order; empty when m does not fit an int.
template <class T>
OwnedMatrix<float> Triangles(int n, T** A, T** B, int& m) {
  // Counted in long long; n < 2 yields no cells.
  const long long cells = n < 2 ? 0 : static_cast<long long>(n) * (n - 1) / 2;
  // m = -1 tells the caller that the triangles do not fit an int-indexed matrix.
  m = cells > INT_MAX ? -1 : static_cast<int>(cells);
  if (m < 0) return OwnedMatrix<float>();
  OwnedMatrix<float> w(2, m);
  int k = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      // Row 0 takes A and row 1 takes B, both cast to float, column k being the k-th pair in
      // row-by-row order.
      w[0][k] = static_cast<float>(A[i][j]);
      w[1][k] = static_cast<float>(B[i][j]);
      ++k;
    }
  return w;
}

// Both triangles are copied to float, rewritten in place by UnitLengthAdj, and the Euclidean
// distance between the two rewritten rows is returned; NaN when the pair count overflows.
template <class T>
T DistT(int n, T** A, T** B) {
  HandleEventInfoWhere("MatrixDist");
  if (n < 2) return 0;
  int m;
  OwnedMatrix<float> w = Triangles(n, A, B, m);
  if (m < 0) return std::nan("");
  UnitLengthAdj(2, m, w.get(), w.get());
  T s = 0;
  for (int k = 0; k < m; ++k) {
    // Each difference and its square are formed in float before being added to T.
    const float d = w[0][k] - w[1][k];
    const float sq = d * d;
    s += sq;
  }
  return s > 0 ? std::sqrt(s) : s;
}

template <class T>
T CovT(int n, T** A, T** B) {
  HandleEventInfoWhere("MatrixCov");
  // Below three objects there are fewer than two pairs and the divisor m - 1 would be zero, so 0
  // is returned.
  if (n < 3) return 0;
  // The pair count is formed in double so that n(n - 1) cannot overflow int.
  const T m = static_cast<T>(static_cast<double>(n) * (n - 1) / 2);
  T sa = 0, sb = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      sa += A[i][j];
      sb += B[i][j];
    }
  const T ma = sa / m, mb = sb / m;
  T s = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) s += (A[i][j] - ma) * (B[i][j] - mb);
  // Divides by m - 1, the pair count less one.
  return s / (m - 1);
}

// A correlation from its sums, formed in double and stored in T.
template <class T>
T SumsCorrelation(T sxy, T sxx, T syy) {
  // Either all-zero sum of squares gives 0 rather than a division by zero.
  if (sxx == 0 || syy == 0) return 0;
  return static_cast<T>(sxy / std::sqrt(static_cast<double>(sxx) * static_cast<double>(syy)));
}

// Partial correlation of A and B with C held out: (rab - rac rbc) / sqrt((1 - rbc^2)(1 - rac^2));
// rab = rac = rbc = 0.5 gives 0.25 / 0.75 = 1/3.
template <class T>
T PartialT(int n, T** A, T** B, T** C) {
  HandleEventInfoWhere("PartialMatrixCorr");
  if (n < 2) return 0;
  const T m = static_cast<T>(static_cast<double>(n) * (n - 1) / 2);
  T sa = 0, sb = 0, sc = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      sa += A[i][j];
      sb += B[i][j];
      sc += C[i][j];
    }
  const T ma = sa / m, mb = sb / m, mc = sc / m;
  T saa = 0, sbb = 0, scc = 0, sab = 0, sac = 0, sbc = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const T a = A[i][j] - ma, b = B[i][j] - mb, c = C[i][j] - mc;
      saa += a * a;
      sbb += b * b;
      scc += c * c;
      sab += a * b;
      sac += a * c;
      sbc += b * c;
    }
  // Each correlation passes through T in SumsCorrelation before being combined in double.
  const double rab = SumsCorrelation(sab, saa, sbb), rac = SumsCorrelation(sac, saa, scc),
               rbc = SumsCorrelation(sbc, sbb, scc);
  const double den = std::sqrt(1 - rbc * rbc) * std::sqrt(1 - rac * rac);
  // The negated test also returns 0 when den is NaN, which happens when a rounded |r| exceeds 1.
  if (!(den > 0)) return 0;
  return static_cast<T>((rab - rac * rbc) / den);
}

// Returns the co-deviation sum and writes both sums of squares, pairs near zero on both sides left
// out, deviations formed in T and summed in float.
template <class T>
T ProdMomentAdjT(int n, T* ssA, T* ssB, T** A, T** B) {
  HandleEventInfoWhere("MatrixProdMomentAdj");
  // Both outputs are set even when there is no pair.
  if (n < 2) {
    *ssA = *ssB = 0;
    return 0;
  }
  const Sums<float> s = TwoPass<T, float>(n, Upper<T>{A}, Upper<T>{B}, NotDoubleZero());
  *ssA = s.saa;
  *ssB = s.sbb;
  return s.sab;
}

template <class T>
T RankCorrT(int n, T** A, T** B) {
  HandleEventInfoWhere("MatrixRankCorr");
  // With n = 2 there is one pair and m^3 - m would be 0, so below three objects 0 is returned.
  if (n < 3) return 0;
  int m;
  OwnedMatrix<float> w = Triangles(n, A, B, m);
  if (m < 0) return std::nan("");
  // Both rows are ranked in place; the value is then 1 - 6 d2 / (m^3 - m), where d2 is what
  // EucliDistSq2Vec returns for the two rank rows.
  RankRowsAdj(2, m, w.get(), w.get());
  const double d2 = EucliDistSq2Vec(m, w[0], w[1]);
  const double m3 = std::pow(static_cast<double>(m), 3);
  // The float build rounds -6 d2 to float before the division. Example m = 3, d2 = 2: 1 - 12 / 24
  // = 0.5.
  if constexpr (sizeof(T) == sizeof(float)) {
    const float num = static_cast<float>(d2) * -6.0f;
    return static_cast<float>(1.0 + num / (m3 - m));
  } else {
    return 1.0 - 6.0 * d2 / (m3 - m);
  }
}

// Uncentred counterpart of the Mantel value: the cosine of the two triangles, 0 when either is all
// zeros.
template <class T>
T CosT(int n, T** A, T** B) {
  HandleEventInfoWhere("MatrixCos");
  if (n < 2) return 0;
  T saa = 0, sbb = 0, sab = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      saa += A[i][j] * A[i][j];
      sbb += B[i][j] * B[i][j];
      sab += A[i][j] * B[i][j];
    }
  return SumsCorrelation(sab, saa, sbb);
}

}  // namespace

// Pearson of sums the caller already has, with the same zero rule.
double MantelFromSums(double squaresA, double squaresB, double products) {
  return Pearson(Sums<double>{squaresA, squaresB, products});
}

// TwoPass's passes over one side: the sum of the kept pairs, their mean, then
// each deviation and the sum of their squares, each added in visiting order.
bool KeptPairDeviations(const std::vector<int>& kept, double** m, double* deviations, double* squares) {
  // Pairs are the kept objects taken in list order, row m[kept[a]] read at kept[b] for b > a, so
  // which triangle is read depends on that order.
  const int count = static_cast<int>(kept.size());
  double sum = 0;
  long long k = 0;
  for (int a = 0; a < count; ++a) {
    const double* row = m[kept[static_cast<std::size_t>(a)]];
    for (int b = a + 1; b < count; ++b) {
      const double v = row[kept[static_cast<std::size_t>(b)]];
      // On the first -999 false is returned before squares or any deviation is written.
      if (IsMissing(v)) return false;
      sum = sum + v;
      ++k;
    }
  }
  *squares = 0;
  // With fewer than two kept objects squares is 0, deviations is untouched and the result is true.
  if (k == 0) return true;
  const double mean = sum / static_cast<double>(k);
  double s = 0;
  // p numbers the pairs in visiting order, so deviations must hold count(count - 1) / 2 values.
  for (int a = 0, p = 0; a < count; ++a) {
    const double* row = m[kept[static_cast<std::size_t>(a)]];
    for (int b = a + 1; b < count; ++b, ++p) {
      const double d = row[kept[static_cast<std::size_t>(b)]] - mean;
      deviations[p] = d;
      s = s + d * d;
    }
  }
  *squares = s;
  return true;
}

// V = S = float: deviations and sums are float and only the final division is done in double.
float MatrixCorr(int n, float** A, float** B) { return static_cast<float>(MantelT<float, float>(n, A, B, NotMissing())); }
double MatrixCorr(int n, double** A, double** B) { return MantelT<double, double>(n, A, B, NotMissing()); }
double MatrixCorr(int n, float** A, double** B) { return MantelT<double, double>(n, A, B, NotMissing()); }

// The two sums of the first pass, then the five of the second, of two
// TwoPass calls that take every pair, as independent additions.
void MatrixCorrSharedSide(int n, double** A, double** B, double** C, double* rAC, double* rBC, double* rAB) {
  HandleEventInfoWhere("MatrixCorr");
  // Three independent Mantel calls, each with its own pair set, used when the shared computation
  // below cannot apply.
  auto separately = [&] {
    *rAC = MatrixCorr(n, A, C);
    *rBC = MatrixCorr(n, B, C);
    if (rAB) *rAB = MatrixCorr(n, A, B);
  };
  if (n < 2) return separately();
  double sa = 0, sb = 0, sc = 0;
  bool missing = false;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const double a = A[i][j], b = B[i][j], c = C[i][j];
      // One -999 on any side sends all three values to the separate calls, since the shared means
      // assume every pair is present on all sides.
      missing = missing || IsMissing(a) || IsMissing(b) || IsMissing(c);
      sa = sa + a;
      sb = sb + b;
      sc = sc + c;
    }
  if (missing) return separately();
  // Every pair is counted because none is missing.
  const double k = static_cast<double>(static_cast<long long>(n) * (n - 1) / 2);
  const double ma = sa / k, mb = sb / k, mc = sc / k;
  Sums<double> ac, bc;
  double sab = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const double da = A[i][j] - ma, db = B[i][j] - mb, dc = C[i][j] - mc;
      ac.saa = ac.saa + da * da;
      ac.sbb = ac.sbb + dc * dc;
      ac.sab = ac.sab + da * dc;
      bc.saa = bc.saa + db * db;
      bc.sab = bc.sab + db * dc;
      sab = sab + da * db;
    }
  // The C sum of squares is the same for both correlations and is summed once.
  bc.sbb = ac.sbb;
  *rAC = Pearson(ac);
  *rBC = Pearson(bc);
  // rAB is optional; its sums are the A squares from ac and the B squares from bc.
  if (rAB) *rAB = Pearson(Sums<double>{ac.saa, bc.saa, sab});
}

float MatrixStress(int n, float** A, float** B) {
  // Stress is 1 - r^2 from the plain Mantel value; r = 0.6 gives 0.64.
  const double r = MatrixCorr(n, A, B);
  return static_cast<float>(1 - r * r);
}
double MatrixStress(int n, double** A, double** B) {
  const double r = MatrixCorr(n, A, B);
  return 1 - r * r;
}

float MatrixStressKruskal(int n, float** A, float** B) { return StressKruskalT(n, A, B); }
double MatrixStressKruskal(int n, double** A, double** B) { return StressKruskalT(n, A, B); }
float MatrixAbsValDist(int n, float** A, float** B) { return AbsValDistT(n, A, B); }
double MatrixAbsValDist(int n, double** A, double** B) { return AbsValDistT(n, A, B); }
float MatrixEudDist(int n, float** A, float** B) { return EudDistT(n, A, B); }
double MatrixEudDist(int n, double** A, double** B) { return EudDistT(n, A, B); }
float MatrixDist(int n, float** A, float** B) { return DistT(n, A, B); }
double MatrixDist(int n, double** A, double** B) { return DistT(n, A, B); }
float MatrixCov(int n, float** A, float** B) { return CovT(n, A, B); }
double MatrixCov(int n, double** A, double** B) { return CovT(n, A, B); }
float PartialMatrixCorr(int n, float** A, float** B, float** C) { return PartialT(n, A, B, C); }
double PartialMatrixCorr(int n, double** A, double** B, double** C) { return PartialT(n, A, B, C); }

// Same engine as MatrixCorr with the near-double-zero rule in place of the -999 rule.
float MatrixCorrAdj(int n, float** A, float** B) {
  return static_cast<float>(MantelT<float, float>(n, A, B, NotDoubleZero()));
}
double MatrixCorrAdj(int n, double** A, double** B) { return MantelT<double, double>(n, A, B, NotDoubleZero()); }

float MatrixProdMomentAdj(int n, float* ssA, float* ssB, float** A, float** B) {
  return ProdMomentAdjT(n, ssA, ssB, A, B);
}
double MatrixProdMomentAdj(int n, double* ssA, double* ssB, double** A, double** B) {
  return ProdMomentAdjT(n, ssA, ssB, A, B);
}

float MatrixRankCorr(int n, float** A, float** B) { return RankCorrT(n, A, B); }
double MatrixRankCorr(int n, double** A, double** B) { return RankCorrT(n, A, B); }
float MatrixCos(int n, float** A, float** B) { return CosT(n, A, B); }
double MatrixCos(int n, double** A, double** B) { return CosT(n, A, B); }

// ---------------------------------------------------------------------------
// Fixed-side form.

MatrixCorrFixedSide::MatrixCorrFixedSide(int n, float** fixed) : n_(n > 0 ? n : 0) { Prepare(fixed); }
// A negative n is stored as 0.
MatrixCorrFixedSide::MatrixCorrFixedSide(int n, double** fixed) : n_(n > 0 ? n : 0) { Prepare(fixed); }
void MatrixCorrFixedSide::Fix(float** fixed) { Prepare(fixed); }
void MatrixCorrFixedSide::Fix(double** fixed) { Prepare(fixed); }
// Only the pointer is kept, so the caller's matrix is read at every later Corr and must stay valid
// and unchanged until the next preparation.
void MatrixCorrFixedSide::FixValues(float** fixed) { PrepareValues(fixed); }
void MatrixCorrFixedSide::FixValues(double** fixed) { PrepareValues(fixed); }

// Switches to reading the values where they stand: the prepared sums are cleared, so CorrT takes
// the two-pass route.
void MatrixCorrFixedSide::OnValues() {
  // The inverse of a list alone: the values are read where they stand.
  if (!inverse_.get()) inverse_ = OwnedVector<int>(n_);
  valuesOnly_ = true;
  masked_ = false;
  sbb_ = sumDev_ = pairs_ = 0;
  valuesF_ = nullptr;
  valuesD_ = nullptr;
  rows_ = nullptr;
}

void MatrixCorrFixedSide::FixRows(FixedRows* rows) {
  OnValues();
  rows_ = rows;
  // Every pair is counted in the variation check, and the rows are read through rows->Row.
  varies_ = PairsVaryBeyondRounding(n_, [rows](int i) { return rows->Row(i); }, [](int) { return true; });
}

template <class T>
void MatrixCorrFixedSide::PrepareValues(T** fixed) {
  OnValues();
  // Only the pointer matching T is set, the other left null; Fallback picks its source by which
  // one is non-null.
  if constexpr (std::is_same_v<T, float>) valuesF_ = fixed;
  else valuesD_ = fixed;
  varies_ = PairsVaryBeyondRounding(n_, fixed);
}

template <class T>
void MatrixCorrFixedSide::Prepare(T** fixed) {
  const int n = n_;
  // Fixed again in the storage of the last matrix of the same size.
  if (value_.rows() != n) {
    value_ = OwnedMatrix<double>(n, n);
    dev_ = OwnedMatrix<double>(n, n);
    inverse_ = OwnedVector<int>(n);
  }
  valuesOnly_ = false;
  valuesF_ = nullptr;
  valuesD_ = nullptr;
  rows_ = nullptr;
  masked_ = false;
  sbb_ = sumDev_ = pairs_ = 0;
  double sum = 0;
  // A triangle whose values do not vary beyond rounding has no variance,
  // even where its mean is not representable (six values 0.7 have the mean
  // 0.7000000000000001) or its values differ in their last bits.
  RoundingRange range;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const T v = fixed[i][j];
      // value_ is mirrored so that either index order reads the same pair.
      value_[i][j] = value_[j][i] = static_cast<double>(v);
      // A -999 is stored in value_ but left out of the mean, the range and pairs_, and marks the
      // side as masked.
      if (IsMissing(v)) {
        masked_ = true;
        continue;
      }
      range.Add(v);
      sum += v;
      pairs_ += 1;
    }
  // Treated as constant, every deviation is 0, so sbb_ stays 0.
  const bool constant = !range.Varies();
  // weight_ exists only after a -999 has been seen.
  if (masked_ && weight_.rows() != n) weight_ = OwnedMatrix<double>(n, n);
  // With no present pair the mean is 0.
  const double mean = pairs_ > 0 ? sum / pairs_ : 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      if (IsMissing(fixed[i][j])) {
        // Missing pairs get deviation 0 and weight 0, so they add nothing to any fixed-side sum.
        dev_[i][j] = dev_[j][i] = 0;
        if (masked_) weight_[i][j] = weight_[j][i] = 0;
        continue;
      }
      const double d = constant ? 0.0 : value_[i][j] - mean;
      // Both halves of dev_ are written because a permuted pair can reach them in either index
      // order.
      dev_[i][j] = dev_[j][i] = d;
      if (masked_) weight_[i][j] = weight_[j][i] = 1;
      sbb_ += d * d;
      // sumDev_ is close to but not exactly 0; FromSums uses it to correct the co-deviation sum.
      sumDev_ += d;
    }
}

// inverse[object] = the position that receives it; false unless list is a
// permutation of 1..n.
bool MatrixCorrFixedSide::Invert(const int* list, int* inverse) const {
  // Example n = 3, list {2, 3, 1}: inverse = {2, 0, 1}. An out-of-range or repeated entry returns
  // false with inverse partly written.
  for (int a = 0; a < n_; ++a) inverse[a] = -1;
  for (int i = 0; i < n_; ++i) {
    const int a = list[i] - 1;
    if (a < 0 || a >= n_ || inverse[a] != -1) return false;
    inverse[a] = i;
  }
  return true;
}

// One pass over the moving triangle in its own object order: sums[0] = sum d,
// sums[1] = sum d^2, sums[2] = sum d * dev, d = value - shift, over the pairs
// the fixed side takes. The fixed deviation of objects (a, b) stands at the
// positions they occupy. Returns true when a moving value is -999.
template <bool Permuted, bool Masked, class M>
bool MatrixCorrFixedSide::OnePass(M moving, const int* inverse, double sums[3]) const {
  using U = std::remove_cvref_t<decltype(moving[0][0])>;
  const int n = n_;
  const int* q = inverse;
  // The shift is the first moving value on a pair the fixed side takes; subtracting it before
  // summing keeps sum d^2 - (sum d)^2 / k from losing digits to cancellation.
  double shift = 0;
  bool found = false;
  for (int a = 0; a < n && !found; ++a)
    for (int b = a + 1; b < n; ++b)
      if (!Masked || weight_[Permuted ? q[a] : a][Permuted ? q[b] : b] != 0) {
        shift = moving[a][b];
        found = true;
        break;
      }
  bool missing = false;
  double s1 = 0, s2 = 0, s3 = 0;
  for (int a = 0; a < n - 1; ++a) {
    const U* row = moving[a];
    // fa is the fixed-side position of object a, whose deviation row is read at the positions fb
    // of the other objects.
    const int fa = Permuted ? q[a] : a;
    const double* dev = dev_[fa];
    const double* w = Masked ? weight_[fa] : nullptr;
    // Two interleaved sets of partial sums keep the additions independent.
    double t1[2] = {0, 0}, t2[2] = {0, 0}, t3[2] = {0, 0};
    int b = a + 1;
    // Columns are taken two at a time, each in its own lane u; an odd last column is added to lane
    // 0.
    for (; b + 1 < n; b += 2) {
      for (int u = 0; u < 2; ++u) {
        const U v = row[b + u];
        // A -999 is only flagged, not skipped; the caller then discards these sums.
        missing |= v == kMissing<U>;
        const int fb = Permuted ? q[b + u] : b + u;
        double d = static_cast<double>(v) - shift;
        // A pair whose fixed value is missing adds 0 to all three sums, matching pairs_, which
        // counts only present pairs.
        if (Masked) d = w[fb] != 0 ? d : 0.0;
        t1[u] += d;
        t2[u] += d * d;
        t3[u] += d * dev[fb];
      }
    }
    if (b < n) {
      const U v = row[b];
      missing |= v == kMissing<U>;
      const int fb = Permuted ? q[b] : b;
      double d = static_cast<double>(v) - shift;
      if (Masked) d = w[fb] != 0 ? d : 0.0;
      t1[0] += d;
      t2[0] += d * d;
      t3[0] += d * dev[fb];
    }
    // The two lanes of a row are added together before the row joins the totals; the vector kernel
    // keeps this order.
    s1 += t1[0] + t1[1];
    s2 += t2[0] + t2[1];
    s3 += t3[0] + t3[1];
  }
  sums[0] = s1;
  sums[1] = s2;
  sums[2] = s3;
  return missing;
}

namespace {

// Two doubles in one GCC vector, one per lane of OnePass.
typedef double PairLanes __attribute__((vector_size(2 * sizeof(double))));
// Lane-wise comparison results: -1 where true, 0 where false.
typedef long long PairMask __attribute__((vector_size(2 * sizeof(double))));

// Row a of PlainOnePass (row = its moving values, f = the fixed deviations
// of the object at its position): its partial sums added to s; true when a
// value is -999. Inlined into each build of the kernels that call it.
[[gnu::always_inline]] inline bool PlainRowSums(int n, int a, const double* row, const double* f, const int* q,
                                                double shift, bool movingSums, double s[3]) {
  const PairLanes missingValue = {kMissing<double>, kMissing<double>};
  PairMask missing = {0, 0};
  PairLanes t1 = {0, 0}, t2 = {0, 0}, t3 = {0, 0};
  int b = a + 1;
  for (; b + 1 < n; b += 2) {
    PairLanes v, w;
    // Two consecutive moving values are loaded with memcpy, which needs no alignment.
    std::memcpy(&v, row + b, sizeof v);
    // With q the fixed deviations are gathered at the permuted positions; without it they are
    // consecutive.
    if (q) {
      w[0] = f[q[b]];
      w[1] = f[q[b + 1]];
    } else {
      std::memcpy(&w, f + b, sizeof w);
    }
    const PairLanes d = v - shift;
    // Without movingSums only the co-deviation lanes are formed; the single leftover column is
    // still added to all three sums and checked, and the callers that pass false overwrite sums[0]
    // and sums[1].
    if (movingSums) {
      missing |= v == missingValue;
      t1 += d;
      t2 += d * d;
    }
    t3 += d * w;
  }
  double u1[2] = {t1[0], t1[1]}, u2[2] = {t2[0], t2[1]}, u3[2] = {t3[0], t3[1]};
  if (b < n) {
    const double v = row[b];
    // Lane 0 also receives the leftover column, so its missing flag lands there.
    if (v == kMissing<double>) missing[0] = -1;
    const double d = v - shift;
    u1[0] += d;
    u2[0] += d * d;
    u3[0] += d * f[q ? q[b] : b];
  }
  s[0] += u1[0] + u1[1];
  s[1] += u2[0] + u2[1];
  s[2] += u3[0] + u3[1];
  return missing[0] != 0 || missing[1] != 0;
}

// OnePass of a double moving side in its own order against an unmasked fixed
// side, the fixed deviations read through q (the inverse permutation) when
// it is given: the two interleaved sets of partial sums of each row are the
// two lanes of a vector, so the sums are those of OnePass bit for bit.
// Without movingSums only sums[2] is formed (and no -999 looked for).
VELDRA_VECTOR_KERNEL bool PlainOnePass(int n, double** moving, double** dev, const int* q, double sums[3],
                                       bool movingSums = true) {
  // For an unmasked side OnePass also shifts by moving[0][1], which keeps the two routes equal bit
  // for bit.
  const double shift = moving[0][1];
  bool missing = false;
  double s[3] = {0, 0, 0};
  for (int a = 0; a < n - 1; ++a) missing |= PlainRowSums(n, a, moving[a], dev[q ? q[a] : a], q, shift, movingSums, s);
  sums[0] = s[0];
  sums[1] = s[1];
  sums[2] = s[2];
  return missing;
}

// One row of the kernel, built on its own for rows formed on demand.
VELDRA_VECTOR_KERNEL bool PlainPassRow(int n, int a, const double* row, const double* f, double shift, double s[3]) {
  return PlainRowSums(n, a, row, f, nullptr, shift, true, s);
}

// The rows of a MovingRows, the last one formed kept: a matrix to the
// fixed-side passes, which read the rows in order.
class FormedRows {
 public:
  // last_ starts at -1 so the first Get forms its row; one buffer serves all rows, so a pointer
  // from Get is overwritten by a Get of another row.
  FormedRows(MovingRows& rows, double* row) : rows_(rows), row_(row) {}
  const double* Get(int a) {
    if (a != last_) {
      rows_.Row(a, row_);
      last_ = a;
    }
    return row_;
  }

 private:
  MovingRows& rows_;
  double* row_;
  int last_ = -1;
};

// Gives formed rows the moving[a][b] syntax that the template passes use.
struct FormedRowsHandle {
  FormedRows* rows;
  const double* operator[](int a) const { return rows->Get(a); }
};

// PlainOnePass of rows formed on demand, in their own order (the fixed-side
// passes give no list with them).
bool PlainOnePass(int n, FormedRowsHandle moving, double** dev, const int*, double sums[3]) {
  // Forming row 0 for the shift also leaves it in the buffer for the first row of the loop.
  const double shift = moving[0][1];
  bool missing = false;
  double s[3] = {0, 0, 0};
  for (int a = 0; a < n - 1; ++a) missing |= PlainPassRow(n, a, moving[a], dev[a], shift, s);
  sums[0] = s[0];
  sums[1] = s[1];
  sums[2] = s[2];
  return missing;
}

}  // namespace

// The two-pass computation over the pairs present on both sides, the moving
// side read through the permutation when one is given.
template <class M>
double MatrixCorrFixedSide::Fallback(M moving, const int* list, bool* computable) const {
  // The fixed values come from the float pointer, the double pointer, the formed rows or value_,
  // in that order of preference.
  if (valuesF_)
    return Fallback(moving, list, computable, [this](int i, int j) { return double(valuesF_[i][j]); }, NoRowStart());
  if (valuesD_) return Fallback(moving, list, computable, [this](int i, int j) { return valuesD_[i][j]; }, NoRowStart());
  if (rows_) {
    // Each row of the fixed side formed once per pass, as its pairs begin.
    const double* row = nullptr;
    // row is captured by reference so that startRow can form row i before the pairs (i, j) read
    // it.
    return Fallback(
        moving, list, computable, [&row](int, int j) { return row[j]; },
        [this, &row](int i) { row = rows_->Row(i); });
  }
  return Fallback(moving, list, computable, [this](int i, int j) { return value_[i][j]; }, NoRowStart());
}

template <class M, class F, class StartRow>
double MatrixCorrFixedSide::Fallback(M moving, const int* list, bool* computable, F fixedValue,
                                     StartRow startRow) const {
  Sums<double> s;
  if (list) {
    // Position i holds object list[i] (numbered from 1); the pair is read from the upper triangle
    // whatever the order of the two objects.
    auto permuted = [moving, list](int i, int j) {
      const int a = list[i] - 1, b = list[j] - 1;
      return a < b ? moving[a][b] : moving[b][a];
    };
    s = TwoPass<double, double>(n_, permuted, fixedValue, NotMissing(), startRow);
  } else {
    s = TwoPass<double, double>(n_, [moving](int i, int j) { return moving[i][j]; }, fixedValue, NotMissing(),
                                startRow);
  }
  // Computable only when both sides vary over the pairs taken.
  if (computable) *computable = s.saa != 0 && s.sbb != 0;
  return Pearson(s);
}

template <class M>
double MatrixCorrFixedSide::CorrT(M moving, const int* list, int* inverse, bool* computable) const {
  using U = std::remove_cvref_t<decltype(moving[0][0])>;
  HandleEventInfoWhere("MatrixCorrFixedSide");
  // Cleared first so that every early return reports a value that cannot be computed.
  if (computable) *computable = false;
  // A list that is not a permutation of 1..n gives NaN.
  if (list && !Invert(list, inverse)) return std::nan("");
  if (n_ < 2 || !FixedHasVariance()) return 0;
  // The value-reading modes have no prepared deviations and always take the two-pass route.
  if (valuesOnly_) return Fallback(moving, list, computable);
  double sums[3];
  bool missing;
  // A double moving side against an unmasked fixed side uses the vector kernel; float and masked
  // sides use OnePass.
  if (list)
    if constexpr (std::is_same_v<U, double>)
      missing = masked_ ? OnePass<true, true>(moving, inverse, sums)
                        : PlainOnePass(n_, moving, dev_.get(), inverse, sums);
    else
      missing = masked_ ? OnePass<true, true>(moving, inverse, sums) : OnePass<true, false>(moving, inverse, sums);
  else
    if constexpr (std::is_same_v<U, double>)
      missing = masked_ ? OnePass<false, true>(moving, nullptr, sums)
                        : PlainOnePass(n_, moving, dev_.get(), nullptr, sums);
    else
      missing = masked_ ? OnePass<false, true>(moving, nullptr, sums) : OnePass<false, false>(moving, nullptr, sums);
  // Any -999 on the moving side discards the one-pass sums and uses only the pairs present on both
  // sides.
  if (missing) return Fallback(moving, list, computable);
  return FromSums(sums, computable);
}

double MatrixCorrFixedSide::FromSums(const double sums[3], bool* computable) const {
  const double k = pairs_;
  // With k = pairs_, saa = sum d^2 - (sum d)^2 / k and the shift cancels. Example moving {5, 7,
  // 9}, fixed deviations {-1, 0, 1}, shift 5: d = {0, 2, 4}, saa = 20 - 12 = 8, sab = 4, sbb_ = 2,
  // r = 4 / sqrt(16) = 1.
  const double mean = sums[0] / k;
  const double saa = sums[1] - sums[0] * mean;
  // A moving side without variance returns 0 and leaves computable false.
  if (saa <= 0) return 0;
  if (computable) *computable = true;
  // Subtracting mean times sumDev_ centres the moving deviations without a second pass.
  const double sab = sums[2] - mean * sumDev_;
  return sab / std::sqrt(saa * sbb_);
}

// The sums of d and d^2 do not depend on a permutation of an unmasked side, so they are formed
// once here and reused for every list.
MatrixCorrFixedSide::KeptMoving MatrixCorrFixedSide::Keep(double** moving) const {
  KeptMoving kept;
  kept.matrix = moving;
  if (n_ < 2 || masked_) return kept;
  double sums[3];
  kept.missing = PlainOnePass(n_, moving, dev_.get(), nullptr, sums);
  kept.sum = sums[0];
  kept.squares = sums[1];
  return kept;
}

double MatrixCorrFixedSide::Corr(const KeptMoving& moving, const int* list, bool* computable) {
  return Corr(moving, list, inverse_.get(), computable);
}

double MatrixCorrFixedSide::Corr(const KeptMoving& moving, const int* list, int* inverse, bool* computable) const {
  // Only a listed, unmasked fixed side prepared from a matrix and a moving side with no -999 may
  // reuse the kept sums; every other case goes through CorrT.
  if (moving.missing || masked_ || valuesOnly_ || !list || n_ < 2 || sbb_ == 0)
    return CorrT(moving.matrix, list, inverse, computable);
  HandleEventInfoWhere("MatrixCorrFixedSide");
  if (computable) *computable = false;
  if (!Invert(list, inverse)) return std::nan("");
  double sums[3];
  // Only the co-deviation sum depends on the list; both routes shift by moving[0][1], so the kept
  // sums fit it.
  PlainOnePass(n_, moving.matrix, dev_.get(), inverse, sums, false);
  sums[0] = moving.sum;
  sums[1] = moving.squares;
  return FromSums(sums, computable);
}

// Without a list no inverse is needed, so the call leaves the object unchanged.
double MatrixCorrFixedSide::Corr(float** moving, bool* computable) const {
  return CorrT(moving, nullptr, nullptr, computable);
}
double MatrixCorrFixedSide::Corr(double** moving, bool* computable) const {
  return CorrT(moving, nullptr, nullptr, computable);
}
// The member inverse_ is the scratch of the permutation, so this form is not const.
double MatrixCorrFixedSide::Corr(float** moving, const int* list, bool* computable) {
  return CorrT(moving, list, inverse_.get(), computable);
}
double MatrixCorrFixedSide::Corr(double** moving, const int* list, bool* computable) {
  return CorrT(moving, list, inverse_.get(), computable);
}
// Always the two-pass route: no list and no computable flag.
double MatrixCorrFixedSide::TwoPassCorr(double** moving) const {
  HandleEventInfoWhere("MatrixCorrFixedSide");
  return Fallback(moving, nullptr, nullptr);
}
double MatrixCorrFixedSide::Corr(MovingRows& rows, double* row, bool* computable) const {
  FormedRows formed(rows, row);
  return CorrT(FormedRowsHandle{&formed}, nullptr, nullptr, computable);
}

// Agreement of a single pair: 1 - |a - b| / max(|a|, |b|); a = 2, b = 3 gives 2/3.
double TwoCommunityAgreement(double a, double b, MissingPairRule missing) {
  // Under kNotComputable a missing value gives NaN, otherwise 0.
  if (IsMissing(a) || IsMissing(b))
    return missing == MissingPairRule::kNotComputable ? std::numeric_limits<double>::quiet_NaN() : 0.0;
  // Equal values, both zero included, give 1 before the 0/0 of the formula.
  if (a == b) return 1;
  return 1 - std::fabs(a - b) / std::max(std::fabs(a), std::fabs(b));
}

namespace {
template <class TA, class TB>
double CommunityCorrT(int n, TA** a, TB** b, MissingPairRule missing) {
  if (n < 2) return 0;
  // Two objects have one pair, too few for a correlation, so their agreement is returned instead.
  if (n < 3) return TwoCommunityAgreement(a[0][1], b[0][1], missing);
  return MatrixCorr(n, a, b);
}
}  // namespace

double CommunityCorr(int n, float** a, float** b, MissingPairRule missing) { return CommunityCorrT(n, a, b, missing); }
double CommunityCorr(int n, double** a, double** b, MissingPairRule missing) {
  return CommunityCorrT(n, a, b, missing);
}
double CommunityCorr(int n, float** a, double** b, MissingPairRule missing) {
  return CommunityCorrT(n, a, b, missing);
}

template <class T>
void FixedCommunityCorr::FixT(int n, T** fixed, MissingPairRule missing, bool values) {
  n_ = n;
  missing_ = missing;
  // A side of the same size is prepared again in place; any other size builds a new one.
  if (n >= 3 && side_ && side_->size() == n) {
    if (values) side_->FixValues(fixed);
    else side_->Fix(fixed);
    return;
  }
  // The old side is dropped, so below three objects no side remains.
  side_.reset();
  if (n >= 3 && values) {
    side_ = std::make_unique<MatrixCorrFixedSide>(n);
    side_->FixValues(fixed);
  } else if (n >= 3) {
    side_ = std::make_unique<MatrixCorrFixedSide>(n, fixed);
  } else if (n == 2) {
    // Two objects keep only their single pair; below that nothing but n and the rule is stored.
    pair_ = fixed[0][1];
  }
}

void FixedCommunityCorr::FixRows(int n, FixedRows* rows, MissingPairRule missing) {
  n_ = n;
  missing_ = missing;
  if (n >= 3) {
    // An existing side of the right size is reused.
    if (!(side_ && side_->size() == n)) side_ = std::make_unique<MatrixCorrFixedSide>(n);
    side_->FixRows(rows);
    return;
  }
  side_.reset();
  // Row 0 is formed once and its value at column 1 kept as the pair.
  if (n == 2) pair_ = rows->Row(0)[1];
}

void FixedCommunityCorr::Fix(int n, float** fixed, MissingPairRule missing) { FixT(n, fixed, missing, false); }
void FixedCommunityCorr::Fix(int n, double** fixed, MissingPairRule missing) { FixT(n, fixed, missing, false); }
void FixedCommunityCorr::FixValues(int n, float** fixed, MissingPairRule missing) { FixT(n, fixed, missing, true); }
void FixedCommunityCorr::FixValues(int n, double** fixed, MissingPairRule missing) {
  FixT(n, fixed, missing, true);
}

template <class U>
double FixedCommunityCorr::CorrT(U** moving, bool* computable) const {
  // Cleared first so that the n < 2 case reports a value that cannot be computed.
  if (computable) *computable = false;
  if (n_ < 2) return 0;
  if (n_ < 3) {
    const double r = TwoCommunityAgreement(pair_, moving[0][1], missing_);
    // Computable exactly when the agreement is not NaN, that is unless a value is missing under
    // kNotComputable.
    if (computable) *computable = !std::isnan(r);
    return r;
  }
  // From three objects on, the side prepared by the last Fix or FixValues call computes the Mantel
  // value.
  return side_->Corr(moving, computable);
}

double FixedCommunityCorr::Corr(float** moving, bool* computable) const { return CorrT(moving, computable); }
double FixedCommunityCorr::Corr(double** moving, bool* computable) const { return CorrT(moving, computable); }
// Below three objects this always returns 0.
double FixedCommunityCorr::PlainCorr(double** moving) const { return n_ >= 3 ? side_->TwoPassCorr(moving) : 0.0; }
double FixedCommunityCorr::Corr(MovingRows& rows, double* row, bool* computable) const {
  if (computable) *computable = false;
  if (n_ < 2) return 0;
  if (n_ >= 3) return side_->Corr(rows, row, computable);
  // Only row 0 is formed here, into the caller's buffer, to read its single pair.
  rows.Row(0, row);
  const double r = TwoCommunityAgreement(pair_, row[1], missing_);
  if (computable) *computable = !std::isnan(r);
  return r;
}
