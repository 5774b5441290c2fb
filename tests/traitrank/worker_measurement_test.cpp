// How a subset search learns one worker's storage: where the memory leaves
// room for a second worker, worker 1's copy is prepared and evaluates the
// search's first subset (which it takes from worker 0), measured as it does,
// and is kept; nothing is prepared or evaluated only to be measured, so every
// subset is evaluated once and each worker's copy prepared once. A copy that
// runs out of memory as it is prepared or as it evaluates its first subset
// leaves the search on one worker with the same report; so do the other
// copies that run out of memory as they are prepared (the two made so far).
// A stand-in criterion on fixture K (3 traits, 7 subsets) counts the
// preparations of its copies and the evaluations; its value of a subset is
// the sum of sin(1 + trait) over its traits.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <new>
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
  std::uint64_t WorkerBytes() const override { return 4096 * sizeof(double); }
  std::uint64_t SharedBytes() const override { return 0; }

 private:
  Counts* counts_;
  Failure failure_;
  const StandIn* primary_;
  std::vector<double> storage_;
};

// The report of the stand-in's search on a pool of `workers`.
std::string Report(int workers, Failure failure, Counts& counts) {
  test_common::TempFolder folder;
  Install(FixtureK(), 10);
  S().printIntermediate = false;
  WorkerPool pool(workers);
  StandIn criterion(K().Context(), counts, failure);
  RunTraitSubsetSearch(criterion, pool);
  return MaskClock(test_common::ReadWholeFile(S().resultFile));
}

}  // namespace

TEST(SearchWorkerMeasurement, EverySubsetIsEvaluatedOnceAndEachCopyPreparedOnce) {
  Counts one;
  const std::string single = Report(1, Failure::kNone, one);
  ASSERT_NE(single.find("<elapsed>"), std::string::npos) << single;
  EXPECT_EQ(one.evaluated.load(), 7);
  EXPECT_EQ(one.prepared.load(), 0);
  for (int workers : {2, 3, 4}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    Counts counts;
    EXPECT_EQ(Report(workers, Failure::kNone, counts), single);
    EXPECT_EQ(counts.evaluated.load(), 7);
    // 7 subsets repay 4 workers: worker 1's copy and the others, each once.
    EXPECT_EQ(counts.prepared.load(), workers - 1);
    // Worker 1's copy evaluated the first subset at least.
    EXPECT_GE(counts.byCopies.load(), 1);
  }
}

TEST(SearchWorkerMeasurement, ACopyThatRunsOutOfMemoryLeavesTheSearchOnFewerWorkers) {
  Counts one;
  const std::string single = Report(1, Failure::kNone, one);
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
    EXPECT_NO_THROW(report = Report(4, c.failure, counts));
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

}  // namespace traitrank_worker_measurement_test
