// The nested permutation drawer for permutation loops gives the lists and
// draws of the nested forms it stands for.
#include <gtest/gtest.h>

#include <vector>

#include "numeric/random.hpp"

namespace numeric_nested_drawer_test {

namespace {

// within, between and bundle go to both the constructor and the nested forms, and sync goes to
// Draw and RndListNestedSynchronized. select makes the test call RndListNestedSelect with the
// select array instead.
struct Restriction {
  const char* what;
  bool within, between, bundle, sync;
  bool select;
};

TEST(NestedPermutationDrawer, RepeatsTheNestedForms) {
  const int n = 12;
  // Twelve items in two groups of six, each block holding two neighbouring items, so no block
  // crosses a group.
  const int groups[n] = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
  const int blocks[n] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
  const int order[6] = {2, 1, 4, 3, 6, 5};
  bool select[n] = {true, true, false, true, true, true, false, true, true, true, true, false};
  const Restriction cases[] = {
      {"within", true, false, false, false, false},   {"blocks", false, true, false, false, false},
      {"both", true, true, false, false, false},      {"bundles in groups", true, true, true, false, false},
      {"synchronized", true, false, false, true, false}, {"selected", true, true, false, false, true},
      {"selected bundles", true, true, true, false, true},
  };
  for (const auto& c : cases) {
    NestedPermutationDrawer drawer(n, c.within, groups, c.between, blocks, c.bundle);
    // Select is called once per drawer, before all five draws.
    if (c.select) drawer.Select(select);
    for (int rep = 0; rep < 5; ++rep) {
      std::vector<int> expected(n), got(n);
      // The generator is reseeded identically before the nested form and before the drawer, so
      // matching lists mean the same draws were used in the same way.
      InitRndNumberGenerator(100 + rep);
      bool okExpected;
      if (c.select)
        okExpected = RndListNestedSelect(n, c.within, groups, c.between, blocks, c.bundle, expected.data(), select);
      else
        okExpected = RndListNestedSynchronized(n, c.within, groups, c.between, blocks, c.bundle, expected.data(),
                                               c.sync, order);
      // This is the number drawn right after the nested form. Seeing it again after Draw shows the
      // drawer consumed exactly as many numbers.
      const double next = gsl_rng_uniform(r);
      InitRndNumberGenerator(100 + rep);
      const bool ok = drawer.Draw(got.data(), c.sync, order);
      EXPECT_EQ(ok, okExpected) << c.what;
      EXPECT_EQ(got, expected) << c.what;
      EXPECT_EQ(gsl_rng_uniform(r), next) << c.what;  // the same number of draws
    }
  }
}

TEST(NestedPermutationDrawer, RefusesWhatTheNestedFormsRefuse) {
  const int n = 5;
  const int groups[n] = {1, 1, 1, 2, 2};
  const int blocks[n] = {1, 1, 2, 2, 2};
  std::vector<int> list(n);
  const int order[3] = {1, 2, 3};
  // Refusal shows only as Draw returning false; the list contents are not checked.
  EXPECT_FALSE(NestedPermutationDrawer(n, true, groups, false, blocks, false).Draw(list.data(), true, order));
  EXPECT_FALSE(NestedPermutationDrawer(n, false, groups, true, blocks, false).Draw(list.data()));
  EXPECT_FALSE(NestedPermutationDrawer(n, false, groups, true, blocks, true).Draw(list.data()));
}

}  // namespace

}  // namespace numeric_nested_drawer_test
