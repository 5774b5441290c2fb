// What a subset search tells the pool one worker's copy of its criterion
// holds: at least the storage one copy really keeps once prepared and past
// its first subset (measured by the allocator as it is made); the shared part is
// what the prepared record and worker 0's copy really allocate, of which the
// resident part is counted as held.
// Criteria 1 and 10, and 9 under Mantel, estimate it within 1.3 times from
// the arrays a copy allocates (the types' row distances and the congruence's
// side among them); criterion 9 under RV and Procrustes (whose partial
// regression keeps more) and criterion 16 (some of whose storage a subset of
// every trait does not make) are not held to it: the larger of the two is
// what the pool is told.
// Criteria 1, 9, 10 and 16 under Mantel, RV and Procrustes on 30
// communities of 60 OTUs and 4 traits, each OTU its own type (the types'
// storage grows with the OTUs squared) or 6 types.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/parallel_permutations.hpp"
#include "common/temp_folder.hpp"
#include "traitrank/alpha_beta_divergence.hpp"
#include "traitrank/search.hpp"
#include "traitrank/session_fixture.hpp"

namespace traitrank_worker_storage_test {

namespace {

using namespace traitrank_test;

SessionData Wide(int communities, int otus, int types) {
  SessionData d;
  for (int i = 0; i < otus; ++i)
    d.B.push_back({static_cast<float>(1 + (i * 7) % 13), static_cast<float>((i * 5) % 11 == 3 ? -999 : (i * 3) % 17),
                   static_cast<float>(i % 2), static_cast<float>(0.5f * ((i * 11) % 9))});
  d.types = {3, 3, 1, 3};
  d.labels = {"q1", "q2", "b", "q3"};
  for (int c = 0; c < communities; ++c) {
    std::vector<float> w(static_cast<std::size_t>(otus), 0.0f);
    for (int i = 0; i < otus; ++i)
      if ((c * 7 + i * 3) % 5 < 2) w[static_cast<std::size_t>(i)] = static_cast<float>(1 + (c + i) % 4);
    d.W.push_back(w);
    d.E.push_back({static_cast<float>((c * 13) % 29), static_cast<float>((c * 5) % 11), static_cast<float>(c % 3)});
  }
  d.envTypes = {3, 3, 3};
  for (int i = 0; i < otus; ++i) d.partition.push_back(i % types + 1);
  return d;
}

// The questions the search of `criterion` on `d` asks a pool of 2 workers.
std::vector<WorkerStorage> Asked(const SessionData& d, int criterion, CorrelationMeasure measure) {
  test_common::TempFolder folder;
  Install(d, criterion == 16 ? 9 : criterion);
  S().correlation = measure;
  if (criterion == 16) {
    S().criterion = 16;
    S().resultFile = S().sessionName + "ChRank_AlphaDivergence.txt";
  }
  S().printIntermediate = false;
  WorkerPool pool(2);
  SearchPoolScope scope(pool);
  WorkerStorageRecord record;
  if (criterion == 16) ChRankAlphaBetaDivergence(1);
  else EXPECT_TRUE(RunCriterion(criterion));
  return record.asked();
}

}  // namespace

TEST(SearchWorkerStorage, EachWorkerCountsWhatOneReallyAllocatesAndWhatIsHeldCountsOnce) {
  if (AllocatedBytes() == 0) GTEST_SKIP() << "the allocator does not say what it has handed out";
  const CorrelationMeasure measures[] = {CorrelationMeasure::kMantel, CorrelationMeasure::kRV,
                                         CorrelationMeasure::kProcrustes};
  for (int types : {60, 6})
    for (int criterion : {1, 9, 10, 16})
      for (CorrelationMeasure measure : measures) {
        SCOPED_TRACE(testing::Message() << "criterion " << criterion << ", measure " << OptionCode(measure) << ", "
                                        << types << " types");
        const std::vector<WorkerStorage> asked = Asked(Wide(30, 60, types), criterion, measure);
        ASSERT_EQ(asked.size(), 1u);
        const WorkerStorage& a = asked[0];
        EXPECT_EQ(a.wanted, 2);
        EXPECT_GT(a.measured, 0u);
        // One worker's copy as it really allocates it, or the estimate when
        // larger: the count never falls short of it.
        EXPECT_GE(a.PerWorker(), a.measured);
        // Criteria 1 and 10, and 9 under Mantel: the estimate alone covers
        // it, within 1.3 times.
        if (criterion == 1 || criterion == 10 || (criterion == 9 && measure == CorrelationMeasure::kMantel)) {
          EXPECT_GE(a.estimate, a.measured);
          EXPECT_LE(static_cast<double>(a.estimate), 1.3 * static_cast<double>(a.measured));
        }
        // The prepared record and worker 0's copy: held as far as resident
        // (none here, where they reuse pages freed before), worker 0 among
        // the workers.
        EXPECT_LE(a.held, a.shared + a.PerWorker());
      }
}

}  // namespace traitrank_worker_storage_test
