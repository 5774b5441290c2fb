/*
 * Tests the comparison rule of each ranking mode and the RankingTable built on it, which keeps the
 * best subset for each size and a top list of slots. RankBeats wins only on a strict improvement,
 * and a NaN candidate never wins. Each mode starts from its own value. In the top list, slot 0 is
 * the entry slot. Printed slots run from keep() down to 1, with equal values kept in the order
 * they arrived.
 */
#include "base/missing.hpp"
#include "traitrank/ranking_table.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace traitrank_ranking_table_test {

namespace {


TEST(RankComparison, StrictInEveryModeAndNeverForNaN) {
  struct Case {
    RankMode mode;
    double candidate, incumbent;
    bool beats;
  };
  // -1e300 beats -DBL_MAX in signed mode because it is larger. In absolute mode -0.9 beats 0.5 by
  // magnitude, while -0.5 only ties with 0.5 and loses.
  const Case cases[] = {
      {RankMode::kSigned, 0.5, 0.4, true},      {RankMode::kSigned, 0.4, 0.4, false},
      {RankMode::kSigned, -0.9, 0.1, false},    {RankMode::kSigned, -1e300, -DBL_MAX, true},
      {RankMode::kAbsolute, -0.9, 0.5, true},   {RankMode::kAbsolute, -0.5, 0.5, false},
      {RankMode::kAbsolute, 0.0, 0.0, false},   {RankMode::kMinimised, 0.1, 0.2, true},
      {RankMode::kMinimised, 0.2, 0.2, false},  {RankMode::kSigned, kNaN, -DBL_MAX, false},
      {RankMode::kAbsolute, kNaN, 0.0, false},  {RankMode::kMinimised, kNaN, DBL_MAX, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RankBeats(c.mode, c.candidate, c.incumbent), c.beats) << c.candidate << " vs " << c.incumbent;
  EXPECT_EQ(RankStartValue(RankMode::kSigned), -DBL_MAX);
  EXPECT_EQ(RankStartValue(RankMode::kAbsolute), 0.0);
  EXPECT_EQ(RankStartValue(RankMode::kMinimised), DBL_MAX);
}

TEST(RankingTable, BestOfSizeKeepsTheFirstOfEqualValuesWithItsSign) {
  // The size-2 best starts at 0 in absolute mode: 0.4 enters, -0.4 ties and is refused, and -0.7
  // wins and is stored with its sign, groups and subset.
  RankingTable t(RankMode::kAbsolute, 4, 3);
  const int a[] = {1, 2}, b[] = {1, 3}, c[] = {2, 4};
  EXPECT_FALSE(t.FoundOfSize(2));
  EXPECT_EQ(t.BestOfSize(2).value, 0.0);
  EXPECT_FALSE(t.OfferBestOfSize(2, 0.0, 1, a));  // 0 does not beat the start value
  EXPECT_TRUE(t.OfferBestOfSize(2, 0.4, 2, a));
  EXPECT_FALSE(t.OfferBestOfSize(2, -0.4, 3, b));
  EXPECT_TRUE(t.OfferBestOfSize(2, -0.7, 4, c));
  const RankingTable::Entry e = t.BestOfSize(2);
  EXPECT_TRUE(t.FoundOfSize(2));
  EXPECT_EQ(e.value, -0.7);
  EXPECT_EQ(e.groups, 4);
  EXPECT_EQ(e.subset[0], 2);
  EXPECT_EQ(e.subset[1], 4);
  EXPECT_FALSE(t.FoundOfSize(1));
  EXPECT_FALSE(t.OfferBestOfSize(4, 1.0, 0, a));  // beyond the largest size
}

// The printed order of the top list: slots keep .. 1 with a size.
std::vector<double> Printed(const RankingTable& t) {
  std::vector<double> v;
  // Walking from keep() down to 1 lists the largest first and leaves out entry slot 0; slots never
  // filled have size 0.
  for (int i = t.keep(); i >= 1; --i)
    if (t.TopSlot(i).size > 0) v.push_back(t.TopSlot(i).value);
  return v;
}

TEST(RankingTable, TopListKeepsTheLargestInOrderAndTiesInArrivalOrder) {
  // A keep of 4 gives slots 0 to 4, all starting at 0 in signed mode.
  RankingTable t(RankMode::kSigned, 3, 3, 4);
  const int s1[] = {1}, s2[] = {2}, s3[] = {3}, s12[] = {1, 2}, s13[] = {1, 3};
  EXPECT_FALSE(t.OfferTopList(1, -0.2, 0, s1));  // slots start at 0: negative values never enter
  EXPECT_FALSE(t.OfferTopList(1, 0.0, 0, s1));
  EXPECT_TRUE(t.OfferTopList(1, 0.5, 0, s1));
  EXPECT_TRUE(t.OfferTopList(1, 0.5, 0, s2));
  EXPECT_TRUE(t.OfferTopList(1, 0.9, 0, s3));
  EXPECT_TRUE(t.OfferTopList(2, 0.3, 0, s12));
  EXPECT_EQ(Printed(t), (std::vector<double>{0.9, 0.5, 0.5, 0.3}));
  // Equal values print in the order they came.
  EXPECT_EQ(t.TopSlot(3).subset[0], 1);
  // The later 0.5 sits below the earlier one, in slot 2 rather than slot 3.
  EXPECT_EQ(t.TopSlot(2).subset[0], 2);
  // Five slots: the fifth value fills the entry slot 0 (it stays there, being
  // the smallest); from then on a value equal to slot 0's does not enter and
  // a larger one pushes the smallest out.
  EXPECT_TRUE(t.OfferTopList(2, 0.3, 0, s13));
  EXPECT_EQ(t.TopSlot(0).value, 0.3);
  EXPECT_EQ(t.TopSlot(0).subset[1], 3);
  EXPECT_EQ(Printed(t), (std::vector<double>{0.9, 0.5, 0.5, 0.3}));
  EXPECT_FALSE(t.OfferTopList(2, 0.3, 0, s13));
  // 0.4 beats the smallest entry, pushes it out and lands in slot 1, above the remaining 0.3.
  EXPECT_TRUE(t.OfferTopList(2, 0.4, 0, s13));
  EXPECT_EQ(Printed(t), (std::vector<double>{0.9, 0.5, 0.5, 0.4}));
  EXPECT_EQ(t.TopSlot(1).size, 2);
  EXPECT_EQ(t.TopSlot(1).subset[1], 3);
  // A NaN never beats any slot, so it never enters.
  EXPECT_FALSE(t.OfferTopList(1, kNaN, 0, s1));
}

TEST(RankingTable, AListStartingAtMinusDblMaxKeepsValuesOfZeroAndBelowInSignedOrder) {
  // With a start of -DBL_MAX, zero and negative values enter, and four values fill slots 1 to 4
  // while slot 0 stays empty.
  RankingTable t(RankMode::kSigned, 2, 0, 4, -DBL_MAX);
  const int s1[] = {1}, s2[] = {2};
  EXPECT_TRUE(t.OfferTopList(1, -0.2, 3, s1));
  EXPECT_TRUE(t.OfferTopList(1, 0.0, 2, s2));
  EXPECT_TRUE(t.OfferTopList(1, -0.9, 4, s1));
  // This second 0.0 (groups 5) ranks below the first 0.0 (groups 2) because it arrived later.
  EXPECT_TRUE(t.OfferTopList(1, 0.0, 5, s1));
  // The filled slots, largest first; the starts stay below and are not filled.
  std::vector<double> filled;
  std::vector<int> groups;
  for (int i = t.keep(); i >= 0; --i)
    if (t.TopSlot(i).size > 0) {
      filled.push_back(t.TopSlot(i).value);
      groups.push_back(t.TopSlot(i).groups);
    }
  EXPECT_EQ(filled, (std::vector<double>{0.0, 0.0, -0.2, -0.9}));
  EXPECT_EQ(groups, (std::vector<int>{2, 5, 3, 4}));
  EXPECT_EQ(t.TopSlot(0).value, -DBL_MAX);
  EXPECT_EQ(t.TopSlot(0).size, 0);
}

TEST(RankingTable, AbsoluteTopListOrdersByMagnitudeAndKeepsTheSign) {
  // A keep of 100 makes slot 100 the top slot.
  RankingTable t(RankMode::kAbsolute, 2, 2, 100);
  const int s[] = {1, 2};
  // 0.0 does not beat the start value 0 and is dropped, and -0.5 ties with 0.5 and goes below it.
  for (double v : {0.2, -0.8, 0.5, -0.5, 0.0}) t.OfferTopList(2, v, 7, s);
  EXPECT_EQ(Printed(t), (std::vector<double>{-0.8, 0.5, -0.5, 0.2}));
  // Slot 100 holds -0.8, the largest magnitude.
  EXPECT_EQ(t.TopSlot(100).groups, 7);
}

TEST(RankingTable, AHundredAndOneValuesKeepTheLargestHundred) {
  // With the default keep, 150 rising values leave 0.051 to 0.150 in the printed slots and 0.050,
  // the 101st largest, in entry slot 0.
  RankingTable t(RankMode::kSigned, 1, 1);
  const int s[] = {1};
  for (int i = 1; i <= 150; ++i) t.OfferTopList(1, i / 1000.0, 0, s);
  const std::vector<double> p = Printed(t);
  ASSERT_EQ(p.size(), 100u);
  EXPECT_EQ(p.front(), 0.150);
  EXPECT_EQ(p.back(), 0.051);
  EXPECT_EQ(t.TopSlot(0).value, 0.050);  // the entry slot, never printed
}

}  // namespace

}  // namespace traitrank_ranking_table_test
