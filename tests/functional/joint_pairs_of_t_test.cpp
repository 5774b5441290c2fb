// H where communities have no value of T. Under Mantel each random pass
// forms its statistics on T together over the pairs among the communities
// with T where DY, DZ and DE have each of those pairs, and one at a time
// (each correlation over the pairs both sides have) where one of them
// lacks one. The two ways give the same values bit for bit: a -999 planted
// in DY at a pair of two communities with T moves only the statistics on Y,
// one in DZ only those on Z, so every other statistic and probability of
// the run with it must be that of the run without it, draw for draw. Which
// way a pass took the values do not tell: without the -999 every random
// pass forms them together (DT lacks exactly the pairs of the communities
// without T, among them too), with it none does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/parallel_permutations.hpp"
#include "functional/joint_fixture.hpp"
#include "functional/joint_permutation.hpp"
#include "functional/joint_statistics_on_t.hpp"
#include "numeric/random.hpp"

namespace functional_joint_pairs_of_t_test {

namespace {

struct Outcome {
  double value[kJointCounted];
  double probability[kJointCounted];
  int observationsOfT = 0;
  std::uint64_t passesTogether = 0;  // the random passes that formed the statistics on T together
};

// planted: 0 none, 1 a -999 in DY, 2 in DZ (communities 0 and 1, both with T).
Outcome RunWith(bool phylogeny, int planted) {
  JointOptions o;
  o.measure = 1;
  o.phylogeny = phylogeny;
  o.nIter = 199;
  JointData d = JointData::WithoutT(23, 14, 24, 4, 3, o);
  if (planted == 1) d.DY[0][1] = -999;
  if (planted == 2) d.DZ[0][1] = -999;
  WorkerPool one(1);  // no second worker's pass made to be measured
  InitRndNumberGenerator(8093);
  const std::uint64_t before = joint_detail::PassesOfTTogether();
  EXPECT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in(), one));
  Outcome r;
  r.passesTogether = joint_detail::PassesOfTTogether() - before;
  for (int s = 0; s < kJointCounted; ++s) {
    r.value[s] = RecordStatistic(d.in(), s);
    r.probability[s] = RecordProbability(d.in(), s);
  }
  r.observationsOfT = d.in().observationsOfT;
  return r;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(PairsOfT, TogetherOrOneAtATimeTheSameValuesAndProbabilities) {
  for (bool phylogeny : {false, true}) {
    SCOPED_TRACE(phylogeny ? "phylogeny" : "no phylogeny");
    const Outcome together = RunWith(phylogeny, 0);
    // 11 communities with T of 14: their 55 pairs.
    EXPECT_EQ(together.observationsOfT, 55);
    EXPECT_EQ(together.passesTogether, 198u);
    for (int planted : {1, 2}) {
      const Outcome apart = RunWith(phylogeny, planted);
      EXPECT_EQ(apart.passesTogether, 0u);
      const int moved[3] = {planted == 1 ? kJTY : kJTZ, planted == 1 ? kJXY : kJXZ, planted == 1 ? kJXY_T : kJXZ_T};
      for (int s = 0; s < kJointCounted; ++s) {
        if (s == moved[0] || s == moved[1] || s == moved[2]) continue;
        if (!phylogeny && s >= kJBF && s <= kJPE_X) continue;
        SCOPED_TRACE(testing::Message() << kJointNames[s] << (planted == 1 ? ", -999 in DY" : ", -999 in DZ"));
        ASSERT_TRUE(std::isfinite(together.value[s]));
        EXPECT_TRUE(SameBits(apart.value[s], together.value[s])) << apart.value[s] << " " << together.value[s];
        EXPECT_TRUE(SameBits(apart.probability[s], together.probability[s]))
            << apart.probability[s] << " " << together.probability[s];
      }
    }
  }
}

// The statistics on T where the last 3 of 14 communities have no value of T
// are those of the data without these communities, and so are their
// probabilities: the arrangements drawn are the same (the OTUs are the
// same), and each random pass forms them over the communities with T as the
// data without the others form them over every community. E is taken as it
// is (same units), so it is the same over those communities. Mantel, RV and
// Procrustes, with a phylogeny.
TEST(StatisticsOnT, TheValuesAndProbabilitiesOfTheDataWithoutTheCommunitiesLackingT) {
  constexpr int c = 14, kept = 11;
  for (int measure : {1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "measure " << measure);
    JointOptions o;
    o.measure = measure;
    o.nIter = 99;
    JointData all = JointData::WithoutT(23, c, 24, 4, c - kept, o);
    JointData part = JointData::WithoutT(23, c, 24, 4, c - kept, o);
    ExpectStatisticsOnTOfTheDataWithoutTheOthers(all, part, kept, o, 8093, WorkerPool::Shared());
  }
}

}  // namespace

}  // namespace functional_joint_pairs_of_t_test
