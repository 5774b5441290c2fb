// An environmental variable measured at a few communities (6 or 3 of 12, 3
// of 20), T of one trait, P of 8 taxa, under RV and Procrustes: P's
// components (5, the limit trunc(10 / 2), or its 7 directions of 20
// communities), X's, and those of T and P together fit E's rows whatever
// its values, so ro(XE.P), ro(XE.TP), ro(PE.X) and ro(TE.P) are NA without
// a probability (at 6 of 12 they were 0 with P 1, as if the controls
// explained E), and the record names them; T alone (one component) leaves
// E room at 6 rows, so r(XE.T) and ro(PE.T) keep their values there, while
// at 3 rows (its component plus two) it leaves E's residuals one direction,
// the same for any E: NA too. Where E lies in T's span over those rows, T
// alone decides: r(XE.T) and ro(XE.TP) are 0 with P 1, while P alone still
// tells nothing of E.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/parallel_permutations.hpp"
#include "functional/joint_fixture.hpp"
#include "functional/joint_permutation.hpp"
#include "functional/joint_statistics.hpp"
#include "numeric/random.hpp"

namespace functional_joint_few_rows_of_e_test {

namespace {

void RunTest(JointData& d) {
  WorkerPool pool(1);
  InitRndNumberGenerator(4242);
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in(), pool));
}

}  // namespace

TEST(JointFewRowsOfE, PartialsWhoseComponentsFitEWhateverItsValuesAreNA) {
  struct Design {
    int communities, rows;  // E's values at communities 0, 2, 4, ... (`rows` of them)
  };
  for (const Design& k : {Design{12, 6}, Design{12, 3}, Design{20, 3}}) {
    std::vector<int> eRows;
    for (int r = 0; r < k.rows; ++r) eRows.push_back(2 * r);
    for (int measure : {3, 2}) {
      SCOPED_TRACE(testing::Message() << (measure == 3 ? "RV, " : "Procrustes, ") << k.rows << " of " << k.communities);
      JointOptions o;
      o.measure = measure;
      o.nIter = 19;
      o.keepOutputs = true;
      JointData d = JointData::NestedPhylogeny(2024, k.communities, 40, 1, 8, 1, o);
      TestData random(77);
      for (int i = 0; i < d.c; ++i) d.E[i][0] = -999;
      for (int i : eRows) d.E[i][0] = 10 * random.Uniform();
      d.Resemblances();
      RunTest(d);
      const PermTest_FunctionalPhyl_Correl_Input& in = d.in();
      for (int s : {kJXE_P, kJXE_TP, kJPE_X, kJTE_P}) {
        SCOPED_TRACE(kJointNames[s]);
        EXPECT_TRUE(std::isnan(RecordStatistic(in, s)));
        EXPECT_TRUE(std::isnan(RecordProbability(in, s)));
        EXPECT_TRUE(in.noRoomPhyl[s - kTraitStatistics]);
      }
      const bool oneDirection = k.rows == 3;
      for (int s : {kJXE_T, kJPE_T}) {
        SCOPED_TRACE(kJointNames[s]);
        if (oneDirection) {
          EXPECT_TRUE(std::isnan(RecordStatistic(in, s)));
          EXPECT_TRUE(std::isnan(RecordProbability(in, s)));
        } else {
          EXPECT_TRUE(std::isfinite(RecordStatistic(in, s)));
          EXPECT_GT(std::fabs(RecordStatistic(in, s)), 0.0);
          EXPECT_TRUE(std::isfinite(RecordProbability(in, s)));
        }
      }
      EXPECT_EQ(in.noRoom[kRoXE_T], oneDirection);
      EXPECT_EQ(in.noRoomPhyl[kRoPE_T], oneDirection);
      // The record names E's variable for each, with its communities and
      // those the controls need: P's 5 components at 12 communities (its 7
      // directions at 20 leave 3 rows no room either), one more for T and
      // P, and T's one component plus three where one direction is left.
      for (const ShortVariableOfE& v : in.shortOfE) {
        EXPECT_EQ(v.variable, 0);
        EXPECT_EQ(v.communities, k.rows);
        EXPECT_TRUE(v.varies);
        if (v.statistic == kRoXE_T || v.statistic == kTraitStatistics + kRoPE_T) EXPECT_EQ(v.needs, 4);
      }
      EXPECT_EQ(in.shortOfE.size(), oneDirection ? 7u : 4u);  // and r(XE.TR) at 3: T and R's 2 components

      // E an affine function of T over its rows: in T's span, where T leaves
      // room.
      for (int i : eRows) d.E[i][0] = 2 + 3 * d.T[i][0];
      d.Resemblances();
      RunTest(d);
      for (int s : {kJXE_T, kJXE_TP}) {
        SCOPED_TRACE(kJointNames[s]);
        EXPECT_EQ(RecordStatistic(in, s), 0.0);
        EXPECT_EQ(RecordProbability(in, s), 1.0);
      }
      EXPECT_FALSE(in.noRoomPhyl[kRoXE_TP]);
      EXPECT_TRUE(std::isnan(RecordStatistic(in, kJXE_P)));
      EXPECT_TRUE(in.noRoomPhyl[kRoXE_P]);
    }
  }
}

// E at the components of the controls plus two under RV and Procrustes:
// its residuals lie along one direction the rows and the components fix.
// 20 communities, no phylogeny, T's components 2 and those of T and R 3.
// With one variable, or every variable at the same 4 communities, r(XE.T)
// is NA for two draws of E and one rescaled (a value that held for any E
// before); with the variables at different communities, or beside a
// complete one, each draw gives its own value. r(XE.TR) is NA at 4 rows by
// the rule of no room, and at 5 only where one direction is left. A
// variable at 4 communities beside a complete one leaves r(XE.TR) NA and
// names the short one alone (the fewest present cells of E's columns, not
// the most, decide).
TEST(JointFewRowsOfE, ELeftOneDirectionByTheControlsIsNA) {
  constexpr int c = 20;
  enum Layout { kOne, kTwoSameRows, kTwoOtherRows, kBesideComplete };
  struct Design {
    const char* name;
    Layout layout;
    int rows;
    bool xeT, xeTR;  // a value expected
  };
  const Design designs[] = {
      {"one variable at 4", kOne, 4, false, false},
      {"one variable at 5", kOne, 5, true, false},
      {"one variable at 6", kOne, 6, true, true},
      {"two variables at the same 4", kTwoSameRows, 4, false, false},
      {"two variables at the same 5", kTwoSameRows, 5, true, false},
      {"two variables at 4 others each", kTwoOtherRows, 4, true, false},
      {"two variables at 5 others each", kTwoOtherRows, 5, true, true},
      {"one at 4 beside a complete one", kBesideComplete, 4, true, false},
      {"one at 5 beside a complete one", kBesideComplete, 5, true, true},
  };
  for (const Design& k : designs)
    for (int measure : {3, 2}) {
      SCOPED_TRACE(testing::Message() << (measure == 3 ? "RV, " : "Procrustes, ") << k.name);
      double first[1] = {};
      for (int draw = 0; draw < 3; ++draw) {
        SCOPED_TRACE(testing::Message() << "draw " << draw);
        JointOptions o;
        o.measure = measure;
        o.nIter = 19;
        o.phylogeny = false;
        JointData d = JointData::Random(31, c, 30, 3, 6, 2, 4, 2, 0.4, false, o);
        TestData random(draw == 1 ? 505 : 77);
        for (int i = 0; i < c; ++i) {
          const bool here = i % 3 == 0 && i / 3 < k.rows;
          const bool other = i % 3 == 1 && i / 3 < k.rows;
          const double scale = draw == 2 ? 1e4 : 1, shift = draw == 2 ? 3e5 : 0;
          const double a = shift + scale * 10 * random.Uniform(), b = shift + scale * 10 * random.Uniform();
          d.E[i][0] = here ? a : -999;
          d.E[i][1] = k.layout == kOne            ? -999
                      : k.layout == kTwoSameRows   ? (here ? b : -999)
                      : k.layout == kTwoOtherRows  ? (other ? b : -999)
                                                   : b;
        }
        d.Resemblances();
        RunTest(d);
        const PermTest_FunctionalPhyl_Correl_Input& in = d.in();
        const double xeT = RecordStatistic(in, kJXE_T), xeTR = RecordStatistic(in, kJXE_TR);
        EXPECT_EQ(std::isfinite(xeT), k.xeT) << xeT;
        EXPECT_EQ(std::isfinite(xeTR), k.xeTR) << xeTR;
        EXPECT_EQ(in.noRoom[kRoXE_T], !k.xeT);
        EXPECT_EQ(in.noRoom[kRoXE_TR], !k.xeTR);
        EXPECT_TRUE(std::isfinite(RecordStatistic(in, kJXE)));
        if (k.xeT) {
          // Another draw another value: E's values, not the rows alone,
          // decide (the rescaled draw, of one variable or of all at once, is
          // the first's).
          if (draw == 0) first[0] = xeT;
          if (draw == 1) EXPECT_GT(std::fabs(xeT - first[0]), 1e-6);
        }
        for (const ShortVariableOfE& v : in.shortOfE) {
          EXPECT_TRUE(v.statistic == kRoXE_T || v.statistic == kRoXE_TR);
          if (k.layout == kBesideComplete) EXPECT_EQ(v.variable, 0);
          EXPECT_EQ(v.communities, k.rows);
        }
      }
    }
}

// Without controls E's centred columns at the same two communities lie
// along one direction: r(TE), r(XE) and r(RE) are NA under RV and
// Procrustes (named, needing 3), at three they have values; Mantel keeps
// its values at two.
TEST(JointFewRowsOfE, EAtTwoCommunitiesLeavesTheSimpleStatisticsNA) {
  for (int rows : {2, 3})
    for (int measure : {3, 2, 1}) {
      SCOPED_TRACE(testing::Message() << "measure " << measure << ", E at " << rows);
      JointOptions o;
      o.measure = measure;
      o.nIter = 19;
      o.phylogeny = false;
      JointData d = JointData::Random(31, 12, 30, 3, 6, 2, 4, 2, 0.4, false, o);
      TestData random(9);
      for (int i = 0; i < d.c; ++i)
        for (int j = 0; j < 2; ++j) d.E[i][j] = i < rows ? 10 * random.Uniform() : -999;
      d.Resemblances();
      RunTest(d);
      const PermTest_FunctionalPhyl_Correl_Input& in = d.in();
      const bool na = rows == 2 && measure != 1;
      for (int s : {kJTE, kJXE, kJRE}) {
        SCOPED_TRACE(kJointNames[s]);
        EXPECT_EQ(std::isnan(RecordStatistic(in, s)), na);
        EXPECT_EQ(in.noRoom[s], na);
      }
      if (!na) continue;
      ASSERT_FALSE(in.shortOfE.empty());
      for (const ShortVariableOfE& v : in.shortOfE)
        if (v.statistic == kRoTE || v.statistic == kRoXE || v.statistic == kRoRE) {
          EXPECT_EQ(v.communities, 2);
          EXPECT_EQ(v.needs, 3);
        }
    }
}

}  // namespace functional_joint_few_rows_of_e_test

namespace functional_joint_few_rows_of_e_test {

// 3 of 14 communities without T, a phylogeny of 4 taxa (4 components), E's
// 3 variables at 4 communities with T and the 3 without: over the 11
// communities with T the statistics on T read E at 4, which P's components
// fit whatever its values, so ro(TE.P) is NA and named with its 4
// communities, while over every community ro(XE.P) reads E at 7 and keeps
// its value. The room is decided again for the
// communities with T, not taken from the pass over every community.
TEST(JointFewRowsOfE, TheRoomOfEIsDecidedAgainOverTheCommunitiesWithT) {
  for (int measure : {3, 2}) {
    SCOPED_TRACE(measure == 3 ? "RV" : "Procrustes");
    JointOptions o;
    o.measure = measure;
    o.nIter = 19;
    JointData d = JointData::WithoutT(29, 14, 24, 4, 3, o);
    const std::vector<int> rows = {0, 3, 6, 9, 11, 12, 13};  // 11 to 13: without T
    for (int i = 0; i < d.c; ++i)
      for (int j = 0; j < d.e; ++j) {
        const bool here = std::find(rows.begin(), rows.end(), i) != rows.end();
        if (!here) d.E[i][j] = d.envData[i][j] = -999;
      }
    d.Resemblances();
    RunTest(d);
    const PermTest_FunctionalPhyl_Correl_Input& in = d.in();
    EXPECT_TRUE(std::isnan(RecordStatistic(in, kJTE_P)));
    EXPECT_TRUE(in.noRoomPhyl[kRoTE_P]);
    int named = 0;
    for (const ShortVariableOfE& v : in.shortOfE)
      if (v.statistic == kTraitStatistics + kRoTE_P) {
        EXPECT_EQ(v.communities, 4);
        ++named;
      }
    EXPECT_EQ(named, 3);
    EXPECT_TRUE(std::isfinite(RecordStatistic(in, kJXE_P)));
    EXPECT_FALSE(in.noRoomPhyl[kRoXE_P]);
  }
}

}  // namespace functional_joint_few_rows_of_e_test
