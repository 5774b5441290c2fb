// Cutting fusion records into partitions, renumbering labels, pooling of
// identical objects. The fixtures are small enough to follow by hand; the
// cuts of real clusterings are checked against R cutree in clustering_test.
#include "groups/fusion_records.hpp"

#include <stdexcept>
#include <vector>

#include "fixtures.hpp"

namespace groups_fusion_records_test {

using namespace gtest_groups;

namespace {

// Eight objects, fusion order: {1,2} at 3; {3,4} 1; {5,6} 1; {7,8} 0.5;
// {1,2,3,4} 4; {5,6,7,8} 2; all 10. Levels do not rise in fusion order.
class EightObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<std::vector<int>> groups = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {1, 2, 3, 4}, {5, 6, 7, 8},
                                                  {1, 2, 3, 4, 5, 6, 7, 8}};
    const double levels[] = {3, 1, 1, 0.5, 4, 2, 10};
    for (int k = 0; k < 7; ++k) {
      r_[k].level = levels[k];
      r_[k].nMembers = static_cast<int>(groups[k].size());
      for (int m = 0; m < r_[k].nMembers; ++m) r_[k].members[m] = groups[k][m];
      r_[k].lastOfFirstGroup = groups[k][r_[k].nMembers / 2 - 1];
    }
  }
  Records r_{8};
  std::vector<int> part_ = std::vector<int>(8);
};

TEST_F(EightObjects, ExchangeSortOrdersSumOfSquaresRecords) {
  // Neither a stable nor an unstable library sort gives this order (stable: 3, 1, 2, ...).
  EXPECT_EQ(FusionCutOrder(8, r_.get(), 3), (std::vector<int>{3, 2, 1, 5, 0, 4, 6}));
  EXPECT_EQ(FusionCutOrder(8, r_.get(), 4), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  // The caller's records keep their order.
  EXPECT_EQ(r_[0].level, 3);
}

TEST_F(EightObjects, CutsByFusionOrderAndByLevel) {
  GetClusterPartitionNew(8, 6, part_.data(), r_.get(), 3);
  EXPECT_EQ(part_, (std::vector<int>{1, 2, 3, 4, 5, 5, 6, 6}));
  GetClusterPartition(8, 6, part_.data(), r_.get());
  EXPECT_EQ(part_, (std::vector<int>{1, 1, 2, 2, 3, 4, 5, 6}));
  GetClusterPartitionNew(8, 6, part_.data(), r_.get(), 1);  // other methods: fusion order
  EXPECT_EQ(part_, (std::vector<int>{1, 1, 2, 2, 3, 4, 5, 6}));

  double level = -1;
  GetClusterPartitionLevel(8, 6, part_.data(), &level, r_.get(), 3);
  EXPECT_EQ(level, 1);  // {5,6}, the second record by level
  GetClusterPartitionLevel(8, 8, part_.data(), &level, r_.get(), 3);
  EXPECT_EQ(part_, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(level, 0);
  GetClusterPartitionLevel(8, 1, part_.data(), &level, r_.get(), 2);
  EXPECT_EQ(part_, std::vector<int>(8, 1));
  EXPECT_EQ(level, 10);
}

TEST_F(EightObjects, CutterCutsManyTimesLikeTheSingleCuts) {
  ClusterPartitionCutter cutter(8, r_.get(), 3);
  std::vector<int> single(8);
  for (int g = 8; g >= 1; --g) {
    double a = -1, b = -2;
    cutter.Cut(g, part_.data(), &a);
    GetClusterPartitionLevel(8, g, single.data(), &b, r_.get(), 3);
    EXPECT_EQ(part_, single) << g;
    EXPECT_EQ(a, b) << g;
  }
}

TEST_F(EightObjects, WhichGroupsJoinNext) {
  int which[2] = {-7, -7};
  GetClusterPartitionWhich(8, 3, part_.data(), which, r_.get());
  EXPECT_EQ(part_, (std::vector<int>{1, 1, 1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(which[0], 2);  // {7,8} joins {5,6}: object 7 goes from group 3 to group 2
  EXPECT_EQ(which[1], 3);
  GetClusterPartitionWhich(8, 8, part_.data(), which, r_.get());
  EXPECT_EQ(which[0], 1);  // {1,2}: object 2 from group 2 to group 1
  EXPECT_EQ(which[1], 2);
  which[0] = which[1] = -7;  // g = 1: no record after the last one
  GetClusterPartitionWhich(8, 1, part_.data(), which, r_.get());
  EXPECT_EQ(part_, std::vector<int>(8, 1));
  EXPECT_EQ(which[0], -7);
  EXPECT_EQ(which[1], -7);
}

TEST_F(EightObjects, CutsRefuseWhatWouldLeaveThePartition) {
  EXPECT_THROW(GetClusterPartition(8, 0, part_.data(), r_.get()), std::invalid_argument);
  EXPECT_THROW(GetClusterPartitionNew(8, 9, part_.data(), r_.get(), 3), std::invalid_argument);
  r_[1].members[1] = 9;  // member outside 1..n
  EXPECT_THROW(GetClusterPartition(8, 5, part_.data(), r_.get()), std::invalid_argument);
  r_[1].members[1] = 4;
  r_[6].nMembers = 9;
  EXPECT_THROW(GetClusterPartition(8, 1, part_.data(), r_.get()), std::invalid_argument);
  // A record of one member fuses nothing: the records run out at two groups.
  r_[6].nMembers = 1;
  EXPECT_THROW(GetClusterPartition(8, 1, part_.data(), r_.get()), std::invalid_argument);
  GetClusterPartition(8, 2, part_.data(), r_.get());
  EXPECT_EQ(part_, (std::vector<int>{1, 1, 1, 1, 2, 2, 2, 2}));
}

TEST(PartitionLabels, RenameKeepsOrderAndGapsAboveG) {
  std::vector<int> a = {2, 5, 5, 9};
  RenamePartitionLabels(4, 3, a.data());
  EXPECT_EQ(a, (std::vector<int>{1, 2, 2, 3}));
  std::vector<int> b = {12, 2, 9, 5, -4, 0};  // two groups asked: 9 and 12 keep their gap
  RenamePartitionLabels(6, 2, b.data());
  EXPECT_EQ(b, (std::vector<int>{9, 1, 6, 2, -4, 0}));
  std::vector<int> c = {7, 3};  // fewer labels than g
  RenamePartitionLabels(2, 5, c.data());
  EXPECT_EQ(c, (std::vector<int>{2, 1}));

  std::vector<int> objects = {4, 4, 1, 2};
  EXPECT_EQ(RenumberObjectLabels(4, objects.data()), 3);
  EXPECT_EQ(objects, (std::vector<int>{3, 3, 1, 2}));
  std::vector<int> bad = {1, 5};
  EXPECT_THROW(RenumberObjectLabels(2, bad.data()), std::invalid_argument);
}

template <class T>
class Pooling : public ::testing::Test {};
TYPED_TEST_SUITE(Pooling, FloatAndDouble);

TYPED_TEST(Pooling, IdenticalObjectsShareAPool) {
  using T = TypeParam;
  // Objects 1, 3 and 4 identical (similarity exactly 1); 2 and 5 at 0.9999.
  auto s = FromUpper<T>(5, {0.2, 1, 1, 0.3, 0.5, 0.4, 0.9999, 1, 0.1, 0.2});
  std::vector<int> labels(5);
  int g = -1;
  ClusterIdenticals(5, s.get(), labels.data(), &g, false);
  EXPECT_EQ(g, 3);
  EXPECT_EQ(labels, (std::vector<int>{1, 2, 1, 1, 3}));

  auto d = FromUpper<T>(4, {0.5, 0, 0, 0.5, 0.5, 1e-7});  // 1 = 3 = 4 by exact zero, 1e-7 does not pool
  ClusterIdenticals(4, d.get(), labels.data(), &g, true);
  EXPECT_EQ(g, 2);
  EXPECT_EQ(std::vector<int>(labels.begin(), labels.begin() + 4), (std::vector<int>{1, 2, 1, 1}));

  // Object a lacks a value that b, c and d have: 1 to each of them; b
  // differs from c = d (0.5). Only objects of one pattern pool, so the pools
  // are {a}, {b}, {c, d} in either order, a first (a, b, c, d) or last (d,
  // c, b, a); without the patterns they would be one pool, or {d, c} and
  // {b, a}.
  auto given = FromUpper<T>(4, {1, 1, 1, 0.5, 0.5, 1});
  const int givenPatterns[4] = {1, 0, 0, 0};
  ClusterIdenticals(4, given.get(), labels.data(), &g, false, givenPatterns);
  EXPECT_EQ(g, 3);
  EXPECT_EQ(std::vector<int>(labels.begin(), labels.begin() + 4), (std::vector<int>{1, 2, 3, 3}));
  auto reversed = FromUpper<T>(4, {1, 0.5, 1, 0.5, 1, 1});
  const int reversedPatterns[4] = {0, 0, 0, 1};
  ClusterIdenticals(4, reversed.get(), labels.data(), &g, false, reversedPatterns);
  EXPECT_EQ(g, 3);
  EXPECT_EQ(std::vector<int>(labels.begin(), labels.begin() + 4), (std::vector<int>{1, 1, 2, 3}));
}

TYPED_TEST(Pooling, TrimReseKeepsTheFirstObjectOfEachPool) {
  using T = TypeParam;
  auto R = Matrix<T>({{1, 2, 3, 4}, {0, 5, 6, 7}, {0, 0, 8, 9}, {0, 0, 0, 10}});
  const int distinct[4] = {1, 2, 3, 4};
  auto out = Matrix<T>({{-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}});
  TrimRese(4, 4, distinct, R.get(), out.get());
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b) EXPECT_EQ(out[a][b], b >= a ? R[a][b] : T(-1)) << a << b;

  const int pools[4] = {1, 2, 1, 3};  // representatives 0, 1, 3
  TrimRese(4, 3, pools, R.get(), out.get());
  EXPECT_EQ(out[0][0], T(1));
  EXPECT_EQ(out[0][1], T(2));
  EXPECT_EQ(out[0][2], T(4));
  EXPECT_EQ(out[1][2], T(7));
  EXPECT_EQ(out[2][2], T(10));
  const int gap[4] = {1, 3, 1, 3};
  EXPECT_THROW(TrimRese(4, 3, gap, R.get(), out.get()), std::invalid_argument);
}

TEST(TreeNodes, NewNodeHoldsItsKeyAndNoLinks) {
  const auto node = NewNode(42);
  EXPECT_EQ(node->key, 42);
  EXPECT_EQ(node->left, nullptr);
  EXPECT_EQ(node->right, nullptr);
  EXPECT_EQ(node->parent, nullptr);
}

}  // namespace

}  // namespace groups_fusion_records_test
