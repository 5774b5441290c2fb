// Permutation tests of ordination dimensions. Reference values: tests/
// reference/resemblance4_permutation_replays.py (.out), which draws the
// permutation lists again from libgsl and recomputes the cross products,
// eigenvalues, RVDIM and pseudo-F ratios with numpy. The detail report is
// checked against a golden file (tests/fixtures/ordination_tests/, the
// date-and-time and elapsed-time lines masked) whose numbers are those of the
// replay with two permutations.
#include "base/missing.hpp"
#include "resemblance/ordination_tests.hpp"


#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>

#include "base/recovery.hpp"
#include "common/report_values.hpp"
#include "common/temp_folder.hpp"
#include "permutation_fixture.hpp"
#include "numeric/random.hpp"

namespace resemblance_ordination_tests_test {

using namespace rtest;

namespace {


// Eigenvalues of X^T X; loadings (first two eigenvectors) and scores X v.
const std::initializer_list<double> kLambda = {416.90835802, 24.22090176, 15.42074022};
// Each inner list is one axis with one entry per variable, so Matrix builds the 2 x 3 F that
// RunRVDIM passes as the loadings.
const std::initializer_list<std::initializer_list<double>> kLoadings = {
    {-0.6309401961911228, -0.6129233166968078, -0.47564637776366203},
    {0.06977838473760126, -0.6554260168862435, 0.7520290642069927}};
// Each inner list is one axis with one score per object, giving the 2 x 6 G that RunRVDIM passes
// beside F.
const std::initializer_list<std::initializer_list<double>> kScores = {
    {-4.276712492142989, -5.687831561045238, -6.057072735371447, -7.062219150709062, -9.954279558940643,
     -13.43934185232306},
    {-0.5004965630165039, 2.2648466166982963, -0.4458625938605437, 1.4433694838888265, -3.799341865190822,
     1.45731507298337}};

// Method 2, code 1, orientation 2, no transformation.
struct EigenRun {
  // Each vector receives k values from the routine, one per axis.
  std::vector<double> probEig, probF, flags;
  // True only when the routine accepted the sizes and ran; the refusal cases expect false.
  bool ok;
};

// Copies lambda into a vector of T, seeds the generator and calls the float or double member that
// matches T, with no detail report unless asked.
template <class T>
EigenRun RunEigen(T** X, int n, int p, int m, int mPrime, int k, std::initializer_list<double> lambda, int nPerm,
                  unsigned long seed, char detail = 'n', int orientation = 2) {
  auto eig = Vec<T>(lambda);
  // Every output starts at 7, so an entry the routine never writes cannot pass as a NaN, 0 or 1.
  EigenRun r{std::vector<double>(k, 7), std::vector<double>(k, 7), std::vector<double>(k, 7), false};
  // Seeding right before each call makes the permutation lists depend only on the seed, so a case
  // replays the same draws as the reference script whatever ran before it.
  InitRndNumberGenerator(seed);
  // sizeof(T) picks the member at compile time; only the branch for T is instantiated.
  if constexpr (sizeof(T) == sizeof(double))
    r.ok = EigenPermutation_D(n, p, m, mPrime, k, nPerm, X, nullptr, eig.data(), 2, 0, 0, 0, orientation, 1,
                              nullptr, 0, 0, false, r.probEig.data(), r.probF.data(), r.flags.data(), detail, 6);
  else
    r.ok = EigenPermutation(n, p, m, mPrime, k, nPerm, X, nullptr, eig.data(), 2, 0, 0, 0, orientation, 1, nullptr,
                            0, 0, false, r.probEig.data(), r.probF.data(), r.flags.data(), detail, 6);
  return r;
}

// Runs RVDIM on the fixed 6 x 3 fixture with 2 axes, seeded like RunEigen, and returns the
// observed RVDIM and the probability for each axis.
template <class T>
std::pair<std::vector<double>, std::vector<double>> RunRVDIM(int nPerm, unsigned long seed, char detail = 'n') {
  auto X = ReplayX<T>();
  auto F = Matrix<T>(kLoadings);
  auto G = Matrix<T>(kScores);
  auto eig = Vec<T>(kLambda);
  std::vector<double> rvdim(2, 7), prob(2, 7);
  InitRndNumberGenerator(seed);
  if constexpr (sizeof(T) == sizeof(double))
    RVDIMPermutation_D(6, 3, 2, nPerm, X.get(), F.get(), G.get(), eig.data(), 2, 0, 0, 0, 2, 1, nullptr, 0, 0,
                       false, rvdim.data(), prob.data(), detail, 6);
  else
    RVDIMPermutation(6, 3, 2, nPerm, X.get(), F.get(), G.get(), eig.data(), 2, 0, 0, 0, 2, 1, nullptr, 0, 0, false,
                     rvdim.data(), prob.data(), detail, 6);
  return {rvdim, prob};
}

// Compares element by element with tolerance 1e-6; an expected NaN needs a NaN result, because NaN
// compares unequal to everything.
void ExpectValues(const std::vector<double>& actual, std::initializer_list<double> expected, const char* what) {
  // ASSERT stops this helper on a size mismatch, so the loop never reads past the end of actual.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  int k = 0;
  for (double e : expected) {
    if (std::isnan(e))
      EXPECT_TRUE(std::isnan(actual[k])) << what << " " << k;
    else
      EXPECT_NEAR(actual[k], e, 1e-6) << what << " " << k;
    ++k;
  }
}

// Replaces any line starting with a weekday abbreviation by <date> and the elapsed seconds by
// <elapsed>, so that two runs' reports can be compared to the golden text.
std::string Masked(std::string text) {
  text = std::regex_replace(text, std::regex("\n(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [^\n]*\n"), "\n<date>\n");
  return std::regex_replace(text, std::regex("Elapsed time: [^\n]* seconds"), "Elapsed time: <elapsed> seconds");
}

}  // namespace

// An empty fixture; every TYPED_TEST below runs once for float and once for double.
template <class T>
class OrdinationTestTwins : public ::testing::Test {};
TYPED_TEST_SUITE(OrdinationTestTwins, FloatAndDouble);

TYPED_TEST(OrdinationTestTwins, EigenvalueTestReplays) {
  using T = TypeParam;
  auto X = ReplayX<T>();
  // Its cross-product matrix X^T X is [[14, 26], [26, 56]]: trace 70 and half-difference of
  // diagonals -21, which give the two eigenvalues in the next line.
  auto Xs = Matrix<T>({{1, 2}, {2, 6}, {3, 4}});
  // 35 ± sqrt(441 + 676) = 35 ± 33.42, about 68.42 and 1.58.
  const double l1 = 35 + std::sqrt(21.0 * 21 + 26 * 26), l2 = 35 - std::sqrt(21.0 * 21 + 26 * 26);
  const struct {
    const char* name;
    T** X;
    int n, p, k, nPerm;
    std::initializer_list<double> lambda;
    unsigned long seed;
    std::initializer_list<double> probEig, probF, flags;
  } cases[] = {
      // pseudo-F of axis k - 2 has an empty denominator: probability NaN;
      // means of the 19 random eigenvalues 389.70, 49.51, 17.34
      {"fixture, 20", X.get(), 6, 3, 3, 20, kLambda, 1, {0.10, 0.95, 0.55}, {0.10, kNaN, 1}, {0, 1, 1}},
      // one random arrangement: its eigenvalues 376.83, 55.95, 23.77 are the
      // mean (divided by nPerm they would leave 11.89 < 15.42 for axis 3)
      {"fixture, 2", X.get(), 6, 3, 3, 2, kLambda, 1, {0.5, 1, 1}, {0.5, kNaN, 1}, {0, 1, 1}},
      // the last permutation retains one axis: axis 2 is still divided by 4
      {"last permutation of rank 1", Xs.get(), 3, 2, 2, 4, {l1, l2}, 9, {0.5, 0.75}, {kNaN, 0.75}, {0, 1}},
      // no permutation: probabilities 1, no mean
      {"one arrangement", X.get(), 6, 3, 3, 1, kLambda, 1, {1, 1, 1}, {1, kNaN, 1}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Passes m = p and m' = n, the sizes that orientation 2 accepts.
    const EigenRun r = RunEigen<T>(c.X, c.n, c.p, c.p, c.n, c.k, c.lambda, c.nPerm, c.seed);
    EXPECT_TRUE(r.ok);
    ExpectValues(r.probEig, c.probEig, "eigenvalue probabilities");
    ExpectValues(r.probF, c.probF, "pseudo-F probabilities");
    ExpectValues(r.flags, c.flags, "flags");
  }
}

TYPED_TEST(OrdinationTestTwins, EigenvalueTestRefusesSizesThatDoNotMatchTheOrientation) {
  using T = TypeParam;
  auto X = ReplayX<T>();
  const struct {
    int m, mPrime, orientation;
  } cases[] = {{6, 3, 2}, {3, 3, 2}, {3, 6, 1}, {6, 6, 1}};
  for (const auto& c : cases) {
    // A refused call still writes all k outputs, as NaN, over the 7s.
    const EigenRun r = RunEigen<T>(X.get(), 6, 3, c.m, c.mPrime, 3, kLambda, 5, 1, 'n', c.orientation);
    EXPECT_FALSE(r.ok);
    ExpectValues(r.probEig, {kNaN, kNaN, kNaN}, "eigenvalue probabilities");
    ExpectValues(r.probF, {kNaN, kNaN, kNaN}, "pseudo-F probabilities");
    ExpectValues(r.flags, {kNaN, kNaN, kNaN}, "flags");
  }
  // Orientation 1 with m = n, m' = p runs (rows compared).
  EXPECT_TRUE((RunEigen<T>(X.get(), 6, 3, 6, 3, 3, kLambda, 3, 1, 'n', 1).ok));
}

TYPED_TEST(OrdinationTestTwins, RVDIMTestReplays) {
  using T = TypeParam;
  // With 20 permutations and seed 1 the probabilities of the two axes are 0.20 and 0.05.
  auto [rvdim, prob] = RunRVDIM<T>(20, 1);
  ExpectValues(rvdim, {0.998317, 1}, "observed RVDIM");
  ExpectValues(prob, {0.20, 0.05}, "probabilities");
  // A single arrangement is only the observed data, so every probability is 1.
  auto [rvdim1, prob1] = RunRVDIM<T>(1, 1);
  ExpectValues(prob1, {1, 1}, "no permutation");
}

TYPED_TEST(OrdinationTestTwins, DetailReportGoldenAndUnopenedFile) {
  using T = TypeParam;
  const std::string golden = test_common::ReadWholeFile(std::filesystem::path(VELDRA_SOURCE_DIR) /
                                                        "tests/fixtures/ordination_tests/golden_detail.txt");
  test_common::TempFolder folder;
  // The routines also write to standard output; it is captured and dropped, and the report itself
  // is read from Prinda.txt.
  testing::internal::CaptureStdout();
  auto X = ReplayX<T>();
  const EigenRun withDetail = RunEigen<T>(X.get(), 6, 3, 3, 6, 3, kLambda, 2, 1, 'y');
  const auto rv = RunRVDIM<T>(2, 1, 'y');
  testing::internal::GetCapturedStdout();
  // The report changes no result.
  const EigenRun plain = RunEigen<T>(X.get(), 6, 3, 3, 6, 3, kLambda, 2, 1, 'n');
  ExpectValues(withDetail.probEig, {0.5, 1, 1}, "eigenvalue probabilities");
  EXPECT_EQ(withDetail.flags, plain.flags);
  ExpectValues(rv.second, {0.5, 0.5}, "RVDIM probabilities");
  const std::string report = folder.Read("Prinda.txt");
  if constexpr (sizeof(T) == sizeof(double)) {
    // Double must match the golden file exactly once the date and elapsed time are masked.
    EXPECT_EQ(Masked(report), golden);
  } else {
    // Single precision changes some printed digits, not the layout nor the
    // values beyond its own precision.
    test_common::ExpectSameTextUpTo(Masked(report), golden, 1e-4);
  }

  // "Prinda.txt" that cannot be opened: fopenck's message, no report.
  std::filesystem::remove("Prinda.txt");
  // A folder named Prinda.txt makes opening the report for writing fail, while both routines still
  // finish.
  std::filesystem::create_directory("Prinda.txt");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const EigenRun unopened = RunEigen<T>(X.get(), 6, 3, 3, 6, 3, kLambda, 2, 1, 'y');
  const auto rvUnopened = RunRVDIM<T>(2, 1, 'y');
  testing::internal::GetCapturedStdout();
  // One message per routine, the eigenvalue test first and then RVDIM.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\ncan't open Prinda.txt \n\ncan't open Prinda.txt \n");
  // Results match the run that wrote the report, so a failed open only drops the report.
  EXPECT_EQ(unopened.probEig, withDetail.probEig);
  EXPECT_EQ(rvUnopened.second, rv.second);
}

TEST(OrdinationTestReport, FailedWriteIsRecoveryCode3) {
  // The test needs a device whose every write fails for lack of space.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  test_common::TempFolder folder;
  // The report name points at /dev/full, so opening it succeeds and the writes fail.
  std::filesystem::create_symlink("/dev/full", "Prinda.txt");
  auto X = ReplayX<double>();
  testing::internal::CaptureStdout();
  for (int which = 0; which < 2; ++which) {
    try {
      if (which == 0)
        RunEigen<double>(X.get(), 6, 3, 3, 6, 3, kLambda, 2, 1, 'y');
      else
        RunRVDIM<double>(2, 1, 'y');
      // Reached only when the routine returned instead of throwing.
      ADD_FAILURE() << "no recovery code, test " << which;
    } catch (const RecoveryError& e) {
      // Both routines must report a failed write with the print-failure recovery code.
      EXPECT_EQ(e.code(), kRecoverFailToPrint);
    }
  }
  testing::internal::GetCapturedStdout();
}

}  // namespace resemblance_ordination_tests_test
