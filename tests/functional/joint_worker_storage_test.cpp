// What the joint permutation test tells the pool: one worker's passes as
// they really allocate, made and run once (measured by the allocator), beside
// the estimate from their arrays (JointTest::Bytes), the larger counting; the
// prepared record and worker 0's passes are passed as held. Mantel, RV and
// Procrustes, with a phylogeny or not, on 40 communities of 60 OTUs. (The
// estimate alone is not yet within 1.3 times of the measured storage in every
// case.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/parallel_permutations.hpp"
#include "functional/joint_fixture.hpp"
#include "functional/joint_permutation.hpp"
#include "numeric/random.hpp"

namespace functional_joint_worker_storage_test {

TEST(JointWorkerStorage, EachWorkerCountsWhatOneReallyAllocatesAndTheHeldBytesArePassed) {
  if (AllocatedBytes() == 0) GTEST_SKIP() << "the allocator does not say what it has handed out";
  struct Case {
    const char* name;
    int measure;
    bool phylogeny, missing;
  };
  const Case cases[] = {
      {"Mantel", 1, false, false},        {"Mantel, phylogeny, -999", 1, true, true},
      {"RV", 3, false, false},            {"RV, phylogeny", 3, true, false},
      {"Procrustes", 2, false, false},    {"Procrustes, phylogeny, -999", 2, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    JointOptions o;
    o.measure = k.measure;
    o.reseOpt = 6;
    o.phylogeny = k.phylogeny;
    o.nIter = 5;
    JointData d = JointData::Random(91, 40, 60, 4, 6, 3, 4, 3, 0.55, k.missing, o);
    WorkerPool pool(2);
    InitRndNumberGenerator(4711);
    WorkerStorageRecord record;
    EXPECT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in(), pool));
    ASSERT_EQ(record.asked().size(), 1u);
    const WorkerStorage& a = record.asked()[0];
    EXPECT_EQ(a.wanted, 2);
    EXPECT_GT(a.measured, 0u);
    EXPECT_GE(a.PerWorker(), a.measured);
    // Within a factor 2 of each other: both count the same passes.
    EXPECT_LE(a.estimate, 2 * a.measured);
    EXPECT_LE(a.measured, 2 * a.estimate);
    // The prepared record and worker 0's passes exist already: held.
    EXPECT_EQ(a.held, a.shared + a.estimate);
  }
}

}  // namespace functional_joint_worker_storage_test
