// How a subset search learns one worker's storage: where the memory leaves
// room for a second worker, worker 1's copy is prepared, measured as it is,
// and kept. Where the memory holds every worker at twice what one is then
// counted for, every worker starts at once; elsewhere (and under the test
// seam FirstSubsetMeasured) worker 1's copy evaluates the search's first
// subset (which it takes from worker 0), measured as it does, before the
// others start. Nothing is prepared or evaluated only to be measured, so
// every subset is evaluated once and each worker's copy prepared once. A
// copy that runs out of memory as it is prepared or as it evaluates its
// first subset leaves the search on one worker with the same report; so do
// the other copies that run out of memory as they are prepared (the two made
// so far).
// A stand-in criterion on fixture K (3 traits, 7 subsets) counts the
// preparations of its copies and the evaluations; its value of a subset is
// the sum of sin(1 + trait) over its traits. It tells the pool a worker
// holds 64 MB (it allocates 32 KB), so that a simulated memory group can
// leave room for two such workers but not for two at twice that.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/parallel_permutations.hpp"
#include "common/temp_folder.hpp"
#include "traitrank/result_text.hpp"
#include "traitrank/search.hpp"
#include "traitrank/session_fixture.hpp"

namespace traitrank_worker_measurement_test {

namespace {

using namespace traitrank_test;

// Where a copy runs out of memory: nowhere, as worker 1's copy is prepared,
// as it evaluates its first subset, or as any later copy is prepared.
enum class Failure { kNone, kFirstPrepare, kFirstEvaluation, kLaterPrepare };

struct Counts {
  std::atomic<int> copies{0}, prepared{0}, evaluated{0}, byCopies{0};
  std::size_t record = 0;  // the doubles of the record the criterion prepares for its copies
};

class StandIn final : public RankCriterion {
 public:
  StandIn(RankingContext& context, Counts& counts, Failure failure, const StandIn* primary = nullptr)
      : RankCriterion(context), counts_(&counts), failure_(failure), primary_(primary) {}
  RankMode Mode() const override { return RankMode::kSigned; }
  void Prepare(const SearchOutput&) override {
    if (primary_) {
      const int made = ++counts_->prepared;
      if ((failure_ == Failure::kFirstPrepare && made == 1) || (failure_ == Failure::kLaterPrepare && made > 1))
        throw std::bad_alloc();
    }
    else
      record_.assign(counts_->record, 1.0);
    storage_.assign(4096, 0.0);
  }
  void WriteSettings(std::FILE* fp) override { WriteTraitLine(ctx, fp); }
  void Evaluate(const TraitSubset& subset, const SearchOutput&, SubsetBest& best) override {
    ++counts_->evaluated;
    if (primary_) {
      ++counts_->byCopies;
      if (failure_ == Failure::kFirstEvaluation) throw std::bad_alloc();
    }
    double value = 0;
    for (int i = 0; i < subset.size; ++i) value += std::sin(1.0 + subset.traits[i]);
    storage_[0] = value;
    best.Offer(value, 0);
  }
  std::unique_ptr<RankCriterion> WorkerCopy(RankingContext& c) const override {
    ++counts_->copies;
    return std::make_unique<StandIn>(c, *counts_, failure_, this);
  }
  std::uint64_t WorkerBytes() const override { return 64ULL << 20; }
  std::uint64_t SharedBytes() const override { return 0; }

 private:
  Counts* counts_;
  Failure failure_;
  const StandIn* primary_;
  std::vector<double> storage_, record_;
};

// The report of the stand-in's search on a pool of `workers`; with
// `measureFirst`, under the seam that measures worker 1's first subset
// wherever its copy is made. `firstMeasured`, when given, tells whether it
// was.
std::string Report(int workers, Failure failure, Counts& counts, bool measureFirst, bool* firstMeasured = nullptr) {
  test_common::TempFolder folder;
  Install(FixtureK(), 10);
  S().printIntermediate = false;
  WorkerPool pool(workers);
  StandIn criterion(K().Context(), counts, failure);
  std::optional<traitrank_detail::FirstSubsetMeasured> seam;
  if (measureFirst) seam.emplace();
  traitrank_detail::PreparationRecord record;
  RunTraitSubsetSearch(criterion, pool);
  if (firstMeasured) *firstMeasured = !record.measured().empty() && record.measured().back().firstSubsetMeasured;
  return MaskClock(test_common::ReadWholeFile(S().resultFile));
}

}  // namespace

TEST(SearchWorkerMeasurement, EverySubsetIsEvaluatedOnceAndEachCopyPreparedOnce) {
  Counts one;
  const std::string single = Report(1, Failure::kNone, one, false);
  ASSERT_NE(single.find("<elapsed>"), std::string::npos) << single;
  EXPECT_EQ(one.evaluated.load(), 7);
  EXPECT_EQ(one.prepared.load(), 0);
  for (bool measureFirst : {false, true})
    for (int workers : {2, 3, 4}) {
      SCOPED_TRACE(testing::Message() << workers << " workers" << (measureFirst ? ", first subset measured" : ""));
      Counts counts;
      bool firstMeasured = false;
      EXPECT_EQ(Report(workers, Failure::kNone, counts, measureFirst, &firstMeasured), single);
      EXPECT_EQ(counts.evaluated.load(), 7);
      // 7 subsets repay 4 workers: worker 1's copy and the others, each once.
      EXPECT_EQ(counts.prepared.load(), workers - 1);
      // The machine's memory holds them at twice their count: the first
      // subset is measured only under the seam, and then on worker 1's copy.
      EXPECT_EQ(firstMeasured, measureFirst);
      if (measureFirst) {
        EXPECT_GE(counts.byCopies.load(), 1);
      }
    }
}

TEST(SearchWorkerMeasurement, ACopyThatRunsOutOfMemoryLeavesTheSearchOnFewerWorkers) {
  Counts one;
  const std::string single = Report(1, Failure::kNone, one, false);
  const struct {
    Failure failure;
    const char* name;
    int byCopies;  // evaluations the copies began
  } cases[] = {{Failure::kFirstPrepare, "worker 1's copy as it is prepared", 0},
               {Failure::kFirstEvaluation, "worker 1's copy as it evaluates its first subset", 1},
               {Failure::kLaterPrepare, "the later copies as they are prepared", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Counts counts;
    std::string report;
    EXPECT_NO_THROW(report = Report(4, c.failure, counts, true));
    EXPECT_EQ(report, single);
    // Every subset evaluated once, by worker 0 where worker 1's copy failed
    // (the subset it failed on once more).
    if (c.byCopies >= 0) {
      EXPECT_EQ(counts.byCopies.load(), c.byCopies);
      EXPECT_EQ(counts.evaluated.load(), 7 + c.byCopies);
    } else {
      EXPECT_EQ(counts.evaluated.load(), 7);
    }
  }
}

// Where every worker starts at once, worker 1's copy that runs out of memory
// as it is prepared, or the later copies as they are, leave the search on
// fewer workers with the same report, every subset evaluated once.
TEST(SearchWorkerMeasurement, StartingAtOnceACopyThatRunsOutOfMemoryLeavesFewerWorkers) {
  Counts one;
  const std::string single = Report(1, Failure::kNone, one, false);
  for (Failure failure : {Failure::kFirstPrepare, Failure::kLaterPrepare}) {
    SCOPED_TRACE(failure == Failure::kFirstPrepare ? "worker 1's copy" : "the later copies");
    Counts counts;
    std::string report;
    EXPECT_NO_THROW(report = Report(4, failure, counts, false));
    EXPECT_EQ(report, single);
    EXPECT_EQ(counts.evaluated.load(), 7);
    if (failure == Failure::kFirstPrepare) {
      EXPECT_EQ(counts.byCopies.load(), 0);
    }
  }
}

// The memory decides whether worker 1's first subset is measured before the
// others start. The stand-in counts 64 MB a worker (and 2 MB for its
// thread); a simulated memory group leaves 200 MB: room for its 2 workers
// (132 MB) but not for 2 at twice the count (260 MB), so the first subset is
// measured, on worker 1's copy; with 400 MB left, both start at once, each
// counted at 128 MB. The report is the same either way.
TEST(SearchWorkerMeasurement, TheFirstSubsetIsMeasuredWhereTheMemoryHoldsTheWorkersButNotTwice) {
  constexpr std::uint64_t kMB = 1ULL << 20;
  Counts one;
  const std::string single = Report(1, Failure::kNone, one, false);
  test_common::TempFolder groups;
  const std::filesystem::path group = groups.dir() / "cgroup" / "job.scope";
  std::filesystem::create_directories(group);
  const auto write = [&group](const char* file, std::uint64_t bytes) { std::ofstream(group / file) << bytes << "\n"; };
  const MemoryGroupsAt at((groups.dir() / "cgroup").string(), "0::/job.scope\n");
  const struct {
    std::uint64_t left;
    bool measured;
  } cases[] = {{200 * kMB, true}, {400 * kMB, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left / kMB << " MB left");
    write("memory.max", 1000 * kMB);
    write("memory.current", 1000 * kMB - c.left);
    Counts counts;
    bool firstMeasured = !c.measured;
    WorkerStorageRecord record;
    testing::internal::CaptureStdout();
    const std::string report = Report(2, Failure::kNone, counts, false, &firstMeasured);
    const std::string screen = testing::internal::GetCapturedStdout();
    EXPECT_EQ(report, single);
    EXPECT_EQ(firstMeasured, c.measured);
    // The question that decided: each worker counted at the estimate, or at
    // twice it where the first subset was not measured.
    ASSERT_FALSE(record.asked().empty());
    EXPECT_EQ(record.asked().back().workers, 2);
    EXPECT_EQ(record.asked().back().PerWorker(), (c.measured ? 64 : 128) * kMB);
    EXPECT_EQ(counts.prepared.load(), 1);
    EXPECT_EQ(counts.evaluated.load(), 7);
    if (c.measured) {
      EXPECT_GE(counts.byCopies.load(), 1);
    }
    EXPECT_EQ(screen.find("Using"), std::string::npos) << screen;
  }
}

// The workers share what the preparation made but worker 0's own state:
// with a record of 8 MB prepared for the copies (each worker counted at
// 64 MB, far more than the 32 KB its preparation allocates), the question
// that decides counts 8 MB shared, not the 8 MB less a worker's count (0).
TEST(SearchWorkerMeasurement, TheSharedPartIsWhatThePreparationMakesButWorkerZerosOwn) {
  if (AllocatedBytes() == 0) GTEST_SKIP() << "the allocator does not say what it has handed out";
  constexpr std::uint64_t kRecord = 8ULL << 20;
  Counts counts;
  counts.record = kRecord / sizeof(double);
  WorkerStorageRecord record;
  Report(2, Failure::kNone, counts, true);
  ASSERT_FALSE(record.asked().empty());
  const WorkerStorage& asked = record.asked().back();
  EXPECT_EQ(asked.workers, 2);
  EXPECT_GE(asked.shared, kRecord);
  EXPECT_LE(asked.shared, kRecord + (64ULL << 10));
}

}  // namespace traitrank_worker_measurement_test
