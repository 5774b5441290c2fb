// Trait weights from the traits selected and the sizes of their groups;
// each expected weight is 1 / (selected traits of the group), by hand.
#include "session/trait_weights.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace session_trait_weights_test {

namespace {

TEST(TraitWeights, OneForASelectedTraitZeroOtherwise) {
  EXPECT_EQ(TraitWeights(std::vector<int>{1, 0, 1, 2}), (std::vector<float>{1, 0, 1, 0}));
  EXPECT_TRUE(TraitWeights(std::vector<int>{}).empty());
}

struct GroupCase {
  const char* name;
  std::vector<int> selected, groups;
  std::vector<float> expected;
};

TEST(GroupSizeWeights, EachGroupOfSelectedTraitsWeighsOne) {
  const std::vector<GroupCase> cases = {
      {"two groups", {1, 1, 1}, {1, 1, 2}, {0.5f, 0.5f, 1}},
      // Trait 3 is left out: group 1 counts traits 1 and 2 only.
      {"a trait left out", {1, 1, 0, 1, 1}, {1, 1, 1, 2, 3}, {0.5f, 0.5f, 0, 1, 1}},
      // Any labels, in any order.
      {"labels unordered", {1, 1, 1}, {-3, 7, -3}, {0.5f, 1, 0.5f}},
      // Group 4 holds no selected trait.
      {"a group left out", {0, 1, 1}, {4, 5, 5}, {0, 0.5f, 0.5f}},
      {"one group of three", {1, 1, 1}, {2, 2, 2}, {1.0f / 3, 1.0f / 3, 1.0f / 3}},
  };
  for (const GroupCase& c : cases) EXPECT_EQ(GroupSizeWeights(c.selected, c.groups), c.expected) << c.name;
  EXPECT_THROW(GroupSizeWeights(std::vector<int>{1, 1}, std::vector<int>{1}), std::invalid_argument);
}

}  // namespace

}  // namespace session_trait_weights_test
