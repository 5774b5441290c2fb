// Small routines of the trait ranking, checked by hand.
#include "functional/ranking_helpers.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "resemblance/fixtures.hpp"

namespace functional_ranking_helpers_test {

using namespace rtest;
using Rows = std::initializer_list<std::initializer_list<double>>;

TEST(ReorderVectors, PermutesTheFourVectorsAndKeepsThemWithTheIdentity) {
  struct Case {
    std::vector<int> order;
    std::vector<int> states;  // expected states after reordering (2, 3, 5, 7)
  };
  // Orders are 1-based. Position i takes the element at order[i] - 1: {2, 4, 1, 3} gives (3, 7, 2,
  // 5). In {0, 9, 1, 1}, the 0 and the 9 keep 2 and 3, and both 1s take 2.
  const Case cases[] = {{{1, 2, 3, 4}, {2, 3, 5, 7}}, {{4, 3, 2, 1}, {7, 5, 3, 2}}, {{2, 4, 1, 3}, {3, 7, 2, 5}},
                        {{0, 9, 1, 1}, {2, 3, 2, 2}}};  // entries outside 1..4 keep their place
  for (const Case& c : cases) {
    int states[] = {2, 3, 5, 7}, types[] = {1, 2, 3, 4};
    float ranges[] = {0.5f, 1.5f, 2.5f, 3.5f}, weights[] = {1, 0, 1, 0.25f};
    ReorderVectors(4, c.order.data(), states, types, ranges, weights);
    for (int i = 0; i < 4; ++i) {
      // Each expected state gives back its original index, because index k was built with state
      // {2, 3, 5, 7}[k], type k + 1, range k + .5 and weights[k]. The other three vectors must
      // move with the states.
      const int from = c.states[i] == 2 ? 0 : c.states[i] == 3 ? 1 : c.states[i] == 5 ? 2 : 3;
      EXPECT_EQ(states[i], c.states[i]);
      EXPECT_EQ(types[i], from + 1);
      EXPECT_EQ(ranges[i], from + 0.5f);
      EXPECT_EQ(weights[i], (std::vector<float>{1, 0, 1, 0.25f})[from]);
    }
  }
}

TEST(DataPartitionL, PartsOfAPopulationByCommunityMatrix) {
  // Two populations in three communities; richness counts the present ones.
  const Rows data = {{2, 0, 4}, {6, 3, 0}};
  const int richness[] = {2, 1, 1};
  struct Case {
    int part;
    Rows expected;
    std::vector<float> totals;
  };
  // Part 1 keeps the data. Part 3 gives each present population the community mean: (2 + 6) / 2 =
  // 4. Part 2 leaves each value minus that mean, -2 and 2, so its totals are 0. Communities with
  // one presence keep their value in part 3 and get 0 in part 2.
  const Case cases[] = {{1, {{2, 0, 4}, {6, 3, 0}}, {8, 3, 4}},
                        {3, {{4, 0, 4}, {4, 3, 0}}, {8, 3, 4}},
                        {2, {{-2, 0, 0}, {2, 0, 0}}, {0, 0, 0}}};
  for (const Case& c : cases) {
    auto m = Matrix<float>(data);
    // The totals start at 99, so the cells the call writes are told apart from the cells it leaves
    // alone.
    auto totals = Filled<float>(3, 2, 99);
    DataPartitionL(2, 3, richness, c.part, m.get(), totals.get());
    ExpectMatrix(m.get(), c.expected);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(totals[k][0], c.totals[k]) << c.part;
    EXPECT_EQ(totals[0][1], 99.0f);  // only the first element of a totals row is used
  }
}

TEST(DataPartitionL, ZeroRichnessKeepsTheCommunity) {
  auto m = Matrix<float>({{2, 5}});
  const int richness[] = {1, 0};
  auto totals = Filled<float>(2, 1, 0);
  // Part 3 with richness 0 in the second community leaves its 5 as it was, with no mean taken over
  // zero presences.
  DataPartitionL(1, 2, richness, 3, m.get(), totals.get());
  EXPECT_EQ(m[0][0], 2.0f);
  EXPECT_EQ(m[0][1], 5.0f);
}

TEST(HasQualitTrait, NominalAmongTheCodes) {
  struct Case {
    std::vector<int> codes;
    bool nominal;
  };
  // The result is true when any code is 2. An empty list gives false.
  for (const Case& c : {Case{{1, 3, 4}, false}, Case{{3, 2}, true}, Case{{2}, true}, Case{{}, false}}) {
    EXPECT_EQ(HasQualitTrait(static_cast<int>(c.codes.size()), c.codes.data()), c.nominal);
  }
  const int codes[] = {2};
  // A negative count reads no code and gives false, even though the array holds a 2.
  EXPECT_FALSE(HasQualitTrait(-1, codes));
}

}  // namespace functional_ranking_helpers_test
