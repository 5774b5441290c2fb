// Sums of squares from dissimilarities. Reference values:
// tests/reference/groups_reference.R (vegan adonis2 for the sums of squares,
// lm residuals) and hand calculations on the four-object fixture
// d12 = 1, d34 = 2, d13 = 3, d14 = 4, d23 = 5, d24 = 6 (cells squared).
#include "groups/sums_of_squares.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "fixtures.hpp"

namespace groups_sums_of_squares_test {

using namespace gtest_groups;

namespace {

// This fixture holds four objects. d_ holds the distances and squared_ the same cells squared, for
// calls that take squared input. groups_ splits {1,2} from {3,4}, and all_ selects every object.
template <class T>
class SumsOfSquares : public ::testing::Test {
 protected:
  OwnedMatrix<T> d_ = FromUpper<T>(4, {1, 3, 4, 5, 6, 2});
  OwnedMatrix<T> squared_ = FromUpper<T>(4, {1, 9, 16, 25, 36, 4});
  const int groups_[4] = {1, 1, 2, 2};
  const int all_[4] = {1, 1, 1, 1};
};
TYPED_TEST_SUITE(SumsOfSquares, FloatAndDouble);

TYPED_TEST(SumsOfSquares, OneSet) {
  using T = TypeParam;
  // The total sum of squares is the sum of squared cells over n: (1 + 9 + 16 + 25 + 36 + 4) / 4 =
  // 22.75. The result is the same when squaring happens inside (false) or the input is already
  // squared (true).
  EXPECT_NEAR(SumSqDissim(4, this->d_.get(), false), 22.75, Tol<T>(22.75));
  EXPECT_NEAR(SumSqDissim(4, this->squared_.get(), true), 22.75, Tol<T>(22.75));
  // One object has no pairs, so the sum is exactly 0.
  EXPECT_EQ(SumSqDissim(1, this->d_.get(), false), T(0));
  const int mask[4] = {1, 1, 0, 2};  // 2 leaves the object out
  // Only objects 1 and 2 carry 1, giving d12² / 2 = 0.5.
  EXPECT_NEAR(WithinGrSqDissim(4, this->d_.get(), mask, false), 0.5, Tol<T>(1));
  const bool bmask[4] = {false, false, true, true};
  // Objects 3 and 4 give d34² / 2 = 4 / 2 = 2.
  EXPECT_NEAR(WithinGrSqDissim(4, this->d_.get(), bmask, false), 2, Tol<T>(2));
  const int none[4] = {0, 0, 0, 0}, single[4] = {0, 0, 1, 0};
  // An empty mask or a single object has no pairs and gives exactly 0.
  EXPECT_EQ(WithinGrSqDissim(4, this->d_.get(), none, false), 0);
  EXPECT_EQ(WithinGrSqDissim(4, this->d_.get(), single, false), 0);
}

TEST(SumsOfSquaresFloat, TotalInDouble) {
  auto d = FromUpper<float>(4, {1, 3, 4, 5, 6, 2});
  // With float cells, the total still comes back as exactly 22.75, a double.
  EXPECT_EQ(TotalSqDissim(4, d.get(), false), 22.75);
  EXPECT_EQ(TotalSqDissim(1, d.get(), false), 0);
  UpperToLowerMatrix(1, d.get());  // nothing for one object
  // Marking two lower cells with −1 shows that UpperToLowerMatrix overwrites them from the upper
  // triangle, while the diagonal stays 0.
  d[1][0] = d[2][0] = -1;
  UpperToLowerMatrix(4, d.get());
  EXPECT_EQ(d[1][0], 1);
  EXPECT_EQ(d[3][2], 2);
  EXPECT_EQ(d[0][0], 0);
}

TYPED_TEST(SumsOfSquares, BetweenGroups) {
  using T = TypeParam;
  T Qb = -1, Qt = -1;
  // The within-group sums are 0.5 + 2 = 2.5, so Qb = Qt − 2.5 = 22.75 − 2.5 = 20.25. The return
  // value equals Qb.
  EXPECT_NEAR(BetweenGrSqDissim(4, this->d_.get(), this->groups_, &Qb, &Qt, this->all_, false), 20.25,
              Tol<T>(20.25));
  EXPECT_NEAR(Qb, 20.25, Tol<T>(20.25));
  EXPECT_NEAR(Qt, 22.75, Tol<T>(22.75));
  const int one[4] = {7, 7, 7, 7}, own[4] = {4, 3, 2, 1}, none[4] = {0, 0, 0, 0}, three[4] = {1, 1, 1, 0};
  // One label for all objects leaves nothing between groups. One label per object leaves nothing
  // within, so Qb equals Qt.
  EXPECT_NEAR(BetweenGrSqDissim(4, this->d_.get(), one, &Qb, &Qt, this->all_, false), 0, Tol<T>(22.75));
  EXPECT_NEAR(BetweenGrSqDissim(4, this->d_.get(), own, &Qb, &Qt, this->all_, false), Qt, Tol<T>(22.75));
  // With no object selected, both the result and Qt are 0.
  EXPECT_EQ(BetweenGrSqDissim(4, this->d_.get(), this->groups_, &Qb, &Qt, none, false), T(0));
  EXPECT_EQ(Qt, T(0));
  // Object 4 not selected: Qt = (1 + 9 + 25) / 3, groups {1,2} and {3}.
  BetweenGrSqDissim(4, this->d_.get(), this->groups_, &Qb, &Qt, three, false);
  EXPECT_NEAR(Qt, 35 / 3.0, Tol<T>(12));
  // Within the groups, {1,2} adds 0.5 and the lone object 3 adds nothing, so Qb = 35/3 − 0.5.
  EXPECT_NEAR(Qb, 35 / 3.0 - 0.5, Tol<T>(12));
}

TYPED_TEST(SumsOfSquares, PairwiseAndContrasts) {
  using T = TypeParam;
  OwnedMatrix<T> out(2, 2);
  out[1][0] = T(-3);
  // The diagonal gets each group's within sum and the upper cell gets the pair's between sum. The
  // −3 in [1][0] shows the lower triangle is left alone.
  BetweenGrSSPairwise(4, this->d_.get(), out.get(), this->groups_, 2, false);
  EXPECT_NEAR(out[0][0], 0.5, Tol<T>(1));
  EXPECT_NEAR(out[1][1], 2, Tol<T>(2));
  EXPECT_NEAR(out[0][1], 20.25, Tol<T>(20.25));
  EXPECT_EQ(out[1][0], T(-3));
  OwnedMatrix<T> single(2, 2);
  const int ones[4] = {1, 1, 1, 1};
  // With one group, the diagonal cell holds the whole total, 22.75.
  BetweenGrSSPairwise(4, this->d_.get(), single.get(), ones, 1, false);
  EXPECT_NEAR(single[0][0], 22.75, Tol<T>(22.75));
  EXPECT_EQ(single[0][1], T(0));

  // Coefficients are indexed by group label, and these cases show that only their signs matter.
  // {0.5, −2} later gives the same 20.25 as {1, −1}, and {2, 3} gives 0. A 0 drops group 2,
  // leaving one group and a result of 0.
  const int opposed[2] = {1, -1}, same[2] = {2, 3}, half[2] = {1, 0};
  EXPECT_NEAR(GrContrastSqDissim(4, this->d_.get(), this->groups_, opposed, false), 20.25, Tol<T>(20.25));
  EXPECT_NEAR(GrContrastSqDissim(4, this->d_.get(), this->groups_, same, false), 0, Tol<T>(22.75));
  EXPECT_NEAR(GrContrastSqDissim(4, this->d_.get(), this->groups_, half, false), 0, Tol<T>(1));
  T within = -1;
  // GrContrastSS also returns the within sum of the groups in the contrast: 0.5 + 2 = 2.5.
  EXPECT_NEAR(GrContrastSS(4, this->d_.get(), this->groups_, opposed, false, &within), 20.25, Tol<T>(20.25));
  EXPECT_NEAR(within, 2.5, Tol<T>(2.5));
  // Labels must start at 1: a label 0 makes the call throw std::invalid_argument.
  const int zero[4] = {0, 1, 1, 1};
  EXPECT_THROW(GrContrastSqDissim(4, this->d_.get(), zero, opposed, false), std::invalid_argument);

  // In the mask form, masks[0] selects the objects of the whole contrast, and masks[1] and
  // masks[2] select its two sides. int and bool masks give the same 20.25, and w is a double
  // whatever T is.
  int m0[4] = {1, 1, 1, 1}, m1[4] = {1, 1, 0, 0}, m2[4] = {0, 0, 1, 1};
  int* masks[3] = {m0, m1, m2};
  bool b0[4] = {true, true, true, true}, b1[4] = {true, true, false, false}, b2[4] = {false, false, true, true};
  bool* bmasks[3] = {b0, b1, b2};
  double w = -1;
  EXPECT_NEAR(GrContrastSS(4, this->squared_.get(), masks, true, &w), 20.25, Tol<T>(20.25));
  EXPECT_NEAR(w, 2.5, Tol<T>(2.5));
  EXPECT_NEAR(GrContrastSS(4, this->d_.get(), bmasks, false, &w), 20.25, Tol<T>(20.25));
}

TEST(SumsOfSquaresDouble, ContrastWithFloatCoefficients) {
  auto d = FromUpper<double>(4, {1, 3, 4, 5, 6, 2});
  const int groups[4] = {1, 1, 2, 2};
  // Float coefficients work with a double matrix, and 0.5 and −2 give the same result as 1 and −1.
  const float coefficients[2] = {0.5f, -2.0f};
  double within = 0;
  EXPECT_DOUBLE_EQ(GrContrastSS(4, d.get(), groups, coefficients, false, &within), 20.25);
  EXPECT_DOUBLE_EQ(within, 2.5);
}

TYPED_TEST(SumsOfSquares, PartitionsWithContrastRows) {
  using T = TypeParam;
  const int groupLabels[2] = {1, 2};
  // Contrast row 0 sets group 1 against group 2. Row 1 keeps group 1 alone, so it has no between
  // part.
  auto coefficients = Matrix<float>({{1, -1}, {1, 0}});
  OwnedMatrix<double> out(2, 3);
  // Column 1 is marked −7 to show that neither routine writes it.
  for (int c = 0; c < 2; ++c) out[c][1] = -7;
  double Qb = 0, Qt = 0;
  // The last argument 1 asks for contrast rows. Each contrast's between sum goes to column 0, and
  // Qb and Qt are returned as well.
  GroupSqDissimZQ(4, this->d_.get(), 2, this->groups_, groupLabels, &Qb, &Qt, 2, coefficients.get(), out.get(), 1);
  EXPECT_NEAR(Qt, 22.75, Tol<T>(22.75));
  EXPECT_NEAR(Qb, 20.25, Tol<T>(20.25));
  EXPECT_NEAR(out[0][0], 20.25, Tol<T>(20.25));
  EXPECT_NEAR(out[1][0], 0, Tol<T>(1));
  // GroupSqDissimZQ2 writes each contrast's within sum to column 2: 0.5 + 2 = 2.5 for row 0, and
  // only group 1's 0.5 for row 1.
  GroupSqDissimZQ2(4, this->d_.get(), 2, this->groups_, groupLabels, &Qb, &Qt, 2, coefficients.get(), out.get(), 1);
  EXPECT_NEAR(out[0][2], 2.5, Tol<T>(2.5));
  EXPECT_NEAR(out[1][2], 0.5, Tol<T>(1));
  EXPECT_EQ(out[0][1], -7);
  out[0][0] = -9;
  GroupSqDissimZQ(4, this->d_.get(), 2, this->groups_, groupLabels, &Qb, &Qt, 2, coefficients.get(), out.get(), 2);
  EXPECT_EQ(out[0][0], -9);  // doContrasts 2: no contrast rows

  bool g1[4] = {true, true, false, false}, g2[4] = {false, false, true, true}, all[4] = {true, true, true, true};
  bool* groupMasks[2] = {g1, g2};
  bool* contrast[3] = {all, g1, g2};
  bool** contrastMasks[1] = {contrast};
  // In the mask form, each contrast lists the objects in it, then the objects on each side. The
  // true argument says squared_ already holds squared cells.
  GroupSqDissimZQ3(4, this->squared_.get(), true, 2, groupMasks, contrastMasks, &Qb, &Qt, 1, out.get(), true);
  EXPECT_NEAR(Qb, 20.25, Tol<T>(20.25));
  EXPECT_NEAR(out[0][0], 20.25, Tol<T>(20.25));
  EXPECT_NEAR(out[0][2], 2.5, Tol<T>(2.5));
  int i1[4] = {1, 1, 0, 0}, i2[4] = {0, 0, 1, 1}, iall[4] = {1, 1, 1, 1};
  int* igroups[2] = {i1, i2};
  int* icontrast[3] = {iall, i1, i2};
  int** icontrastMasks[1] = {icontrast};
  // The same call with int masks and raw distances (false) gives the same values.
  GroupSqDissimZQ3(4, this->d_.get(), false, 2, igroups, icontrastMasks, &Qb, &Qt, 1, out.get(), true);
  EXPECT_NEAR(Qt, 22.75, Tol<T>(22.75));
  EXPECT_NEAR(out[0][0], 20.25, Tol<T>(20.25));
}

// ---------------------------------------------------------------------------
// Analysis of variance by cells.

template <class T>
struct Anova {
  // The outputs start at −1 and missing starts at true, so each check shows that Manova wrote the
  // value.
  T Qcells = -1, Qw = -1, Qt = -1;
  // Q holds main effects on its diagonal and interactions above it. contrastQ takes one cell per
  // factor and contrast.
  OwnedMatrix<T> Q{3, 3}, contrastQ{3, 2};
  bool oneCell = false, missing = true;
};

// Squared Euclidean distances (isDissim) or scalar products of 2-D points.
template <class T>
OwnedMatrix<T> PointMatrix(const std::vector<double>& xy, bool squaredDistances) {
  // xy holds (x, y) pairs, so n is half its length. Both triangles and the diagonal are filled.
  const int n = static_cast<int>(xy.size() / 2);
  OwnedMatrix<T> m(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double dx = xy[2 * i] - xy[2 * j], dy = xy[2 * i + 1] - xy[2 * j + 1];
      // Dot products of the points give the scalar-product form that Manova reads when isDissim is
      // false.
      m[i][j] = static_cast<T>(squaredDistances ? dx * dx + dy * dy : xy[2 * i] * xy[2 * j] + xy[2 * i + 1] * xy[2 * j + 1]);
    }
  return m;
}

const std::vector<double> kPoints = {7, 0, -4, 7, -2, 1, -1, 8, -3, 7, -3, 1, 2, 6, 0, 1};

TYPED_TEST(SumsOfSquares, ManovaMatchesAdonis2OnABalancedDesign) {
  using T = TypeParam;
  // This is a 2 × 2 design with two points in each cell.
  std::vector<int> A = {1, 1, 1, 1, 2, 2, 2, 2}, B = {1, 2, 1, 2, 1, 2, 1, 2}, select(8, 1);
  int* factors[2] = {A.data(), B.data()};
  for (bool isDissim : {true, false}) {
    auto data = PointMatrix<T>(kPoints, isDissim);
    Anova<T> r;
    // Qcells = A + B + A:B = 2.125 + 19.125 + 86.125 = 107.375, and Qcells + Qw = 107.375 + 63.5 =
    // 170.875 = Qt, for both input forms.
    Manova(8, data.get(), 2, factors, select.data(), &r.Qcells, r.Q.get(), &r.Qw, &r.Qt, nullptr, nullptr, nullptr,
           isDissim, &r.oneCell, &r.missing);
    EXPECT_NEAR(r.Q[0][0], 2.125, Tol<T>(170));
    EXPECT_NEAR(r.Q[1][1], 19.125, Tol<T>(170));
    EXPECT_NEAR(r.Q[0][1], 86.125, Tol<T>(170));
    EXPECT_NEAR(r.Qw, 63.5, Tol<T>(170));
    EXPECT_NEAR(r.Qt, 170.875, Tol<T>(170));
    EXPECT_NEAR(r.Qcells, 2.125 + 19.125 + 86.125, Tol<T>(170));
    EXPECT_FALSE(r.oneCell);
    EXPECT_FALSE(r.missing);
  }
  // Without point 8 the factors are marginal: B alone gives adonis2(d ~ B),
  // 28.809524, where the sequential adonis2(d ~ A * B) gives 33.333333.
  auto seven = PointMatrix<T>(std::vector<double>(kPoints.begin(), kPoints.end() - 2), true);
  Anova<T> r;
  Manova(7, seven.get(), 2, factors, select.data(), &r.Qcells, r.Q.get(), &r.Qw, &r.Qt, nullptr, nullptr, nullptr,
         true, &r.oneCell, &r.missing);
  EXPECT_NEAR(r.Q[0][0], 3.809524, 1e-5);
  EXPECT_NEAR(r.Q[1][1], 28.809524, 1e-5);
  // Qcells adds A, then B after A, then the interaction: 3.809524 + 33.333333 + 65 = 102.142857.
  // With Qw = 59 this gives Qt = 161.142857.
  EXPECT_NEAR(r.Qcells, 3.809524 + 33.333333 + 65, 1e-4);
  EXPECT_NEAR(r.Qw, 59, 1e-4);
  EXPECT_NEAR(r.Qt, 161.142857, 1e-4);
}

TYPED_TEST(SumsOfSquares, ManovaOneFactorCellsAndContrasts) {
  using T = TypeParam;
  // Manova takes int* factors, hence the cast.
  int* factors[1] = {const_cast<int*>(this->groups_)};
  Anova<T> r;
  r.Q[0][1] = -5;
  const int nContrasts[1] = {1};
  int opposed[2] = {1, -1};
  // contrasts[factor][contrast] points to one coefficient per level, here {1, −1} for the single
  // contrast of factor 1.
  int* perFactor[1] = {opposed};
  int** contrasts[1] = {perFactor};
  const int three[4] = {1, 1, 1, 0};
  Manova(4, this->squared_.get(), 1, factors, three, &r.Qcells, r.Q.get(), &r.Qw, &r.Qt, nContrasts, contrasts,
         r.contrastQ.get(), true, &r.oneCell, &r.missing);
  EXPECT_NEAR(r.Q[0][0], 35 / 3.0 - 0.5, Tol<T>(12));  // over the selected objects
  EXPECT_NEAR(r.contrastQ[0][0], 20.25, Tol<T>(20.25));  // over all objects
  // With one factor the cells are the groups, so Qcells equals the main effect.
  EXPECT_EQ(r.Qcells, r.Q[0][0]);
  EXPECT_EQ(r.Q[0][1], T(-5));  // no interaction with one factor
  EXPECT_FALSE(r.missing);
  const int shifted[4] = {2, 2, 3, 3};  // contrasts need labels 1..levels
  int* bad[1] = {const_cast<int*>(shifted)};
  EXPECT_THROW(Manova(4, this->squared_.get(), 1, bad, this->all_, &r.Qcells, r.Q.get(), &r.Qw, &r.Qt, nContrasts,
                      contrasts, r.contrastQ.get(), true, &r.oneCell, &r.missing),
               std::invalid_argument);

  // Two factors with a missing combination: A = 1 1 2 2, B = 1 2 1 1.
  int a[4] = {1, 1, 2, 2}, b[4] = {1, 2, 1, 1};
  int* two[2] = {a, b};
  // No object has both A = 2 and B = 2, so one cell is empty and missing is set.
  Manova(4, this->squared_.get(), 2, two, this->all_, &r.Qcells, r.Q.get(), &r.Qw, &r.Qt, nullptr, nullptr, nullptr,
         true, &r.oneCell, &r.missing);
  EXPECT_TRUE(r.missing);
  EXPECT_FALSE(r.oneCell);
  // One object per cell: Qw = 0 and the first factor's interaction is 0.
  b[2] = 2;
  Manova(4, this->squared_.get(), 2, two, this->all_, &r.Qcells, r.Q.get(), &r.Qw, &r.Qt, nullptr, nullptr, nullptr,
         true, &r.oneCell, &r.missing);
  EXPECT_TRUE(r.oneCell);
  EXPECT_FALSE(r.missing);
  EXPECT_NEAR(r.Qw, 0, Tol<T>(22.75));
  EXPECT_EQ(r.Q[0][1], T(0));
  // ... and the permutation test does not count it.
  Anova<T> now;
  OwnedMatrix<T> obsQ(2, 2), count(2, 2);
  obsQ[0][1] = T(-1);
  T countCells = 0;
  // ManovaTest recomputes on the same data and compares the results with the observed values
  // passed in. These are r.Qcells for the cells and obsQ for the effects, whose interaction cell
  // is set to −1.
  ManovaTest(4, this->squared_.get(), 2, two, this->all_, &r.Qcells, &now.Qcells, &countCells, obsQ.get(),
             now.Q.get(), count.get(), &now.Qw, &now.Qt, nullptr, nullptr, nullptr, nullptr, nullptr, true,
             &now.oneCell, &now.missing);
  EXPECT_EQ(count[0][1], T(0));
  EXPECT_EQ(count[0][0], T(1));
}

TYPED_TEST(SumsOfSquares, ManovaTestCountsNegativeInteractionsAndNeverNaN) {
  using T = TypeParam;
  // Two identical factors: the interaction is 20.25 - 20.25 - 20.25 = -20.25 and stays.
  int* factors[2] = {const_cast<int*>(this->groups_), const_cast<int*>(this->groups_)};
  Anova<T> obs;
  Manova(4, this->squared_.get(), 2, factors, this->all_, &obs.Qcells, obs.Q.get(), &obs.Qw, &obs.Qt, nullptr,
         nullptr, nullptr, true, &obs.oneCell, &obs.missing);
  EXPECT_NEAR(obs.Q[0][1], -20.25, Tol<T>(20.25));
  Anova<T> now;
  OwnedMatrix<T> count(2, 2);
  T countCells = 0;
  // The test data equal the observed data, so each effect, the interaction and the cells are
  // reached once. The lower cell count[1][0] stays 0.
  ManovaTest(4, this->squared_.get(), 2, factors, this->all_, &obs.Qcells, &now.Qcells, &countCells, obs.Q.get(),
             now.Q.get(), count.get(), &now.Qw, &now.Qt, nullptr, nullptr, nullptr, nullptr, nullptr, true,
             &now.oneCell, &now.missing);
  EXPECT_EQ(count[0][1], T(1));  // a data set at -20.25 counts
  EXPECT_EQ(count[0][0], T(1));
  EXPECT_EQ(count[1][1], T(1));
  EXPECT_EQ(countCells, T(1));
  EXPECT_EQ(count[1][0], T(0));

  // The NaN replaces d13², the second upper cell.
  auto broken = FromUpper<T>(4, {1, std::numeric_limits<double>::quiet_NaN(), 16, 25, 36, 4});
  ManovaTest(4, broken.get(), 2, factors, this->all_, &obs.Qcells, &now.Qcells, &countCells, obs.Q.get(),
             now.Q.get(), count.get(), &now.Qw, &now.Qt, nullptr, nullptr, nullptr, nullptr, nullptr, true,
             &now.oneCell, &now.missing);
  EXPECT_TRUE(std::isnan(now.Q[0][1]));
  EXPECT_EQ(count[0][1], T(1));  // not a number: not computable, never counted
  EXPECT_EQ(countCells, T(1));

  T value = 2, reference = 2, counter = 0;
  // Of the two calls, 2 against 2 and 2 against 3, exactly one increments the counter.
  CompareLambda(&value, &reference, &counter);
  reference = 3;
  CompareLambda(&value, &reference, &counter);
  EXPECT_EQ(counter, T(1));
}

TYPED_TEST(SumsOfSquares, ResidualsMatchLinearModels) {
  using T = TypeParam;
  // data holds the eight points as rows of (x, y).
  OwnedMatrix<T> data(8, 2);
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 2; ++j) data[i][j] = static_cast<T>(kPoints[2 * i + j]);
  int A[8] = {1, 1, 1, 1, 2, 2, 2, 2}, B[8] = {1, 2, 1, 2, 1, 2, 1, 2}, C[8] = {1, 1, 2, 2, 1, 1, 2, 2};
  int* factors[3] = {A, B, C};
  int levels12[2] = {1, 2};
  // Every factor has the two levels 1 and 2.
  int* levels[3] = {levels12, levels12, levels12};
  const int nLevels[3] = {2, 2, 2};
  struct Case {
    int order;
    int which[3];
    double expected[16];
  };
  const Case cases[] = {
      {1, {1}, {7, -4, -4, 3, -2, -3, -1, 4, -2, 3.25, -2, -2.75, 3, 2.25, 1, -2.75}},  // resid(lm(y ~ A))
      {2, {1, 2}, {5.5, -3.625, -2.5, 2.625, -3.5, -2.625, 0.5, 3.625,                // resid(lm(y ~ A + B))
                   -3.5, 3.625, -0.5, -3.125, 1.5, 2.625, 2.5, -3.125}},
      {3, {1, 2, 3}, {6.25, -7.375, -1.75, -1.125, -3.25, -6.625, 0.75, -0.375,  // lm(y ~ A + B + C) minus
                      -2.75, -0.125, 0.25, -6.875, 1.75, -1.375, 2.75, -7.125}},  // the grand mean
  };
  // order matches the number of factors listed in which. Case 1 removes the A means: the A = 1
  // points average (0, 4), so point 1 (7, 0) becomes (7, −4).
  for (const Case& c : cases) {
    OwnedMatrix<T> res(8, 2);
    Residuals(8, 2, 3, factors, nLevels, levels, data.get(), res.get(), c.order, c.which);
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 2; ++j) EXPECT_NEAR(res[i][j], c.expected[2 * i + j], 1e-5) << c.order << " " << i;
  }
  OwnedMatrix<T> kept(8, 2);
  kept[0][0] = 42;
  const int which[3] = {1, 2, 3};
  // Orders 4 and 0 fall outside the three factors, and the output keeps the 42.
  Residuals(8, 2, 3, factors, nLevels, levels, data.get(), kept.get(), 4, which);
  Residuals(8, 2, 3, factors, nLevels, levels, data.get(), kept.get(), 0, which);
  EXPECT_EQ(kept[0][0], T(42));
  A[0] = 3;  // a label that is not a level: the row keeps what it held
  Residuals(8, 2, 3, factors, nLevels, levels, data.get(), kept.get(), 1, which);
  EXPECT_EQ(kept[0][0], T(42));
  // Factor 4 is not among the three, so the call throws std::invalid_argument.
  const int outside[1] = {4};
  EXPECT_THROW(Residuals(8, 2, 3, factors, nLevels, levels, data.get(), kept.get(), 1, outside),
               std::invalid_argument);
}

}  // namespace

}  // namespace groups_sums_of_squares_test
