// The rules of the community resemblance options against a table written out
// by hand from what each option computes (the ten functions of rese_optInfo):
// every option value, and two values outside 1 to 10, by every rule.
#include "base/analysis_options.hpp"

#include <gtest/gtest.h>

namespace base_analysis_options_test {

struct Row {
  int code;
  bool crossProduct, correlation, dividesByTotals, keepsSecond, squaredDistance, dissimilarity;
  int dispatcher;
};

// code  cross  corr   totals R2     squared dissim dispatcher
constexpr Row kTable[] = {
    {0, false, false, false, false, false, false, 1},   // outside: nothing holds, the cross product code
    {1, false, false, false, false, false, true, 0},    // information divergence within rows
    {2, false, false, false, false, false, true, 0},    // mutual information
    {3, true, false, false, false, false, false, 1},    // cross product
    {4, true, false, false, false, false, false, 0},    // centred cross product
    {5, false, true, false, true, false, false, 17},    // correlation, in R2
    {6, false, false, false, false, true, true, 3},     // squared Euclidean distance
    {7, false, false, true, false, true, true, 0},      // the same on rows divided by their totals
    {8, false, false, false, false, false, true, 2},    // absolute value function
    {9, false, false, true, false, false, true, 0},     // the same on rows divided by their totals
    {10, false, false, false, true, true, true, 18},    // squared chord distance, in R2
    {11, false, false, false, false, false, false, 1},  // outside
};

TEST(CommunityResemblanceRules, EveryOptionByEveryRule) {
  for (const Row& r : kTable) {
    SCOPED_TRACE(r.code);
    const auto o = static_cast<CommunityResemblanceOption>(r.code);
    EXPECT_EQ(IsCrossProduct(o), r.crossProduct);
    EXPECT_EQ(IsCorrelation(o), r.correlation);
    EXPECT_EQ(DividesByTotals(o), r.dividesByTotals);
    EXPECT_EQ(KeepsSecondMatrix(o), r.keepsSecond);
    EXPECT_EQ(IsSquaredDistance(o), r.squaredDistance);
    EXPECT_EQ(IsDissimilarity(o), r.dissimilarity);
    EXPECT_EQ(DispatcherCode(o), r.dispatcher);
    EXPECT_EQ(OptionCode(o), r.code);
  }
}

// The rules are usable where a constant is needed.
static_assert(IsCrossProduct(CommunityResemblanceOption::kCrossProductCentred));
static_assert(DispatcherCode(CommunityResemblanceOption::kChord) == 18);

}  // namespace base_analysis_options_test
