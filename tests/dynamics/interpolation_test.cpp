// Interpolation of series onto a regular grid, the class-average method and
// the interpolation analysis. Reference values:
// tests/reference/dynamics_interpolation.R (approx); class averages by hand.
#include "dynamics/interpolation.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "common/scripted_dialog.hpp"
#include "dynamics/dynamics_fixture.hpp"

namespace dynamics_interpolation_test {

using test_common::Has;
using test_common::Script;

namespace {

// Copies x into an n×1 matrix, converting each value to T.
template <class T>
OwnedMatrix<T> Column(const std::vector<double>& x) {
  OwnedMatrix<T> X(static_cast<int>(x.size()), 1);
  for (std::size_t i = 0; i < x.size(); ++i) X[static_cast<int>(i)][0] = static_cast<T>(x[i]);
  return X;
}

template <class T>
void GridCases() {
  // Each case gives times, values, a step, and the expected values on the grid that StepGrid
  // builds. Entries of -999 are missing and are skipped when interpolating. For example, times 3,
  // 5, 9 with step 3 give the grid 3, 6, 9, and the value at 6 is 6 + (1/4)(4 − 6) = 5.5.
  struct Case {
    std::vector<double> t, x;
    double step;
    std::vector<double> y;
  };
  const Case cases[] = {
      {{0, 2, 4}, {0, 4, 2}, 1, {0, 2, 4, 3, 2}},
      {{0, 2, 4}, {0, 4, 2}, 2, {0, 4, 2}},
      {{3, 5, 9}, {2, 6, 4}, 3, {2, 5.5, 4}},
      {{0, 2, 4, 6}, {0, -999, 2, 6}, 1, {0, .5, 1, 1.5, 2, 4, 6}},
      {{0, 2, 4, 6}, {-999, 1, 3, -999}, 1, {-999, -999, 1, 2, 3, -999, -999}},
      {{0, 1, 5}, {1, 1, 5}, 1, {1, 1, 2, 3, 4, 5}},
      {{0, 1, 2}, {1, -2, 0.000001}, 1, {1, 0, 0}},  // below 0.00001: 0
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.t.size());
    OwnedMatrix<T> X = Column<T>(c.x);
    std::vector<T> t(c.t.begin(), c.t.end());
    const std::vector<T> g = StepGrid(n, t.data(), static_cast<T>(c.step));
    // The grid length is fixed by the first time, the last time and the step.
    ASSERT_EQ(g.size(), c.y.size());
    OwnedMatrix<T> Y = InterpolateOnGrid(n, 1, X.get(), t.data(), static_cast<int>(g.size()), g.data());
    for (std::size_t k = 0; k < c.y.size(); ++k) EXPECT_NEAR(Y[static_cast<int>(k)][0], c.y[k], 1e-6) << k;
  }
}

TEST(Interpolation, GridValuesAgreeWithApprox) {
  GridCases<float>();
  GridCases<double>();
  // A grid point between whole times inside the span is 0.
  OwnedMatrix<double> X = Column<double>({0, 4, 2});
  const double t[] = {0, 2, 4}, g[] = {1.5, 2, 5};
  OwnedMatrix<double> Y = InterpolateOnGrid(3, 1, X.get(), t, 3, g);
  EXPECT_EQ(Y[0][0], 0);
  EXPECT_EQ(Y[1][0], 4);
  // 5 lies past the last time 4, so it is marked missing.
  EXPECT_EQ(Y[2][0], -999);
}

TEST(Interpolation, UnusableTimesOrStepsAreRefused) {
  OwnedMatrix<float> X = Column<float>({0, 4, 1, 3});
  struct Case {
    std::vector<float> t;
    float step;
  };
  // The cases are, in order: repeated times, falling times, a time that is not whole, a time as
  // large as 3e7, a zero step, and a step that is not whole. Both routines return 0 for each.
  const Case cases[] = {{{0, 2, 2, 4}, 1}, {{0, 2, 1, 4}, 1}, {{0, 1.5f, 3, 4}, 1},
                        {{0, 1, 2, 3e7f}, 1}, {{0, 1, 2, 3}, 0}, {{0, 1, 2, 3}, 1.5f}};
  test_common::TempFolder folder;
  for (const Case& c : cases) {
    std::vector<float> t = c.t;
    EXPECT_EQ(Interpolate(4, 1, X.get(), t.data(), c.step, 6), 0);
    EXPECT_EQ(InterpolateOLD(4, 1, X.get(), t.data(), c.step, 6), 0);
  }
  // No refused case may leave an output file behind.
  EXPECT_FALSE(std::filesystem::exists(kInterpolatedFile));
}

TEST(Interpolation, ClassAveragesByHand) {
  OwnedMatrix<float> X = Column<float>({0, 4, 2});
  const float t[] = {0, 2, 4};
  std::vector<float> times;
  OwnedMatrix<float> Y = InterpolateClassAverages(3, 1, X.get(), t, 2, &times);
  ASSERT_EQ(times.size(), 3u);
  EXPECT_EQ(times, (std::vector<float>{0, 1.5f, 3.5f}));
  EXPECT_FLOAT_EQ(Y[0][0], 0);
  EXPECT_FLOAT_EQ(Y[1][0], 3);
  EXPECT_FLOAT_EQ(Y[2][0], 2.5f);
}

TEST(Interpolation, FileLayout) {
  test_common::TempFolder folder;
  OwnedMatrix<float> X(3, 2);
  const float values[3][2] = {{0, 1}, {4, 1}, {2, 3}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) X[i][j] = values[i][j];
  float t[] = {0, 2, 4};
  ASSERT_EQ(Interpolate(3, 2, X.get(), t, 2.0f, 4), 1);
  EXPECT_EQ(test_common::ReadWholeFile(kInterpolatedFile),
            "0\t1\t\n4\t1\t\n2\t3\t\n"
            "\nAbove matrix (Rows= 3 sampling units, columns= 2 variables)\n"
            "contains interpolated data obtained from data originally with 3 sampling units.\n"
            "New time (or spatial) scale of interpolated data:\n0\t2\t4\t\n"
            "\nSpecified time (or spatial) scale of original data:\n0\t2\t4\t\n");
  ASSERT_EQ(InterpolateOLD(3, 2, X.get(), t, 2.0f, 4), 1);
  // InterpolateOLD writes the class averages: column 0 becomes 0, 3 and 2.5, as in the hand-worked
  // class-average test.
  EXPECT_TRUE(Has(test_common::ReadWholeFile(kInterpolatedFile), "0\t1\t\n3\t1\t\n2.5\t2.5\t\n"));
  // A folder in the way: code 4.
  std::filesystem::remove(kInterpolatedFile);
  // A folder at the file's path makes the write fail, and the recovery reports code 4.
  std::filesystem::create_directory(kInterpolatedFile);
  EXPECT_EQ(test_common::RunExpectingRecovery([&] { Interpolate(3, 2, X.get(), t, 2.0f, 4); }).code, 4);
}

// The time variable T has the repeated time 2 and is refused. Depth then supplies the times 0, 2,
// 3 and 4. Steps 0 and 1.5 are refused, which makes three errors in all, and step 1 is accepted.
TEST(InterpolationAnalysis, AsksAgainForUnusableTimesAndSteps) {
  dynamics_test::Fixture f({0, 2, 2, 4});
  f.env[0][1] = 0;
  f.env[1][1] = 2;
  f.env[2][1] = 3;
  f.env[3][1] = 4;
  f.Write("SHie.txt", "1\t4\n0\t4\t1\t3\t\n");
  const test_common::DialogRun r = Script("T\nDepth\n0\n1.5\n1\n", [&] { IFInterpolation(f.session); });
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(test_common::Count(r.err, "\nError!! Enter again. \n"), 3);
  EXPECT_TRUE(Has(r.prompts, "\nEnter variable (label) to be taken as time (or spatial) scale for interpolation: "));
  EXPECT_TRUE(Has(r.prompts, "\n\nInterpolated data exported on file Interpolated.txt\n"));
  // The values 0, 4, 1 and 3 at depths 0, 2, 3 and 4 give 0, 2, 4, 1 and 3 on the grid 0 to 4.
  EXPECT_EQ(f.Read(kInterpolatedFile).substr(0, 15), "0\t\n2\t\n4\t\n1\t\n3\t\n");
  ASSERT_EQ(f.committed.size(), 1u);
  // whichEnv is the column index of Depth in the environmental table.
  EXPECT_EQ(f.committed[0].whichEnv, 1);
  // No environmental variable: refused.
  f.session.nenv = 0;
  const test_common::DialogRun none = Script("", [&] { IFInterpolation(f.session); });
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(f.committed.size(), 1u);
}

}  // namespace

}  // namespace dynamics_interpolation_test
