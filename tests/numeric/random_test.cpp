// Expected lists: tests/reference/numeric_random.py (numpy MT19937 with GSL's
// seeding, reject-and-divide draws, literal re-implementations of the lists)
// and tests/reference/numeric_gsl_fixtures.c (libgsl 2.7 itself).
#include "numeric/random.hpp"

#include <gsl/gsl_randist.h>
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <vector>

#include "numeric/totals.hpp"

namespace numeric_random_test {

namespace {

using List = std::vector<int>;

// Reseeds the shared stream before drawing, so the list depends only on seed and n. Later tests
// use it as the reference for "plain RndList from this seed", for example Drawn(7, 10) against
// RndListSelect with every position selected.
List Drawn(unsigned long seed, int n) {
  InitRndNumberGenerator(seed);
  List l(n);
  RndList(n, l.data());
  return l;
}

// The next raw value of the stream, to see how many draws a routine made.
unsigned long NextRaw() { return gsl_rng_get(r); }

// Gives the raw value at 0-based position skip of a freshly seeded stream. It reseeds, so it must
// run before the InitRndNumberGenerator that starts the run being measured. NextRaw is then
// compared with it to prove that a routine consumed exactly skip draws (zero in every use here).
unsigned long RawAfter(unsigned long seed, int skip) {
  InitRndNumberGenerator(seed);
  for (int i = 0; i < skip; ++i) gsl_rng_get(r);
  return gsl_rng_get(r);
}

TEST(Generator, SeedsTheStreamAndTheCLibrary) {
  InitRndNumberGenerator(1);
  // The first four raw values after seeding with 1. Matching them pins both the generator type and
  // the seeding rule that every fixture below depends on.
  const unsigned long raw[] = {1791095845UL, 4282876139UL, 3093770124UL, 4005303368UL};
  for (unsigned long v : raw) EXPECT_EQ(gsl_rng_get(r), v);
  // A new call restarts the stream.
  InitRndNumberGenerator(1);
  EXPECT_EQ(gsl_rng_get(r), raw[0]);
  // srand gets the same seed.
  InitRndNumberGenerator(987654321UL);
  // The first std::rand after InitRndNumberGenerator equals the first std::rand after std::srand
  // with the same seed. This holds only if the init call seeds the C library with that seed too.
  const int first = std::rand();
  std::srand(987654321U);
  EXPECT_EQ(first, std::rand());
  // Gaussian variates (libgsl fixture).
  InitRndNumberGenerator(1);
  // EXPECT_DOUBLE_EQ allows a few ulps, so these check the Gaussian path of the reseeded stream
  // without demanding bit equality.
  EXPECT_DOUBLE_EQ(gsl_ran_gaussian(r, 1), 0.30639951233047602);
  EXPECT_DOUBLE_EQ(gsl_ran_gaussian(r, 1), -0.42438634605467918);
  EXPECT_DOUBLE_EQ(gsl_ran_gaussian(r, 1), -0.20454667402138094);
}

TEST(RndList, FixturesFromTheReferenceStream) {
  struct Case {
    unsigned long seed;
    List expected;
  };
  // Each case draws from a fresh seed through Drawn. Seeds 0 and 4357 share one expected list.
  const Case cases[] = {
      {1, {3, 5, 2, 1, 4}},
      {42, {2, 5, 1, 4, 3}},
      {0, {5, 2, 3, 1, 4}},  // GSL runs seed 0 as 4357
      {4357, {5, 2, 3, 1, 4}},
      {7, {1, 4, 9, 6, 7, 10, 3, 5, 2, 8}},
  };
  for (const Case& c : cases) EXPECT_EQ(Drawn(c.seed, static_cast<int>(c.expected.size())), c.expected) << c.seed;
  InitRndNumberGenerator(1);
  List l(5);
  // A second call on the same buffer without reseeding gives {1, 2, 3, 5, 4}. So it starts again
  // from 1..5 rather than from {3, 5, 2, 1, 4}, and it uses the continuing stream.
  // RndListSpecified below applies that same swap of the last two entries to the previous list.
  RndList(5, l.data());
  RndList(5, l.data());
  EXPECT_EQ(l, (List{1, 2, 3, 5, 4}));
}

TEST(RndList, TinyListsDrawNothing) {
  // The first raw value from seed 3 is taken before the tiny calls. NextRaw must still equal it
  // afterwards, so lists of length 1, 0 and -4 consume no draws.
  const unsigned long first = RawAfter(3, 0);
  InitRndNumberGenerator(3);
  int one[1] = {0};
  RndList(1, one);
  EXPECT_EQ(one[0], 1);
  int none[1] = {42};
  // Lengths 0 and negative write nothing, so the 42 survives both calls.
  RndList(0, none);
  RndList(-4, none);
  EXPECT_EQ(none[0], 42);
  EXPECT_EQ(NextRaw(), first);
}

TEST(RndListSpecified, ReshufflesWhatTheCallerLeft) {
  InitRndNumberGenerator(1);
  List l = {1, 2, 3, 4, 5};
  // From 1..5 under seed 1 this gives the same list as RndList under seed 1, so RndList behaves as
  // this shuffle applied to 1..n.
  RndListSpecified(5, l.data());
  EXPECT_EQ(l, (List{3, 5, 2, 1, 4}));
  RndListSpecified(5, l.data());
  EXPECT_EQ(l, (List{3, 5, 2, 4, 1}));
  InitRndNumberGenerator(1);
  List repeated = {5, 5, 7};
  // Entries are moved as given, not renumbered: the duplicate 5s come back at positions 1 and 3.
  RndListSpecified(3, repeated.data());
  EXPECT_EQ(repeated, (List{5, 7, 5}));
}

// Frequencies of the arrangements of n = 3 or 4 over many lists against the
// uniform law: chi-square critical values at 0.001 from scipy. A position-wise
// loop drawing the partner from the whole list gives 4/27 or 5/27 per
// arrangement of 3 (about 4000 or 5000 of 27000): chi-square near 333.
double ChiSquareOfArrangements(void (*shuffle)(int, int*), int n, int lists, int cells) {
  // Each list is reset to 1..n before its shuffle, so a map key is the arrangement alone and the
  // map gains one entry per distinct arrangement seen.
  std::map<List, int> counts;
  List l(n);
  for (int t = 0; t < lists; ++t) {
    std::iota(l.begin(), l.end(), 1);
    shuffle(n, l.data());
    ++counts[l];
  }
  // Every arrangement must occur at least once: 24 cells for n = 4 and 6 for n = 3.
  EXPECT_EQ(static_cast<int>(counts.size()), cells);
  // Each cell's uniform share: 24000 / 24 = 1000 per arrangement of 4, and 27000 / 6 = 4500 per
  // arrangement of 3.
  const double expected = static_cast<double>(lists) / cells;
  double chi = 0;
  for (const auto& [arrangement, count] : counts) chi += (count - expected) * (count - expected) / expected;
  return chi;
}

TEST(Shuffles, EveryArrangementEquallyLikely) {
  // One seed serves all three shuffles. The stream runs on between them, so each shuffle sees
  // different draws.
  InitRndNumberGenerator(20240611);
  EXPECT_LT(ChiSquareOfArrangements(RndListSpecified, 4, 24000, 24), 49.7282324664315);
  EXPECT_LT(ChiSquareOfArrangements(RndList, 4, 24000, 24), 49.7282324664315);
  EXPECT_LT(ChiSquareOfArrangements(RndListPartial, 3, 27000, 6), 20.515005652432873);
}

TEST(Sampling, BootstrapAndIntegers) {
  InitRndNumberGenerator(21);
  List b(6);
  // Drawing with replacement: 5 appears three times and 1 twice, while 3, 4 and 6 are missing.
  RndListBootstrap(6, b.data());
  EXPECT_EQ(b, (List{1, 5, 2, 5, 5, 1}));
  InitRndNumberGenerator(21);
  List got;
  // Reseeded at 21. The five results stay within -3..3 inclusive, and -3 shows the lower end is
  // reachable.
  for (int i = 0; i < 5; ++i) got.push_back(RndIntegers(-3, 3));
  EXPECT_EQ(got, (List{-3, 2, -1, 1, 2}));
  // Reversed bounds return the first argument, 5. Equal bounds return that value.
  EXPECT_EQ(RndIntegers(5, 2), 5);
  EXPECT_EQ(RndIntegers(9, 9), 9);
  for (int i = 0; i < 100; ++i) {
    // The full int range spans 2^32 values. The loop only checks that such calls complete, and the
    // results are discarded.
    const int v = RndIntegers(INT_MIN, INT_MAX);  // 2^32 values
    (void)v;
  }
  // n < 1 draws nothing and writes nothing.
  const unsigned long first = RawAfter(21, 0);
  InitRndNumberGenerator(21);
  int untouched[2] = {8, 8};
  RndListBootstrap(0, untouched);
  // RndListBootstrapN with a count of 0 must also leave the buffer and the stream untouched.
  RndListBootstrapN(0, 2, untouched);
  EXPECT_EQ(untouched[0], 8);
  EXPECT_EQ(untouched[1], 8);
  EXPECT_EQ(NextRaw(), first);
}

TEST(RndListSelect, SelectedPositionsReceiveTheirOwnNumbersPermuted) {
  InitRndNumberGenerator(3);
  // The list is filled with 9 so that positions left unselected stay visible.
  List l(6, 9);
  const bool mask[] = {false, true, true, false, true, true};
  // Selected positions 2, 3, 5 and 6 receive {5, 3, 6, 2}, a permutation of their own 1-based
  // indices.
  RndListSelect(6, l.data(), mask);
  EXPECT_EQ(l, (List{9, 5, 3, 9, 6, 2}));
  // The int mask selects entries equal to 1 only.
  InitRndNumberGenerator(3);
  List m(7, 9);
  // The trailing 2 is not 1, so position 7 is unselected and keeps 9. The rest matches the bool
  // case under the same seed, so the draws are the same.
  const int intMask[] = {0, 1, 1, 0, 1, 1, 2};
  RndListSelect(7, m.data(), intMask);
  EXPECT_EQ(m, (List{9, 5, 3, 9, 6, 2, 9}));
  // Nothing selected: no draw, list unchanged.
  const unsigned long first = RawAfter(3, 0);
  InitRndNumberGenerator(3);
  const bool none[] = {false, false, false};
  List k = {7, 8, 9};
  RndListSelect(3, k.data(), none);
  EXPECT_EQ(k, (List{7, 8, 9}));
  EXPECT_EQ(NextRaw(), first);
  // Everything selected: RndList over n.
  InitRndNumberGenerator(7);
  List all(10, -1);
  const bool every[10] = {true, true, true, true, true, true, true, true, true, true};
  // With every position selected, the -1 fill is overwritten exactly as RndList from seed 7 would
  // fill the list.
  RndListSelect(10, all.data(), every);
  EXPECT_EQ(all, Drawn(7, 10));
}

TEST(RndListSelectSynchronized, ReusesTheSavedArrangement) {
  const bool first[] = {true, true, true, false, false, false};
  const bool second[] = {false, false, false, true, true, true};
  const int order[] = {1, 2, 3};
  int saved[3];
  List l = {1, 2, 3, 4, 5, 6};
  InitRndNumberGenerator(42);
  // The first call draws for positions 1..3 and saves that arrangement (last argument true). The
  // second call applies the saved arrangement to positions 4..6 (false).
  ASSERT_TRUE(RndListSelectSynchronized(6, l.data(), first, order, saved, true));
  ASSERT_TRUE(RndListSelectSynchronized(6, l.data(), second, order, saved, false));
  // Only one arrangement of three was drawn, and it equals RndList of length 3 from seed 42.
  const List q = Drawn(42, 3);
  EXPECT_EQ(List(saved, saved + 3), q);
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(l[t], q[t]);
    // Position 3 + t receives 3 + q[t]: the same arrangement, shifted onto the second selection.
    EXPECT_EQ(l[3 + t], 3 + q[t]);
  }
  // An order or saved entry outside 1..c is refused before anything happens.
  const int badOrder[] = {1, 4, 2};
  List k = {1, 2, 3, 4, 5, 6};
  // badOrder names 4 while only three positions are selected. badSaved below holds a 0. After both
  // refusals k is still 1..6.
  EXPECT_FALSE(RndListSelectSynchronized(6, k.data(), first, badOrder, saved, true));
  int badSaved[] = {3, 0, 1};
  EXPECT_FALSE(RndListSelectSynchronized(6, k.data(), second, order, badSaved, false));
  EXPECT_EQ(k, (List{1, 2, 3, 4, 5, 6}));
}

TEST(RndListMantelRestricted, PairsFollowThePermutedObjects) {
  InitRndNumberGenerator(2);
  List l(6);
  // Six pairs correspond to four objects (4 * 3 / 2). The list gives the pairs renumbered after
  // the objects are permuted.
  ASSERT_TRUE(RndListMantelRestricted(6, l.data(), 4));
  EXPECT_EQ(l, (List{1, 4, 5, 2, 3, 6}));
  InitRndNumberGenerator(8);
  List l5(10);
  ASSERT_TRUE(RndListMantelRestricted(10, l5.data(), 5));
  EXPECT_EQ(l5, (List{7, 4, 10, 9, 1, 6, 5, 3, 2, 8}));
  // nPairs must be m(m-1)/2; otherwise the list stays 1..nPairs.
  List wrong(7, 0);
  // Seven is not m(m - 1) / 2 for m = 4, so the call returns false, and the zero-filled list now
  // reads 1..7.
  EXPECT_FALSE(RndListMantelRestricted(7, wrong.data(), 4));
  EXPECT_EQ(wrong, (List{1, 2, 3, 4, 5, 6, 7}));
  List few(3, 0);
  // For m = 1 the pair count must be 0, so three pairs are refused. A count of 0 with m = 1 is
  // accepted.
  EXPECT_FALSE(RndListMantelRestricted(3, few.data(), 1));
  EXPECT_EQ(few, (List{1, 2, 3}));
  EXPECT_TRUE(RndListMantelRestricted(0, few.data(), 1));
}

// ok is the expected return value. The expected list is checked even when the call reports
// failure.
struct NestedCase {
  const char* name;
  unsigned long seed;
  List labels;
  int option;
  List expected;
  bool ok;
};

TEST(RndListNestedNew, IntegerOptionFixtures) {
  // In the first case, group 1 (positions 1 and 2) keeps {1, 2`}` while group 2 gets {5, 3, 4}, a
  // permutation of 3..5. In the blocks case, {3, 4, 1, 2} swaps the two groups whole. In "sizes 3,
  // 4: both", values move within their groups ({7, 1, 6, 2} on positions 1, 2, 6 and 7), yet false
  // is returned because the block step is refused. An unknown option leaves 1..n and returns true.
  const NestedCase cases[] = {
      {"groups 1 1 2 2 2, within", 1, {1, 1, 2, 2, 2}, 1, {1, 2, 5, 3, 4}, true},
      {"groups 2 1 2 1 2, within", 1, {2, 1, 2, 1, 2}, 1, {5, 2, 1, 4, 3}, true},
      {"blocks drawn as q = (2, 1)", 3, {1, 1, 2, 2}, 2, {3, 4, 1, 2}, true},
      {"three groups, both", 11, {3, 1, 2, 3, 1, 2, 1, 3, 2}, 3, {3, 4, 2, 9, 1, 5, 8, 6, 7}, true},
      {"three groups, blocks", 14, {3, 1, 2, 3, 1, 2, 1, 3, 2}, 2, {2, 3, 1, 5, 6, 4, 9, 7, 8}, true},
      // Unequal groups: the block step cannot run and says so.
      {"sizes 2, 3, 2: blocks", 5, {2, 2, 1, 1, 1, 3, 3}, 2, {1, 2, 3, 4, 5, 6, 7}, false},
      {"sizes 3, 4: both", 5, {2, 2, 1, 1, 1, 2, 2}, 3, {7, 1, 3, 4, 5, 6, 2}, false},
      {"unknown option", 5, {1, 1, 2, 2}, 4, {1, 2, 3, 4}, true},
  };
  // Each case reseeds, so cases do not depend on each other's draws.
  for (const NestedCase& c : cases) {
    InitRndNumberGenerator(c.seed);
    const int n = static_cast<int>(c.labels.size());
    List l(n, 0);
    EXPECT_EQ(RndListNestedNew(n, c.labels.data(), c.option, l.data()), c.ok) << c.name;
    EXPECT_EQ(l, c.expected) << c.name;
  }
  // The three-argument form is option 3.
  InitRndNumberGenerator(11);
  const List labels = {3, 1, 2, 3, 1, 2, 1, 3, 2};
  List l(9);
  // Matches the option 3 case for the same labels and seed 11.
  EXPECT_TRUE(RndListNestedNew(9, labels.data(), l.data()));
  EXPECT_EQ(l, (List{3, 4, 2, 9, 1, 5, 8, 6, 7}));
}

TEST(RndListNestedNew, DistinctOrEqualLabels) {
  const List distinct = {4, 9, -1, 2};
  const unsigned long first = RawAfter(6, 0);
  InitRndNumberGenerator(6);
  List l(4);
  // Distinct labels make every group a single position, so the list is 1..n and no draw is taken.
  EXPECT_TRUE(RndListNestedNew(4, distinct.data(), 1, l.data()));
  EXPECT_EQ(l, (List{1, 2, 3, 4}));
  EXPECT_EQ(NextRaw(), first);
  const List same(10, 2000000000);
  InitRndNumberGenerator(7);
  List all(10);
  // Ten equal labels form one group of ten, and the result equals plain RndList from seed 7.
  EXPECT_TRUE(RndListNestedNew(10, same.data(), 1, all.data()));
  EXPECT_EQ(all, Drawn(7, 10));
}

// The literal way: CountGroups, then RndListSelect with each group's mask in
// ascending label order, from 1..n.
List NestedBySelect(const List& labels) {
  const int n = static_cast<int>(labels.size());
  List groups(n);
  int g = 0;
  // CountGroups writes the group count into g and one label per group into groups. The loop below
  // walks them in the order given.
  CountGroups(n, labels.data(), &g, groups.data());
  List l(n);
  std::iota(l.begin(), l.end(), 1);
  // The mask is rebuilt for each group. RndListSelect permutes only the masked positions, so
  // groups are shuffled one after another and draws are consumed group by group.
  std::unique_ptr<bool[]> mask(new bool[n]);
  for (int k = 0; k < g; ++k) {
    for (int i = 0; i < n; ++i) mask[i] = labels[i] == groups[k];
    RndListSelect(n, l.data(), mask.get());
  }
  return l;
}

TEST(NestedPermutationPlan, SameDrawsAsTheGroupByGroupForm) {
  // 500 OTUs in 100 groups of uneven sizes, labels spread over the int range.
  const int n = 500;
  List labels(n);
  unsigned state = 12345;
  for (int i = 0; i < n; ++i) {
    // A fixed linear congruential step makes the labels reproducible without touching the
    // generator under test.
    state = state * 1103515245u + 12345u;
    // The bucket (state >> 8) % 100 runs from 0 to 99. It maps to 0 * 39000000 - 1930500000 =
    // -1930500000 up to 99 * 39000000 - 1930500000 = 1930500000, which stays within int.
    labels[i] = static_cast<int>(static_cast<long long>((state >> 8) % 100) * 39000000LL - 1930500000LL);
  }
  NestedPermutationPlan plan(n, labels.data());
  // All 100 buckets must be hit for the plan to count 100 groups.
  EXPECT_EQ(plan.groups(), 100);
  for (unsigned long seed : {0UL, 99UL}) {
    std::vector<List> bySelect, literal, prepared;
    InitRndNumberGenerator(seed);
    for (int it = 0; it < 20; ++it) bySelect.push_back(NestedBySelect(labels));
    InitRndNumberGenerator(seed);
    for (int it = 0; it < 20; ++it) {
      List l(n);
      EXPECT_TRUE(RndListNestedNew(n, labels.data(), 1, l.data()));
      literal.push_back(l);
    }
    InitRndNumberGenerator(seed);
    // The buffer is created once and reused, so the plan form must give the same lists whatever
    // the previous call left in it.
    List l(n, 0);
    for (int it = 0; it < 20; ++it) {
      EXPECT_TRUE(RndListNestedNew(plan, 1, l.data()));
      prepared.push_back(l);
    }
    EXPECT_EQ(literal, bySelect);
    EXPECT_EQ(prepared, bySelect);
  }
  // Blocks: same draws as the per-call form.
  const List balanced = {3, 1, 2, 3, 1, 2, 1, 3, 2};
  NestedPermutationPlan blocks(9, balanced.data());
  for (int option : {2, 3}) {
    InitRndNumberGenerator(11);
    List a(9), b(9);
    // Only the fifth result survives in a and b. Equality shows that both forms consumed draws
    // identically over five calls.
    for (int it = 0; it < 5; ++it) RndListNestedNew(9, balanced.data(), option, a.data());
    InitRndNumberGenerator(11);
    for (int it = 0; it < 5; ++it) RndListNestedNew(blocks, option, b.data());
    EXPECT_EQ(a, b);
  }
  List unequal = {1, 1, 2};
  NestedPermutationPlan bad(3, unequal.data());
  List u(3);
  // Labels {1, 1, 2} form groups of sizes 2 and 1, so the block step is refused and 1..3 is
  // written.
  EXPECT_FALSE(RndListNestedNew(bad, 2, u.data()));
  EXPECT_EQ(u, (List{1, 2, 3}));
}

TEST(RndListNestedNew, GroupsThenBlocks) {
  const List groups = {1, 1, 1, 1, 2, 2, 2, 2};
  const List blocks = {10, 10, 20, 20, 30, 30, 40, 40};
  InitRndNumberGenerator(9);
  List l(8);
  EXPECT_TRUE(RndListNestedNew(8, true, groups.data(), true, blocks.data(), l.data()));
  // Each value stays inside its group of four: positions 1..4 hold 1..4 and positions 5..8 hold
  // 5..8.
  EXPECT_EQ(l, (List{1, 3, 4, 2, 6, 7, 5, 8}));
  // Same with bundle unset.
  InitRndNumberGenerator(9);
  EXPECT_TRUE(RndListNestedNew(8, true, groups.data(), true, blocks.data(), false, l.data()));
  EXPECT_EQ(l, (List{1, 3, 4, 2, 6, 7, 5, 8}));
  // Unequal blocks: the within step stays, the block step is refused.
  const List uneven = {10, 10, 10, 20, 30, 30, 40, 40};
  InitRndNumberGenerator(9);
  List within(8), both(8);
  RndListNestedNew(8, true, groups.data(), false, uneven.data(), within.data());
  InitRndNumberGenerator(9);
  // The uneven blocks make the call fail, yet the list equals the within-only result. So the
  // within step is applied before the block step is refused.
  EXPECT_FALSE(RndListNestedNew(8, true, groups.data(), true, uneven.data(), both.data()));
  EXPECT_EQ(both, within);
}

TEST(RndListNestedNew, BundledBlocksMoveWithinTheirGroup) {
  const List groups = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2};
  const List blocks = {5, 5, 6, 6, 7, 7, 8, 8, 9, 9};
  InitRndNumberGenerator(13);
  List l(10);
  EXPECT_TRUE(RndListNestedNew(10, true, groups.data(), true, blocks.data(), true, l.data()));
  // In group 1 the blocks {1, 2}, {3, 4} and {5, 6} move whole to {5, 6}, {1, 2}, {3, 4}. Group 2
  // happens to keep its order in this draw.
  EXPECT_EQ(l, (List{5, 6, 1, 2, 3, 4, 7, 8, 9, 10}));
  // Refused, list at 1..n: a block across two groups; unequal blocks; no
  // groups or no blocks to bundle.
  const List across = {5, 5, 6, 6, 7, 8, 8, 9, 9, 7};
  const List uneven = {5, 5, 5, 6, 7, 7, 8, 8, 9, 9};
  const List identity = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_FALSE(RndListNestedNew(10, true, groups.data(), true, across.data(), true, l.data()));
  EXPECT_EQ(l, identity);
  EXPECT_FALSE(RndListNestedNew(10, true, groups.data(), true, uneven.data(), true, l.data()));
  EXPECT_EQ(l, identity);
  EXPECT_FALSE(RndListNestedNew(10, false, groups.data(), true, blocks.data(), true, l.data()));
  EXPECT_FALSE(RndListNestedNew(10, true, groups.data(), false, blocks.data(), true, l.data()));
  EXPECT_EQ(l, identity);
}

TEST(RndListNestedSynchronized, EveryGroupTheSameArrangement) {
  const List groups = {1, 2, 1, 2, 1, 2};
  const List blocks = {1, 1, 1, 1, 1, 1};
  const int order[] = {1, 2, 3};
  InitRndNumberGenerator(42);
  List l(6);
  // Blocks are off, and sync uses order {1, 2, 3} over the three positions of each group.
  EXPECT_TRUE(RndListNestedSynchronized(6, true, groups.data(), false, blocks.data(), false, l.data(), true, order));
  const List q = Drawn(42, 3);  // drawn once, for the first group
  const int first[] = {1, 3, 5}, second[] = {2, 4, 6};
  for (int t = 0; t < 3; ++t) {
    // Group 1 (positions 1, 3, 5) and group 2 (positions 2, 4, 6) are both rearranged by the
    // single draw q.
    EXPECT_EQ(l[first[t] - 1], first[q[t] - 1]);
    EXPECT_EQ(l[second[t] - 1], second[q[t] - 1]);
  }
  // Without sync it is the plain within step.
  InitRndNumberGenerator(42);
  List plain(6), expected(6);
  // With sync false the call matches RndListNestedNew with option 1 from the same seed.
  RndListNestedSynchronized(6, true, groups.data(), false, blocks.data(), false, plain.data(), false, order);
  InitRndNumberGenerator(42);
  RndListNestedNew(6, groups.data(), 1, expected.data());
  EXPECT_EQ(plain, expected);
  // A larger group or an order entry outside 1..c: the step is skipped.
  const List unequal = {1, 2, 1, 2, 2, 2};
  EXPECT_FALSE(
      RndListNestedSynchronized(6, true, unequal.data(), false, blocks.data(), false, l.data(), true, order));
  EXPECT_EQ(l, (List{1, 2, 3, 4, 5, 6}));
  const int badOrder[] = {1, 2, 7};
  EXPECT_FALSE(
      RndListNestedSynchronized(6, true, groups.data(), false, blocks.data(), false, l.data(), true, badOrder));
  EXPECT_EQ(l, (List{1, 2, 3, 4, 5, 6}));
}

TEST(RndListNestedSelect, UnselectedObjectsAndEmptyBlocksStayOut) {
  // Blocks 1..4 of two objects each; block 3 has no selected member.
  const List groups = {1, 1, 1, 1, 1, 1, 1, 1};
  const List blocks = {1, 1, 2, 2, 3, 3, 4, 4};
  // Positions 5 and 6 form block 3 and are unselected, so that block is empty after selection.
  const bool select[] = {true, true, true, true, false, false, true, true};
  for (unsigned long seed = 0; seed < 40; ++seed) {
    InitRndNumberGenerator(seed);
    List l(8);
    ASSERT_TRUE(RndListNestedSelect(8, false, groups.data(), true, blocks.data(), false, l.data(), select));
    EXPECT_EQ(l[4], 5);
    EXPECT_EQ(l[5], 6);
    // Across 40 seeds, values 5 and 6 never leave their positions and never appear elsewhere.
    for (int i : {0, 1, 2, 3, 6, 7}) EXPECT_TRUE(l[i] != 5 && l[i] != 6) << seed;
    // Blocks move whole: an odd position follows its even partner.
    for (int i : {0, 2, 6}) EXPECT_EQ(l[i + 1], l[i] + 1) << seed;
  }
  // Within groups over the selected objects only.
  InitRndNumberGenerator(3);
  List w(8);
  // With groups on and blocks off, only the selected objects are permuted within the single group,
  // so 5 and 6 stay put.
  ASSERT_TRUE(RndListNestedSelect(8, true, groups.data(), false, blocks.data(), false, w.data(), select));
  EXPECT_EQ(w[4], 5);
  EXPECT_EQ(w[5], 6);
  // Selected sizes 2, 1, 2: refused, also across an empty block.
  const bool uneven[] = {true, true, true, false, false, false, true, true};
  List u(8);
  EXPECT_FALSE(RndListNestedSelect(8, false, groups.data(), true, blocks.data(), false, u.data(), uneven));
  EXPECT_EQ(u, (List{1, 2, 3, 4, 5, 6, 7, 8}));
  const bool gap[] = {true, true, false, false, true, false, false, false};
  // Selected sizes here are 2 for block 1 and 1 for block 3, with block 2 empty. The call is
  // refused.
  EXPECT_FALSE(RndListNestedSelect(8, false, groups.data(), true, blocks.data(), false, u.data(), gap));
}

TEST(RndListNested, HierarchicalLevels) {
  // Level 0: two groups of three; level 1: three groups of two.
  int m0[] = {1, 1, 1, 2, 2, 2}, m1[] = {1, 1, 2, 2, 3, 3};
  int* membership[] = {m0, m1};
  const int nGroups[] = {2, 3};
  struct Case {
    int levelOpt[2];
    List expected;
  };
  // With options {0, 1}, each value stays within its level-0 group of three. With {1, 0}, values
  // cross those groups.
  const Case cases[] = {{{0, 1}, {3, 1, 2, 5, 4, 6}}, {{1, 0}, {6, 5, 2, 1, 4, 3}}};
  for (const Case& c : cases) {
    InitRndNumberGenerator(4);
    List l(6, 0);
    RndListNested(6, 2, c.levelOpt, nGroups, nullptr, membership, l.data());
    EXPECT_EQ(l, c.expected);
  }
  int n0[] = {1, 1, 1, 1, 2, 2, 2, 2}, n1[] = {1, 1, 2, 2, 3, 3, 4, 4}, n2[] = {1, 2, 3, 4, 5, 6, 7, 8};
  int* three[] = {n0, n1, n2};
  const int nGroups3[] = {2, 4, 8};
  const int levelOpt3[] = {1, 1, 1};
  InitRndNumberGenerator(6);
  List l(8, 0);
  // At level 2 every object is alone. The result still keeps values 1..4 in the first half and
  // 5..8 in the second, matching level 0.
  RndListNested(8, 3, levelOpt3, nGroups3, nullptr, three, l.data());
  EXPECT_EQ(l, (List{3, 2, 4, 1, 7, 5, 8, 6}));
  // Given group identifiers name the groups; one level does nothing.
  int ids0[] = {1, 2}, ids1[] = {1, 2, 3};
  int* ids[] = {ids0, ids1};
  InitRndNumberGenerator(4);
  List g(6, 0);
  // Passing the group identifiers gives the same list as passing nullptr, from the same seed.
  RndListNested(6, 2, cases[0].levelOpt, nGroups, ids, membership, g.data());
  EXPECT_EQ(g, cases[0].expected);
  List untouched(6, 0);
  // With one level or none, the zero-filled list is left unchanged.
  RndListNested(6, 1, levelOpt3, nGroups, nullptr, membership, untouched.data());
  RndListNested(6, 0, levelOpt3, nGroups, nullptr, membership, untouched.data());
  EXPECT_EQ(untouched, List(6, 0));
}

}  // namespace

}  // namespace numeric_random_test
