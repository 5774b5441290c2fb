#include "groups/newick.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.hpp"
#include "groups/clustering.hpp"

namespace groups_newick_test {

using gtest_groups::FromUpper;
using gtest_groups::Records;

namespace {

// Sum-of-squares clustering of points on a line.
Records WardOf(const std::vector<double>& x) {
  const int n = static_cast<int>(x.size());
  std::vector<double> upper;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) upper.push_back(std::abs(x[i] - x[j]));
  OwnedMatrix<double> d(n, n);
  for (int i = 0, k = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) d[i][j] = d[j][i] = upper[k++];
  Records r(n);
  SumSqCluster(n, d.get(), r.get(), false);
  return r;
}

// Reference: tests/reference/cluster_tree_outputs.R (ape reads the text back
// as the tree of hclust(dist(x), "ward.D2"); cophenetic = 2 x level).
TEST(NewickFormat, WardTreeWithAndWithoutLengths) {
  Records r = WardOf({0, 1, 3, 7, 8});
  const std::vector<std::string> labels{"a", "b", "c", "d", "e"};
  std::string out = "T=";
  NewickFormat(5, r.get(), 3, labels, true, out, true);
  EXPECT_EQ(out, "T=(((a:0.5,b:0.5):4.16667,c:4.66667):46.1333,(d:0.5,e:0.5):50.3)");
  std::string bare;
  NewickFormat(5, r.get(), 3, labels, true, bare, false);
  EXPECT_EQ(bare, "(((a,b),c),(d,e))");
}

TEST(NewickFormat, SmallTreesAndEdges) {
  Records two(2);
  two[0].nMembers = 2;
  two[0].members[0] = 1;
  two[0].members[1] = 2;
  two[0].lastOfFirstGroup = 1;
  two[0].branchLength1 = 0.25;
  two[0].branchLength2 = 1.5;
  std::string out;
  NewickFormat(2, two.get(), 0, {"a", "b"}, false, out, true);
  EXPECT_EQ(out, "(a:0.25,b:1.5)");
  out.clear();
  NewickFormat(2, two.get(), 0, {"a", "b"}, false, out, false);
  EXPECT_EQ(out, "(a,b)");

  // Four objects: (a,b), (c,d), then both.
  Records four(4);
  const int m0[] = {1, 2}, m1[] = {3, 4}, m2[] = {1, 2, 3, 4};
  const double len[3][2] = {{1, 2}, {3, 4}, {5, 6}};
  const int* mem[] = {m0, m1, m2};
  const int cnt[] = {2, 2, 4}, lastFirst[] = {1, 3, 2};
  for (int k = 0; k < 3; ++k) {
    four[k].nMembers = cnt[k];
    std::copy(mem[k], mem[k] + cnt[k], four[k].members);
    four[k].lastOfFirstGroup = lastFirst[k];
    four[k].branchLength1 = len[k][0];
    four[k].branchLength2 = len[k][1];
  }
  out.clear();
  NewickFormat(4, four.get(), 0, {"a", "b", "c", "d"}, false, out, true);
  EXPECT_EQ(out, "((a:1,b:2):5,(c:3,d:4):6)");

  // Too few objects, or a last record without members: nothing appended.
  Records one(1);
  out = "x";
  NewickFormat(1, one.get(), 0, {"a"}, false, out, true);
  NewickFormat(0, nullptr, 0, {}, false, out, true);
  Records empty(3);
  NewickFormat(3, empty.get(), 0, {"a", "b", "c"}, false, out, true);
  EXPECT_EQ(out, "x");

  // Refused: too few labels, a member outside 1..n.
  EXPECT_THROW(NewickFormat(2, two.get(), 0, {"a"}, false, out, true), std::invalid_argument);
  two[0].members[1] = 3;
  EXPECT_THROW(NewickFormat(2, two.get(), 0, {"a", "b"}, false, out, true), std::invalid_argument);
}

// A long label set grows the text (no fixed buffer).
TEST(NewickFormat, LongLabels) {
  Records r = WardOf({0, 1, 3});
  const std::vector<std::string> labels{std::string(400, 'a'), std::string(400, 'b'), std::string(400, 'c')};
  std::string out;
  NewickFormat(3, r.get(), 3, labels, true, out, false);
  EXPECT_EQ(out, "((" + labels[0] + "," + labels[1] + ")," + labels[2] + ")");
}

}  // namespace

}  // namespace groups_newick_test
