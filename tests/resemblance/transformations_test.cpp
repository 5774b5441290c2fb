// The transformation dispatcher. Reference values: tests/reference/
// resemblance4_transform_valence.R (vegan decostand, scale, rank, cut and
// chi-square residuals); the missing-value and order cases by hand.
#include "resemblance/transformations.hpp"

#include "fixtures.hpp"
#include "resemblance/beals.hpp"

namespace resemblance_transformations_test {

using namespace rtest;

namespace {

using Rows = std::initializer_list<std::initializer_list<double>>;

// Four objects in rows by three variables, with zeros in columns 0 and 1 and in row 3. Each call
// returns a fresh copy, which the tests need because the dispatcher overwrites the matrix it is
// given.
template <class T>
OwnedMatrix<T> Data() {
  return Matrix<T>({{1, 0, 4}, {2, 3, 1}, {5, 1, 2}, {0, 6, 3}});
}

// Describes one dispatcher call: the scalar, column and row option numbers go in that order as its
// fourth to sixth arguments, and expected is the whole matrix after the call.
struct Case {
  const char* name;
  // Where two options are set, the scalar one acts first: square roots then column totals give 1 /
  // (1 + 1.414 + 2.236) = 0.2150 for cell (0, 0).
  int scalar, col, row;
  Rows expected;
};

// Column classes 3, row classes 2.
const Case kCases[] = {
    {"column 1 total", 0, 1, 0, {{0.125, 0, 0.4}, {0.25, 0.3, 0.1}, {0.625, 0.1, 0.2}, {0, 0.6, 0.3}}},
    {"column 2 covariance centring", 0, 2, 0,
     {{-0.5773502692, -1.4433756730, 0.8660254038},
      {0, 0.2886751346, -0.8660254038},
      {1.7320508080, -0.8660254038, -0.2886751346},
      {-1.1547005380, 2.0207259420, 0.2886751346}}},
    {"column 3 centring", 0, 3, 0, {{-1, -2.5, 1.5}, {0, 0.5, -1.5}, {3, -1.5, -0.5}, {-2, 3.5, 0.5}}},
    {"column 4 normalize", 0, 4, 0,
     {{0.1825741858, 0, 0.7302967433},
      {0.3651483717, 0.4423258685, 0.1825741858},
      {0.9128709292, 0.1474419562, 0.3651483717},
      {0, 0.8846517369, 0.5477225575}}},
    {"column 5 centring and normalize", 0, 5, 0,
     {{-0.2672612419, -0.5455447256, 0.6708203932},
      {0, 0.1091089451, -0.6708203932},
      {0.8017837257, -0.3273268354, -0.2236067977},
      {-0.5345224838, 0.7637626158, 0.2236067977}}},
    {"column 6 nothing", 0, 6, 0, {{1, 0, 4}, {2, 3, 1}, {5, 1, 2}, {0, 6, 3}}},
    {"column 7 range", 0, 7, 0,
     {{0.2, 0, 1}, {0.4, 0.5, 0}, {1, 0.1666666667, 0.3333333333}, {0, 1, 0.6666666667}}},
    {"column 8 classes", 0, 8, 0, {{1, 1, 3}, {2, 2, 1}, {3, 1, 1}, {1, 3, 2}}},
    {"column 9 ranks", 0, 9, 0, {{2, 1, 4}, {3, 3, 1}, {4, 2, 2}, {1, 4, 3}}},
    {"column 10 hellinger", 0, 10, 0,
     {{0.3535533906, 0, 0.6324555320},
      {0.5, 0.5477225575, 0.3162277660},
      {0.7905694150, 0.3162277660, 0.4472135955},
      {0, 0.7745966692, 0.5477225575}}},
    {"row 1 total", 0, 0, 1,
     {{0.2, 0, 0.8}, {0.3333333333, 0.5, 0.1666666667}, {0.625, 0.125, 0.25}, {0, 0.6666666667, 0.3333333333}}},
    {"row 2 covariance centring", 0, 0, 2,
     {{-0.4714045208, -1.1785113020, 1.6499158230},
      {0, 0.7071067812, -0.7071067812},
      {1.6499158230, -1.1785113020, -0.4714045208},
      {-2.1213203440, 2.1213203440, 0}}},
    {"row 3 centring", 0, 0, 3,
     {{-0.6666666667, -1.666666667, 2.333333333},
      {0, 1, -1},
      {2.333333333, -1.666666667, -0.6666666667},
      {-3, 3, 0}}},
    {"row 4 normalize", 0, 0, 4,
     {{0.2425356250, 0, 0.9701425001},
      {0.5345224838, 0.8017837257, 0.2672612419},
      {0.9128709292, 0.1825741858, 0.3651483717},
      {0, 0.8944271910, 0.4472135955}}},
    {"row 5 centring and normalize", 0, 0, 5,
     {{-0.2264554068, -0.5661385171, 0.7925939239},
      {0, 0.7071067812, -0.7071067812},
      {0.7925939239, -0.5661385171, -0.2264554068},
      {-0.7071067812, 0.7071067812, 0}}},
    {"row 6 deviations from expectations", 0, 0, 6,
     {{-0.06776309272, -0.2525381361, 0.3131472888},
      {0.04123930494, 0.1106566670, -0.1475422227},
      {0.3392857143, -0.2076348836, -0.09583148475},
      {-0.3030457634, 0.2936400684, -0.02258769757}}},
    {"row 7 range keeps the origin", 0, 0, 7, {{0.25, 0, 1}, {1, 1.5, 0.5}, {1.25, 0.25, 0.5}, {0, 1, 0.5}}},
    {"row 8 classes", 0, 0, 8, {{1, 1, 2}, {1, 2, 1}, {2, 1, 1}, {1, 2, 1}}},
    {"row 9 ranks", 0, 0, 9, {{2, 1, 3}, {2, 3, 1}, {3, 1, 2}, {1, 3, 2}}},
    {"row 10 hellinger", 0, 0, 10,
     {{0.4472135955, 0, 0.8944271910},
      {0.5773502692, 0.7071067812, 0.4082482905},
      {0.7905694150, 0.3535533906, 0.5},
      {0, 0.8164965809, 0.5773502692}}},
    {"scalar 2 then column 1", 2, 1, 0,
     {{0.2150407435, 0, 0.3254009069},
      {0.3041135360, 0.3342733287, 0.1627004534},
      {0.4808457205, 0.1929927963, 0.2300931879},
      {0, 0.4727338750, 0.2818054518}}},
    {"scalar 1 then row 3", 1, 0, 3,
     {{0.3333333333, -0.6666666667, 0.3333333333}, {0, 0, 0}, {0, 0, 0}, {-0.6666666667, 0.3333333333, 0.3333333333}}},
    {"options outside the lists", 4, 11, 13, {{1, 0, 4}, {2, 3, 1}, {5, 1, 2}, {0, 6, 3}}},
    {"all options 0", 0, 0, 0, {{1, 0, 4}, {2, 3, 1}, {5, 1, 2}, {0, 6, 3}}},
};

}  // namespace

template <class T>
class TransformationTwins : public ::testing::Test {};
// Float and double members are run from the same case table.
TYPED_TEST_SUITE(TransformationTwins, FloatAndDouble);

TYPED_TEST(TransformationTwins, EveryOptionMatchesR) {
  using T = TypeParam;
  for (const Case& c : kCases) {
    // Row 6 at cell (0, 0): the total is 28 and the expectation is 5 * 8 / 28 = 1.4286, so (1 -
    // 1.4286) / sqrt(1.4286 * 28) = -0.0678. Row 7 divides by the row's range without subtracting
    // its minimum, so 2, 3, 1 become 1, 1.5, 0.5.
    SCOPED_TRACE(c.name);
    auto x = Data<T>();
    // Every case returns 1. This includes the options no list knows (scalar 4, column 11, row 13),
    // which leave the data as they were.
    EXPECT_EQ(DataTransformationsLib(4, 3, x.get(), c.scalar, c.col, c.row, 3, 2, true), 1);
    // Float results are held to 2e-6 and double ones to 1e-9 against the same reference values.
    ExpectMatrix(x.get(), c.expected, sizeof(T) == sizeof(float) ? 2e-6 : 1e-9);
  }
}

TYPED_TEST(TransformationTwins, ScalarOptionsSkipMissingAndNonPositiveValues) {
  using T = TypeParam;
  // Scalar 3 then row profiles: log10(x + 1) of the positive values only.
  auto x = Matrix<T>({{9, 99, 0}, {0, kMv, 999}});
  // Row option 1 runs after log10(x + 1): 9 and 99 become 1 and 2 over a row total of 3. In the
  // second row -999 stays and is left out of the total, so 999 becomes 3 / 3 = 1.
  DataTransformationsLib(2, 3, x.get(), 3, 0, 1, 2, 3, true);
  ExpectMatrix(x.get(), {{1.0 / 3, 2.0 / 3, 0}, {0, kMv, 1}});
  // Scalar 3 leaves zeros and negatives; 2 takes roots of absolute values;
  // 1 marks presences; -999 stays in all three.
  const struct {
    int option;
    std::initializer_list<double> expected;
  } cases[] = {{1, {1, 0, -4, kMv}}, {2, {3, 0, 2, kMv}}, {3, {1, 0, -4, kMv}}};
  for (const auto& c : cases) {
    auto v = Matrix<T>({{9, 0, -4, kMv}});
    DataTransformationsLib(1, 4, v.get(), c.option, 0, 0, 2, 2, false);
    ExpectRow(v[0], c.expected);
  }
  // Column option 9 ranks each column over its present values alone: 3 and 1 become 2 and 1, 2 and
  // 6 become 1 and 2, and the -999 cells keep their value.
  auto m = Matrix<T>({{3, kMv}, {1, 2}, {kMv, 6}});
  DataTransformationsLib(3, 2, m.get(), 0, 9, 0, 3, 3, false);  // midranks of the present values
  ExpectMatrix(m.get(), {{2, kMv}, {1, 1}, {kMv, 2}});
}

// Row options 11 and 12 must give exactly what BealsSmoothing gives with mode 1, flag false and
// mode 2, flag true. The dispatcher's last argument passes through as include.
TYPED_TEST(TransformationTwins, BealsRowsSmoothInPlaceWithTheirModes) {
  using T = TypeParam;
  const struct {
    int row;
    int mode;
    bool flag;
  } cases[] = {{11, 1, false}, {12, 2, true}};
  for (bool include : {true, false})
    for (const auto& c : cases) {
      auto x = Data<T>();
      auto expected = Data<T>();
      // The reference runs BealsSmoothing with one matrix as input and as both outputs, so the
      // dispatcher is held to the in-place result.
      BealsSmoothing(4, 3, expected.get(), expected.get(), expected.get(), include, c.mode, c.flag);
      DataTransformationsLib(4, 3, x.get(), 0, 0, c.row, 2, 2, include);
      for (int i = 0; i < 4; ++i) ExpectRow(x[i], {expected[i][0], expected[i][1], expected[i][2]});
    }
}

TEST(TransformationDoubleMember, ColumnSixIsDeviationsAndBealsRowsDoNotExist) {
  auto x = Data<double>();
  // The double member takes no include argument. Its column option 6 gives the same deviations
  // from expectations as row option 6 of the template, where column 6 leaves the data unchanged.
  DataTransformationsLib_D(4, 3, x.get(), 0, 6, 0, 2, 2);
  ExpectMatrix(x.get(), {{-0.06776309272, -0.2525381361, 0.3131472888},
                         {0.04123930494, 0.1106566670, -0.1475422227},
                         {0.3392857143, -0.2076348836, -0.09583148475},
                         {-0.3030457634, 0.2936400684, -0.02258769757}},
               1e-9);
  // Row options 11 and 12 mean nothing to this member: the data come back unchanged.
  for (int row : {11, 12}) {
    auto y = Data<double>();
    DataTransformationsLib_D(4, 3, y.get(), 0, 0, row, 2, 2);
    ExpectMatrix(y.get(), {{1, 0, 4}, {2, 3, 1}, {5, 1, 2}, {0, 6, 3}});
  }
}

}  // namespace resemblance_transformations_test
