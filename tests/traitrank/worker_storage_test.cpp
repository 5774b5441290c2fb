// What a subset search tells the pool one worker's copy of its criterion
// holds: at least the storage one copy really keeps once prepared and past
// its first subset (measured by the allocator as it is made); the shared part is
// what the prepared record and worker 0's copy really allocate, of which the
// resident part is counted as held.
// Criteria 1, 9 and 10 estimate it within 1.3 times from the arrays a copy
// allocates (the types' row distances, the congruence's side and the partial
// regression's workspace among them); criterion 16 (some of whose storage a
// subset of every trait does not make) is not held to it here: the larger
// of the two is what the pool is told.
// Criteria 1, 9, 10 and 16 under Mantel, RV and Procrustes on 30
// communities of 60 OTUs and 4 traits, each OTU its own type (the types'
// storage grows with the OTUs squared) or 6 types.
// Where subsets empty communities, the workers of criteria 9 and 16 to 24
// count E (and DE, with a co-variable DC) over the communities kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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

// `communities` communities of 1 to 3 of 60 OTUs (abundances 1 to 9), 6
// quantitative traits of which two OTUs in five keep one value alone (the
// others -999), so that most subsets empty different sets of communities;
// E of 4 variables in units from 1 to 1,000 of kind `kind` (1 taken as they
// are, 2 standardised); 20 user types.
SessionData Emptying(int communities, int kind) {
  constexpr int kOtus = 60, kTraits = 6;
  std::mt19937 draw(89);
  const auto value = [&draw] { return static_cast<float>(draw() % 20001) / 10000.0f - 1.0f; };
  SessionData d;
  for (int i = 0; i < kOtus; ++i) {
    const int kept = i % 5 < 2 ? static_cast<int>(draw() % kTraits) : -1;
    std::vector<float> b;
    for (int j = 0; j < kTraits; ++j) b.push_back(kept < 0 || j == kept ? value() : -999.0f);
    d.B.push_back(b);
    d.partition.push_back(i % 20 + 1);
  }
  d.types.assign(kTraits, 3);
  d.labels = {"t1", "t2", "t3", "t4", "t5", "t6"};
  for (int c = 0; c < communities; ++c) {
    std::vector<float> w(kOtus, 0.0f);
    for (int k = 1 + static_cast<int>(draw() % 3); k > 0;) {
      float& cell = w[draw() % kOtus];
      if (cell == 0) {
        cell = static_cast<float>(1 + draw() % 9);
        --k;
      }
    }
    d.W.push_back(w);
    std::vector<float> e;
    for (int v = 0; v < 4; ++v) e.push_back(static_cast<float>(std::pow(10.0, v)) * (value() + static_cast<float>(v)));
    d.E.push_back(e);
  }
  d.envTypes = {3, 3, 3, 3};
  d.envKind = kind;
  return d;
}

// The questions the search of `criterion` on `d` asks a pool of 2 workers,
// and what it measured around its preparation (`prepared`, when given); with
// `covariable`, E's last variable a co-variable.
std::vector<WorkerStorage> Asked(const SessionData& d, int criterion, CorrelationMeasure measure,
                                 std::vector<traitrank_detail::PreparationMeasured>* prepared = nullptr,
                                 bool covariable = false) {
  test_common::TempFolder folder;
  int mode = 0;  // of criteria 16 to 24
  for (int m = 1; m <= 9; ++m)
    if (AlphaBetaCriterion(m) == criterion) mode = m;
  Install(d, mode ? 9 : criterion);
  S().correlation = measure;
  S().covariable = covariable;
  if (mode) {
    S().criterion = criterion;
    S().resultFile = S().sessionName + "ChRank_AlphaBeta.txt";
  }
  S().printIntermediate = false;
  WorkerPool pool(2);
  SearchPoolScope scope(pool);
  WorkerStorageRecord record;
  traitrank_detail::PreparationRecord preparations;
  // Worker 1's copy measured on its first subset too, as where the memory
  // is tight, to compare the estimate with all one worker allocates.
  traitrank_detail::FirstSubsetMeasured firstSubset;
  if (mode) ChRankAlphaBetaDivergence(mode);
  else EXPECT_TRUE(RunCriterion(criterion));
  if (prepared) *prepared = preparations.measured();
  return record.asked();
}

// One question, whose estimate covers what one worker allocates (its copy
// prepared and its first subset evaluated), within 1.3 times.
void ExpectEstimateCovers(const std::vector<WorkerStorage>& asked) {
  ASSERT_EQ(asked.size(), 1u);
  const WorkerStorage& a = asked[0];
  EXPECT_GT(a.measured, 0u);
  EXPECT_GE(a.estimate, a.measured);
  EXPECT_LE(static_cast<double>(a.estimate), 1.3 * static_cast<double>(a.measured));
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
        std::vector<traitrank_detail::PreparationMeasured> prepared;
        const std::vector<WorkerStorage> asked = Asked(Wide(30, 60, types), criterion, measure, &prepared);
        ASSERT_EQ(asked.size(), 1u);
        ASSERT_EQ(prepared.size(), 1u);
        const WorkerStorage& a = asked[0];
        EXPECT_EQ(a.wanted, 2);
        EXPECT_GT(a.measured, 0u);
        // One worker's copy as it really allocates it, or the estimate when
        // larger: the count never falls short of it.
        EXPECT_GE(a.PerWorker(), a.measured);
        // Criteria 1, 9 and 10: the estimate alone covers it, within 1.3
        // times.
        if (criterion != 16) {
          EXPECT_GE(a.estimate, a.measured);
          EXPECT_LE(static_cast<double>(a.estimate), 1.3 * static_cast<double>(a.measured));
        }
        // Worker 1's copy, made to be measured and kept, is held as far as
        // resident, no more than it allocated.
        const traitrank_detail::PreparationMeasured& p = prepared[0];
        EXPECT_TRUE(p.firstSubsetMeasured);
        EXPECT_LE(p.workerResident, a.measured);
        ASSERT_LE(p.workerResident, a.held);
        const std::uint64_t prepared0 = a.held - p.workerResident;
        // The prepared record and worker 0's copy: held as far as resident
        // (none here, where they reuse pages freed before), worker 0 among
        // the workers.
        EXPECT_LE(prepared0, a.shared + a.PerWorker());
        // Of what the preparation allocated, the pages it did not touch (it
        // allocated more than the resident growth around it) are not held,
        // up to one worker's storage (worker 0 touches its own later).
        ASSERT_GT(p.made, 0u);
        const std::uint64_t untouched = p.made - std::min(p.made, p.residentGrowth);
        EXPECT_LE(prepared0, p.made - std::min(untouched, a.PerWorker()))
            << "made " << p.made << ", resident growth " << p.residentGrowth;
        if (untouched > 0) {
          EXPECT_LT(prepared0, p.made) << "the preparation allocated more than it touched, all of it held";
        }
      }
}

// Where subsets empty communities (many different sets of them), a worker
// of criteria 9, 16 and 17 holds what its statistics read of E over the
// communities a subset keeps, formed in storage it keeps from one subset to
// the next: E alone under RV and Procrustes, and under Mantel, where DE
// would pass 1 MB (400 communities), DE's rows formed as they are read
// (E as it is: the shared DE itself). What a worker allocates, its copy
// prepared and its first subset evaluated (which empties communities), is
// what the criterion estimates, within 1.3 times, E standardised or as it
// is.
TEST(SearchWorkerStorage, WorkersOverTheCommunitiesKeptCountWhatTheyAllocate) {
  if (AllocatedBytes() == 0) GTEST_SKIP() << "the allocator does not say what it has handed out";
  const struct {
    int criterion;
    CorrelationMeasure measure;
  } runs[] = {{9, CorrelationMeasure::kMantel},  {9, CorrelationMeasure::kRV},  {9, CorrelationMeasure::kProcrustes},
              {16, CorrelationMeasure::kMantel}, {16, CorrelationMeasure::kRV}, {17, CorrelationMeasure::kMantel},
              {17, CorrelationMeasure::kRV}};
  for (int kind : {2, 1}) {
    const SessionData d = Emptying(400, kind);
    for (const auto& run : runs) {
      SCOPED_TRACE(testing::Message() << "criterion " << run.criterion << ", measure " << OptionCode(run.measure)
                                      << ", E of kind " << kind);
      ExpectEstimateCovers(Asked(d, run.criterion, run.measure));
    }
  }
}

// Criteria 16 to 24 under Mantel where subsets empty communities (120 of
// them) and E's last variable is a co-variable, E standardised: a worker
// forms E, DE, DC and their fixed sides again over the communities a subset
// keeps, the larger part of what it allocates (criteria 18 to 23 read E
// for the co-variable alone). What it allocates is what the criterion
// estimates, within 1.3 times. Criterion 24 (r(SE)) with each OTU its own
// type, which it needs.
TEST(SearchWorkerStorage, AlphaBetaWorkersCountEOverTheCommunitiesKept) {
  if (AllocatedBytes() == 0) GTEST_SKIP() << "the allocator does not say what it has handed out";
  SessionData d = Emptying(120, 2);
  for (int criterion = 16; criterion <= 24; ++criterion) {
    SCOPED_TRACE(testing::Message() << "criterion " << criterion);
    if (criterion == 24)
      for (std::size_t i = 0; i < d.partition.size(); ++i) d.partition[i] = static_cast<int>(i) + 1;
    ExpectEstimateCovers(Asked(d, criterion, CorrelationMeasure::kMantel, nullptr, true));
  }
}

// What the process holds of the preparation, by hand: the pages not touched
// (made less the resident growth) are not held, up to one worker's storage.
// Criterion 10 on 4,000 communities x 60 OTUs (as measured: 386 MB made,
// 337 MB resident, 1.8 MB a worker): the record's 49 MB never touched count
// as held but for one worker's 1.8 MB. Criterion 1 with 3,000 OTUs as types
// (227 MB made, 112 MB resident, 123 MB a worker): worker 0's types, touched
// at its first subsets, are not held.
TEST(SearchWorkerStorage, ThePagesThePreparationDidNotTouchAreNotHeldUpToOneWorker) {
  constexpr std::uint64_t kMB = 1ULL << 20;
  const struct {
    std::uint64_t made, growth, perWorker, held;
  } cases[] = {
      {386 * kMB, 337 * kMB, 2 * kMB, 384 * kMB},  // untouched 49 MB > a worker: all but 2 MB held
      {227 * kMB, 112 * kMB, 123 * kMB, 112 * kMB},  // untouched 115 MB < a worker: the resident part
      {100 * kMB, 0, 30 * kMB, 70 * kMB},            // nothing resident (pages freed before reused)
      {100 * kMB, 100 * kMB, 30 * kMB, 100 * kMB},   // every page touched
      {100 * kMB, 150 * kMB, 30 * kMB, 100 * kMB},   // more resident than made: at most made
      {10 * kMB, 0, 30 * kMB, 0},                    // less made than a worker
      {0, 5 * kMB, 30 * kMB, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(traitrank_detail::HeldOfPrepared(c.made, c.growth, c.perWorker), c.held)
        << c.made / kMB << " MB made, " << c.growth / kMB << " MB resident, " << c.perWorker / kMB << " MB a worker";
}

// Criterion 10 on 4,000 communities x 60 OTUs (the measures above: 386 MB
// made, 337 MB resident, 1.7 MB a worker, 348 MB resident at the question)
// in a memory group of 700 MB of which 300 MB are used besides (the group
// uses 648 MB): held as HeldOfPrepared says (384.3 MB), the group leaves
// 52 + 384.3 MB for 384.3 MB shared and 8 workers of 1.7 + 2 MB (414 MB): 8
// workers. The resident part alone (337 MB held: 389 MB for 388 MB with one
// worker, 391.7 MB with two) left 1. In a group of 500 MB that the search
// alone uses (348 MB), 8 either way.
TEST(SearchWorkerStorage, UnderAGroupTheRecordsUntouchedPagesCountOnce) {
  constexpr std::uint64_t kMB = 1ULL << 20;
  test_common::TempFolder folder;
  const std::filesystem::path group = folder.dir() / "cgroup" / "job.scope";
  std::filesystem::create_directories(group);
  const auto write = [&group](const char* file, std::uint64_t bytes) { std::ofstream(group / file) << bytes << "\n"; };
  const MemoryGroupsAt at((folder.dir() / "cgroup").string(), "0::/job.scope\n");
  WorkerPool pool(8);
  WorkerStorage storage;
  storage.wanted = 8;
  storage.estimate = 1808048;  // 1.7 MB
  const std::uint64_t made = 386 * kMB, growth = 337 * kMB;
  storage.shared = made - storage.PerWorker();
  storage.held = traitrank_detail::HeldOfPrepared(made, growth, storage.PerWorker());
  testing::internal::CaptureStdout();
  write("memory.max", 700 * kMB);
  write("memory.current", 648 * kMB);
  EXPECT_EQ(WorkersInMemory(storage, pool), 8);
  write("memory.max", 500 * kMB);
  write("memory.current", 348 * kMB);
  EXPECT_EQ(WorkersInMemory(storage, pool), 8);
  testing::internal::GetCapturedStdout();
}

}  // namespace traitrank_worker_storage_test
