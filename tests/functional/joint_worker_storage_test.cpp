// What the joint permutation test tells the pool: worker 1's passes as they
// really allocate, made and run once (measured by the allocator), beside the
// estimate from their arrays (JointTest::Bytes), the larger counting; the
// prepared record, worker 0's passes and the measured worker 1's (kept) are
// passed as held. Mantel, RV and Procrustes, with a phylogeny or not, on 40
// communities of 60 OTUs. (The estimate alone is not yet within 1.3 times of
// the measured storage in every case.) Where the estimate leaves room for
// one worker only, nothing is made to be measured.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/parallel_permutations.hpp"
#include "common/fake_memory_group.hpp"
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
    // The prepared record, worker 0's passes and worker 1's, made to be
    // measured, exist already: held.
    EXPECT_EQ(a.held, a.shared + a.estimate + a.measured);
  }
}

// Where communities have no value of T, the fixed sides over the others (E
// formed again over them and under Mantel DE, with the deviations of DE, DY
// and DZ over their pairs) are formed once with the prepared record when
// the permutations keep those communities (within the patterns of missing
// traits): worker 1 allocates none of them, and the record's count holds
// them. Across the patterns each worker forms its own, and its count holds
// them: what worker 1 allocates more across the patterns than within them
// the estimates tell apart too, and the record within them holds it but for
// the block the worker forms DE in. 60 communities of 30 OTUs, 6 without T:
// the storage over the communities (n x n) is most of a Mantel worker's.
// Under Mantel also where two communities with T share no trait of T
// (communities 1 and 2 hold only OTU 1, with a value of the first trait
// alone, and OTU 2, of the second alone): the statistics on T are then
// formed one at a time, over copies of DX and DR without the pairs T lacks.
TEST(JointWorkerStorage, WhereCommunitiesLackTEachCountHoldsTheSidesOverTheOthers) {
  if (AllocatedBytes() == 0) GTEST_SKIP() << "the allocator does not say what it has handed out";
  constexpr int c = 60, n = 30;
  for (int measure : {1, 3}) {
    for (bool apart : {false, true}) {
      if (apart && measure != 1) continue;
      WorkerStorage asked[2];
      for (bool across : {false, true}) {
        SCOPED_TRACE(testing::Message() << (measure == 1 ? "Mantel" : "RV") << (across ? ", across" : ", within")
                                        << " the patterns" << (apart ? ", two communities apart" : ""));
        JointOptions o;
        o.measure = measure;
        o.phylogeny = false;
        o.nIter = 5;
        JointData d = JointData::WithoutT(47, c, n, 4, 6, o);
        if (apart)
          for (int k = 0; k < 2; ++k) {
            for (int j = 0; j < d.t; ++j)
              if (d.selection[j] == 1 && j != k) d.B[k][j] = -999;
            for (int q = 0; q < n; ++q) d.W[k][q] = q == k ? 5 : 0;
          }
        d.in().permuteAcrossPatterns = across;
        WorkerPool pool(2);
        InitRndNumberGenerator(4711);
        WorkerStorageRecord record;
        EXPECT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in(), pool));
        ASSERT_EQ(record.asked().size(), 1u);
        const WorkerStorage& a = asked[across] = record.asked()[0];
        EXPECT_EQ(d.in().observationsOfT, measure == 1 ? 54 * 53 / 2 - apart : 54);
        ASSERT_GT(a.measured, 0u);
        EXPECT_EQ(a.held, a.shared + a.estimate + a.measured);
        if (measure == 1) {
          EXPECT_LE(a.estimate, 2 * a.measured);
          EXPECT_LE(a.measured, 2 * a.estimate);
        } else {
          EXPECT_GE(a.estimate, a.measured);
        }
      }
      if (measure != 1) continue;
      const WorkerStorage &within = asked[0], &across = asked[1];
      ASSERT_GT(across.measured, within.measured);
      const std::uint64_t own = across.measured - within.measured;
      EXPECT_GE(across.estimate, within.estimate + own);
      EXPECT_GE(within.shared, across.shared + own - 8 * c * c);
    }
  }
}

// Under RV and Procrustes with a phylogeny, the statistics on T over the
// communities with T are formed after every other statistic of an
// arrangement, in the storage those formed: a worker where 6 of 60
// communities lack T holds about what it holds where the same OTUs carry
// values of the traits (every community with T; two of them lack the first
// selected trait, so that T can lack cells there too); its estimate holds
// it. (A second set of components, residuals and coefficients over those
// communities made it hold 1.13 times as much.)
TEST(JointWorkerStorage, WhereCommunitiesLackTAWorkerHoldsOneSetOfWhatAnArrangementForms) {
  if (AllocatedBytes() == 0) GTEST_SKIP() << "the allocator does not say what it has handed out";
  constexpr int c = 60, n = 30, otus = 4;
  for (int measure : {3, 2}) {
    WorkerStorage asked[2];
    for (bool everyWithT : {false, true}) {
      SCOPED_TRACE(testing::Message() << (measure == 3 ? "RV" : "Procrustes")
                                      << (everyWithT ? ", every community with T" : ", 6 without T"));
      JointOptions o;
      o.measure = measure;
      o.phylogeny = true;
      o.nIter = 5;
      JointData d = JointData::WithoutT(47, c, n, otus, 6, o);
      if (everyWithT) {
        int first = 0;
        while (d.selection[first] != 1) ++first;
        for (int k = n - otus; k < n; ++k)
          for (int j = 0; j < d.t; ++j)
            d.B[k][j] = k >= n - 2 && j == first ? -999.0f : static_cast<float>(0.3 * k - 0.7 * j + 0.05 * k * j);
        d.Finish(o);
      }
      WorkerPool pool(2);
      InitRndNumberGenerator(4711);
      WorkerStorageRecord record;
      EXPECT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in(), pool));
      ASSERT_EQ(record.asked().size(), 1u);
      asked[everyWithT] = record.asked()[0];
      EXPECT_EQ(d.in().observationsOfT, everyWithT ? c : c - 6);
      ASSERT_GT(asked[everyWithT].measured, 0u);
      EXPECT_GE(asked[everyWithT].estimate, asked[everyWithT].measured);
    }
    const WorkerStorage &without = asked[0], &with = asked[1];
    EXPECT_LE(static_cast<double>(without.measured), 1.1 * static_cast<double>(with.measured));
  }
}

// A memory group that uses its whole limit leaves room for one worker by the
// estimate: no second worker's passes are made to be measured (the run needs
// no more memory than on one worker), one worker is used, and every
// statistic and probability is that of a pool of one, bit for bit.
TEST(JointWorkerStorage, WhereTheEstimateLeavesRoomForOneWorkerNothingIsMadeToBeMeasured) {
  if (AllocatedBytes() == 0) GTEST_SKIP() << "the allocator does not say what it has handed out";
  for (int measure : {1, 3}) {
    SCOPED_TRACE(measure == 1 ? "Mantel" : "RV");
    std::vector<double> results[2];
    for (int run = 0; run < 2; ++run) {
      JointOptions o;
      o.measure = measure;
      o.reseOpt = 6;
      o.phylogeny = true;
      o.nIter = 9;
      JointData d = JointData::Random(91, 40, 60, 4, 6, 3, 4, 3, 0.55, false, o);
      InitRndNumberGenerator(4711);
      if (run == 0) {
        WorkerPool one(1);
        EXPECT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in(), one));
      } else {
        const test_common::FakeMemoryGroup full(1000, 2000);
        WorkerPool pool(4);
        WorkerStorageRecord record;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in(), pool));
        const std::string screen = testing::internal::GetCapturedStdout();
        ASSERT_EQ(record.asked().size(), 1u);
        const WorkerStorage& a = record.asked()[0];
        EXPECT_EQ(a.wanted, 4);
        EXPECT_EQ(a.workers, 1);
        EXPECT_EQ(a.measured, 0u);
        EXPECT_EQ(a.held, a.shared + a.estimate);
        EXPECT_NE(screen.find("Using 1 of 4 workers: "), std::string::npos) << screen;
      }
      const PermTest_FunctionalPhyl_Correl_Input& in = d.in();
      std::vector<double>& r = results[run];
      r.insert(r.end(), std::begin(in.ro), std::end(in.ro));
      r.insert(r.end(), std::begin(in.prob), std::end(in.prob));
      r.insert(r.end(), std::begin(in.roPhyl), std::end(in.roPhyl));
      r.insert(r.end(), std::begin(in.probPhyl), std::end(in.probPhyl));
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    EXPECT_EQ(std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(double)), 0);
  }
}

}  // namespace functional_joint_worker_storage_test
