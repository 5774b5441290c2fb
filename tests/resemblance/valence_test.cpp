// Renyi entropy of a vector, valence, distinctiveness and florulas.
// Reference values: tests/reference/resemblance4_transform_valence.R (vegan
// renyi, hill = FALSE); the code lengths and edge cases by hand.
#include "resemblance/valence.hpp"

#include <cmath>
#include <string>

#include "fixtures.hpp"

namespace resemblance_valence_test {

using namespace rtest;

namespace {
// The Renyi entropy of k equal shares is ln k at every order, so ln 2 and ln 4 are expected
// whatever alpha is.
const double kLn2 = std::log(2.0), kLn4 = std::log(4.0);

// Species in rows, communities in columns.
OwnedMatrix<float> Species() { return Matrix<float>({{1, 1, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 1}}); }
// Communities A, B, A, A as columns (abundances 2 and 5 count as presences).
OwnedMatrix<float> Florulas() { return Matrix<float>({{2, 0, 5, 1}, {0, 3, 0, 0}, {1, 1, 1, 2}}); }
}  // namespace

template <class T>
class VectorEntropyTwins : public ::testing::Test {};
TYPED_TEST_SUITE(VectorEntropyTwins, FloatAndDouble);

TYPED_TEST(VectorEntropyTwins, RenyiOfVectors) {
  using T = TypeParam;
  // Shares are values over the total, and only positive shares count. For 1, 1, 2 the shares are
  // 0.25, 0.25, 0.5, giving -ln(0.375) = 0.9808 at order 2. For -1, -2 the total -3 makes both
  // shares positive: -ln(1/9 + 4/9) = ln 1.8.
  const struct {
    std::initializer_list<double> f;
    double alpha, expected;
  } cases[] = {
      {{1, 1, 2}, 0.5, 1.069599993},   {{1, 1, 2}, 1, 1.039720771},  {{1, 1, 2}, 2, 0.980829253},
      {{1, 1, 1, 1}, 0.5, kLn4},       {{1, 1, 1, 1}, 1, kLn4},      {{1, 1, 1, 1}, 2, kLn4},
      {{5, 0, 0}, 0.5, 0},             {{5, 0, 0}, 1, 0},            {{5, 0, 0}, 3, 0},
      {{3, 0, 7, 1}, 0, std::log(3.0)},  // order 0: log of the number of positive values
      // total 2; shares 1 and 0.5 take part, -0.5 does not
      {{2, -1, 1}, 1, -0.5 * std::log(0.5)}, {{2, -1, 1}, 2, -std::log(1.25)},
      // no positive share: 0 for every order, never infinite
      {{0, 0, 0}, 0.5, 0},             {{0, 0, 0}, 1, 0},            {{0, 0, 0}, 2, 0},
      {{}, 2, 0},
      // a negative total makes the shares of negative values positive
      {{-1, -2}, 2, std::log(1.8)},
  };
  for (const auto& c : cases) {
    auto f = Vec<T>(c.f);
    const double h = EntropyVector(static_cast<int>(f.size()), f.data(), static_cast<T>(c.alpha));
    // Every case must come out finite, the all-zero and empty vectors included.
    EXPECT_TRUE(std::isfinite(h));
    ExpectValue(static_cast<T>(h), c.expected, ("alpha " + std::to_string(c.alpha)).c_str());
  }
}

TYPED_TEST(VectorEntropyTwins, CodeLengthsOnlyForShannon) {
  using T = TypeParam;
  auto f = Vec<T>({1, 1, 0});
  std::vector<T> len{7, 7, 7};
  // At order 1 each positive value's code length becomes -ln of its share, here ln 2 for shares of
  // 0.5, and the zero value's slot keeps its 7. At order 2 no slot is written.
  ExpectValue(static_cast<T>(EntropyVectorCodeLength(3, f.data(), T(1), len.data())), kLn2);
  ExpectRow(len.data(), {kLn2, kLn2, 7});
  std::vector<T> other{7, 7, 7};
  EntropyVectorCodeLength(3, f.data(), T(2), other.data());
  ExpectRow(other.data(), {7, 7, 7});
}

TYPED_TEST(VectorEntropyTwins, ValenceAndInvalenceMatchVegan) {
  using T = TypeParam;
  auto x = Species();
  const struct {
    float alpha;
    double lv, fv, li, fi;
  } cases[] = {{1, 1.039720771, 0.3302220858, 0.6931471806, 0.2599301927},
               {2, 0.980829253, 0.3171278314, 0.6931471806, 0.2452073133}};
  for (const auto& c : cases) {
    T lv = 0, fv = 0, li = 0, fi = 0;
    // A return of 1 marks success. Local valence gives 1.0397 and 0.9808, the same numbers
    // EntropyVector gives for 1, 1, 2, which is proportional to the species totals 2, 2, 4.
    EXPECT_EQ(ValenceInvalence(3, 4, x.get(), &lv, &fv, &li, &fi, c.alpha), 1);
    ExpectValue(lv, c.lv);
    ExpectValue(fv, c.fv);
    ExpectValue(li, c.li);
    ExpectValue(fi, c.fi);
  }
}

TEST(Valence, SingleValueMeasuresAndDistinctiveness) {
  auto x = Species();
  // Each single measure repeats one figure of ValenceInvalence at the same order. Distinctiveness
  // is ln 4 at both orders.
  ExpectValue(LocalValence(3, 4, x.get(), 1), 1.039720771);
  ExpectValue(FloristicValence(3, 4, x.get(), 2), 0.3171278314);
  ExpectValue(LocalInvalence(3, 4, x.get(), 2), 0.6931471806);
  ExpectValue(FloristicInvalence(3, 4, x.get(), 1), 0.2599301927);
  ExpectValue(LocalDistinctiveness(3, 4, x.get(), 1), 1.386294361);
  ExpectValue(LocalDistinctiveness(3, 4, x.get(), 2), 1.386294361);
}

TEST(Valence, RefusalsPrintTheFirstEmptyRowAndMeasuresGiveNaN) {
  // Row 2 and column 4 are empty: only the species message.
  auto x = Matrix<float>({{1, 1, 0, 0}, {0, 0, 0, -999}, {1, 1, 1, 0}});
  float lv = 7, fv = 7, li = 7, fi = 7;
  testing::internal::CaptureStdout();
  EXPECT_EQ(ValenceInvalence(3, 4, x.get(), &lv, &fv, &li, &fi, 1.0f), 0);
  // Rows are counted from 1 in the message, and the first refusal ends the call, so column 4 goes
  // unreported.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nCheck species in row 2. It is completely absent!\n");
  EXPECT_EQ(lv + fv + li + fi, 28.0f);  // outputs untouched

  auto y = Matrix<float>({{1, 0, 1}, {1, 0, 0}});
  testing::internal::CaptureStdout();
  EXPECT_EQ(ValenceInvalence(2, 3, y.get(), &lv, &fv, &li, &fi, 1.0f), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nCheck community in column 2. It is completely empty!\n");

  testing::internal::CaptureStdout();
  // The single measures refuse the same matrices and give NaN; whatever they print is captured and
  // dropped.
  EXPECT_TRUE(std::isnan(LocalValence(3, 4, x.get(), 1)));
  EXPECT_TRUE(std::isnan(FloristicValence(2, 3, y.get(), 1)));
  EXPECT_TRUE(std::isnan(LocalInvalence(3, 4, x.get(), 2)));
  EXPECT_TRUE(std::isnan(FloristicInvalence(2, 3, y.get(), 2)));
  EXPECT_EQ(LocalDistinctiveness(3, 4, x.get(), 1), 0.0);
  // A NaN would not equal itself, so this shows distinctiveness returns a number for y, whose
  // empty column it never checks.
  EXPECT_EQ(LocalDistinctiveness(2, 3, y.get(), 1), LocalDistinctiveness(2, 3, y.get(), 1));  // columns not checked
  testing::internal::GetCapturedStdout();
}

TEST(Florulas, FrequenciesAndDiversity) {
  auto x = Florulas();
  std::vector<float> freq(4, 9);
  int nFlorulas = -1;
  // Communities are grouped by which species are present. Columns 0, 2 and 3 share species 1 and
  // 3, so the counts are 3 and 1 in order of first appearance, and the unused slots are set to 0.
  EXPECT_EQ(FlorulaFrequencies(3, 4, x.get(), &nFlorulas, freq.data()), 1);
  EXPECT_EQ(nFlorulas, 2);
  ExpectRow(freq.data(), {3, 1, 0, 0});
  // Diversity is the Renyi entropy of those counts: shares 3/4 and 1/4 give 0.5623 at order 1 and
  // -ln(10/16) = 0.4700 at order 2.
  ExpectValue(FlorulaDiversity(3, 4, x.get(), 1), 0.5623351446);
  ExpectValue(FlorulaDiversity(3, 4, x.get(), 2), 0.4700036292);
  // 0 and -999 are different compositions; no community: no florula.
  auto m = Matrix<float>({{0, -999, 0}});
  FlorulaFrequencies(1, 3, m.get(), &nFlorulas, freq.data());
  EXPECT_EQ(nFlorulas, 2);
  ExpectRow(freq.data(), {2, 1, 0});
  FlorulaFrequencies(1, 0, m.get(), &nFlorulas, freq.data());
  EXPECT_EQ(nFlorulas, 0);
}

}  // namespace resemblance_valence_test
