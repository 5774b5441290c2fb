// The subset searches of criteria 1, 9, 10, 16 and 17 on pools of 1, 2, 3,
// 5 and 8 workers write the same ranking report byte for byte (the clock's
// lines masked), on fixture K, on it with -999 traits, with a community left
// without typed OTUs, with communities left by different subsets (each
// worker forming E over its own) and with a community that subsets keep
// without a value of T (E over the others for the statistics on T); without
// intermediate lines, so that the workers
// evaluate the subsets. Each under Mantel, RV and Procrustes (a worker fits
// its own side of the congruence with E); criterion 10 also with the last
// ecosystem variable as a co-variable (its workers read the ecosystem side
// of the first one).
#include "traitrank/search.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/parallel_permutations.hpp"
#include "common/temp_folder.hpp"
#include "traitrank/alpha_beta_divergence.hpp"
#include "traitrank/evaluation.hpp"
#include "traitrank/result_text.hpp"
#include "traitrank/session_fixture.hpp"

namespace traitrank_search_workers_test {

namespace {

using namespace traitrank_test;

// The report of `criterion` on `d` searched by a pool of `workers`.
std::string Report(const SessionData& d, int criterion, int workers, bool covariable = false,
                   CorrelationMeasure measure = CorrelationMeasure::kMantel) {
  test_common::TempFolder folder;
  const bool alphaBeta = criterion == 16 || criterion == 17;
  Install(d, alphaBeta ? 9 : criterion);
  S().covariable = covariable;
  S().correlation = measure;
  if (alphaBeta) {
    S().criterion = criterion;
    S().resultFile = S().sessionName + (criterion == 16 ? "ChRank_AlphaDivergence.txt" : "ChRank_BetaDivergence.txt");
  }
  S().printIntermediate = false;
  WorkerPool pool(workers);
  SearchPoolScope scope(pool);
  if (alphaBeta) ChRankAlphaBetaDivergence(criterion - 15);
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
  } sets[] = {{"fixture K", FixtureK()}, {"with -999 traits", missing},
              {"with a community left without typed OTUs", FixtureEmptied()},
              {"with communities each left by other subsets, E as it is", FixtureSeveralEmptied(1)},
              {"with communities each left by other subsets, E standardised", FixtureSeveralEmptied(2)},
              {"with a community kept without a value of T, E standardised", FixtureTypedWithoutT(false, 2)},
              {"with a community kept without a value of T, E of Gower", FixtureTypedWithoutT(true, 3)}};
  const CorrelationMeasure measures[] = {CorrelationMeasure::kMantel, CorrelationMeasure::kRV,
                                         CorrelationMeasure::kProcrustes};
  for (const auto& set : sets)
    for (int criterion : {1, 9, 10, 16, 17})
      for (CorrelationMeasure measure : measures) {
        SCOPED_TRACE(testing::Message() << set.name << ", criterion " << criterion << ", measure "
                                        << OptionCode(measure));
        const std::string one = Report(set.data, criterion, 1, false, measure);
        EXPECT_NE(one.find("<elapsed>"), std::string::npos) << one;
        for (int workers : {2, 3, 5, 8})
          EXPECT_EQ(Report(set.data, criterion, workers, false, measure), one) << workers << " workers";
      }
  for (const auto& set : sets)
    for (CorrelationMeasure measure : {CorrelationMeasure::kMantel, CorrelationMeasure::kRV}) {
      SCOPED_TRACE(testing::Message() << set.name << ", criterion 10 with a co-variable, measure "
                                      << OptionCode(measure));
      const std::string one = Report(set.data, 10, 1, true, measure);
      if (measure == CorrelationMeasure::kMantel) {
        EXPECT_NE(one.find("removed by partial Mantel correlation"), std::string::npos) << one;
      }
      for (int workers : {2, 5, 8}) EXPECT_EQ(Report(set.data, 10, workers, true, measure), one) << workers << " workers";
    }
}

// With many communities criterion 10 forms DT a row at a time inside each
// correlation (its workers store none); with a structures file the one
// search thread stores DT. The ranking report is the same either way, at
// every worker count: 200 communities of 12 OTUs, 4 quantitative traits,
// OTU 1 lacking traits 2 and 3 and every 17th community holding OTU 1 alone
// (so that T lacks those traits there and subsets of them leave pairs
// without a distance), the last ecosystem variable a co-variable or not,
// Euclidean and city-block distances.
TEST(SearchWorkers, ManyCommunitiesFormingRowsReportWhatTheStoredDistancesGive) {
  SessionData d;
  constexpr int kOtus = 12, kCommunities = 200;
  for (int i = 0; i < kOtus; ++i)
    d.B.push_back({static_cast<float>(1 + i * i % 7), static_cast<float>(i == 0 ? -999 : 3 + (5 * i) % 11),
                   static_cast<float>(i == 0 ? -999 : 0.5f * (i % 4)), static_cast<float>(2 * i + 1)});
  d.types = {3, 3, 3, 3};
  d.labels = {"q1", "q2", "q3", "q4"};
  for (int c = 0; c < kCommunities; ++c) {
    std::vector<float> w(kOtus, 0.0f);
    if (c % 17 == 0) {
      w[0] = 2;
    } else {
      for (int i = 0; i < kOtus; ++i)
        if ((c * 7 + i * 3) % 5 < 2) w[i] = static_cast<float>(1 + (c + i) % 4);
      w[static_cast<std::size_t>(c % kOtus)] += 1;
    }
    d.W.push_back(w);
    d.E.push_back({static_cast<float>((c * 13) % 29), static_cast<float>((c * 5) % 11)});
  }
  d.envTypes = {3, 3};
  d.partition.assign(kOtus, 1);
  auto report = [&](bool covariable, CommunityResemblanceOption option, bool structures, int workers,
                    bool traitTotals = false) {
    test_common::TempFolder folder;
    Install(d, 10);
    if (traitTotals) {  // T from W0 at unit totals over the OTUs each subset types
      S().unitTotalsForConvergence = false;
      S().unitTotalsForDivergence = true;
    }
    S().covariable = covariable;
    S().communityResemblance = option;
    S().printIntermediate = false;
    S().saveStructures = structures;
    S().structuresFile = "SStr.txt";
    WorkerPool pool(workers);
    SearchPoolScope scope(pool);
    EXPECT_TRUE(RunCriterion(10));
    return MaskClock(test_common::ReadWholeFile(S().resultFile));
  };
  for (bool covariable : {false, true})
    for (CommunityResemblanceOption option :
         {CommunityResemblanceOption::kEuclidean, CommunityResemblanceOption::kAbsoluteValue}) {
      SCOPED_TRACE(testing::Message() << "co-variable " << covariable << ", option " << static_cast<int>(option));
      const std::string stored = report(covariable, option, true, 1);
      EXPECT_NE(stored.find("q2"), std::string::npos) << stored;
      for (int workers : {1, 2, 5, 8}) EXPECT_EQ(report(covariable, option, false, workers), stored) << workers;
    }
  // Trait totals taken over the OTUs a subset types: OTU 1 lacks q2 and q3.
  const std::string stored = report(false, CommunityResemblanceOption::kEuclidean, true, 1, true);
  EXPECT_NE(stored.find("OTUs left out"), std::string::npos) << stored;
  for (int workers : {1, 2})
    EXPECT_EQ(report(false, CommunityResemblanceOption::kEuclidean, false, workers, true), stored) << workers;
}

// Where DE over the communities a subset keeps would pass 1 MB, each worker
// forms its rows from E as the correlations read them (none stored): 600
// communities, q2 emptying the fifth, E standardised, with and without a
// -999 in E. Three workers write the one-worker report, so that the rows
// formed on the fly are also run under ThreadSanitizer.
TEST(SearchWorkers, DERowsFormedOverTheCommunitiesKeptGiveTheOneWorkerReport) {
  for (bool missing : {false, true})
    for (int criterion : {1, 9, 10, 16, 17}) {
      SCOPED_TRACE(testing::Message() << "criterion " << criterion << (missing ? ", a -999 in E" : ""));
      const SessionData d = FixtureManyEmptied(missing);
      const traitrank_detail::EcosystemFormings before = traitrank_detail::EcosystemFormed();
      const std::string one = Report(d, criterion, 1);
      const traitrank_detail::EcosystemFormings after = traitrank_detail::EcosystemFormed();
      EXPECT_GT(after.variables - before.variables, 0u);
      EXPECT_EQ(after.distances - before.distances, 0u);
      EXPECT_NE(one.find("q2"), std::string::npos) << one;
      EXPECT_EQ(Report(d, criterion, 3), one);
    }
}

}  // namespace traitrank_search_workers_test
