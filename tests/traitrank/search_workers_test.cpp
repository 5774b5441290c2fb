// The subset searches of criteria 1, 10 and 16 on pools of 1, 2 and 5
// workers write the same ranking report byte for byte (the clock's lines
// masked), on fixture K and on it with -999 traits; without intermediate
// lines, so that the workers evaluate the subsets.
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
std::string Report(const SessionData& d, int criterion, int workers) {
  test_common::TempFolder folder;
  Install(d, criterion == 16 ? 9 : criterion);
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

TEST(SearchWorkers, ReportsAreTheSameAtOneTwoAndFiveWorkers) {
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
      for (int workers : {2, 5}) EXPECT_EQ(Report(set.data, criterion, workers), one) << workers << " workers";
    }
}

}  // namespace traitrank_search_workers_test
