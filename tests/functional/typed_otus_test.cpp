// The OTUs the functional analysis cannot type (no value for any trait of
// weight > 0) and the view of the data over the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "functional/typed_otus.hpp"

namespace functional_typed_otus_test {

namespace {

constexpr float kMV = -999.0f;

// Four OTUs by three traits; OTU 2 has only trait 1, OTU 4 only trait 3.
struct Fixture {
  std::array<std::array<float, 3>, 4> b{{{1, 2, 3}, {kMV, 5, kMV}, {kMV, kMV, kMV}, {kMV, kMV, 4}}};
  std::array<std::array<float, 2>, 4> w{{{1, 0}, {2, 3}, {4, 0}, {0, 5}}};
  std::array<float*, 4> bRows{}, wRows{};
  std::array<float, 3> weights{1, 1, 1};
  std::vector<int> types{1, 2, 3, 2};
  std::vector<int> nesting{1, 1, 2, 2};
  std::vector<int> richness{3, 2};
  std::vector<int> taxa{1, 1, 2, 2};
  std::array<std::array<double, 4>, 4> f{};
  std::array<double*, 4> fRows{};
  CommunityDataView view;

  Fixture() {
    for (int i = 0; i < 4; ++i) {
      bRows[i] = b[i].data();
      wRows[i] = w[i].data();
      fRows[i] = f[i].data();
      for (int k = 0; k < 4; ++k) f[i][k] = 10 * (i + 1) + (k + 1);
    }
    view.nOTU = 4;
    view.nTraits = 3;
    view.nComm = 2;
    view.B = bRows.data();
    view.W = wRows.data();
    view.traitWeights = weights.data();
    view.otuTypes = types;
    view.nesting = nesting;
    view.richness = richness;
    view.phylogeny.F = MatrixView<double>{fRows.data(), 4, 4};
    view.phylogeny.taxa = taxa;
  }
};

}  // namespace

TEST(TypedOtus, OtusWithoutAnySelectedValue) {
  struct Case {
    std::array<float, 3> weights;
    std::vector<int> leftOut;
  };
  const Case cases[] = {
      {{1, 1, 1}, {2}},          // OTU 3 has no value at all
      {{0, 1, 0}, {2, 3}},       // trait 2 alone: OTUs 3 and 4 lack it
      {{1, 0, 0}, {1, 2, 3}},    // trait 1 alone: only OTU 1 has it
      {{0, 0, 2}, {1, 2}},       // trait 3 alone
      {{0, 0, 0}, {}},           // nothing selected: nothing to type, none left out
  };
  for (const Case& c : cases) {
    Fixture fx;
    fx.weights = c.weights;
    EXPECT_EQ(OtusWithoutSelectedValue(fx.view), c.leftOut) << c.weights[0] << c.weights[1] << c.weights[2];
  }
}

// The OTUs left out do not depend on the order of the OTUs.
TEST(TypedOtus, LeftOutFollowTheOtusWhenReordered) {
  Fixture fx;
  fx.weights = {0, 1, 0};
  std::reverse(fx.bRows.begin(), fx.bRows.end());
  EXPECT_EQ(OtusWithoutSelectedValue(fx.view), (std::vector<int>{0, 1}));
}

TEST(TypedOtus, ViewOverTheOtusThatRemain) {
  Fixture fx;
  fx.weights = {0, 1, 0};  // OTUs 3 and 4 left out
  const TypedOtuData typed(fx.view, OtusWithoutSelectedValue(fx.view));
  const CommunityDataView& v = typed.view();
  ASSERT_EQ(v.nOTU, 2);
  EXPECT_EQ(v.B[0], fx.b[0].data());
  EXPECT_EQ(v.B[1], fx.b[1].data());
  EXPECT_EQ(v.W[1], fx.w[1].data());
  EXPECT_EQ(std::vector<int>(v.otuTypes.begin(), v.otuTypes.end()), (std::vector<int>{1, 2}));
  EXPECT_EQ(std::vector<int>(v.nesting.begin(), v.nesting.end()), (std::vector<int>{1, 1}));
  EXPECT_EQ(std::vector<int>(v.phylogeny.taxa.begin(), v.phylogeny.taxa.end()), (std::vector<int>{1, 1}));
  // Richness over the OTUs left: community 1 holds OTUs 1 and 2, community 2 OTU 2.
  EXPECT_EQ(std::vector<int>(v.richness.begin(), v.richness.end()), (std::vector<int>{2, 1}));
  ASSERT_TRUE(v.phylogeny.F.Covers(2, 2));
  EXPECT_EQ(v.phylogeny.F.rows[0][1], 12);
  EXPECT_EQ(v.phylogeny.F.rows[1][0], 21);
  EXPECT_EQ(v.phylogeny.F.rows[1][1], 22);
  // The session's data stay as they were.
  EXPECT_EQ(fx.view.nOTU, 4);
  EXPECT_EQ(fx.view.otuTypes.size(), 4u);
}

}  // namespace functional_typed_otus_test
