// Community-weighted trait means and the average trait matrix of types.
// Reference values: tests/reference/functional_fixtureF.R; hand calculations.
#include "functional/community_traits.hpp"

#include <gtest/gtest.h>

#include "fixture_f.hpp"
#include "numeric/centring.hpp"
#include "resemblance/fixtures.hpp"

namespace functional_community_traits_test {

using namespace rtest;

// T comes from unit-summed rows whatever the scale of the W it is given; the
// -999 of q leaves its OTU out of the mean (second community: q = 4 from OTUs
// 2 and 3; third: q = 1 from OTU 1 alone, 1/8 of the cover).
TEST(CommunityWeightedMeans, FixtureFFromRawOrScaledRows) {
  auto B = Matrix<float>(fixture_f::kB);
  const int all[] = {1, 1, 1};
  for (double scale : {1.0, 0.1, 37.0}) {
    auto W = Matrix<double>(fixture_f::kW);
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 4; ++k) W[i][k] *= scale;
    const CommunityWeightedMeans means(3, 4, W.get());
    auto T = Filled<double>(3, 3, 42);
    means.Compute(3, B.get(), all, T.get());
    ExpectMatrix(T.get(), fixture_f::kT, 1e-12);
    EXPECT_EQ(W[2][3], 7 * scale);  // the caller's W is not changed
    NormalizeCols(3, 3, T.get(), T.get());
    ExpectMatrix(T.get(), fixture_f::kTAllN, 1e-6);
  }
}

TEST(CommunityWeightedMeans, UnselectedTraitsAndMissingAbundances) {
  auto B = Matrix<float>(fixture_f::kB);
  auto W = Matrix<double>({{2, kMv, 1, 1}});
  const CommunityWeightedMeans means(1, 4, W.get());
  ExpectMatrix(means.UnitSumRows(), {{0.5, kMv, 0.25, 0.25}});
  const int flags[] = {0, 1, 1};
  auto T = Filled<double>(1, 3, 42);
  means.Compute(3, B.get(), flags, T.get());
  // n: 0.5*1 + 0.25*1 + 0.25*2; q: (0.5*1 + 0.25*5) / 0.75, OTU 4 (no value)
  // left out of the mean, OTU 2 (no abundance) of the community.
  ExpectMatrix(T.get(), {{0, 1.25, 1.75 / 0.75}}, 1e-12);
}

TEST(TypeTraitMeans, MeansOverPresentValues) {
  // Types 0 and 1 of fixture F: members {1, 2} and {3, 4}; a third type's
  // members are all missing on the first trait.
  auto B = Matrix<float>({{1, 1, 1}, {0, 2, 3}, {1, 1, 5}, {1, 2, kMv}, {kMv, 0, 0}, {kMv, kMv, 5}});
  auto C = Matrix<double>({{1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}});
  auto avg = Filled<float>(3, 3, 42);
  int members[3] = {};
  TypeTraitMeans(6, 3, 3, B.get(), C.get(), avg.get(), members);
  // (5, -999) gives 5, not 2.5; (0, -999) gives 0, not -499.5; none gives -999.
  ExpectMatrix(avg.get(), {{0.5, 1.5, 2}, {1, 1.5, 5}, {kMv, 0, 2.5}});
  EXPECT_EQ(members[0], 2);
  EXPECT_EQ(members[1], 2);
  EXPECT_EQ(members[2], 2);
}

TEST(TypeTraitMeans, FuzzyRowsAreNotMembers) {
  auto B = Matrix<float>({{4}, {8}});
  auto C = Matrix<double>({{1, 0}, {0.5, 0.5}});
  auto avg = Filled<float>(2, 1, 42);
  int members[2] = {};
  TypeTraitMeans(2, 1, 2, B.get(), C.get(), avg.get(), members);
  EXPECT_EQ(avg[0][0], 4.0f);
  EXPECT_EQ(avg[1][0], -999.0f);
  EXPECT_EQ(members[0], 1);
  EXPECT_EQ(members[1], 0);
}

}  // namespace functional_community_traits_test
