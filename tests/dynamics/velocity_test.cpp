// Velocity of community change and its correlations with diversity and
// complexity. Reference values: tests/reference/dynamics_velocity.R (cor and
// the exact probabilities over all 120 orders, also in
// dynamics_velocity_exact.py).
#include "dynamics/velocity.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "common/scripted_dialog.hpp"
#include "dynamics/dynamics_fixture.hpp"
#include "numeric/random.hpp"
#include "numeric/correlation.hpp"

namespace dynamics_velocity_test {

namespace {

// Five velocities for the six time points of kT and kH; velocity j lies between releves j and j+1.
std::vector<float> kV{.4f, .3f, .5f, .1f, .2f};
std::vector<float> kT{0, 1, 2, 3, 4, 5};
std::vector<float> kH{1, 1.5f, 1.2f, 2, 1.7f, 1.1f};

// Every series points at kH, so all three series must give the same correlations and
// probabilities.
VelocityCorrelationInput Input(VelocityAlignment a, int window, long long permutations,
                               const std::vector<float>& v = kV) {
  VelocityCorrelationInput in;
  in.n = 6;
  in.velocity = v.data();
  in.time = kT.data();
  for (auto& s : in.series) s = kH.data();
  in.alignment = a;
  in.window = window;
  in.permutations = permutations;
  return in;
}

// Only the steps d[i][i+1] are set. 0.4/(1-0) = 0.4 and 0.6/(3-1) = 0.3, while the zero time step
// gives the FLT_MAX sentinel instead of a division by zero.
TEST(Velocity, StepsDivideTheResemblanceAndEqualTimesGiveTheSentinel) {
  OwnedMatrix<double> d(4, 4);
  d[0][1] = 0.4;
  d[1][2] = 0.6;
  d[2][3] = 0.5;
  const float t[] = {0, 1, 3, 3};
  const std::vector<double> v = Velocities(4, t, d.get());
  EXPECT_DOUBLE_EQ(v[0], 0.4);
  EXPECT_DOUBLE_EQ(v[1], 0.3);
  EXPECT_EQ(v[2], FLT_MAX);
  // 3.40282e+38 rounds to FLT_MAX as a float and counts as missing; 2.9e38 does not.
  EXPECT_TRUE(VelocityMissing(static_cast<float>(3.40282e+38)));
  EXPECT_FALSE(VelocityMissing(2.9e38));
}

TEST(Velocity, CorrelationsAgreeWithR) {
  struct Case {
    VelocityAlignment a;
    double whole;
    std::vector<double> windows, meanTime;
  };
  // Window 3 over five pairs gives three windows. Under kAhead, window k pairs v[k..k+2] with
  // kH[k..k+2], centred on time k+1, while the centres under kBehind fall one time later.
  const Case cases[] = {
      {VelocityAlignment::kAhead, -0.9177999, {-0.5960396, -0.9897433, -0.9905361}, {1, 2, 3}},
      {VelocityAlignment::kBehind, 0.4303315, {0.9897433, 0.3711537, 0.5765567}, {2, 3, 4}},
      {VelocityAlignment::kAverage, -0.4314202, {0.6933752, -0.5, -0.3018439}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    const VelocityCorrelations r = CorrelateVelocity(Input(c.a, 3, 0));
    for (int s = 0; s < 3; ++s) {
      EXPECT_NEAR(r.whole[s], c.whole, 2e-6);
      EXPECT_TRUE(r.wholeDefined[s]);
      ASSERT_EQ(r.windows[s].size(), 3u);
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(r.windows[s][k], c.windows[k], 2e-6);
        EXPECT_NEAR(r.meanTime[k], c.meanTime[k], 1e-6);
        // With no permutations the window probabilities stay 0.
        EXPECT_EQ(r.windowP[s][k], 0);
      }
    }
  }
  // The observed values are Correlation2Vec's, bit for bit.
  std::vector<float> v = kV, h = kH;
  const VelocityCorrelations r = CorrelateVelocity(Input(VelocityAlignment::kAhead, 3, 0));
  // The comparison is exact after the cast to float. Under kAhead the whole series pairs v[j] with
  // kH[j] for j from 0 to 4, and window 1 starts at index 1.
  EXPECT_EQ(static_cast<float>(r.whole[0]), Correlation2Vec(5, v.data(), h.data()));
  EXPECT_EQ(static_cast<float>(r.windows[0][1]), Correlation2Vec(3, v.data() + 1, h.data() + 1));
}

TEST(Velocity, PermutationProbabilitiesMatchTheExactOnes) {
  InitRndNumberGenerator(7);
  const VelocityCorrelations r = CorrelateVelocity(Input(VelocityAlignment::kAhead, 3, 20000));
  // Exact over the 120 orders (tests/reference/dynamics_velocity.R and
  // dynamics_velocity_exact.py): the orders whose correlations tie in real
  // arithmetic count, also window 2's 28 (7/30; correlations in float left
  // 8 of them 2 ulps apart, 1/6).
  const double exactWhole = 0.05, exactWin[] = {0.6, 7.0 / 30, 0.1};
  // Four binomial standard errors of 20000 draws around each exact probability.
  auto se = [](double p) { return 4 * std::sqrt(p * (1 - p) / 20000); };
  EXPECT_NEAR(r.wholeP[0], exactWhole, se(exactWhole));
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.windowP[0][k], exactWin[k], se(exactWin[k]));
  // One order only: every probability is 1.
  const VelocityCorrelations one = CorrelateVelocity(Input(VelocityAlignment::kAhead, 3, 1));
  EXPECT_EQ(one.wholeP[2], 1);
  EXPECT_EQ(one.windowP[1][2], 1);
}

TEST(Velocity, MissingVelocitiesLeaveTheirPairs) {
  // FLT_MAX at index 1 drops the pair (v[1], kH[1]), leaving four pairs for the whole series.
  std::vector<float> v{.4f, FLT_MAX, .5f, .1f, .2f};
  InitRndNumberGenerator(3);
  const VelocityCorrelations r = CorrelateVelocity(Input(VelocityAlignment::kAhead, 3, 200, v));
  float pv[] = {.4f, .5f, .1f, .2f}, ph[] = {1, 1.2f, 2, 1.7f};
  EXPECT_EQ(static_cast<float>(r.whole[0]), Correlation2Vec(4, pv, ph));
  EXPECT_TRUE(std::isfinite(r.wholeP[0]));
  // 1/200 is the smallest probability that 200 permutations can give.
  EXPECT_GE(r.wholeP[0], 1.0 / 200);
  float wv[] = {.4f, .5f}, wh[] = {1, 1.2f};
  EXPECT_EQ(static_cast<float>(r.windows[0][0]), Correlation2Vec(2, wv, wh));
  // Two present pairs of three are still a correlation; a window with one is not.
  EXPECT_TRUE(r.windowDefined[0][0]);
  // Window 1 covers indices 1 to 3, and only index 3 is present there.
  std::vector<float> sparse{.4f, FLT_MAX, FLT_MAX, .1f, .2f};
  const VelocityCorrelations s = CorrelateVelocity(Input(VelocityAlignment::kAhead, 3, 0, sparse));
  EXPECT_FALSE(s.windowDefined[0][1]);
  EXPECT_EQ(s.windows[0][1], 0);
}

TEST(Velocity, ConstantSideOrSinglePairIsNotComputable) {
  std::vector<float> flat{.3f, .3f, .3f, .3f, .3f};
  // Window 0 asks for no windows, so meanTime stays empty. A constant velocity has no correlation,
  // reported as 0 and not defined.
  const VelocityCorrelations r = CorrelateVelocity(Input(VelocityAlignment::kAhead, 0, 0, flat));
  EXPECT_FALSE(r.wholeDefined[0]);
  EXPECT_EQ(r.whole[0], 0);
  EXPECT_TRUE(r.meanTime.empty());
  VelocityCorrelationInput two = Input(VelocityAlignment::kAhead, 0, 5);
  // n = 2 leaves one velocity and so one pair: no correlation, with probability 1.
  two.n = 2;
  const VelocityCorrelations p = CorrelateVelocity(two);
  EXPECT_FALSE(p.wholeDefined[1]);
  EXPECT_EQ(p.wholeP[1], 1);
}

}  // namespace

}  // namespace dynamics_velocity_test
