// Gower similarity. Reference values: tests/reference/resemblance_gower.R
// (cluster::daisy, which returns 1 - s; ordinal traits passed as midranks) and
// hand calculations noted per case.
#include "resemblance/gower.hpp"

#include <cmath>
#include <vector>

#include "fixtures.hpp"

namespace resemblance_gower_test {

using namespace rtest;

namespace {

using Rows = std::initializer_list<std::initializer_list<double>>;

// Fixture 1: quantitative (1,3,5), nominal (1,1,2), binary (0,0,1).
int kTypes1[] = {3, 2, 1};
// Rows are objects and columns are traits in the order of kTypes1, so codes 3, 2 and 1 are the
// quantitative, nominal and binary traits named above.
const Rows kData1 = {{1, 1, 0}, {3, 1, 0}, {5, 2, 1}};

// Fixture 2: binary, nominal, quantitative, ordinal, quantitative with gaps.
int kTypes2[] = {1, 2, 3, 4, 3};
// Objects 1 and 4 lack the last quantitative trait. The ordinal column, 1, 2, 2, 3, 3, 3, is
// ranked by the option members to the midranks 1, 2.5, 2.5, 5, 5, 5.
const Rows kData2 = {{1, 1, 2, 1, 10},   {0, 2, 3.5, 2, kMv}, {1, 1, 7, 2, 14},
                     {1, 3, 1, 3, 18},   {0, 2, 4, 3, kMv},   {0, 1, 5.5, 3, 11}};
// Option 1 scores a binary 0-0 pair as agreement. For objects 1 and 4: nominal 1, quantitative 1 -
// 0.5/6 = 0.916667 and ordinal 1 - 2.5/4 = 0.375 give (1 + 1 + 0.916667 + 0.375) / 4 = 0.822917.
const Rows kOpt1 = {{1.000000, 0.343750, 0.658333, 0.366667, 0.166667, 0.458333},
                    {0.343750, 1.000000, 0.354167, 0.239583, 0.822917, 0.510417},
                    {0.658333, 0.354167, 1.000000, 0.375000, 0.218750, 0.550000},
                    {0.366667, 0.239583, 0.375000, 1.000000, 0.375000, 0.275000},
                    {0.166667, 0.822917, 0.218750, 0.375000, 1.000000, 0.687500},
                    {0.458333, 0.510417, 0.550000, 0.275000, 0.687500, 1.000000}};
// Option 0 leaves a binary 0-0 pair out, so only the pairs among objects 1, 4 and 5 differ from
// kOpt1. For objects 1 and 4 the value is (1 + 0.916667 + 0.375) / 3 = 0.763889.
const Rows kOpt0 = {{1.000000, 0.343750, 0.658333, 0.366667, 0.166667, 0.458333},
                    {0.343750, 1.000000, 0.354167, 0.239583, 0.763889, 0.347222},
                    {0.658333, 0.354167, 1.000000, 0.375000, 0.218750, 0.550000},
                    {0.366667, 0.239583, 0.375000, 1.000000, 0.375000, 0.275000},
                    {0.166667, 0.763889, 0.218750, 0.375000, 1.000000, 0.583333},
                    {0.458333, 0.347222, 0.550000, 0.275000, 0.583333, 1.000000}};
// One weight per trait of kTypes2, in column order.
float kWeights2[] = {1, 2, 0.5, 1, 3};
const Rows kOpt1Weighted = {{1.000000, 0.222222, 0.694444, 0.188889, 0.074074, 0.644444},
                            {0.222222, 1.000000, 0.268519, 0.148148, 0.851852, 0.379630},
                            {0.694444, 0.268519, 1.000000, 0.383333, 0.138889, 0.616667},
                            {0.188889, 0.148148, 0.383333, 1.000000, 0.277778, 0.200000},
                            {0.074074, 0.851852, 0.138889, 0.277778, 1.000000, 0.527778},
                            {0.644444, 0.379630, 0.616667, 0.200000, 0.527778, 1.000000}};
const double kDaisyTol = 1e-6;  // daisy values printed to 6 decimals

}  // namespace

template <class P>
class GowerOptTwins : public ::testing::Test {};
TYPED_TEST_SUITE(GowerOptTwins, MixedPrecisions);

// Each case builds a fresh copy of kData2, because the member ranks the ordinal column in place.
TYPED_TEST(GowerOptTwins, MatchesDaisyAndRanksOrdinalTraitsInPlace) {
  using X = typename TypeParam::XT;
  using S = typename TypeParam::RT;
  struct Case {
    int opt;
    float* weights;
    const Rows* expected;
  } cases[] = {{1, nullptr, &kOpt1}, {0, nullptr, &kOpt0}, {1, kWeights2, &kOpt1Weighted}, {2, nullptr, &kOpt1}};
  for (const Case& c : cases) {
    auto x = Matrix<X>(kData2);
    auto s = Filled<S>(6, 6, 0);
    float range[5] = {99, 99, 99, 99, 99};  // never read nor written
    // x is changed in place: its ordinal column is replaced by midranks, which the loop below
    // checks.
    GowerMVOpt(6, 5, kTypes2, x.get(), s.get(), range, c.weights, c.opt);
    ExpectMatrix(s.get(), *c.expected, kDaisyTol);
    for (float r : range) EXPECT_EQ(r, 99.0f);
    // The values 2 and 3 occupy ranks 2 to 3 and 4 to 6, which average to 2.5 and 5.
    const double midranks[] = {1, 2.5, 2.5, 5, 5, 5};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(x[i][3], X(midranks[i]));
    GowerMVOpt(6, 5, kTypes2, x.get(), s.get(), nullptr, c.weights, c.opt);  // ranks of ranks: no change
    ExpectMatrix(s.get(), *c.expected, kDaisyTol);
  }
}

// A pair that no trait can compare keeps what its upper cell held before the call, and that value
// is written to both halves.
TYPED_TEST(GowerOptTwins, UncomparablePairsKeepTheirUpperCell) {
  using X = typename TypeParam::XT;
  using S = typename TypeParam::RT;
  int types[] = {3, 1};
  auto x = Matrix<X>({{kMv, 0}, {5, 0}, {5, 1}});
  auto s = Filled<S>(3, 3, 0.3);
  // The lower cell is made to differ from the upper one, so the result shows which of the two is
  // kept and mirrored.
  s[1][0] = 0.9;
  GowerMVOpt(3, 2, types, x.get(), s.get(), nullptr, nullptr, 0);
  // (0,1): quantitative missing, binary 0-0 not compared: keeps 0.3 both ways.
  // (0,2): binary 0 against 1 only: 0. (1,2): quantitative range 0 scores 1, binary 0.
  ExpectMatrix(s.get(), {{1, 0.3, 0}, {0.3, 1, 0.5}, {0, 0.5, 1}}, 1e-7);
}

template <class S>
class GowerTwins : public ::testing::Test {};
TYPED_TEST_SUITE(GowerTwins, FloatAndDouble);

TYPED_TEST(GowerTwins, WholeSimilarityMatchesDaisy) {
  using S = TypeParam;
  auto x = Matrix<float>(kData1);
  auto s = Filled<S>(3, 3, 0);
  // Gower and GowerMV leave out the binary 0-0 of objects 0 and 1, giving (1 - 2/4 + 1) / 2 =
  // 0.75. Objects 1 and 2 score 0.5, 0 and 0 over three traits, which is 0.166667.
  Gower(3, 3, kTypes1, x.get(), s.get(), nullptr, nullptr);
  ExpectMatrix(s.get(), {{1, 0.75, 0}, {0.75, 1, 0.166667}, {0, 0.166667, 1}}, kDaisyTol);
  GowerMV(3, 3, kTypes1, x.get(), s.get(), nullptr, nullptr);
  ExpectMatrix(s.get(), {{1, 0.75, 0}, {0.75, 1, 0.166667}, {0, 0.166667, 1}}, kDaisyTol);
  // Option 1 counts that 0-0 pair, giving (0.5 + 1 + 1) / 3 = 0.833333.
  GowerMVOpt(3, 3, kTypes1, x.get(), s.get(), nullptr, nullptr, 1);
  ExpectMatrix(s.get(), {{1, 0.833333, 0}, {0.833333, 1, 0.166667}, {0, 0.166667, 1}}, kDaisyTol);
  float w[] = {2, 1, 1};
  // With weight 2 on the quantitative trait, objects 0 and 1 give (2 * 0.5 + 1 + 1) / 4 = 0.75,
  // and objects 1 and 2 give 2 * 0.5 / 4 = 0.25.
  GowerMVOpt(3, 3, kTypes1, x.get(), s.get(), nullptr, w, 1);
  ExpectMatrix(s.get(), {{1, 0.75, 0}, {0.75, 1, 0.25}, {0, 0.25, 1}}, kDaisyTol);

  // GowerMV skips -999 and ignores the ordinal trait.
  auto x2 = Matrix<float>(kData2);
  auto s2 = Filled<S>(6, 6, 0);
  GowerMV(6, 5, kTypes2, x2.get(), s2.get(), nullptr, nullptr);
  ExpectMatrix(s2.get(),
               {{1.000000, 0.250000, 0.666667, 0.458333, 0.222222, 0.572917},
                {0.250000, 1.000000, 0.138889, 0.194444, 0.958333, 0.333333},
                {0.666667, 0.138889, 1.000000, 0.375000, 0.166667, 0.593750},
                {0.458333, 0.194444, 0.375000, 1.000000, 0.166667, 0.093750},
                {0.222222, 0.958333, 0.166667, 0.166667, 1.000000, 0.375000},
                {0.572917, 0.333333, 0.593750, 0.093750, 0.375000, 1.000000}},
               kDaisyTol);
  // The ordinal column keeps its raw value under GowerMV.
  EXPECT_EQ(x2[1][3], 2.0f);  // not ranked
}

TYPED_TEST(GowerTwins, CallerRangesAndMissingValues) {
  using S = TypeParam;
  auto x = Matrix<float>(kData1);
  auto s = Filled<S>(3, 3, 0);
  float range[] = {8, 0, 0};  // used as given: 1 - 2/8 on the quantitative trait
  Gower(3, 3, kTypes1, x.get(), s.get(), range, nullptr);
  ExpectValue(s[0][1], (0.75 + 1) / 2);
  GowerMV(3, 3, kTypes1, x.get(), s.get(), range, nullptr);
  // The lower cell is read here, so GowerMV fills both halves of the matrix.
  ExpectValue(s[1][0], (0.75 + 1) / 2);

  int nominal[] = {2};
  auto m = Matrix<float>({{kMv}, {kMv}});
  auto t = Filled<S>(2, 2, 0.3);
  Gower(2, 1, nominal, m.get(), t.get(), nullptr, nullptr);  // -999 equals -999
  ExpectMatrix(t.get(), {{1, 1}, {1, 1}});
  // The cell is reset because Gower wrote 1 there. GowerMV then keeps this upper value and mirrors
  // it.
  t[0][1] = static_cast<S>(0.3);
  GowerMV(2, 1, nominal, m.get(), t.get(), nullptr, nullptr);  // nothing to compare
  ExpectMatrix(t.get(), {{1, 0.3}, {0.3, 1}});
}

// The partial matrices carry the weight: summed over the traits and divided
// by the weights of the traits that compared, they give the whole Gower
// similarity.
TEST(GowerPartial, PartialsAddUpToTheWeightedSimilarity) {
  struct Case {
    int opt;
    float* weights;
    const Rows* expected;
  } cases[] = {{1, kWeights2, &kOpt1Weighted}, {0, nullptr, &kOpt0}};
  for (const Case& c : cases) {
    auto x = Matrix<float>(kData2);
    // Each trait gets its own n x n matrix of weighted scores, computed from that trait's column
    // alone.
    std::vector<OwnedMatrix<double>> partial;
    for (int j = 0; j < 5; ++j) {
      std::vector<float> col(6);
      for (int i = 0; i < 6; ++i) col[i] = x[i][j];
      partial.emplace_back(6, 6);
      // Range 0 lets the member take the range from the column. Weight 1 is used where no weights
      // are given.
      GowerMVPartial_dAbsences(6, kTypes2[j], col.data(), partial.back().get(), 0, c.weights ? c.weights[j] : 1,
                               c.opt);
    }
    auto s = Filled<double>(6, 6, 0);
    for (int i = 0; i < 6; ++i)
      for (int k = 0; k < 6; ++k) {
        double num = 0, den = 0;
        for (int j = 0; j < 5; ++j)
          if (partial[j][i][k] != -999) {
            num += partial[j][i][k];
            den += c.weights ? c.weights[j] : 1;
          }
        // Every pair shares the complete nominal trait, so den is never 0 here.
        s[i][k] = num / den;
      }
    ExpectMatrix(s.get(), *c.expected, kDaisyTol);
  }
}

TEST(GowerPartial, EdgeValues) {
  float bin[] = {1, 0, kMv, 0};
  auto s = Filled<float>(4, 4, 5);
  // For a binary trait with weight 2 and option 0: a 1-1 pair scores the weight and 1-0 scores 0,
  // while 0-0 or any -999 gives -999. Every cell is overwritten; none keeps the 5.
  GowerMVPartial_dAbsences(4, 1, bin, s.get(), 0, 2, 0);
  ExpectMatrix(s.get(), {{2, 0, kMv, 0}, {0, kMv, kMv, kMv}, {kMv, kMv, kMv, kMv}, {0, kMv, kMv, kMv}});
  // Option 1 scores the 0-0 pairs (1,1), (1,3) and (3,3) as 1.
  GowerMVPartial_dAbsences(4, 1, bin, s.get(), 0, -2, 1);  // negative weight counts as 1
  ExpectMatrix(s.get(), {{1, 0, kMv, 0}, {0, 1, kMv, 1}, {kMv, kMv, kMv, kMv}, {0, 1, kMv, 1}});
  GowerMVPartial_dAbsences(4, 1, bin, s.get(), 0, 1, 2);  // an unknown binary option
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(s[i][k], -999.0f);
  GowerMVPartial(4, 1, bin, s.get(), 0, 1);  // as option 0
  ExpectMatrix(s.get(), {{1, 0, kMv, 0}, {0, kMv, kMv, kMv}, {kMv, kMv, kMv, kMv}, {0, kMv, kMv, kMv}});

  float q[] = {2, 3.5, kMv};
  // Objects 0 and 1 score 1 - 1.5/10 = 0.85, where the computed range of 1.5 would give 0.
  GowerMVPartial(3, 3, q, s.get(), 10, 1);  // a given range is used
  ExpectMatrix(s.get(), {{1, 0.85, kMv}, {0.85, 1, kMv}, {kMv, kMv, kMv}});
  GowerMVPartial(3, 3, q, s.get(), 0, 0);  // weight 0: every entry -999
  ExpectMatrix(s.get(), {{kMv, kMv, kMv}, {kMv, kMv, kMv}, {kMv, kMv, kMv}});
  float nom[] = {4, 4, 1};
  // Nominal trait with weight 3: equal values score the weight, unequal ones score 0.
  GowerMVPartial(3, 2, nom, s.get(), 0, 3);
  ExpectMatrix(s.get(), {{3, 3, 0}, {3, 3, 0}, {0, 0, 3}});
  float ord[] = {1, 2, 2};
  GowerMVPartial(3, 4, ord, s.get(), 0, 1);  // no ordinal traits here
  ExpectMatrix(s.get(), {{kMv, kMv, kMv}, {kMv, kMv, kMv}, {kMv, kMv, kMv}});
  // This member leaves the column unranked.
  EXPECT_EQ(ord[1], 2.0f);
  // The column becomes 1, 2.5, 2.5, and the given 7 yields to the recomputed range 1.5, so objects
  // 0 and 1 score 1 - 1.5/1.5 = 0.
  GowerMVPartial_dAbsences(3, 4, ord, s.get(), 7, 1, 0);  // midranks; the range is recomputed
  EXPECT_EQ(ord[0], 1.0f);
  EXPECT_EQ(ord[1], 2.5f);
  ExpectMatrix(s.get(), {{1, 0, 0}, {0, 1, 1}, {0, 1, 1}});
}

TEST(GowerPartial, DoubleResultsAreRoundedToFloat) {
  // The column's extremes are objects 0 and 3, so the computed range is 2.8.
  float q[] = {0.1f, 0.7f, 0.35f, 2.9f};
  auto sf = Filled<float>(4, 4, 0);
  auto sd = Filled<double>(4, 4, 0);
  GowerMVPartial_dAbsences(4, 3, q, sf.get(), 0, 0.3f, 0);
  GowerMVPartial_dAbsences(4, 3, q, sd.get(), 0, 0.3f, 0);
  // Each double entry equals the float entry widened, so double results carry only single
  // precision.
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(sd[i][k], static_cast<double>(sf[i][k]));
  // This pair spans the whole range, so it scores 0 whatever the weight.
  EXPECT_NEAR(sd[0][3], 0.3 * (1 - 2.8 / 2.8), 1e-7);
}

}  // namespace resemblance_gower_test
