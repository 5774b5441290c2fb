// An environmental variable measured at a few communities (6 or 3 of 12, 3
// of 20), T of one trait, P of 8 taxa, under RV and Procrustes: P's
// components (5, the limit trunc(10 / 2), or its 7 directions of 20
// communities), X's, and those of T and P together fit E's rows whatever
// its values, so ro(XE.P), ro(XE.TP), ro(PE.X) and ro(TE.P) are NA without
// a probability (at 6 of 12 they were 0 with P 1, as if the controls
// explained E), and the record names them; T alone (one direction) leaves E
// room, so r(XE.T) and ro(PE.T) keep their values. Where E lies in T's span
// over those rows, T alone decides: r(XE.T) and ro(XE.TP) are 0 with P 1,
// while P alone still tells nothing of E.
#include <gtest/gtest.h>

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
      for (int s : {kJXE_T, kJPE_T}) {
        SCOPED_TRACE(kJointNames[s]);
        EXPECT_TRUE(std::isfinite(RecordStatistic(in, s)));
        EXPECT_GT(std::fabs(RecordStatistic(in, s)), 0.0);
        EXPECT_TRUE(std::isfinite(RecordProbability(in, s)));
      }
      EXPECT_FALSE(in.noRoom[kRoXE_T]);
      EXPECT_FALSE(in.noRoomPhyl[kRoPE_T]);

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

}  // namespace functional_joint_few_rows_of_e_test
