// The filtering and assembly-rules predictor on fixture F, worked by hand:
// 4 sites, 1 factor E = (0.1, 0.2, 0.3, 0.4), filtering coefficients (0.2, 1,
// 0), so CWM = 0.2 + E = (0.3, 0.4, 0.5, 0.6).
#include "simulator/filtering_assembly.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace simulator_filtering_assembly_test {

namespace {

FilteringAssemblyInput FixtureF(const SimMatrix& B, const std::vector<double>& interaction) {
  FilteringAssemblyInput in;
  in.B = B;
  in.E = {{0.1}, {0.2}, {0.3}, {0.4}};
  in.filtering = {{0.2, 1, 0}};
  in.interaction = {interaction};
  std::vector<int> order;
  for (std::size_t i = 0; i < B.size(); ++i) order.push_back(static_cast<int>(i));
  in.arrivals.assign(4, order);
  return in;
}

void ExpectRow(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t j = 0; j < want.size(); ++j) EXPECT_NEAR(got[j], want[j], 1e-6) << j;
}

TEST(FilteringAssembly, FilteringByHand) {
  const FilteringAssemblyResult r = PredictComposition(FixtureF({{0.25}, {0.75}}, {0.5, 0.2, 0.1}), nullptr);
  ExpectRow({r.cwm[0][0], r.cwm[1][0], r.cwm[2][0], r.cwm[3][0]}, {0.3, 0.4, 0.5, 0.6});
  ExpectRow(r.predictors[1], {0.2, 0.04});  // the gradient and its square
  // 1 - |dev| = (0.95, 0.85, 0.75, 0.65) and (0.55, 0.65, 0.75, 0.85), over 1.5.
  ExpectRow(r.xFiltering[0], {0.633333, 0.566667, 0.5, 0.433333});
  // Two OTUs: threshold 1/2.
  ExpectRow(r.wFiltering[0], {0.633333, 0.566667, 0.5, 0});
  ExpectRow(r.wFiltering[1], {0, 0, 0.5, 0.566667});
}

TEST(FilteringAssembly, AssemblyRulesUseTheSimilaritiesAndTheirSquares) {
  // B = (0.25, 0.5, 0.75): Gower similarities s12 = s23 = 0.5, s13 = 0.
  // Arrival 2 and 3: nearest neighbour 0.5, expected 0.5 + 0.2 x 0.5 + 0.1 x
  // 0.25 = 0.625; deviations -0.125 and 0.125. The first is compared with the
  // filtering means.
  const FilteringAssemblyResult r =
      PredictComposition(FixtureF({{0.25}, {0.5}, {0.75}}, {0.5, 0.2, 0.1}), nullptr);
  EXPECT_NEAR(r.similarities[0][0][1], 0.5, 1e-6);
  EXPECT_NEAR(r.similarities[0][0][2], 0.0, 1e-6);
  for (int s = 0; s < 4; ++s) {
    EXPECT_NEAR(r.ruleDeviations[0][0][s], 0.25 - r.cwm[s][0], 1e-9);
    EXPECT_NEAR(r.ruleDeviations[0][1][s], -0.125, 1e-9);
    EXPECT_NEAR(r.ruleDeviations[0][2][s], 0.125, 1e-9);
  }
  // Combined: the smaller of the two fits, rescaled, cut at 0.9/3.
  for (int s = 0; s < 4; ++s) {
    double sum = 0;
    for (int i = 0; i < 3; ++i) sum += r.xCombined[i][s];
    EXPECT_NEAR(sum, 1.0, 1e-9);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(r.wCombined[i][s], r.xCombined[i][s] < 0.3 ? 0.0 : r.xCombined[i][s]);
  }
}

TEST(FilteringAssembly, ZeroColumnSumsDivideByOne) {
  SimMatrix X = {{0, 2}, {0, 2}};
  UnitSumColumns(X);
  EXPECT_EQ(X[0][0], 0.0);
  EXPECT_EQ(X[1][1], 0.5);
  // Every deviation 1: every fit 0, a site summing to 0 (no NaN).
  const SimMatrix fit = FuzzyComposition({SimMatrix{{1, -1}, {1, 1}}});
  for (const auto& row : fit)
    for (double v : row) EXPECT_EQ(v, 0.0);
}

TEST(FilteringAssembly, InconsistentExtentsAreRefused) {
  FilteringAssemblyInput in = FixtureF({{0.25}, {0.75}}, {0.5, 0.2, 0.1});
  in.arrivals[0] = {0, 2};  // no OTU 3
  EXPECT_THROW(PredictComposition(in, nullptr), std::invalid_argument);
  in = FixtureF({{0.25}, {0.75}}, {0.5, 0.2, 0.1});
  in.interaction.clear();
  EXPECT_THROW(PredictComposition(in, nullptr), std::invalid_argument);
}

TEST(FilteringAssembly, IdenticalLaterOtuAndTheTwoOtuThresholds) {
  // OTU 2 equals OTU 1: nearest-neighbour similarity 1, expected mean
  // 0.5 + 0.2 + 0.1 = 0.8, deviation 0.3 - 0.8 = -0.5 at every site.
  const FilteringAssemblyResult r = PredictComposition(FixtureF({{0.3}, {0.3}, {0.8}}, {0.5, 0.2, 0.1}), nullptr);
  EXPECT_EQ(r.similarities[0][0][1], 1.0);
  for (int s = 0; s < 4; ++s) EXPECT_NEAR(r.ruleDeviations[0][1][s], -0.5, 1e-9);
  // Two OTUs: the combined fit is cut at 0.45, the others at 0.5.
  const FilteringAssemblyResult two = PredictComposition(FixtureF({{0.25}, {0.75}}, {0.5, 0.2, 0.1}), nullptr);
  for (int s = 0; s < 4; ++s)
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(two.wCombined[i][s], two.xCombined[i][s] < 0.45 ? 0.0 : two.xCombined[i][s]);
      EXPECT_EQ(two.wRules[i][s], two.xRules[i][s] < 0.5 ? 0.0 : two.xRules[i][s]);
    }
}

TEST(FilteringAssembly, OnlyTheFirstFactorAndItsSquareDifferFromZero) {
  FilteringAssemblyInput in = FixtureF({{0.25}, {0.75}}, {0.5, 0.2, 0.1});
  in.E = {{0.1, 0}, {0.2, 0}, {0.3, 0}, {0.4, 0}};  // as the simulator builds E for 2 factors
  in.filtering = {{0.2, 1, 0, 0, 0, 0}};
  const FilteringAssemblyResult r = PredictComposition(in, nullptr);
  for (int s = 0; s < 4; ++s) {
    ASSERT_EQ(r.predictors[s].size(), 5u);  // f1, f2, f1^2, f2^2, f1 f2
    EXPECT_NEAR(r.predictors[s][0], 0.1 * (s + 1), 1e-12);
    EXPECT_NEAR(r.predictors[s][2], 0.01 * (s + 1) * (s + 1), 1e-12);
    EXPECT_EQ(r.predictors[s][1], 0.0);
    EXPECT_EQ(r.predictors[s][3], 0.0);
    EXPECT_EQ(r.predictors[s][4], 0.0);
  }
}

}  // namespace

}  // namespace simulator_filtering_assembly_test
