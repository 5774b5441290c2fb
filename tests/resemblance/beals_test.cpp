// Beals smoothing and its permutation test. Reference values: tests/
// reference/resemblance2_beals.R (vegan's beals, types 3 and 0) and
// resemblance2_beals.py (numpy, from the definition, for the mode without an
// R twin and for missing cells); the 2 x 2 cases by hand.
#include "resemblance/beals.hpp"

#include <cmath>
#include <cstring>
#include <random>

#include "fixtures.hpp"
#include "numeric/random.hpp"
#include "resemblance/adjustments.hpp"

namespace resemblance_beals_test {

using namespace rtest;

namespace {

// The rows are 4 sites and the columns 6 species. LiteralSmoothing indexes X[site][species] the
// same way.
template <class T>
OwnedMatrix<T> Table() {
  return Matrix<T>({{3, 0, 1, 2, 0, 5}, {0, 2, 4, 0, 1, 1}, {1, 1, 0, 3, 0, 0}, {2, 0, 2, 1, 4, 0}});
}

using Rows = std::initializer_list<std::initializer_list<double>>;

// The expected smoothings S, one row per site. Include tables keep the target species' own term.
// Exclude tables drop it by zeroing M's diagonal and scaling by 1 - P[i][k], as LiteralSmoothing
// below shows.
const Rows kType3Include = {
    {0.872294372294, 0.264069264069, 0.863636363636, 0.872294372294, 0.274891774892, 0.716450216450},
    {0.501785714286, 0.581547619048, 0.916666666667, 0.501785714286, 0.741071428571, 0.673809523810},
    {0.866666666667, 0.533333333333, 0.600000000000, 0.866666666667, 0.300000000000, 0.433333333333},
    {0.784126984127, 0.308465608466, 0.907407407407, 0.784126984127, 0.727513227513, 0.395767195767}};
const Rows kType3Exclude = {
    {0.824404761905, 0.264069264069, 0.850000000000, 0.843915343915, 0.274891774892, 0.480158730159},
    {0.501785714286, 0.442063492063, 0.833333333333, 0.501785714286, 0.704081632653, 0.627210884354},
    {0.833333333333, 0.416666666667, 0.600000000000, 0.666666666667, 0.300000000000, 0.433333333333},
    {0.722448979592, 0.308465608466, 0.880952380952, 0.757142857143, 0.509523809524, 0.395767195767}};
const Rows kType0Include = {
    {0.791666666667, 0.375000000000, 0.833333333333, 0.791666666667, 0.458333333333, 0.583333333333},
    {0.541666666667, 0.583333333333, 0.875000000000, 0.541666666667, 0.666666666667, 0.666666666667},
    {0.833333333333, 0.555555555556, 0.611111111111, 0.833333333333, 0.388888888889, 0.388888888889},
    {0.791666666667, 0.375000000000, 0.833333333333, 0.791666666667, 0.583333333333, 0.458333333333}};
const Rows kType0Exclude = {
    {0.722222222222, 0.375000000000, 0.777777777778, 0.722222222222, 0.458333333333, 0.444444444444},
    {0.541666666667, 0.444444444444, 0.833333333333, 0.541666666667, 0.555555555556, 0.555555555556},
    {0.750000000000, 0.333333333333, 0.611111111111, 0.750000000000, 0.388888888889, 0.388888888889},
    {0.722222222222, 0.375000000000, 0.777777777778, 0.722222222222, 0.444444444444, 0.458333333333}};
const Rows kZInclude = {
    {0.230317378037, 0.043080355536, 0.146132822986, 0.187018720964, 0.079870078445, 0.313580644033},
    {0.121770988574, 0.134747652166, 0.319317294727, 0.099706077165, 0.172449761077, 0.152008226291},
    {0.203002070393, 0.090320910973, 0.153364389234, 0.250465838509, 0.099792960663, 0.203053830228},
    {0.18843459542, 0.060560548978, 0.235154466979, 0.132443208174, 0.256840886207, 0.126566294243}};
const Rows kZExclude = {
    {0.290087632275, 0.046268923702, 0.145238095238, 0.194100555372, 0.092365391905, 0.304365575707},
    {0.144155092593, 0.114029919628, 0.443108974359, 0.112839291625, 0.172321026397, 0.132298546007},
    {0.248214285714, 0.056871035941, 0.208791208791, 0.205555555556, 0.111528822055, 0.260890029953},
    {0.208919123205, 0.066499340128, 0.268707482993, 0.12865497076, 0.183673469388, 0.160962466313}};
const Rows kMissingInclude = {
    {0.924242424242, 0.212121212121, 0.787878787879, 0.924242424242, 0.257575757576, 0.681818181818},
    {0.575, 0.591666666667, 0.408333333333, 0.575, 0.625, 0.633333333333},
    {0.866666666667, 0.533333333333, 0.466666666667, 0.866666666667, 0.3, 0.433333333333},
    {0.911111111111, 0.181481481481, 0.818518518519, 0.911111111111, 0.685185185185, 0.311111111111}};
const Rows kMissingExclude = {
    {0.895833333333, 0.212121212121, 0.766666666667, 0.907407407407, 0.257575757576, 0.416666666667},
    {0.575, 0.183333333333, 0.408333333333, 0.575, 0.5, 0.511111111111},
    {0.833333333333, 0.416666666667, 0.466666666667, 0.666666666667, 0.3, 0.433333333333},
    {0.885714285714, 0.181481481481, 0.766666666667, 0.9, 0.433333333333, 0.311111111111}};

}  // namespace

template <class T>
class BealsTwins : public ::testing::Test {};
TYPED_TEST_SUITE(BealsTwins, FloatAndDouble);

TYPED_TEST(BealsTwins, SmoothingsMatchVeganAndTheDefinition) {
  using T = TypeParam;
  // A float run needs a looser tolerance than a double run.
  const double tol = sizeof(T) == sizeof(float) ? 2e-6 : 1e-11;
  auto x = Table<T>();
  auto pa = Filled<T>(4, 6, 0);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 6; ++k) pa[i][k] = x[i][k] > 0 ? 1 : 0;
  struct Case {
    T** data;
    bool include;
    int mode;
    bool flag;
    const Rows* expected;
  };
  // On 0/1 data, mode 1 adds xa = 1 exactly when both species are present, which is what mode 0
  // counts. That is why both modes share the Type0 expectations.
  const Case cases[] = {
      {x.get(), true, 1, false, &kType3Include}, {x.get(), false, 1, false, &kType3Exclude},
      {pa.get(), true, 0, false, &kType0Include}, {pa.get(), false, 0, false, &kType0Exclude},
      {pa.get(), true, 1, false, &kType0Include}, {pa.get(), false, 1, false, &kType0Exclude},
      {x.get(), true, 2, true, &kZInclude},       {x.get(), false, 2, true, &kZExclude},
  };
  for (const Case& c : cases) {
    // Prefilling with 42 ensures every expected cell must actually be written.
    auto s = Filled<T>(4, 6, 42);
    BealsSmoothing(4, 6, c.data, c.data, s.get(), c.include, c.mode, c.flag);
    ExpectMatrix(s.get(), *c.expected, tol);
  }
  // The six-argument form is mode 1 without normalisation, and the matrices
  // may be one and the same.
  auto same = Table<T>();
  BealsSmoothing(4, 6, same.get(), same.get(), same.get(), false);
  ExpectMatrix(same.get(), kType3Exclude, tol);
}

TYPED_TEST(BealsTwins, MissingCellsAreLeftOutOfEveryTerm) {
  using T = TypeParam;
  const double tol = sizeof(T) == sizeof(float) ? 2e-6 : 1e-11;
  auto x = Table<T>();
  // One cell, site 1 species 2, becomes missing. It must be left out of M's counts and out of that
  // site's row shares.
  x[1][2] = static_cast<T>(kMv);
  auto s = Filled<T>(4, 6, 42);
  BealsSmoothing(4, 6, x.get(), x.get(), s.get(), true, 1, false);
  ExpectMatrix(s.get(), kMissingInclude, tol);
  BealsSmoothing(4, 6, x.get(), x.get(), s.get(), false, 1, false);
  ExpectMatrix(s.get(), kMissingExclude, tol);
}

TYPED_TEST(BealsTwins, HandCases) {
  using T = TypeParam;
  auto x = Matrix<T>({{1, 0}, {1, 1}});
  auto m = Filled<T>(2, 2, 42);
  // In mode 0, M[a][b] counts sites holding both a and b, divided by the sites holding a. The
  // counts here are [[2, 1], [1, 1]], which scale to [[1, 0.5], [1, 1]].
  ConditionalProb(2, 2, x.get(), m.get(), 0, false);
  ExpectMatrix(m.get(), {{1, 0.5}, {1, 1}});
  auto s = Filled<T>(2, 2, 42);
  // P is x as row shares: site 0 is {1, 0} and site 1 is {0.5, 0.5}. So S row 1 = 0.5 * [1, 0.5] +
  // 0.5 * [1, 1] = [1, 0.75].
  BealsSmoothing(2, 2, x.get(), x.get(), s.get(), true, 0, false);
  ExpectMatrix(s.get(), {{1, 0.5}, {1, 0.75}});
  // With the diagonal zeroed, site 0's own species 0 (share 1) gives 0. Site 1, species 0, divides
  // by 1 - 0.5: (0.5 / 0.5) * M[1][0] = 1.
  BealsSmoothing(2, 2, x.get(), x.get(), s.get(), false, 0, false);
  ExpectMatrix(s.get(), {{0, 0.5}, {1, 0.5}});
  // Another mode: M is the identity and S the relative composition.
  auto y = Matrix<T>({{1, 3}, {2, 2}});
  ConditionalProb(2, 2, y.get(), m.get(), 3, false);
  ExpectMatrix(m.get(), {{1, 0}, {0, 1}});
  BealsSmoothing(2, 2, y.get(), y.get(), s.get(), true, 3, false);
  ExpectMatrix(s.get(), {{0.25, 0.75}, {0.5, 0.5}});
  // A species that never occurs: its row is not divided, its diagonal is 1.
  auto z = Matrix<T>({{2, 0}, {3, 0}});
  ConditionalProb(2, 2, z.get(), m.get());
  ExpectMatrix(m.get(), {{1, 0}, {0, 1}});
  ConditionalProb(2, 2, z.get(), m.get(), 2, true);
  ExpectMatrix(m.get(), {{1, 0}, {0, 0}});
}

TYPED_TEST(BealsTwins, PermutationTest) {
  using T = TypeParam;
  auto x = Table<T>();
  double r[6], prob[6];
  // With one iteration every probability comes out as 1. r[0] takes the Type3 Exclude smoothings
  // of column 0: the mean at sites where species 0 is present, minus the mean where it is absent.
  BealsTest(4, 6, 1, x.get(), r, prob);
  // Species 0: present at sites 0, 2, 3 (smoothing without target 0.824..,
  // 0.833.., 0.722..) against site 1 (0.5018).
  EXPECT_NEAR(r[0], (0.824404761905 + 0.833333333333 + 0.722448979592) / 3 - 0.501785714286, 1e-6);
  for (double p : prob) EXPECT_EQ(p, 1);
  // A species present everywhere has an empty second group: NaN, and so its
  // probability (not 1 / nIter).
  auto all = Matrix<T>({{1, 2, 0}, {3, 1, 1}, {2, 2, 4}});
  InitRndNumberGenerator(7);
  BealsTest(3, 3, 50, all.get(), r, prob);
  EXPECT_TRUE(std::isnan(r[0]));
  EXPECT_TRUE(std::isnan(prob[0]));
  EXPECT_TRUE(std::isnan(prob[1]));
  // Species 2 is absent from site 0: both groups exist.
  EXPECT_FALSE(std::isnan(r[2]));
  // With 50 iterations, a probability must lie between 1 / 50 and 1.
  EXPECT_GE(prob[2], 1.0 / 50);
  EXPECT_LE(prob[2], 1.0);
  // The same seed gives the same probabilities.
  double again[3];
  InitRndNumberGenerator(7);
  BealsTest(3, 3, 50, all.get(), r, again);
  EXPECT_EQ(again[2], prob[2]);
  // x was read twice by BealsTest, and its first cell is still 3.
  EXPECT_EQ(x[0][0], 3);  // data unchanged
}

// Beals smoothing summed literally over every OTU, zeros included: the bits
// the routine must give.
template <class T>
void LiteralSmoothing(int n, int p, T** X, T** S, bool include, int mode, bool flag) {
  // M collects, for each species pair over the sites where neither cell is missing, a value that
  // depends on mode. Mode 0 counts joint presences, mode 1 adds a's abundance wherever b is
  // present, and mode 2 adds the product. Outside mode 2, each row is then divided by its diagonal
  // and the diagonal set to 1.
  OwnedMatrix<T> M(p, p), P(n, p);
  for (int a = 0; a < p; ++a)
    for (int b = 0; b < p; ++b) M[a][b] = 0;
  for (int s = 0; s < n; ++s)
    for (int a = 0; a < p; ++a)
      for (int b = 0; b < p; ++b) {
        const T xa = X[s][a], xb = X[s][b];
        if (xa == static_cast<T>(kMv) || xb == static_cast<T>(kMv)) continue;
        if (mode == 0 && xa > 0 && xb > 0) M[a][b] += 1;
        if (mode == 1 && xb > 0) M[a][b] += xa;
        if (mode == 2) M[a][b] += xa * xb;
      }
  if (mode != 2)
    for (int a = 0; a < p; ++a) {
      const T diag = M[a][a];
      for (int b = 0; b < p; ++b)
        if (b != a && diag > 0) M[a][b] /= diag;
      M[a][a] = 1;
    }
  if (flag) UnitSumRowsAdjMV(p, p, M.get(), M.get());
  // P holds the site rows as shares of their non-missing totals, and missing cells stay -999.
  UnitSumRowsAdjMV(n, p, P.get(), X);
  if (!include) {
    for (int k = 0; k < p; ++k) M[k][k] = 0;
    if (flag)
      for (int j = 0; j < p; ++j)
        for (int k = 0; k < p; ++k) M[j][k] = M[j][k] / (1 - M[j][k]);
  }
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < p; ++k) {
      T sum = 0;
      if (include) {
        for (int j = 0; j < p; ++j)
          if (P[i][j] != static_cast<T>(kMv) && M[j][k] != static_cast<T>(kMv)) sum = sum + P[i][j] * M[j][k];
      } else if (P[i][k] == 1) {
        sum = 0;
      } else {
        // A missing target cell divides by 1, and the missing shares of other species drop out of
        // the sum.
        const T div = P[i][k] == static_cast<T>(kMv) ? T(1) : 1 - P[i][k];
        for (int j = 0; j < p; ++j)
          if (P[i][j] != static_cast<T>(kMv)) sum += (P[i][j] / div) * M[j][k];
      }
      S[i][k] = sum;
    }
}

// The smoothing visits the non-zero abundances only; every cell keeps the
// bits of the sums over every OTU, for each mode, with and without the
// target and the normalisation, with zeros of either sign and missing cells,
// and where a site holds an abundance that is not finite (its zero terms are
// NaN then and must stay in).
TYPED_TEST(BealsTwins, SumsOverNonZeroAbundancesKeepTheBitsOfEverySum) {
  using T = TypeParam;
  const int n = 30, p = 70;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> uniform(0, 1);
  OwnedMatrix<T> x(n, p);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < p; ++k) {
      const double u = uniform(rng);
      // Below 0.4 a cell is +0.0, up to 0.75 it is -0.0, up to 0.77 it is missing, and otherwise
      // it is an abundance in 1..9. About three quarters of the table is therefore zeros of either
      // sign.
      x[i][k] = static_cast<T>(u < 0.75 ? (u < 0.4 ? 0.0 : -0.0) : (u < 0.77 ? kMv : 1 + 8 * uniform(rng)));
    }
  struct Case {
    const char* name;
    int site, otu;  // a cell set to value (site -1: none)
    double value;
  } cases[] = {{"sparse", -1, 0, 0}, {"infinite abundance", 4, 9, INFINITY}, {"NaN abundance", 7, 2, NAN}};
  for (const Case& c : cases)
    for (int mode : {0, 1, 2})
      for (bool include : {true, false})
        for (bool flag : {false, true}) {
          OwnedMatrix<T> y(n, p), got(n, p), expected(n, p);
          for (int i = 0; i < n; ++i)
            for (int k = 0; k < p; ++k) y[i][k] = x[i][k];
          // One cell per case becomes infinite or NaN, so 0 times it gives NaN in the zero terms
          // of that site.
          if (c.site >= 0) y[c.site][c.otu] = static_cast<T>(c.value);
          LiteralSmoothing(n, p, y.get(), expected.get(), include, mode, flag);
          BealsSmoothing(n, p, y.get(), y.get(), got.get(), include, mode, flag);
          int differ = 0;
          for (int i = 0; i < n; ++i)
            for (int k = 0; k < p; ++k) {
              const T a = got[i][k], b = expected[i][k];
              // memcmp compares bits, so +0.0 and -0.0 count as different. Two NaNs count as equal
              // whatever their bits.
              differ += std::memcmp(&a, &b, sizeof a) != 0 && !(std::isnan(a) && std::isnan(b));
            }
          EXPECT_EQ(differ, 0) << c.name << " mode " << mode << " include " << include << " flag " << flag;
        }
}

}  // namespace resemblance_beals_test
