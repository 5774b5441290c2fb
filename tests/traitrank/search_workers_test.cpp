// The subset searches of criteria 1, 10 and 16 on pools of 1, 2, 5 and 8
// workers write the same ranking report byte for byte (the clock's lines
// masked), on fixture K and on it with -999 traits; without intermediate
// lines, so that the workers evaluate the subsets. Criterion 10 also with
// the last ecosystem variable as a co-variable and under RV (its workers
// read the ecosystem side of the first one under Mantel only).
#include "traitrank/search.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/parallel_permutations.hpp"
#include "common/temp_folder.hpp"
#include "traitrank/alpha_beta_divergence.hpp"
#include "traitrank/result_text.hpp"
#include "traitrank/session_fixture.hpp"

namespace traitrank_search_workers_test {

namespace {

using namespace traitrank_test;

// The report of `criterion` on `d` searched by a pool of `workers`.
std::string Report(const SessionData& d, int criterion, int workers, bool covariable = false,
                   CorrelationMeasure measure = CorrelationMeasure::kMantel) {
  test_common::TempFolder folder;
  Install(d, criterion == 16 ? 9 : criterion);
  S().covariable = covariable;
  if (criterion == 10) S().correlation = measure;
  if (criterion == 16) {
    S().criterion = 16;
    S().resultFile = S().sessionName + "ChRank_AlphaDivergence.txt";
  }
  S().printIntermediate = false;
  WorkerPool pool(workers);
  SearchPoolScope scope(pool);
  if (criterion == 16) ChRankAlphaBetaDivergence(1);
  else EXPECT_TRUE(RunCriterion(criterion));
  return MaskClock(test_common::ReadWholeFile(S().resultFile));
}

}  // namespace

TEST(SearchWorkers, ReportsAreTheSameAtEveryWorkerCount) {
  SessionData missing = FixtureK();
  missing.B[1][2] = -999;
  missing.B[4][0] = -999;
  const struct {
    const char* name;
    const SessionData data;
  } sets[] = {{"fixture K", FixtureK()}, {"with -999 traits", missing}};
  for (const auto& set : sets)
    for (int criterion : {1, 10, 16}) {
      SCOPED_TRACE(testing::Message() << set.name << ", criterion " << criterion);
      const std::string one = Report(set.data, criterion, 1);
      EXPECT_NE(one.find("<elapsed>"), std::string::npos) << one;
      for (int workers : {2, 5, 8}) EXPECT_EQ(Report(set.data, criterion, workers), one) << workers << " workers";
    }
  for (const auto& set : sets)
    for (bool covariable : {true, false})
      for (CorrelationMeasure measure : {CorrelationMeasure::kMantel, CorrelationMeasure::kRV}) {
        if (!covariable && measure == CorrelationMeasure::kMantel) continue;  // above
        SCOPED_TRACE(testing::Message() << set.name << ", criterion 10, co-variable " << covariable << ", RV "
                                        << (measure == CorrelationMeasure::kRV));
        const std::string one = Report(set.data, 10, 1, covariable, measure);
        if (covariable && measure == CorrelationMeasure::kMantel) {
          EXPECT_NE(one.find("removed by partial Mantel correlation"), std::string::npos) << one;
        }
        for (int workers : {2, 5, 8})
          EXPECT_EQ(Report(set.data, 10, workers, covariable, measure), one) << workers << " workers";
      }
}

}  // namespace traitrank_search_workers_test
