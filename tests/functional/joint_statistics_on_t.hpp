// The statistics on T where communities have no value of T, against those
// of the data without those communities.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "base/parallel_permutations.hpp"
#include "functional/joint_fixture.hpp"
#include "functional/joint_permutation.hpp"
#include "numeric/random.hpp"

// The statistics of the record that read T.
inline constexpr int kJointOnT[] = {kJTE,   kJXE_T, kJXE_TR, kJTY,   kJTZ,    kJXY_T,
                                    kJXZ_T, kJPT,   kJPX_T,  kJTE_P, kJXE_TP, kJPE_T};

// `all` where its communities after the first `kept` have no value of T,
// and `part`, the same data: E taken as it is in `all`, `part` cut to those
// `kept` communities (KeepFirstCommunities), both run from the generator
// seeded with `seed` on `pool`. The statistics on T of `all` are those of
// `part` (within 1e-10, each computable there), and so are their
// probabilities and the observations of T: the arrangements drawn are the
// same (the OTUs are), and each random pass of `all` forms them over the
// communities with T as `part`'s form them over every community.
inline void ExpectStatisticsOnTOfTheDataWithoutTheOthers(JointData& all, JointData& part, int kept,
                                                         const JointOptions& o, unsigned long seed, WorkerPool& pool) {
  all.in().envRule.kind = EcosystemKind::kQuantitativeSameUnits;
  part.KeepFirstCommunities(kept, o);
  for (JointData* d : {&all, &part}) {
    InitRndNumberGenerator(seed);
    ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d->in(), pool));
  }
  EXPECT_EQ(all.in().observationsOfT, part.in().observationsOfT);
  for (int s : kJointOnT) {
    SCOPED_TRACE(kJointNames[s]);
    const double expected = RecordStatistic(part.in(), s);
    ASSERT_TRUE(std::isfinite(expected));
    EXPECT_NEAR(RecordStatistic(all.in(), s), expected, 1e-10);
    EXPECT_EQ(RecordProbability(all.in(), s), RecordProbability(part.in(), s));
  }
}
