// Comparison of two resemblance matrices. Reference values: tests/reference/
// resemblance2_matrix_comparison.R (R's cor on the triangles, vegan's mantel
// and mantel.partial) and hand calculations noted per case.
#include "resemblance/matrix_comparison.hpp"

#include <gsl/gsl_rng.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "fixtures.hpp"

namespace resemblance_matrix_comparison_test {

using namespace rtest;

namespace {

// An n x n matrix whose strict upper triangle holds v row by row; the diagonal
// and the lower triangle hold NaN, which no member may read.
template <class T>
OwnedMatrix<T> Upper(int n, std::initializer_list<double> v) {
  OwnedMatrix<T> m(n, n);
  auto it = v.begin();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m[i][j] = j > i ? static_cast<T>(*it++) : std::numeric_limits<T>::quiet_NaN();
  return m;
}

// The 5 x 5 fixture.
const std::initializer_list<double> kX = {1, 2, 3, 4, 3, 2, 5, 4, 1, 2};
const std::initializer_list<double> kY = {2, 1, 4, 3, 2, 3, 6, 5, 2, 1};
const std::initializer_list<double> kZ = {3, 1, 1, 2, 2, 4, 1, 3, 3, 2};

}  // namespace

template <class T>
class MatrixComparisonTwins : public ::testing::Test {};
TYPED_TEST_SUITE(MatrixComparisonTwins, FloatAndDouble);

TYPED_TEST(MatrixComparisonTwins, MembersMatchRAndReadOnlyTheUpperTriangle) {
  using T = TypeParam;
  auto x = Upper<T>(5, kX), y = Upper<T>(5, kY), z = Upper<T>(5, kZ);
  ExpectValue(MatrixCorr(5, x.get(), y.get()), 0.7841281421);
  ExpectValue(MatrixStress(5, x.get(), y.get()), 0.3851430567);
  ExpectValue(MatrixStressKruskal(5, x.get(), y.get()), 0.3219113900);
  ExpectValue(MatrixAbsValDist(5, x.get(), y.get()), 10);
  ExpectValue(MatrixEudDist(5, x.get(), y.get()), 3.1622776602);
  ExpectValue<float>(MatrixDist(5, x.get(), y.get()), 0.3020721707);  // float work copies
  ExpectValue(MatrixCov(5, x.get(), y.get()), 1.7444444444);
  ExpectValue(PartialMatrixCorr(5, x.get(), y.get(), z.get()), 0.8199709077);
  ExpectValue(MatrixRankCorr(5, x.get(), y.get()), 0.7333333333);  // vegan (tie-corrected): 0.7224010708
  ExpectValue(MatrixCos(5, x.get(), y.get()), 0.9543762018);
  ExpectValue(MatrixCorrAdj(5, x.get(), y.get()), 0.7841281421);  // no double zeros here
  auto a = Upper<T>(3, {1, 2, 3}), b = Upper<T>(3, {2, 4, 7});
  ExpectValue(MatrixCorr(3, a.get(), b.get()), 0.9933992678);
}

TYPED_TEST(MatrixComparisonTwins, DegenerateInputsGiveTheFixedValues) {
  using T = TypeParam;
  auto x = Upper<T>(5, kX), c = Upper<T>(5, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4});
  for (int n : {0, 1}) {
    EXPECT_EQ(MatrixCorr(n, x.get(), x.get()), 0);
    EXPECT_EQ(MatrixStress(n, x.get(), x.get()), 1);
    EXPECT_EQ(MatrixStressKruskal(n, x.get(), x.get()), -1);
    EXPECT_EQ(MatrixAbsValDist(n, x.get(), x.get()), 0);
    EXPECT_EQ(MatrixEudDist(n, x.get(), x.get()), 0);
    EXPECT_EQ(MatrixDist(n, x.get(), x.get()), 0);
    EXPECT_EQ(MatrixCov(n, x.get(), x.get()), 0);
    EXPECT_EQ(PartialMatrixCorr(n, x.get(), x.get(), x.get()), 0);
    EXPECT_EQ(MatrixCorrAdj(n, x.get(), x.get()), 0);
    EXPECT_EQ(MatrixCos(n, x.get(), x.get()), 0);
    T ssA = 7, ssB = 7;
    EXPECT_EQ(MatrixProdMomentAdj(n, &ssA, &ssB, x.get(), x.get()), 0);
    EXPECT_EQ(ssA, 0);
    EXPECT_EQ(ssB, 0);
  }
  // No variance: 0 from the correlations (and from the partial when it is A).
  EXPECT_EQ(MatrixCorr(5, c.get(), x.get()), 0);
  EXPECT_EQ(MatrixCorrAdj(5, x.get(), c.get()), 0);
  EXPECT_EQ(PartialMatrixCorr(5, c.get(), x.get(), x.get()), 0);
  auto zero = Upper<T>(3, {0, 0, 0});
  EXPECT_EQ(MatrixStressKruskal(3, zero.get(), zero.get()), -1);
  EXPECT_EQ(MatrixEudDist(3, zero.get(), zero.get()), 0);
  EXPECT_EQ(MatrixCos(3, zero.get(), zero.get()), 0);
  // The open cases: one pair has no covariance, two objects no rank
  // correlation, a control that is A or B makes the partial 0.
  auto p = Upper<T>(2, {3}), q = Upper<T>(2, {5});
  EXPECT_EQ(MatrixCov(2, p.get(), q.get()), 0);
  EXPECT_EQ(MatrixRankCorr(2, p.get(), q.get()), 0);
  auto y = Upper<T>(5, kY);
  EXPECT_EQ(PartialMatrixCorr(5, x.get(), y.get(), y.get()), 0);
  EXPECT_EQ(PartialMatrixCorr(5, x.get(), y.get(), x.get()), 0);
  // A constant control leaves the plain correlation.
  ExpectValue(PartialMatrixCorr(5, x.get(), y.get(), c.get()), 0.7841281421);
  // Ranks in the same and the opposite strict order.
  auto up = Upper<T>(4, {1, 2, 3, 4, 5, 6}), down = Upper<T>(4, {9, 8, 7, 6, 5, 4});
  EXPECT_EQ(MatrixRankCorr(4, up.get(), up.get()), 1);
  EXPECT_EQ(MatrixRankCorr(4, up.get(), down.get()), -1);
}

TYPED_TEST(MatrixComparisonTwins, MissingPairsAndDoubleZeros) {
  using T = TypeParam;
  auto xm = Upper<T>(5, {kMv, 2, 3, 4, 3, 2, 5, 4, 1, 2}), y = Upper<T>(5, kY);
  ExpectValue(MatrixCorr(5, xm.get(), y.get()), 0.7960029458);
  ExpectValue(MatrixCorr(5, y.get(), xm.get()), 0.7960029458);
  const double r = 0.7960029458;
  ExpectValue(MatrixStress(5, xm.get(), y.get()), 1 - r * r);
  auto none = Upper<T>(3, {kMv, kMv, kMv}), b = Upper<T>(3, {2, 4, 7});
  EXPECT_EQ(MatrixCorr(3, none.get(), b.get()), 0);
  auto withNaN = Upper<T>(3, {1, NAN, 3});
  EXPECT_TRUE(std::isnan(MatrixCorr(3, withNaN.get(), b.get())));
  // Other members take -999 as a number.
  auto a1 = Upper<T>(3, {kMv, 2, 3});
  ExpectValue(MatrixAbsValDist(3, a1.get(), b.get()), 1001 + 2 + 4);

  // Pairs where both values lie within 1e-6 of 0 are left out.
  auto a = Upper<T>(4, {0, 1, 0, 3, 2, 5e-7}), c = Upper<T>(4, {0, 2, 0.5, 2, 4, -5e-7});
  ExpectValue(MatrixCorrAdj(4, a.get(), c.get()), 0.5843065475);
  T ssA, ssB;
  ExpectValue<float>(MatrixProdMomentAdj(4, &ssA, &ssB, a.get(), c.get()), 3.25);
  ExpectValue<float>(ssA, 5);
  ExpectValue<float>(ssB, 6.1875);
}

TEST(MatrixComparison, MixedOverloadWidensA) {
  auto x = Upper<float>(5, kX);
  auto y = Upper<double>(5, kY);
  EXPECT_NEAR(MatrixCorr(5, x.get(), y.get()), 0.7841281421, 1e-10);
}

// ---------------------------------------------------------------------------
// Fixed-side form against the two-pass reference.

namespace {

struct RandomTriangles {
  int n;
  OwnedMatrix<double> a, b;
  RandomTriangles(int n_, double offset, unsigned long seed) : n(n_), a(n_, n_), b(n_, n_) {
    gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(rng, seed);
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        b[i][j] = offset + gsl_rng_uniform(rng);
        a[i][j] = offset + 0.5 * (b[i][j] - offset) + gsl_rng_uniform(rng);
        a[j][i] = b[j][i] = NAN;  // never read
      }
    gsl_rng_free(rng);
  }
};

// The moving matrix rearranged by a 1-based list, both triangles.
OwnedMatrix<double> Permuted(int n, double** m, const std::vector<int>& list) {
  OwnedMatrix<double> p(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const int a = list[i] - 1, b = list[j] - 1;
      p[i][j] = a < b ? m[a][b] : (a > b ? m[b][a] : 0);
    }
  return p;
}

std::vector<int> Shuffled(int n, unsigned long seed) {
  gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
  gsl_rng_set(rng, seed);
  std::vector<int> list(n);
  for (int i = 0; i < n; ++i) list[i] = i + 1;
  for (int i = 0; i < n - 1; ++i) std::swap(list[i], list[i + gsl_rng_uniform_int(rng, n - i)]);
  gsl_rng_free(rng);
  return list;
}

void ExpectRelative(double actual, double expected) {
  EXPECT_NEAR(actual, expected, 1e-12 * std::fabs(expected)) << "relative agreement";
}

// A fixed side given a row at a time, each row handed out in a buffer
// overwritten at the next call.
struct TriangleRows final : FixedRows {
  TriangleRows(int n, double** matrix) : m(matrix), row(static_cast<std::size_t>(n), 0.0) {}
  double** m;
  std::vector<double> row;
  const double* Row(int a) override {
    std::fill(row.begin(), row.end(), -1.0);
    for (std::size_t b = a + 1; b < row.size(); ++b) row[b] = m[a][b];
    return row.data();
  }
};

}  // namespace

TEST(MatrixCorrFixedSide, AgreesWithTheReferenceAlsoOnLargeOffsets) {
  for (double offset : {0.0, 1e6}) {
    RandomTriangles t(40, offset, 7);
    MatrixCorrFixedSide fixed(t.n, t.b.get());
    bool ok = false;
    const double reference = MatrixCorr(t.n, t.a.get(), t.b.get());
    ExpectRelative(fixed.Corr(t.a.get(), &ok), reference);
    EXPECT_TRUE(ok);
    for (unsigned long seed : {1, 2, 3}) {
      auto list = Shuffled(t.n, seed);
      auto p = Permuted(t.n, t.a.get(), list);
      ExpectRelative(fixed.Corr(t.a.get(), list.data(), &ok), MatrixCorr(t.n, p.get(), t.b.get()));
    }
    // Float data are widened.
    OwnedMatrix<float> f(t.n, t.n);
    for (int i = 0; i < t.n; ++i)
      for (int j = i + 1; j < t.n; ++j) f[i][j] = static_cast<float>(t.a[i][j] - offset);
    ExpectRelative(fixed.Corr(f.get()), MatrixCorr(t.n, f.get(), t.b.get()));
  }
}

TEST(MatrixCorrFixedSide, MissingPairsOnEitherSide) {
  RandomTriangles t(25, 100, 11);
  // Fixed side with missing pairs: a precomputed mask.
  t.b[0][3] = t.b[4][9] = t.b[10][24] = kMv;
  MatrixCorrFixedSide fixed(t.n, t.b.get());
  auto list = Shuffled(t.n, 5);
  auto p = Permuted(t.n, t.a.get(), list);
  ExpectRelative(fixed.Corr(t.a.get()), MatrixCorr(t.n, t.a.get(), t.b.get()));
  ExpectRelative(fixed.Corr(t.a.get(), list.data()), MatrixCorr(t.n, p.get(), t.b.get()));
  // Moving side with missing pairs: the two-pass fallback.
  t.a[1][2] = t.a[0][3] = kMv;
  auto pm = Permuted(t.n, t.a.get(), list);
  bool ok = false;
  ExpectRelative(fixed.Corr(t.a.get(), &ok), MatrixCorr(t.n, t.a.get(), t.b.get()));
  EXPECT_TRUE(ok);
  ExpectRelative(fixed.Corr(t.a.get(), list.data()), MatrixCorr(t.n, pm.get(), t.b.get()));
  // The fixed side masks the first moving pair, which holds NaN: the pair
  // takes no part, as in the reference.
  t.a[1][2] = 5;
  t.a[0][3] = 1e6;
  t.b[0][1] = kMv;
  t.a[0][1] = NAN;
  MatrixCorrFixedSide masked(t.n, t.b.get());
  const double reference = MatrixCorr(t.n, t.a.get(), t.b.get());
  EXPECT_FALSE(std::isnan(reference));
  ExpectRelative(masked.Corr(t.a.get()), reference);
}

// A side fixed again in the storage it holds (and FixedCommunityCorr fixed
// again) gives what a side made anew on the same matrix gives, bit for bit,
// whatever it held before: masked, plain, masked elsewhere, without
// variance; against a moving side plain, permuted and with -999.
TEST(MatrixCorrFixedSide, FixedAgainInItsStorageGivesWhatANewSideGives) {
  RandomTriangles t(20, 50, 13);
  OwnedMatrix<double> masked1(t.n, t.n), masked2(t.n, t.n), constant(t.n, t.n);
  for (int i = 0; i < t.n; ++i)
    for (int j = i + 1; j < t.n; ++j) {
      masked1[i][j] = i == 2 || j == 2 ? kMv : t.b[i][j];
      masked2[i][j] = i == 7 || j == 11 ? kMv : t.b[i][j] + 1;
      constant[i][j] = i == 5 ? kMv : 0.7;
    }
  OwnedMatrix<double> movingMissing(t.n, t.n);
  for (int i = 0; i < t.n; ++i)
    for (int j = i + 1; j < t.n; ++j) movingMissing[i][j] = i == 3 ? kMv : t.a[i][j];
  const auto list = Shuffled(t.n, 3);
  MatrixCorrFixedSide again(t.n, t.b.get());
  FixedCommunityCorr againCommunity;
  for (double** fixed : {masked1.get(), t.b.get(), masked2.get(), constant.get(), t.b.get()}) {
    again.Fix(fixed);
    againCommunity.Fix(t.n, fixed);
    MatrixCorrFixedSide fresh(t.n, fixed);
    EXPECT_EQ(again.FixedHasVariance(), fresh.FixedHasVariance());
    for (double** moving : {t.a.get(), movingMissing.get()}) {
      bool ok1 = false, ok2 = true;
      EXPECT_EQ(again.Corr(moving, &ok1), fresh.Corr(moving, &ok2));
      EXPECT_EQ(ok1, ok2);
      EXPECT_EQ(againCommunity.Corr(moving), fresh.Corr(moving));
      EXPECT_EQ(again.Corr(moving, list.data()), fresh.Corr(moving, list.data()));
    }
  }
}

// A side fixed on its values alone gives, against a moving side with -999,
// what the side fixed in full gives, bit for bit (plain, permuted, float and
// double fixed sides, masked or not), and varies as it does; fixed in full
// again afterwards it is the full side again. The two-pass form of a side
// is MatrixCorr of its matrix and the moving one bit for bit, however the
// side was fixed (in full, on its values, on its rows), whichever holds
// -999 (where Corr takes the one-pass form too), a side without variance
// included (MatrixCorr's value, not the fixed side's 0); FixedCommunityCorr's
// plain form gives it from 3 communities, 0 below.
TEST(MatrixCorrFixedSide, FixedOnValuesGivesTheFullSideAgainstMissingPairs) {
  RandomTriangles t(20, 50, 17);
  OwnedMatrix<double> masked(t.n, t.n), constant(t.n, t.n), movingMissing(t.n, t.n);
  OwnedMatrix<float> fixedF(t.n, t.n);
  for (int i = 0; i < t.n; ++i)
    for (int j = i + 1; j < t.n; ++j) {
      masked[i][j] = i == 4 || j == 4 ? kMv : t.b[i][j];
      constant[i][j] = i == 6 ? kMv : 0.7;
      movingMissing[i][j] = i == 4 || j == 9 ? kMv : t.a[i][j];
      fixedF[i][j] = static_cast<float>(j == 4 ? kMv : t.b[i][j]);
    }
  const auto list = Shuffled(t.n, 9);
  MatrixCorrFixedSide onValues(t.n, t.b.get());
  FixedCommunityCorr community;
  for (double** fixed : {t.b.get(), masked.get(), constant.get()}) {
    onValues.FixValues(fixed);
    community.FixValues(t.n, fixed);
    MatrixCorrFixedSide full(t.n, fixed);
    EXPECT_EQ(onValues.FixedHasVariance(), full.FixedHasVariance());
    EXPECT_EQ(community.FixedHasVariance(), full.FixedHasVariance());
    bool ok1 = false, ok2 = true;
    EXPECT_EQ(onValues.Corr(movingMissing.get(), &ok1), full.Corr(movingMissing.get(), &ok2));
    EXPECT_EQ(ok1, ok2);
    EXPECT_EQ(community.Corr(movingMissing.get()), full.Corr(movingMissing.get()));
    EXPECT_EQ(onValues.Corr(movingMissing.get(), list.data()), full.Corr(movingMissing.get(), list.data()));
    for (double** moving : {t.a.get(), movingMissing.get()}) {
      const double plain = MatrixCorr(t.n, fixed, moving);
      EXPECT_EQ(onValues.TwoPassCorr(moving), plain);
      EXPECT_EQ(full.TwoPassCorr(moving), plain);
      EXPECT_EQ(community.PlainCorr(moving), plain);
    }
  }
  EXPECT_NE(MatrixCorr(t.n, constant.get(), t.a.get()), 0.0);  // the 0.7s' mean is not 0.7
  FixedCommunityCorr two;
  two.Fix(2, t.b.get());
  EXPECT_EQ(two.PlainCorr(t.a.get()), 0.0);
  onValues.FixValues(fixedF.get());
  MatrixCorrFixedSide fullF(t.n, fixedF.get());
  EXPECT_EQ(onValues.Corr(movingMissing.get()), fullF.Corr(movingMissing.get()));
  // The same side given a row at a time.
  for (double** fixed : {masked.get(), constant.get()}) {
    TriangleRows rows(t.n, fixed);
    MatrixCorrFixedSide fromRows(t.n);
    fromRows.FixRows(&rows);
    FixedCommunityCorr communityRows;
    communityRows.FixRows(t.n, &rows);
    MatrixCorrFixedSide full(t.n, fixed);
    EXPECT_EQ(fromRows.FixedHasVariance(), full.FixedHasVariance());
    EXPECT_EQ(fromRows.Corr(movingMissing.get()), full.Corr(movingMissing.get()));
    EXPECT_EQ(communityRows.Corr(movingMissing.get()), full.Corr(movingMissing.get()));
    EXPECT_EQ(fromRows.Corr(movingMissing.get(), list.data()), full.Corr(movingMissing.get(), list.data()));
    for (double** moving : {t.a.get(), movingMissing.get()})
      EXPECT_EQ(fromRows.TwoPassCorr(moving), MatrixCorr(t.n, fixed, moving));
  }
  // Fixed in full again: the one-pass form against a moving side without -999.
  onValues.Fix(t.b.get());
  MatrixCorrFixedSide fresh(t.n, t.b.get());
  EXPECT_EQ(onValues.Corr(t.a.get()), fresh.Corr(t.a.get()));
}

TEST(MatrixCorrFixedSide, SidesWithoutVarianceAreReported) {
  auto x = Upper<double>(5, kX), c = Upper<double>(5, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4});
  bool ok = true;
  MatrixCorrFixedSide fixedX(5, x.get());
  EXPECT_TRUE(fixedX.FixedHasVariance());
  EXPECT_EQ(fixedX.Corr(c.get(), &ok), 0);  // as MatrixCorr
  EXPECT_FALSE(ok);
  MatrixCorrFixedSide fixedC(5, c.get());
  EXPECT_FALSE(fixedC.FixedHasVariance());
  // Equal values whose mean is not representable (ten 0.7 average to
  // 0.7000000000000001) have no variance either: no correlation with noise.
  auto seven = Upper<double>(5, {0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7});
  MatrixCorrFixedSide fixedSeven(5, seven.get());
  EXPECT_FALSE(fixedSeven.FixedHasVariance());
  ok = true;
  EXPECT_EQ(fixedSeven.Corr(x.get(), &ok), 0);
  EXPECT_FALSE(ok);
  ok = true;
  EXPECT_EQ(fixedC.Corr(x.get(), &ok), 0);
  EXPECT_FALSE(ok);
  auto y = Upper<float>(5, kY);
  EXPECT_NEAR(fixedX.Corr(y.get(), &ok), 0.7841281421, 1e-10);
  EXPECT_TRUE(ok);
  MatrixCorrFixedSide one(1, x.get());
  EXPECT_EQ(one.Corr(x.get(), &ok), 0);
  EXPECT_FALSE(ok);
  // A list that is not a permutation of 1..n.
  for (std::vector<int> bad : {std::vector<int>{1, 2, 3, 4, 6}, std::vector<int>{1, 2, 2, 4, 5},
                               std::vector<int>{0, 2, 3, 4, 5}}) {
    ok = true;
    EXPECT_TRUE(std::isnan(fixedX.Corr(y.get(), bad.data(), &ok)));
    EXPECT_FALSE(ok);
  }
}

// A kept moving matrix gives the permuted form's values bit for bit: plain,
// with -999 in it, against a fixed side with -999, and for a bad list.
TEST(MatrixCorrFixedSide, KeptMovingSumsGiveThePermutedFormBitForBit) {
  for (int variant = 0; variant < 3; ++variant) {
    RandomTriangles t(31, 50, 13);
    if (variant == 1) t.a[2][7] = kMv;
    if (variant == 2) t.b[3][4] = kMv;
    MatrixCorrFixedSide fixed(t.n, t.b.get());
    const MatrixCorrFixedSide::KeptMoving kept = fixed.Keep(t.a.get());
    for (unsigned long seed : {1, 2, 3}) {
      auto list = Shuffled(t.n, seed);
      bool okKept = false, ok = true;
      EXPECT_EQ(fixed.Corr(kept, list.data(), &okKept), fixed.Corr(t.a.get(), list.data(), &ok)) << variant;
      EXPECT_EQ(okKept, ok) << variant;
    }
    auto bad = Shuffled(t.n, 4);
    bad[0] = bad[1];
    bool ok = true;
    EXPECT_TRUE(std::isnan(fixed.Corr(kept, bad.data(), &ok)));
    EXPECT_FALSE(ok);
  }
}

namespace {

// The rows of a stored matrix, handed out one at a time into a row whose
// other entries hold NaN (a pass that read them would give NaN); the rows
// asked for are recorded.
class StoredRows final : public MovingRows {
 public:
  StoredRows(int n, double** m) : n_(n), m_(m) {}
  void Row(int a, double* row) override {
    for (int b = 0; b < n_; ++b) row[b] = b > a ? m_[a][b] : NAN;
    asked.push_back(a);
  }
  std::vector<int> asked;

 private:
  int n_;
  double** m_;
};

// Whether `asked` is whole passes over rows 0 .. n - 2 in order (a pass may
// stop early, as the search for the first pair the fixed side takes does),
// each row formed once a pass.
bool InPasses(const std::vector<int>& asked) {
  for (std::size_t k = 1; k < asked.size(); ++k)
    if (asked[k] != asked[k - 1] + 1 && asked[k] != 0) return false;
  return !asked.empty() && asked[0] == 0;
}

}  // namespace

// A moving matrix given a row at a time gives what the stored one gives, bit
// for bit, and whether it is computable: plain, with -999 in it (the
// two-pass fallback asks for the rows again), against a fixed side with
// -999 (its first pair too), without variance, and for 2 and 1 communities.
TEST(MatrixCorrFixedSide, RowsFormedOnDemandGiveTheStoredMatrixBitForBit) {
  const struct {
    const char* name;
    int n;
    int movingGaps, fixedGaps;
    bool constantMoving;
  } cases[] = {{"plain", 31, 0, 0, false},       {"moving -999", 31, 2, 0, false},
               {"fixed -999", 31, 0, 2, false},  {"both -999", 31, 1, 2, false},
               {"constant moving", 9, 0, 0, true}, {"three objects", 3, 0, 0, false},
               {"three, moving -999", 3, 1, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RandomTriangles t(c.n, 50, 23);
    if (c.constantMoving)
      for (int i = 0; i < c.n; ++i)
        for (int j = i + 1; j < c.n; ++j) t.a[i][j] = 4;
    if (c.movingGaps > 0) t.a[0][2] = kMv;
    if (c.movingGaps > 1) t.a[c.n - 3][c.n - 1] = kMv;
    // The fixed side lacks the first pair: the moving shift is a later one.
    if (c.fixedGaps > 0) t.b[0][1] = kMv;
    if (c.fixedGaps > 1) t.b[4][7] = kMv;
    const MatrixCorrFixedSide fixed(c.n, t.b.get());
    FixedCommunityCorr community;
    community.Fix(c.n, t.b.get());
    std::vector<double> row(static_cast<std::size_t>(c.n));
    bool okStored = false, okRows = true;
    const double stored = fixed.Corr(t.a.get(), &okStored);
    StoredRows rows(c.n, t.a.get());
    const double formed = fixed.Corr(rows, row.data(), &okRows);
    EXPECT_TRUE(std::isnan(stored) ? std::isnan(formed) : formed == stored) << formed << " " << stored;
    EXPECT_EQ(okRows, okStored);
    EXPECT_EQ(okRows, !c.constantMoving);
    EXPECT_TRUE(InPasses(rows.asked)) << ::testing::PrintToString(rows.asked);
    StoredRows again(c.n, t.a.get());
    EXPECT_EQ(community.Corr(again, row.data()), community.Corr(t.a.get()));
  }
  // Two communities: the agreement of the single pair; one: 0.
  auto x = Upper<double>(2, {3}), y = Upper<double>(2, {2});
  FixedCommunityCorr two;
  two.Fix(2, x.get());
  std::vector<double> row(2);
  StoredRows pair(2, y.get());
  bool ok = false;
  EXPECT_DOUBLE_EQ(two.Corr(pair, row.data(), &ok), 1 - 1.0 / 3);
  EXPECT_TRUE(ok);
  y[0][1] = kMv;
  StoredRows missing(2, y.get());
  EXPECT_EQ(two.Corr(missing, row.data(), &ok), 0);  // no agreement (the trait ranking's rule)
  FixedCommunityCorr one;
  one.Fix(1, x.get());
  StoredRows none(1, x.get());
  EXPECT_EQ(one.Corr(none, row.data(), &ok), 0);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(none.asked.empty());
}

// One fixed side read by several threads at once, each forming the inverse
// of its lists in storage of its own, gives what the object's own form
// gives, bit for bit (plain, and with -999 in the moving matrix).
TEST(MatrixCorrFixedSide, SharedByThreadsEachWithItsOwnInverse) {
  for (bool gap : {false, true}) {
    RandomTriangles t(37, 50, 17);
    if (gap) t.a[5][9] = kMv;
    MatrixCorrFixedSide own(t.n, t.b.get());
    const MatrixCorrFixedSide shared(t.n, t.b.get());
    const MatrixCorrFixedSide::KeptMoving kept = shared.Keep(t.a.get());
    constexpr int kThreads = 4, kLists = 6;
    std::vector<std::vector<int>> lists;
    std::vector<double> expected;
    for (int l = 0; l < kThreads * kLists; ++l) {
      lists.push_back(Shuffled(t.n, 100 + l));
      expected.push_back(own.Corr(kept, lists.back().data()));
    }
    std::vector<double> got(expected.size());
    std::vector<std::thread> threads;
    for (int w = 0; w < kThreads; ++w)
      threads.emplace_back([&, w] {
        std::vector<int> inverse(t.n);
        for (int l = w; l < kThreads * kLists; l += kThreads)
          got[l] = shared.Corr(kept, lists[l].data(), inverse.data());
      });
    for (std::thread& th : threads) th.join();
    for (std::size_t l = 0; l < got.size(); ++l) EXPECT_EQ(got[l], expected[l]) << "list " << l << " gap " << gap;
    std::vector<int> inverse(t.n);
    auto bad = Shuffled(t.n, 4);
    bad[0] = bad[1];
    bool ok = true;
    EXPECT_TRUE(std::isnan(shared.Corr(kept, bad.data(), inverse.data(), &ok)));
    EXPECT_FALSE(ok);
  }
}

// The shared-side form equals two (or three) MatrixCorr calls bit for bit,
// with and without a -999 pair, and for two objects.
TEST(MatrixComparison, SharedSideEqualsTwoMantelCorrelations) {
  for (int n : {2, 7}) {
    for (bool gap : {false, true}) {
      OwnedMatrix<double> a(n, n), b(n, n), c(n, n);
      for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
          a[i][j] = std::sin(i + 2.0 * j);
          b[i][j] = std::cos(3.0 * i - j) + 10;
          c[i][j] = 0.3 * a[i][j] + std::sin(7.0 * i * j);
        }
      if (gap) b[0][n - 1] = -999;
      double ac = 0, bc = 0, ab = 0;
      MatrixCorrSharedSide(n, a.get(), b.get(), c.get(), &ac, &bc);
      EXPECT_EQ(ac, MatrixCorr(n, a.get(), c.get())) << n << " " << gap;
      EXPECT_EQ(bc, MatrixCorr(n, b.get(), c.get())) << n << " " << gap;
      ac = bc = 0;
      MatrixCorrSharedSide(n, a.get(), b.get(), c.get(), &ac, &bc, &ab);
      EXPECT_EQ(ac, MatrixCorr(n, a.get(), c.get())) << n << " " << gap;
      EXPECT_EQ(bc, MatrixCorr(n, b.get(), c.get())) << n << " " << gap;
      EXPECT_EQ(ab, MatrixCorr(n, a.get(), b.get())) << n << " " << gap;
    }
  }
}

}  // namespace resemblance_matrix_comparison_test
