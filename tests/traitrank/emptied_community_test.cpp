// K's criteria on a subset that leaves a community without a typed OTU: the
// community has no composition (X, Z) and no T, and leaves every statistic,
// so the criterion equals the criterion on the data without it. Reference
// values: tests/reference/traitrank_emptied_community.py (numpy); for pairs
// of communities that share no trait of the subset,
// tests/reference/traitrank_uncommon_pairs_phylogeny.py (numpy).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/reference_block.hpp"
#include "base/parallel_permutations.hpp"
#include "common/temp_folder.hpp"
#include "traitrank/evaluation.hpp"
#include "traitrank/phylogeny_reference.hpp"
#include "traitrank/search.hpp"
#include "traitrank/session_fixture.hpp"

namespace traitrank_emptied_community_test {

namespace {

using namespace traitrank_test;

SessionData Emptied() { return FixtureEmptied(); }

SessionData WithoutCommunity(SessionData d, int c) {
  d.W.erase(d.W.begin() + c);
  d.E.erase(d.E.begin() + c);
  return d;
}

SessionData Reversed(SessionData d) {
  std::reverse(d.B.begin(), d.B.end());
  std::reverse(d.partition.begin(), d.partition.end());
  for (auto& row : d.W) std::reverse(row.begin(), row.end());
  return d;
}

// The reference values of a subset, with W through the data partition
// `partition` first.
std::map<std::string, double> Reference(const char* subset, DataPartition partition = DataPartition::kMixed) {
  const std::string prefix =
      partition == DataPartition::kMixed ? "" : "partition " + std::to_string(OptionCode(partition)) + " ";
  return test_common::ReferenceBlock("traitrank_emptied_community.out", prefix + "subset " + subset);
}

// The mode of ChRankAlphaBetaDivergence for criteria 16 to 24.
int AlphaBetaMode(int criterion) {
  for (int mode = 1; mode <= 9; ++mode)
    if (AlphaBetaCriterion(mode) == criterion) return mode;
  return 0;
}

// The values of the intermediate line of subset `labels` of criteria 16 to
// 24: "name=\tvalue\tTraits:\tlabels".
std::vector<double> AlphaBetaValues(const std::string& text, int mode, const std::string& labels) {
  const std::string name = std::string(AlphaBetaValueName(mode)) + "=";
  for (const std::string& line : Lines(text)) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() >= 4 && f[0] == name && f[2] == "Traits:" && LabelsFrom(f, 3) == labels)
      return {Trim(f[1]) == "NA" ? std::nan("") : std::atof(f[1].c_str())};
  }
  return {};
}

// Criterion 1, 9, 10 or 16 to 24 on the data with the measure (and the
// last ecosystem variable a co-variable, W through the data partition); the
// result file.
std::string RunOn(const SessionData& d, int criterion, CorrelationMeasure measure, bool covariable = false,
                  DataPartition partition = DataPartition::kMixed) {
  const int mode = AlphaBetaMode(criterion);
  Install(d, mode ? 9 : criterion);
  S().correlation = measure;
  S().covariable = covariable;
  S().partition = partition;
  if (mode) {
    S().criterion = criterion;
    S().resultFile = S().sessionName + "ChRank_AlphaBeta.txt";
    ChRankAlphaBetaDivergence(mode);
  } else {
    EXPECT_TRUE(RunCriterion(criterion));
  }
  return test_common::ReadWholeFile(S().resultFile);
}

// The values of the intermediate line of `labels`: criterion 9 r(TE), r(XE),
// r(XT), r(XE.T); criterion 1 its value; criteria 16 to 24 "name=\tvalue".
std::vector<double> ValuesOf(const std::string& text, int criterion, const std::string& labels) {
  if (const int mode = AlphaBetaMode(criterion)) return AlphaBetaValues(text, mode, labels);
  for (const Candidate& c : Intermediate(text, criterion))
    if (c.labels == labels) return c.values;
  return {};
}

struct Case {
  int criterion;
  CorrelationMeasure measure;
  const char* name;  // of the reference value
  DataPartition partition = DataPartition::kMixed;  // of W, criterion 1
};
const Case kCases[] = {
    {1, CorrelationMeasure::kMantel, "c1_mantel"},  {1, CorrelationMeasure::kRV, "c1_rv"},
    {1, CorrelationMeasure::kProcrustes, "c1_procrustes"}, {18, CorrelationMeasure::kMantel, "c18_mantel"},
    {18, CorrelationMeasure::kRV, "c18_rv"},
};

// The cases of kCases, and criterion 1 with W through data partitions 2
// (each abundance present less its community's mean) and 3 (replaced by
// it): X is formed from W so partitioned.
TEST(EmptiedCommunity, EachCriterionEqualsItsValueWithoutTheCommunityInEitherOtuOrder) {
  std::vector<Case> cases(std::begin(kCases), std::end(kCases));
  cases.push_back({1, CorrelationMeasure::kMantel, "c1_mantel_partition2", DataPartition::kQuantitative});
  cases.push_back({1, CorrelationMeasure::kRV, "c1_rv_partition2", DataPartition::kQuantitative});
  cases.push_back({1, CorrelationMeasure::kProcrustes, "c1_procrustes_partition2", DataPartition::kQuantitative});
  cases.push_back({1, CorrelationMeasure::kMantel, "c1_mantel_partition3", DataPartition::kQualitative});
  cases.push_back({1, CorrelationMeasure::kRV, "c1_rv_partition3", DataPartition::kQualitative});
  cases.push_back({1, CorrelationMeasure::kProcrustes, "c1_procrustes_partition3", DataPartition::kQualitative});
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (reversed ? " reversed" : ""));
      const SessionData d = reversed ? Reversed(Emptied()) : Emptied();
      test_common::TempFolder folder;
      const auto text = [&](const SessionData& data) { return RunOn(data, c.criterion, c.measure, false, c.partition); };
      for (const char* subset : {"q1", "q2", "q1 q2"}) {
        SCOPED_TRACE(subset);
        const std::vector<double> got = ValuesOf(text(d), c.criterion, subset);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_NEAR(got[0], Reference(subset, c.partition).at(c.name), 5e-6);
      }
      // q2 alone: the value of the five communities left.
      const std::vector<double> without = ValuesOf(text(WithoutCommunity(d, 4)), c.criterion, "q2");
      const std::vector<double> with = ValuesOf(text(d), c.criterion, "q2");
      ASSERT_EQ(without.size(), 1u);
      ASSERT_EQ(with.size(), 1u);
      EXPECT_NEAR(with[0], without[0], 1e-9);
    }
  }
}

// With the second variable a co-variable, criterion 1's partial correlation
// takes r(CE) over the pairs of the communities left too.
TEST(EmptiedCommunity, ThePartialOnACovariableLeavesTheCommunityOut) {
  test_common::TempFolder folder;
  const auto value = [](const SessionData& d) {
    Install(d, 1);
    S().covariable = true;
    EXPECT_TRUE(RunCriterion(1));
    const std::string text = test_common::ReadWholeFile(S().resultFile);
    EXPECT_NE(text.find("removed by partial Mantel correlation"), std::string::npos);
    const std::vector<double> v = ValuesOf(text, 1, "q2");
    return v.empty() ? std::nan("") : v[0];
  };
  const double with = value(Emptied()), without = value(WithoutCommunity(Emptied(), 4));
  ASSERT_FALSE(std::isnan(without));
  EXPECT_NEAR(with, without, 1e-6);
}

// FixtureEmptied with three ecosystem variables in other units, the fifth
// community (emptied by q2 alone) holding the extremes of each, of kind
// `kind`: 2 different units (the columns centred and scaled), 3 Gower (each
// variable quantitative, over its range). With `ordinal` (Gower's), the
// first two variables are ordinal, the fifth community amid the others
// (tied with the sixth in the second), so that their midranks over the
// over the communities left are not those over all.
SessionData EmptiedOfKind(int kind, bool ordinal = false) {
  SessionData d = Emptied();
  d.E = {{1, 0, 2}, {2, 1, 3}, {4, 1, 1}, {5, 3, 4}, {12, -4, 9}, {0, 2, 2}};
  d.envTypes = {3, 3, 3};
  if (ordinal) {
    d.E = {{1, 0, 2}, {2, 1, 3}, {4, 1, 1}, {5, 3, 4}, {3, 2, 9}, {1, 2, 2}};
    d.envTypes = {4, 4, 3};
  }
  d.envKind = kind;
  return d;
}

// With E of different units or Gower's (quantitative variables, or two
// ordinal ones), every matrix formed from E (its centring and scaling,
// Gower's ranges and midranks, DE, E under RV and Procrustes, C's DC under
// the partial) is formed over the communities the statistics keep:
// for q2 alone, which empties the fifth, over the five others. Criteria 1
// (Mantel, RV, Procrustes and the partial on the third variable as a
// co-variable), 9 (each value of its line) and 10 (Mantel and RV) equal
// the numpy values of the data without the fifth community, and K's values
// on those data; the subsets that empty none keep every community.
TEST(EmptiedCommunity, EveryMatrixOfEIsFormedOverTheCommunitiesLeftWhateverTheKindOfE) {
  struct Run {
    int criterion;
    CorrelationMeasure measure;
    bool covariable;
    std::vector<const char*> names;  // the reference values of the line, in order
  };
  const Run runs[] = {
      {1, CorrelationMeasure::kMantel, false, {"c1_mantel"}},
      {1, CorrelationMeasure::kRV, false, {"c1_rv"}},
      {1, CorrelationMeasure::kProcrustes, false, {"c1_procrustes"}},
      {1, CorrelationMeasure::kMantel, true, {"c1_partial"}},
      {9, CorrelationMeasure::kMantel, false, {"c9_rTE", "c9_rXE", "c9_rXT", "c9_rXET"}},
      {10, CorrelationMeasure::kMantel, false, {"c9_rTE"}},
      {10, CorrelationMeasure::kRV, false, {"c10_rv"}},
  };
  const struct {
    int code;
    const char* name;
    bool ordinal;
  } kinds[] = {{2, "different", false}, {3, "gower", false}, {3, "gower ordinal", true}};
  for (const auto& kind : kinds) {
    const SessionData d = EmptiedOfKind(kind.code, kind.ordinal);
    for (const Run& run : runs) {
      SCOPED_TRACE(testing::Message() << kind.name << " criterion " << run.criterion << " measure "
                                      << static_cast<int>(run.measure) << (run.covariable ? " co-variable" : ""));
      test_common::TempFolder folder;
      const auto text = [&](const SessionData& data) { return RunOn(data, run.criterion, run.measure, run.covariable); };
      const std::string with = text(d), without = text(WithoutCommunity(d, 4));
      for (const char* subset : {"q1", "q2", "q1 q2"}) {
        SCOPED_TRACE(subset);
        // Under RV, T of q1 and q2 lacks q2 in the fifth community.
        if (run.criterion == 10 && run.measure == CorrelationMeasure::kRV && std::string(subset) == "q1 q2") continue;
        const std::map<std::string, double> ref =
            test_common::ReferenceBlock("traitrank_emptied_community.out",
                                        std::string("E ") + kind.name + " subset " + subset);
        ASSERT_EQ(ref.at("left"), std::string(subset) == "q2" ? 5 : 6);
        const std::vector<double> got = ValuesOf(with, run.criterion, subset);
        ASSERT_EQ(got.size(), run.names.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], ref.at(run.names[i]), 5e-6) << run.names[i];
      }
      const std::vector<double> got = ValuesOf(with, run.criterion, "q2"),
                                expected = ValuesOf(without, run.criterion, "q2");
      ASSERT_EQ(got.size(), expected.size());
      for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-6) << run.names[i];
    }
  }
}

SessionData WithoutCommunities(SessionData d, std::vector<int> left) {
  std::sort(left.rbegin(), left.rend());
  for (int c : left) d = WithoutCommunity(std::move(d), c);
  return d;
}

// A worker forms E and DE over the communities a subset leaves only where
// they differ from the shared ones and the criterion reads them: with E in
// its own units (kind 1) neither is formed again, DE over the communities
// kept being the pairs of the whole (and criteria 1, 9, 10, 16 and 17
// without a co-variable fix no side again: DX, DT and DR lack the pairs the
// side over the communities left would); under RV and Procrustes criteria
// 1, 16 and 17, and criterion 10 without a co-variable, read E alone, so DE
// is not formed. Every subset still has its value on the data without the
// communities it empties (q1 then q2 empty different ones, so that the
// communities left out by one are taken back by the next).
TEST(EmptiedCommunity, EAndDEAreFormedAgainOnlyWhereTheyChangeAndAreRead) {
  const struct {
    int criterion;
    CorrelationMeasure measure;
    bool covariable;
  } runs[] = {
      {1, CorrelationMeasure::kMantel, false},     {1, CorrelationMeasure::kRV, false},
      {1, CorrelationMeasure::kProcrustes, true},  {1, CorrelationMeasure::kMantel, true},
      {9, CorrelationMeasure::kMantel, false},     {9, CorrelationMeasure::kRV, false},
      {9, CorrelationMeasure::kMantel, true},      {10, CorrelationMeasure::kMantel, false},
      {10, CorrelationMeasure::kRV, false},        {10, CorrelationMeasure::kRV, true},
      {16, CorrelationMeasure::kMantel, false},    {16, CorrelationMeasure::kRV, false},
      {17, CorrelationMeasure::kMantel, false},    {17, CorrelationMeasure::kProcrustes, false},
      {17, CorrelationMeasure::kMantel, true},
  };
  for (int kind : {1, 2, 3}) {
    const SessionData d = FixtureSeveralEmptied(kind);
    for (const auto& run : runs) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " criterion " << run.criterion << " measure "
                                      << OptionCode(run.measure) << (run.covariable ? " co-variable" : ""));
      test_common::TempFolder folder;
      const auto text = [&](const SessionData& data) { return RunOn(data, run.criterion, run.measure, run.covariable); };
      const traitrank_detail::EcosystemFormings before = traitrank_detail::EcosystemFormed();
      const std::string with = text(d);
      const traitrank_detail::EcosystemFormings after = traitrank_detail::EcosystemFormed();
      const std::uint64_t variables = after.variables - before.variables,
                          distances = after.distances - before.distances, sides = after.sides - before.sides;
      const bool variablesOnly =
          run.measure != CorrelationMeasure::kMantel &&
          (run.criterion == 1 || run.criterion == 16 || run.criterion == 17 || (run.criterion == 10 && !run.covariable));
      if (kind == 1) {
        EXPECT_EQ(variables, 0u);
        EXPECT_EQ(distances, 0u);
        // The criteria correlate DE with DX, DT or DR alone, which lack the
        // pairs of the communities emptied: the shared side serves.
        if (!run.covariable) {
          EXPECT_EQ(sides, 0u);
        } else if (run.measure == CorrelationMeasure::kMantel) {
          EXPECT_GT(sides, 0u);
        }
      } else {
        EXPECT_GT(variables, 0u);
        if (variablesOnly) {
          EXPECT_EQ(distances, 0u);
        } else {
          EXPECT_EQ(distances, variables);
        }
      }
      const struct {
        const char* subset;
        std::vector<int> emptied;
      } subsets[] = {{"q1", {5}}, {"q2", {4, 6}}};
      for (const auto& s : subsets) {
        SCOPED_TRACE(s.subset);
        const std::vector<double> got = ValuesOf(with, run.criterion, s.subset),
                                  expected = ValuesOf(text(WithoutCommunities(d, s.emptied)), run.criterion, s.subset);
        ASSERT_EQ(got.size(), expected.size());
        ASSERT_FALSE(got.empty());
        for (std::size_t i = 0; i < got.size(); ++i)
          if (!(std::isnan(got[i]) && std::isnan(expected[i]))) {
            EXPECT_NEAR(got[i], expected[i], 1e-6) << i;
          }
      }
    }
  }
}

// Under RV and Procrustes criterion 9 reads DE only for the r(TE) its
// intermediate lines print: without them a worker forms E alone over the
// communities a subset keeps (E in different units or Gower's, with a
// co-variable or not), and the search ranks the same subsets with the same
// values as with them.
TEST(EmptiedCommunity, CriterionNineUnderRvFormsNoDEWhereRTEIsNotPrinted) {
  for (int kind : {2, 3})
    for (CorrelationMeasure measure : {CorrelationMeasure::kRV, CorrelationMeasure::kProcrustes})
      for (bool covariable : {false, true}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << " measure " << OptionCode(measure)
                                        << (covariable ? " co-variable" : ""));
        test_common::TempFolder folder;
        const SessionData d = FixtureSeveralEmptied(kind);
        const std::vector<Candidate> printed = PerSize(RunOn(d, 9, measure, covariable));
        Install(d, 9);
        S().correlation = measure;
        S().covariable = covariable;
        S().printIntermediate = false;
        const traitrank_detail::EcosystemFormings before = traitrank_detail::EcosystemFormed();
        ASSERT_TRUE(RunCriterion(9));
        const traitrank_detail::EcosystemFormings after = traitrank_detail::EcosystemFormed();
        EXPECT_GT(after.variables - before.variables, 0u);
        EXPECT_EQ(after.distances - before.distances, 0u);
        EXPECT_EQ(after.sides - before.sides, 0u);
        const std::vector<Candidate> plain = PerSize(test_common::ReadWholeFile(S().resultFile));
        ASSERT_EQ(plain.size(), printed.size());
        ASSERT_FALSE(plain.empty());
        for (std::size_t i = 0; i < plain.size(); ++i) {
          EXPECT_EQ(plain[i].labels, printed[i].labels) << i;
          EXPECT_EQ(plain[i].values, printed[i].values) << i;
        }
      }
}

// Where DE over the communities kept would pass 1 MB (600 communities), a
// worker of criteria 1, 9, 10, 16 and 17 under Mantel with E in different
// units forms E over them but no DE: the correlations read its rows as they
// form them (criterion 9's r(TE) and r(XE), 17's r(XE.TR) and 16's r(RE),
// and whether DE varies over the pairs DT defines).
// q2 empties the fifth community (OTUs 2 and 6 alone); each value is that
// of the data without it, whose DE is formed whole, and the numpy value
// (tests/reference/traitrank_emptied_community.py). With a -999 in E in a
// community kept, its distances skip the variable (as in the DE formed
// whole), so the rows are not formed from E transposed, which holds -999
// as a value.
TEST(EmptiedCommunity, ManyCommunitiesFormDEARowAtATime) {
  for (bool missing : {false, true})
  for (int criterion : {1, 10, 9, 16, 17}) {
    SCOPED_TRACE(testing::Message() << "criterion " << criterion << (missing ? ", a -999 in E" : ""));
    SessionData d = FixtureManyEmptied(missing);
    test_common::TempFolder folder;
    const traitrank_detail::EcosystemFormings before = traitrank_detail::EcosystemFormed();
    const std::string with = RunOn(d, criterion, CorrelationMeasure::kMantel);
    const traitrank_detail::EcosystemFormings after = traitrank_detail::EcosystemFormed();
    EXPECT_GT(after.variables - before.variables, 0u);
    EXPECT_EQ(after.distances - before.distances, 0u);
    const std::vector<double> got = ValuesOf(with, criterion, "q2"),
                              expected = ValuesOf(RunOn(WithoutCommunity(d, 4), criterion, CorrelationMeasure::kMantel),
                                                  criterion, "q2");
    ASSERT_EQ(got.size(), expected.size());
    ASSERT_FALSE(got.empty());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_FALSE(std::isnan(got[i]));
      EXPECT_NEAR(got[i], expected[i], 1e-6) << i;
    }
    const std::map<std::string, double> ref = test_common::ReferenceBlock(
        "traitrank_emptied_community.out", missing ? "many communities, a -999 in E" : "many communities");
    ASSERT_EQ(ref.at("left"), 599);
    // The line of criterion 9: r(TE) (criterion 10's), r(XE) (criterion
    // 1's), r(XT) and r(XE.T).
    const std::map<int, std::vector<const char*>> names = {{1, {"c1_mantel"}},
                                                           {10, {"c10_mantel"}},
                                                           {9, {"c10_mantel", "c1_mantel", "c9_rXT", "c9_rXET"}},
                                                           {16, {"c16_mantel"}},
                                                           {17, {"c17_mantel"}}};
    ASSERT_EQ(got.size(), names.at(criterion).size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], ref.at(names.at(criterion)[i]), 5e-6) << i;
  }
}

// X judged over the communities left: every community but the fifth holds
// one individual of each OTU with q2 (1, 3, 4 and 5) beside a varying number
// of OTUs 2 and 6, which q2 leaves out; the fifth holds only OTUs 2 and 6.
// q2 alone leaves X the same in every community left (the fifth, emptied,
// differs), so each statistic on X is NA, as without the fifth.
TEST(EmptiedCommunity, XWithoutSpreadOverTheCommunitiesLeftIsNA) {
  SessionData d = Emptied();
  d.W = {{1, 2, 1, 1, 1, 0}, {1, 0, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 2},
         {1, 3, 1, 1, 1, 0}, {0, 3, 0, 0, 0, 2}, {1, 0, 1, 1, 1, 3}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test_common::TempFolder folder;
    for (const SessionData& data : {d, WithoutCommunity(d, 4)}) {
      const std::vector<double> got = ValuesOf(RunOn(data, c.criterion, c.measure), c.criterion, "q2");
      ASSERT_EQ(got.size(), 1u);
      EXPECT_TRUE(std::isnan(got[0])) << got[0];
    }
  }
}

// FixtureEmptied with q2 nominal (n2; OTUs 2 and 6 still without it): n2
// alone forms no T (a nominal trait does not enter it) and empties
// community 5.
SessionData EmptiedNominal() {
  SessionData d = Emptied();
  d.types = {3, 2};
  d.labels = {"q1", "n2"};
  const float states[] = {1, -999, 2, 2, 1, -999};
  for (std::size_t i = 0; i < d.B.size(); ++i) d.B[i][1] = states[i];
  return d;
}

// With the second variable a co-variable, criterion 9's intermediate line
// (r(TE), r(XE), r(XT) and the criterion, each partial on it) and criterion
// 10's value for the subset that empties community 5 equal those of the data
// without it, whatever the measure and the number of workers: r(CE) is taken
// over the pairs DT defines without those of the emptied community. For n2
// alone DT keeps them (no T: r(TE), r(XT) and the criterion NA) while r(XE)
// and r(CX) leave them out.
TEST(EmptiedCommunity, PartialsOnACovariableLeaveTheCommunityOutWhateverTheMeasure) {
  struct Row {
    int criterion;
    SessionData (*data)();
    const char* subset;
    std::size_t defined;  // the value that is never NA
  };
  const Row rows[] = {{9, Emptied, "q2", 1}, {10, Emptied, "q2", 0}, {9, EmptiedNominal, "n2", 1}};
  for (const Row& row : rows) {
    for (CorrelationMeasure measure :
         {CorrelationMeasure::kMantel, CorrelationMeasure::kRV, CorrelationMeasure::kProcrustes}) {
      for (int workers : {1, 3}) {
        SCOPED_TRACE(testing::Message() << row.criterion << " " << row.subset << " measure "
                                        << static_cast<int>(measure) << " workers " << workers);
        test_common::TempFolder folder;
        const auto values = [&](const SessionData& d) {
          Install(d, row.criterion);
          S().covariable = true;
          S().correlation = measure;
          WorkerPool pool(workers);
          SearchPoolScope scope(pool);
          EXPECT_TRUE(RunCriterion(row.criterion));
          return ValuesOf(test_common::ReadWholeFile(S().resultFile), row.criterion, row.subset);
        };
        const SessionData d = row.data();
        const std::vector<double> with = values(d), without = values(WithoutCommunity(d, 4));
        ASSERT_EQ(without.size(), row.criterion == 9 ? 4u : 1u);
        ASSERT_EQ(with.size(), without.size());
        ASSERT_FALSE(std::isnan(without[row.defined]));
        for (std::size_t i = 0; i < with.size(); ++i) {
          if (std::isnan(without[i])) EXPECT_TRUE(std::isnan(with[i])) << i;
          else EXPECT_NEAR(with[i], without[i], 1e-6) << i;
        }
      }
    }
  }
}

// Criterion 9 takes r(XE) over the pairs DT defines, which leave out the
// community without T: its intermediate line and criterion 1's file give the
// same r(XE) for q2 alone. The lists count the community left out, and
// criterion 9 does not count it again among the pairs of DT without a trait
// in common (the 5 of community 5; under RV among the communities without
// T): as on the data without it, there is no such line.
TEST(EmptiedCommunity, CriteriaOneAndNineAgreeAndTheListsCountWhatIsLeftOut) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "");
    const SessionData d = reversed ? Reversed(Emptied()) : Emptied();
    test_common::TempFolder folder;
    const std::map<std::string, double> ref = Reference("q2");
    const std::string nine = RunOn(d, 9, CorrelationMeasure::kMantel);
    const std::vector<double> v = ValuesOf(nine, 9, "q2");
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0], ref.at("c9_rTE"), 5e-6);
    EXPECT_NEAR(v[1], ref.at("c1_mantel"), 5e-6);
    EXPECT_NEAR(v[2], ref.at("c9_rXT"), 5e-6);
    EXPECT_NEAR(v[3], ref.at("c9_rXET"), 5e-6);
    const std::string one = RunOn(d, 1, CorrelationMeasure::kMantel);
    const std::vector<double> r = ValuesOf(one, 1, "q2");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0], v[1], 1e-6);
    EXPECT_NE(one.find("\tq2\tOTUs left out (no value for any trait of the subset): 2\tCommunities left out (no OTU "
                       "with a value for any trait of the subset): 1\n"),
              std::string::npos)
        << one;
    EXPECT_NE(nine.find("\tq2\tOTUs left out (no value for any trait of the subset): 2\tCommunities left out (no OTU "
                        "with a value for any trait of the subset): 1\n"),
              std::string::npos)
        << nine;
    EXPECT_EQ(nine.find("Pairs of communities without a trait of T in common"), std::string::npos) << nine;
    // Under RV the communities without T are counted instead: none but
    // community 5.
    const std::string rv = RunOn(d, 9, CorrelationMeasure::kRV);
    EXPECT_NE(rv.find("\tq2\tOTUs left out (no value for any trait of the subset): 2\tCommunities left out (no OTU "
                      "with a value for any trait of the subset): 1\n"),
              std::string::npos)
        << rv;
    EXPECT_EQ(rv.find("Communities without a value of T"), std::string::npos) << rv;
    // The labels of the lists stop before the counts.
    for (const Candidate& c : TopList(nine, "Trait subsets with maximum partial Mantel correlation ro(XE.T):"))
      EXPECT_TRUE(c.labels == "q1" || c.labels == "q2" || c.labels == "q1 q2") << c.labels;
  }
}

// FixtureUncommonPairs (the pairs (5, 6) and (6, 7) share no trait of q1
// and q2) with an OTU 7 without any value, alone in an eighth community: q1
// and q2 together leave that community without a typed OTU. Its 7 pairs are
// not counted again among the pairs without a trait in common: the lists of
// criterion 9 and the structures file count 2 of the 21 pairs of the seven
// communities left, as on the data without community 8; under RV no
// community without T is left to count (the eighth has its own line).
TEST(EmptiedCommunity, ThePairsLineCountsThePairsOfTheCommunitiesLeft) {
  constexpr float kM = -999;
  SessionData d = FixtureUncommonPairs();
  d.B.push_back({kM, kM});
  d.partition.push_back(3);
  for (auto& row : d.W) row.push_back(0);
  d.W.push_back({0, 0, 0, 0, 0, 0, 4});
  d.E.push_back({2, 2});
  const SessionData without = WithoutCommunity(d, 7);
  const std::string otus = "\tq1\tq2\tOTUs left out (no value for any trait of the subset): 1\t";
  const std::string emptied = "Communities left out (no OTU with a value for any trait of the subset): 1\t";
  // The two OTU pairs without a common trait take the mean similarity of the
  // others, with a line of their own between the communities and the pairs.
  const std::string unknown = "OTU pairs without a trait in common, given the mean similarity of the others: 2 of 15\t";
  const std::string pairs = "Pairs of communities without a trait of T in common, left out of the statistics on DT: "
                            "2 of 21";
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "");
    test_common::TempFolder folder;
    const auto run = [&](const SessionData& data, CorrelationMeasure measure, std::string* structures) {
      Install(reversed ? Reversed(data) : data, 9);
      S().correlation = measure;
      S().minTraits = S().maxTraits = 2;
      S().saveStructures = structures != nullptr;
      EXPECT_TRUE(RunCriterion(9));
      if (structures) *structures = test_common::ReadWholeFile(S().structuresFile);
      return test_common::ReadWholeFile(S().resultFile);
    };
    std::string structures, structuresWithout;
    const std::string with = run(d, CorrelationMeasure::kMantel, &structures);
    EXPECT_NE(with.find(otus + emptied + unknown + pairs + "\n"), std::string::npos) << with;
    EXPECT_NE(run(without, CorrelationMeasure::kMantel, &structuresWithout).find(otus + unknown + pairs + "\n"),
              std::string::npos);
    EXPECT_NE(structures.find("\n" + pairs + "\n"), std::string::npos) << structures;
    EXPECT_NE(structuresWithout.find("\n" + pairs + "\n"), std::string::npos) << structuresWithout;
    const std::string rv = run(d, CorrelationMeasure::kRV, nullptr);
    EXPECT_NE(rv.find(otus + emptied + unknown.substr(0, unknown.size() - 1) + "\n"), std::string::npos) << rv;
    EXPECT_EQ(rv.find("Communities without a value of T"), std::string::npos) << rv;
  }
}

// A trait without any value (q3, between q1 and q2) would join every
// subset at no cost: the search leaves it out and names it after the
// header. Criteria 1, 9 and 10 then list the subsets, values and sizes of
// the data without q3.
TEST(TraitWithoutAnyValue, IsLeftOutOfTheSubsetsAndNamed) {
  constexpr float kM = -999;
  SessionData d = Emptied();
  for (auto& row : d.B) row.insert(row.begin() + 1, kM);
  d.types = {3, 3, 3};
  d.labels = {"q1", "q3", "q2"};
  for (int criterion : {1, 9, 10}) {
    SCOPED_TRACE(criterion);
    test_common::TempFolder folder;
    const auto run = [&](const SessionData& data) {
      Install(data, criterion);
      EXPECT_TRUE(RunCriterion(criterion));
      return test_common::ReadWholeFile(S().resultFile);
    };
    const std::string with = run(d), without = run(Emptied());
    EXPECT_NE(with.find("\nFormatted data: fixKFormda.txt \nTraits without any value left out of the subsets: q3\n"),
              std::string::npos)
        << with;
    EXPECT_EQ(without.find("Traits without any value"), std::string::npos);
    const std::vector<Candidate> got = Intermediate(with, criterion), expected = Intermediate(without, criterion);
    ASSERT_EQ(got.size(), 3u);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].labels, expected[i].labels);
      ASSERT_EQ(got[i].values.size(), expected[i].values.size());
      for (std::size_t v = 0; v < got[i].values.size(); ++v) {
        if (std::isnan(expected[i].values[v])) EXPECT_TRUE(std::isnan(got[i].values[v])) << got[i].labels;
        else EXPECT_EQ(got[i].values[v], expected[i].values[v]) << got[i].labels;
      }
    }
    // Sizes 1 to 3 asked: the third, beyond the 2 traits that can enter,
    // has no subset and says so.
    const std::vector<Candidate> sizes = PerSize(with);
    ASSERT_EQ(sizes.size(), 3u);
    for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(sizes[k].labels, PerSize(without)[k].labels);
    EXPECT_NE(with.find("\nNo subset with 3 traits has a value.\n"), std::string::npos);
  }
}

// With trait totals (W not adjusted for convergence), community 5, none of
// whose OTUs has q2, has no total of q2 (not 0): criteria 10 and 9 on q2
// alone equal their values without community 5, W at unit totals for the
// evaluation or not (criterion 10 on W as it is: numpy).
TEST(EmptiedCommunity, TraitTotalsLeaveACommunityWithoutAValueMissing) {
  for (bool unitTotals : {false, true}) {
    for (int criterion : {10, 9}) {
      SCOPED_TRACE(testing::Message() << criterion << (unitTotals ? " unit totals" : ""));
      test_common::TempFolder folder;
      const auto value = [&](const SessionData& d) {
        Install(d, criterion);
        S().unitTotalsForConvergence = false;
        S().unitTotalsForDivergence = unitTotals;
        EXPECT_TRUE(RunCriterion(criterion));
        const std::vector<double> v = ValuesOf(test_common::ReadWholeFile(S().resultFile), criterion, "q2");
        return v.empty() ? std::nan("") : v.back();
      };
      const double with = value(Emptied()), without = value(WithoutCommunity(Emptied(), 4));
      ASSERT_FALSE(std::isnan(without));
      EXPECT_NEAR(with, without, 1e-6);
      if (criterion == 10 && !unitTotals) {
        EXPECT_NEAR(with, Reference("q2").at("c10_totals"), 5e-6);
      }
    }
  }
}

// Three communities: q1 and q2 together leave 2 pairs of DT, and criterion
// 9's line prints r(XE) as NA (over fewer than 3 pairs), not 0 or -1.
TEST(EmptiedCommunity, CriterionNinePrintsNoCorrelationOverFewerThanThreePairs) {
  const SessionData d = FixtureTwoPairs();
  test_common::TempFolder folder;
  Install(d, 9);
  S().minTraits = S().maxTraits = 2;
  ASSERT_TRUE(RunCriterion(9));
  const std::vector<double> v = ValuesOf(test_common::ReadWholeFile(S().resultFile), 9, "q1 q2");
  ASSERT_EQ(v.size(), 4u);
  for (double x : v) EXPECT_TRUE(std::isnan(x)) << x;
}

// The types of the user's partition are those that hold a typed OTU: q2
// alone leaves type 3 (OTUs 2 and 6) empty, and criterion 18 evaluates and
// lists 2 groups.
TEST(EmptiedCommunity, TheNumberOfTypesCountsTheTypesOfTheOtusKept) {
  SessionData d = Emptied();
  d.partition = {1, 3, 2, 2, 1, 3};
  test_common::TempFolder folder;
  const std::string text = RunOn(d, 18, CorrelationMeasure::kMantel);
  bool found = false;
  for (const std::string& line : Lines(text)) {
    if (line.rfind("Ranking criterion value, groups and optimal subset with 1 traits:", 0) != 0) continue;
    found = true;
    const std::vector<std::string> f = Fields(line);
    ASSERT_GE(f.size(), 4u);
    EXPECT_EQ(LabelsFrom(f, 3), "q2") << line;
    EXPECT_EQ(f[2], "2 groups") << line;
  }
  EXPECT_TRUE(found) << text;
}

// The values of the intermediate line of `labels` of a phylogenetic
// criterion: each "name=\tvalue" pair up to "Traits:".
std::vector<double> PhylogeneticValues(const std::string& text, const std::string& labels) {
  for (const std::string& line : Lines(text)) {
    if (line.rfind("ro(PT)=\t", 0) != 0) continue;
    const std::vector<std::string> f = Fields(line);
    std::vector<double> values;
    std::size_t i = 0;
    for (; i + 1 < f.size() && !f[i].empty() && f[i].back() == '='; i += 2)
      values.push_back(f[i + 1] == "NA" ? std::nan("") : std::atof(f[i + 1].c_str()));
    while (i < f.size() && f[i] != "Traits:") ++i;
    std::string got;
    for (++i; i < f.size() && f[i] != "Group sizes:"; ++i) {
      const std::string label = Trim(f[i]);
      if (label.empty()) continue;
      if (!got.empty()) got += ' ';
      got += label;
    }
    if (got == labels) return values;
  }
  return {};
}

// The intermediate values of subset `labels` of phylogenetic criterion 11 to
// 15 on the data with the measure (the phylogeny: distances |i - j| / 5
// between the OTUs numbered `numbers`, by default 0, 1, 2...; taxa the
// types), W to unit totals for the types' composition when `unitTotals`.
std::vector<double> PhylogeneticRun(const SessionData& d, int criterion, CorrelationMeasure measure,
                                    const std::string& labels, const std::vector<int>& numbers = {},
                                    bool unitTotals = false) {
  static const char* const kFiles[] = {"ChRank_PSAP_X.txt", "ChRank_PSAP_X_T.txt", "ChRank_PSAP_T.txt",
                                       "ChRank_BetaNicheConserv.txt", "ChRank_AlphaBetaNicheConserv.txt"};
  Install(d, 9);
  S().criterion = criterion;
  S().correlation = measure;
  S().resultFile = S().sessionName + kFiles[criterion - 11];
  S().unitTotalsForDivergence = unitTotals;
  InstallLinearPhylogeny(numbers);
  if (criterion <= 13) ChRankPhylogenyAssembly();
  else ChRank_Phylogeny_x_Trait_Assembly();
  return PhylogeneticValues(test_common::ReadWholeFile(S().resultFile), labels);
}

// The phylogenetic criteria: P over the typed OTUs has no row for community
// 5 either, and q2 alone gives every value of the data without it.
TEST(EmptiedCommunity, ThePhylogeneticCriteriaEqualTheirValuesWithoutTheCommunity) {
  struct Case {
    int criterion;
    CorrelationMeasure measure;
  };
  const Case cases[] = {{12, CorrelationMeasure::kMantel}, {12, CorrelationMeasure::kRV},
                        {12, CorrelationMeasure::kProcrustes}, {14, CorrelationMeasure::kMantel}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.criterion << " measure " << static_cast<int>(c.measure));
    test_common::TempFolder folder;
    const std::vector<double> with = PhylogeneticRun(Emptied(), c.criterion, c.measure, "q2"),
                              without = PhylogeneticRun(WithoutCommunity(Emptied(), 4), c.criterion, c.measure, "q2");
    ASSERT_EQ(with.size(), c.criterion == 12 ? 4u : 15u);
    ASSERT_EQ(with.size(), without.size());
    for (std::size_t i = 0; i < with.size(); ++i) {
      ASSERT_FALSE(std::isnan(without[i])) << i;
      EXPECT_NEAR(with[i], without[i], 1e-5) << i;
    }
  }
}

// The niche-conservation criteria 14 and 15 with W at unit totals: q2 types
// OTUs 1, 3, 4 and 5 and leaves 2 and 6 out (community 5 holds OTU 1 too,
// so that none is left without a typed OTU). Each community's W over the
// OTUs kept is brought back to unit totals, for P as for X: every value
// equals that of the data without OTUs 2 and 6 (the same phylogeny over
// the four), W as it is or at unit totals.
TEST(OtusLeftOut, TheNicheCriteriaAtUnitTotalsEqualTheirValuesWithoutThem) {
  SessionData d = Emptied();
  d.W[4][0] = 1;
  SessionData without = d;
  for (int otu : {5, 1}) {
    without.B.erase(without.B.begin() + otu);
    without.partition.erase(without.partition.begin() + otu);
    for (auto& row : without.W) row.erase(row.begin() + otu);
  }
  const std::vector<int> kept = {0, 2, 3, 4};
  for (int criterion : {14, 15}) {
    for (bool unitTotals : {true, false}) {
      SCOPED_TRACE(testing::Message() << criterion << (unitTotals ? " unit totals" : " W as it is"));
      test_common::TempFolder folder;
      const std::vector<double> got =
          PhylogeneticRun(d, criterion, CorrelationMeasure::kMantel, "q2", {}, unitTotals),
                                expected = PhylogeneticRun(without, criterion, CorrelationMeasure::kMantel, "q2",
                                                           kept, unitTotals);
      ASSERT_EQ(expected.size(), 15u);
      ASSERT_EQ(got.size(), expected.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_FALSE(std::isnan(expected[i])) << i;
        EXPECT_NEAR(got[i], expected[i], 2e-6 * std::max(1.0, std::abs(expected[i]))) << i;
      }
    }
  }
}

// When DT lacks pairs (two pairs of communities share no trait of q1 and
// q2), ro(PT), ro(XT) and ro(TE) are over the 19 pairs DT defines and ro(PX),
// ro(XE), ro(PE) over all 21: every partial on T takes its correlations over
// the 19 (ro(XE.P) has no T and keeps all 21), in either OTU order and
// whatever the measure of criteria 14 and 15 (matrix correlations).
TEST(UncommonPairs, ThePhylogeneticPartialsOnTAreOverThePairsDTDefines) {
  const std::map<std::string, double> ref =
      test_common::ReferenceBlock("traitrank_uncommon_pairs_phylogeny.out", "subset q1 q2");
  ASSERT_EQ(ref.at("defined"), 19);
  const char* const kSignal[] = {"PT", "PX", "XT", "PX.T"};
  const char* const kNiche[] = {"PT", "PX", "XT", "PX.T", "XE", "TE", "XE.T", "PE", "TE.P", "PE.T", "XE.P",
                                "XE.PT", "beta", "alphabeta", "alpha"};
  struct Case {
    int criterion;
    CorrelationMeasure measure;
  };
  const Case cases[] = {{11, CorrelationMeasure::kMantel}, {12, CorrelationMeasure::kMantel},
                        {13, CorrelationMeasure::kMantel}, {14, CorrelationMeasure::kMantel},
                        {14, CorrelationMeasure::kRV},     {15, CorrelationMeasure::kMantel}};
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.criterion << " measure " << static_cast<int>(c.measure)
                                      << (reversed ? " reversed" : ""));
      test_common::TempFolder folder;
      const SessionData d = reversed ? Reversed(FixtureUncommonPairs()) : FixtureUncommonPairs();
      const std::vector<double> got = PhylogeneticRun(d, c.criterion, c.measure, "q1 q2");
      const bool niche = c.criterion >= 14;
      ASSERT_EQ(got.size(), niche ? 15u : 4u);
      for (std::size_t i = 0; i < got.size(); ++i) {
        const char* name = niche ? kNiche[i] : kSignal[i];
        EXPECT_NEAR(got[i], ref.at(name), niche ? 2e-5 : 5e-6) << name;  // 14 and 15 in single precision
      }
    }
  }
}

}  // namespace

// The same three communities: with q1 and q2, DT defines 2 pairs, and every
// value of the phylogenetic criteria built on T is NA under Mantel (those on
// P, X and E alone keep their value).
TEST(EmptiedCommunity, PhylogeneticValuesOnTAreNotComputableOverFewerThanThreePairs) {
  const SessionData d = FixtureTwoPairs();
  const std::set<int> signalOnT = {0, 2, 3}, nicheOnT = {0, 2, 3, 5, 6, 8, 9, 11, 12, 14};
  for (int criterion = 11; criterion <= 15; ++criterion) {
    SCOPED_TRACE(criterion);
    test_common::TempFolder folder;
    const std::vector<double> v = PhylogeneticRun(d, criterion, CorrelationMeasure::kMantel, "q1 q2");
    const std::set<int>& onT = criterion <= 13 ? signalOnT : nicheOnT;
    ASSERT_EQ(v.size(), criterion <= 13 ? 4u : 15u);
    for (int i = 0; i < static_cast<int>(v.size()); ++i) {
      const double x = v[static_cast<std::size_t>(i)];
      if (onT.count(i)) {
        EXPECT_TRUE(std::isnan(x)) << i << " " << x;
      }
    }
    EXPECT_FALSE(std::isnan(v[1])) << "ro(PX) is over the 3 pairs X defines";
  }
}

// The value of subset `labels` that criterion 17, 20 or 23 (partials on T)
// prints on the data under the measure (NaN for "NA"; none when not listed).
std::vector<double> PartialOnTRun(const SessionData& d, int criterion, CorrelationMeasure measure,
                                  const std::string& labels) {
  static const std::map<int, std::pair<int, const char*>> kModes = {
      {17, {2, "ChRank_BetaDivergence.txt"}}, {20, {6, "ChRank_roXZ_T.txt"}}, {23, {9, "ChRank_roXY_T.txt"}}};
  const auto& [mode, file] = kModes.at(criterion);
  Install(d, 9);
  S().criterion = criterion;
  S().correlation = measure;
  S().resultFile = S().sessionName + file;
  ChRankAlphaBetaDivergence(mode);
  const char* name = criterion == 17 ? "r(XE.TR)=" : criterion == 20 ? "r(XZ.T)=" : "r(XY.T)=";
  std::vector<double> got;
  for (const std::string& line : Lines(test_common::ReadWholeFile(S().resultFile))) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() >= 4 && f[0] == name && LabelsFrom(f, 3) == labels)
      got.push_back(Trim(f[1]) == "NA" ? std::nan("") : std::atof(f[1].c_str()));
  }
  return got;
}

// Every statistic is NA below its minimum of observations (3 pairs under
// Mantel, 3 communities under RV and Procrustes, plus one for each variable
// partialled out), with 1, 2 and 3 communities left: FixtureEmptied cut to
// communities 1, 2, 3 and 5 (or fewer of the first three), q2 alone leaving
// the fifth without a typed OTU. With 1 or 2 left every value is NA (the
// two-community agreement no longer applies); with 3 the simple
// correlations have a value (criterion 9's equal numpy's,
// minimum_observations.out) and every partial is NA. `partialled` gives
// each printed value's variables partialled out; criterion 1 with the second
// variable a co-variable partials it out of r(XE).
TEST(MinimumObservations, KCriteriaOverOneTwoAndThreeCommunitiesLeft) {
  struct Case {
    int criterion;
    CorrelationMeasure measure;
    std::vector<int> partialled;
    bool covariable = false;
  };
  const std::vector<int> niche = {0, 0, 0, 1, 0, 0, 1, 0, 1, 1, 1, 2, 0, 0, 1};
  const Case cases[] = {{9, CorrelationMeasure::kMantel, {0, 0, 0, 1}},
                        {9, CorrelationMeasure::kRV, {0, -1, -1, 1}},
                        {9, CorrelationMeasure::kProcrustes, {0, -1, -1, 1}},
                        {12, CorrelationMeasure::kMantel, {0, 0, 0, 1}},
                        {12, CorrelationMeasure::kRV, {0, 0, 0, 1}},
                        {14, CorrelationMeasure::kMantel, niche},
                        {17, CorrelationMeasure::kMantel, {2}},
                        {17, CorrelationMeasure::kRV, {2}},
                        {17, CorrelationMeasure::kProcrustes, {2}},
                        {20, CorrelationMeasure::kMantel, {1}},
                        {20, CorrelationMeasure::kRV, {1}},
                        {23, CorrelationMeasure::kMantel, {1}},
                        {23, CorrelationMeasure::kProcrustes, {1}},
                        {1, CorrelationMeasure::kMantel, {0}},
                        {1, CorrelationMeasure::kMantel, {1}, true}};
  const std::map<std::string, double> ref =
      test_common::ReferenceBlock("minimum_observations.out", "case K three left");
  for (int left : {1, 2, 3}) {
    SessionData d = Emptied();
    std::vector<int> rows;
    for (int c = 0; c < left; ++c) rows.push_back(c);
    rows.push_back(4);
    SessionData cut = d;
    cut.W.clear();
    cut.E.clear();
    for (int c : rows) {
      cut.W.push_back(d.W[static_cast<std::size_t>(c)]);
      cut.E.push_back(d.E[static_cast<std::size_t>(c)]);
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << left << " left, criterion " << c.criterion << " measure "
                                      << static_cast<int>(c.measure) << (c.covariable ? " co-variable" : ""));
      test_common::TempFolder folder;
      std::vector<double> got;
      if (c.criterion == 1) {
        Install(cut, 1);
        S().covariable = c.covariable;
        EXPECT_TRUE(RunCriterion(1));
        got = ValuesOf(test_common::ReadWholeFile(S().resultFile), 1, "q2");
      } else if (c.criterion == 12 || c.criterion == 14) {
        got = PhylogeneticRun(cut, c.criterion, c.measure, "q2");
      } else if (c.criterion == 9) {
        got = ValuesOf(RunOn(cut, 9, c.measure), 9, "q2");
      } else {
        got = PartialOnTRun(cut, c.criterion, c.measure, "q2");
      }
      ASSERT_EQ(got.size(), c.partialled.size());
      const int observations = c.measure == CorrelationMeasure::kMantel ? left * (left - 1) / 2 : left;
      for (std::size_t i = 0; i < got.size(); ++i) {
        if (c.partialled[i] < 0) continue;  // not formed under RV and Procrustes
        EXPECT_EQ(std::isnan(got[i]), observations < 3 + c.partialled[i]) << i << " " << got[i];
      }
      if (c.criterion == 9 && c.measure == CorrelationMeasure::kMantel && left == 3) {
        ASSERT_EQ(ref.at("left"), 3);
        EXPECT_NEAR(got[0], ref.at("c9_rTE"), 5e-6);
        EXPECT_NEAR(got[1], ref.at("c9_rXE"), 5e-6);
        EXPECT_NEAR(got[2], ref.at("c9_rXT"), 5e-6);
      }
    }
  }
}

// Under Mantel the partials on T count the pairs DT defines, not the pairs
// of the communities left: FixtureTwoPairs with a fourth community of q1's
// OTUs only. q1 q2 type every OTU and leave the four communities, whose 6
// pairs less the 2 between a community of q1 only and the one of q2 only
// leave DT 4: r(XE.TR) (two partialled out, 5 needed) is NA, r(XZ.T) and
// r(XY.T) (one, 4 needed) have their value.
TEST(MinimumObservations, KPartialsOnTCountThePairsDTDefines) {
  SessionData d = FixtureTwoPairs();
  d.W.push_back({1, 2, 0, 0, 0, 0});
  d.E.push_back({3, 2});
  for (int criterion : {17, 20, 23}) {
    SCOPED_TRACE(criterion);
    test_common::TempFolder folder;
    const std::vector<double> got = PartialOnTRun(d, criterion, CorrelationMeasure::kMantel, "q1 q2");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::isnan(got[0]), criterion == 17) << got[0];
  }
}

}  // namespace traitrank_emptied_community_test

namespace traitrank_emptied_community_test {

namespace {

// Eight OTUs with four quantitative traits and eight communities. q1 lacks
// OTUs 5 and 7, q2 OTUs 6 and 7, q3 OTU 8, q4 none. Community 2 holds OTU 7
// alone and community 8 (the last) OTU 8 alone: q1 and q2 each leave
// community 2 without a typed OTU (with two different pairs of OTUs left out,
// so the same communities left but over other OTUs), q3 leaves community 8,
// q4 none. The subsets hold one trait each, so that every pair of OTUs kept
// has its trait in common; every community left holds at least two OTUs
// kept. E in the same units; the types (1, 1, 2, 2, 3, 3, 1, 2); two groups
// of communities, alternating.
SessionData FixtureTwoEmptied() {
  constexpr float kM = -999;
  SessionData d;
  d.B = {{1, 10, 3, 2}, {2, 12, 5, 7}, {4, 14, 2, 4}, {7, 18, 8, 1},
         {kM, 11, 6, 5}, {5, kM, 4, 9}, {kM, kM, 7, 3}, {3, 15, kM, 6}};
  d.types = {3, 3, 3, 3};
  d.labels = {"q1", "q2", "q3", "q4"};
  d.W = {{2, 1, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 3, 0}, {0, 1, 3, 0, 0, 2, 0, 0},
         {1, 0, 1, 2, 2, 0, 0, 0}, {0, 0, 1, 4, 0, 1, 0, 0}, {1, 0, 0, 2, 1, 0, 0, 1},
         {0, 2, 0, 0, 1, 3, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 2}};
  d.E = {{1, 0}, {3, 3}, {2, 1}, {4, 1}, {5, 3}, {0, 2}, {6, 1}, {2, 4}};
  d.envTypes = {1, 1};
  d.envKind = 1;
  d.partition = {1, 1, 2, 2, 3, 3, 1, 2};
  return d;
}
const std::vector<int> kAlternateGroups = {1, 2, 1, 2, 1, 2, 1, 2};

// FixtureTwoEmptied with E of kind `kind`: 1 the same units (as it is), 2
// different units (the columns centred and scaled), 3 Gower's (each variable
// quantitative, over its range). Under 2 and 3, E has a third variable (the
// co-variable where one is read), and each community that a subset empties
// holds the largest value of a variable (community 2 of e1, community 8 of
// e2), so that the centring, scaling and ranges over the communities left
// are not those over every community, and weigh the variables otherwise (a
// single variable scaled otherwise would leave a correlation with DE as it
// is). With `ordinal` (Gower's), e1 and e2 are ordinal, each emptied
// community amid the others (tied with another), so that their midranks
// over the communities left are not those over all.
SessionData FixtureTwoEmptiedOfKind(int kind, bool ordinal = false) {
  SessionData d = FixtureTwoEmptied();
  if (kind == 1) return d;
  d.E = {{1, 0, 2}, {9, 3, 1}, {2, 1, 4}, {4, 1, 3}, {5, 3, 0}, {0, 2, 5}, {6, 1, 2}, {2, 4, 1}};
  d.envTypes = {3, 3, 3};
  if (ordinal) {
    d.E = {{1, 0, 2}, {3, 3, 1}, {2, 1, 4}, {4, 1, 3}, {5, 3, 0}, {1, 2, 5}, {6, 4, 2}, {2, 2, 1}};
    d.envTypes = {4, 4, 3};
  }
  d.envKind = kind;
  return d;
}

// The subsets of FixtureTwoEmptied that leave a community without a typed
// OTU, and that community (0-based).
const struct {
  const char* subset;
  int emptied;
} kEmptyingSubsets[] = {{"q1", 1}, {"q2", 1}, {"q3", 7}};

// One criterion of the table: its number, the measure, the group
// dissimilarity method for criteria 2 and 3 (0 otherwise), and whether every
// OTU is its own type (criterion 24's dark diversity needs it).
struct CriterionCase {
  int criterion;
  CorrelationMeasure measure;
  int groupMethod;
  bool ownTypes;
  DataPartition partition = DataPartition::kMixed;  // of W, criteria 1 to 8
  bool covariable = false;                           // the last variable of E a co-variable
  int size = 1;                                      // of the subsets searched; 0 every size
};

std::string CaseName(const CriterionCase& c) {
  static const char* const kMeasures[] = {"", "Mantel", "Procrustes", "RV"};
  return "criterion " + std::to_string(c.criterion) + " " + kMeasures[OptionCode(c.measure)] +
         (c.groupMethod ? " method " + std::to_string(c.groupMethod) : std::string()) +
         (c.partition != DataPartition::kMixed ? " partition " + std::to_string(OptionCode(c.partition))
                                               : std::string()) +
         (c.covariable ? " co-variable" : "");
}

// The values the criterion prints for each subset of `labels` on `d`
// (communities in groups `groups` for criteria 2 and 3), in one search over
// the subsets of one trait; `text`, when given, receives the result file
// (of the last subset's search for criteria 11 to 15).
std::vector<std::vector<double>> CriterionValues(const SessionData& d, const CriterionCase& c,
                                                 std::vector<int> groups, const std::vector<std::string>& labels,
                                                 std::string* text = nullptr) {
  test_common::TempFolder folder;
  if (c.criterion >= 11 && c.criterion <= 15) {
    std::vector<std::vector<double>> out;
    for (const std::string& l : labels) out.push_back(PhylogeneticRun(d, c.criterion, c.measure, l));
    if (text) *text = test_common::ReadWholeFile(S().resultFile);
    return out;
  }
  const int mode = AlphaBetaMode(c.criterion);
  Install(d, mode ? 9 : c.criterion <= 8 ? 1 : c.criterion);
  S().criterion = c.criterion;
  S().correlation = c.measure;
  S().partition = c.partition;
  S().covariable = c.covariable;
  if (c.size > 0) S().minTraits = S().maxTraits = c.size;
  std::string groupLabels[2] = {"g1", "g2"};
  std::vector<char*> groupRows = {groupLabels[0].data(), groupLabels[1].data()};
  if (c.groupMethod) {
    K().communityGroups = groups.data();
    K().groupLabels = groupRows.data();
    K().communitySelected.assign(groups.size(), 1);
    S().groupDissimilarity = static_cast<GroupDissimilarityMethod>(c.groupMethod);
  }
  if (c.ownTypes) {
    for (int i = 0; i < K().nOTU; ++i) K().otuTypes[i] = i + 1;
    S().minTypes = S().maxTypes = K().nOTU;
  }
  if (mode) {
    S().resultFile = S().sessionName + "ChRank_AlphaBeta.txt";
    ChRankAlphaBetaDivergence(mode);
  } else {
    EXPECT_TRUE(RunCriterion(c.criterion));
  }
  K().communityGroups = nullptr;
  K().groupLabels = nullptr;
  const std::string result = test_common::ReadWholeFile(S().resultFile);
  if (text) *text = result;
  std::vector<std::vector<double>> out;
  for (const std::string& l : labels) {
    if (mode) {
      out.push_back(AlphaBetaValues(result, mode, l));
      continue;
    }
    std::vector<double> v;
    for (const Candidate& row : Intermediate(result, c.criterion == 9 || c.criterion == 10 ? c.criterion : 1))
      if (row.labels == l) v = row.values;
    out.push_back(v);
  }
  return out;
}

const CriterionCase kCriterionCases[] = {
    {1, CorrelationMeasure::kMantel, 0, false},      {1, CorrelationMeasure::kRV, 0, false},
    {1, CorrelationMeasure::kProcrustes, 0, false},  {2, CorrelationMeasure::kMantel, 1, false},
    {2, CorrelationMeasure::kMantel, 3, false},      {3, CorrelationMeasure::kMantel, 2, false},
    {3, CorrelationMeasure::kMantel, 4, false},      {9, CorrelationMeasure::kMantel, 0, false},
    {9, CorrelationMeasure::kRV, 0, false},          {9, CorrelationMeasure::kProcrustes, 0, false},
    {10, CorrelationMeasure::kMantel, 0, false},     {10, CorrelationMeasure::kRV, 0, false},
    {10, CorrelationMeasure::kProcrustes, 0, false}, {11, CorrelationMeasure::kMantel, 0, false},
    {11, CorrelationMeasure::kRV, 0, false},         {12, CorrelationMeasure::kProcrustes, 0, false},
    {13, CorrelationMeasure::kMantel, 0, false},     {13, CorrelationMeasure::kRV, 0, false},
    {14, CorrelationMeasure::kMantel, 0, false},     {15, CorrelationMeasure::kMantel, 0, false},
};

}  // namespace

// Every criterion of a subset that leaves a community without a typed OTU
// equals its value on the same data without that community: q1 and q2 leave
// community 2 (over different OTUs), q3 the last community, so that one
// search meets two subsets emptying different communities and two emptying
// the same one after one another. E of each kind, and Gower's with ordinal
// variables: where E is centred and scaled, ranged or ranked, DE (criteria
// 14 to 17 and 24, and criterion 9 reading the second variable as a
// co-variable) and E under RV and Procrustes are formed over the
// communities left.
TEST(EmptiedCommunity, EveryCriterionEqualsItsValueWithoutTheCommunityItLeaves) {
  std::vector<CriterionCase> cases(std::begin(kCriterionCases), std::end(kCriterionCases));
  for (CorrelationMeasure m : {CorrelationMeasure::kMantel, CorrelationMeasure::kRV, CorrelationMeasure::kProcrustes})
    cases.push_back({9, m, 0, false, DataPartition::kMixed, true});
  for (int criterion = 16; criterion <= 24; ++criterion)
    for (CorrelationMeasure m : {CorrelationMeasure::kMantel, CorrelationMeasure::kRV, CorrelationMeasure::kProcrustes})
      cases.push_back({criterion, m, 0, criterion == 24});
  const std::vector<std::string> labels = {"q1", "q2", "q3"};
  const struct {
    int kind;
    bool ordinal;
  } ecosystems[] = {{1, false}, {2, false}, {3, false}, {3, true}};
  for (const auto& [kind, ordinal] : ecosystems)
  for (const CriterionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << CaseName(c) << ", E of kind " << kind << (ordinal ? ", ordinal" : ""));
    const SessionData d = FixtureTwoEmptiedOfKind(kind, ordinal);
    const std::vector<std::vector<double>> with = CriterionValues(d, c, kAlternateGroups, labels);
    for (std::size_t s = 0; s < labels.size(); ++s) {
      SCOPED_TRACE(labels[s]);
      const int emptied = kEmptyingSubsets[s].emptied;
      std::vector<int> groups = kAlternateGroups;
      groups.erase(groups.begin() + emptied);
      const std::vector<double> without =
          CriterionValues(WithoutCommunity(d, emptied), c, groups, {labels[s]}).front();
      ASSERT_FALSE(without.empty());
      ASSERT_EQ(with[s].size(), without.size());
      for (std::size_t i = 0; i < without.size(); ++i) {
        ASSERT_FALSE(std::isnan(without[i])) << i;
        EXPECT_NEAR(with[s][i], without[i], 2e-6 * std::max(1.0, std::abs(without[i]))) << i;
      }
    }
  }
}

// The alpha and beta divergence criteria on E of different units or
// Gower's (EmptiedOfKind): q2 empties the fifth community, the extremes of
// every variable, and r(RE) (criterion 16, Mantel and RV) and r(XE.TR)
// (criterion 17, Mantel) take E over the five others (numpy:
// tests/reference/traitrank_emptied_community.py); q1 keeps all six.
TEST(EmptiedCommunity, AlphaAndBetaDivergenceTakeEOverTheCommunitiesLeft) {
  const struct {
    CriterionCase c;
    const char* name;
  } rows[] = {{{16, CorrelationMeasure::kMantel, 0, false}, "c16_mantel"},
              {{16, CorrelationMeasure::kRV, 0, false}, "c16_rv"},
              {{17, CorrelationMeasure::kMantel, 0, false}, "c17_mantel"}};
  const std::vector<std::string> labels = {"q1", "q2"};
  for (const auto& [code, kind] : {std::pair<int, const char*>{2, "different"}, {3, "gower"}}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(testing::Message() << CaseName(row.c) << ", E " << kind);
      const std::vector<std::vector<double>> got = CriterionValues(EmptiedOfKind(code), row.c, {}, labels);
      for (std::size_t s = 0; s < labels.size(); ++s) {
        SCOPED_TRACE(labels[s]);
        const std::map<std::string, double> ref = test_common::ReferenceBlock(
            "traitrank_emptied_community.out", std::string("alpha and beta, E ") + kind + " subset " + labels[s]);
        ASSERT_EQ(ref.at("left"), s == 1 ? 5 : 6);
        ASSERT_EQ(got[s].size(), 1u);
        EXPECT_NEAR(got[s][0], ref.at(row.name), 5e-6);
      }
    }
  }
}

// A subset of a nominal trait n, or of a trait k without variation, with q1
// or q2 keeps the fifth community with its composition but without a value
// of T (FixtureTypedWithoutT): every statistic on T equals its value on the
// data without the fifth, E of different units or Gower's formed over the
// five others. Criterion 9's line (r(TE), r(XE) and r(XT) of its partial,
// r(XE.T)) under each measure, criterion 17 under Mantel and RV, and
// criterion 14's values on T (its values on E alone and on P or X alone
// keep the fifth, which has a composition); numpy
// (tests/reference/traitrank_communities_without_t.py) under Mantel.
// Criterion 10's r(TE) of q1 and q2 is criterion 9's of q1, q2 and the
// third trait: one session, one r(TE).
TEST(CommunitiesWithoutT, EveryStatisticOnTEqualsItsValueWithoutThem) {
  struct Run {
    CriterionCase c;
    std::vector<const char*> names;  // the reference of each value of the line (none: without the fifth only)
  };
  const Run runs[] = {
      {{9, CorrelationMeasure::kMantel, 0, false, DataPartition::kMixed, false, 0},
       {"c9_rTE", "c9_rXE", "c9_rXT", "c9_rXET"}},
      {{9, CorrelationMeasure::kRV, 0, false, DataPartition::kMixed, false, 0}, {"c9_rTE", "", "", ""}},
      {{9, CorrelationMeasure::kProcrustes, 0, false, DataPartition::kMixed, false, 0}, {"c9_rTE", "", "", ""}},
      {{17, CorrelationMeasure::kMantel, 0, false, DataPartition::kMixed, false, 0}, {"c17"}},
      {{17, CorrelationMeasure::kRV, 0, false, DataPartition::kMixed, false, 0}, {""}},
      {{14, CorrelationMeasure::kMantel, 0, false}, {}},
  };
  // Criterion 14's values on T: ro(PT), ro(XT), ro(PX.T), ro(TE), ro(XE.T),
  // ro(TE.P), ro(PE.T), ro(XE.PT), roBetaNiche and roAlphaNiche.
  const std::set<std::size_t> nicheOnT = {0, 2, 3, 5, 6, 8, 9, 11, 12, 14};
  for (bool constant : {false, true})
    for (const auto& [code, kind] : {std::pair<int, const char*>{2, "different"}, {3, "gower"}}) {
      const SessionData d = FixtureTypedWithoutT(constant, code);
      const std::string third = constant ? "k" : "n";
      const std::vector<std::string> labels = {"q1 " + third, third + " q2", "q1 " + third + " q2"};
      const auto reference = [&](const std::string& subset) {
        const std::map<std::string, double> ref = test_common::ReferenceBlock(
            "traitrank_communities_without_t.out", std::string("E ") + kind + " subset " + subset);
        EXPECT_EQ(ref.at("withT"), 5);
        return ref;
      };
      for (const Run& run : runs) {
        SCOPED_TRACE(testing::Message() << CaseName(run.c) << ", " << third << ", E " << kind);
        const std::vector<std::vector<double>> with = CriterionValues(d, run.c, {}, labels),
                                               without = CriterionValues(WithoutCommunity(d, 4), run.c, {}, labels);
        const bool niche = run.c.criterion == 14;
        for (std::size_t s = 0; s < labels.size(); ++s) {
          SCOPED_TRACE(labels[s]);
          const std::map<std::string, double> ref = reference(labels[s]);
          ASSERT_EQ(with[s].size(), niche ? 15u : run.names.size());
          ASSERT_EQ(with[s].size(), without[s].size());
          for (std::size_t i = 0; i < with[s].size(); ++i) {
            if (niche && !nicheOnT.count(i)) continue;
            ASSERT_FALSE(std::isnan(without[s][i])) << i;
            const double tolerance = (niche ? 2e-5 : 2e-6) * std::max(1.0, std::abs(without[s][i]));
            EXPECT_NEAR(with[s][i], without[s][i], tolerance) << i;
            if (!niche && *run.names[i]) {
              EXPECT_NEAR(with[s][i], ref.at(run.names[i]), 5e-6) << run.names[i];
            }
          }
        }
      }
      SCOPED_TRACE(testing::Message() << "criterion 10, " << third << ", E " << kind);
      const std::vector<double> ten =
          CriterionValues(d, {10, CorrelationMeasure::kMantel, 0, false, DataPartition::kMixed, false, 2}, {},
                          {"q1 q2"})
              .front();
      ASSERT_EQ(ten.size(), 1u);
      EXPECT_NEAR(ten[0], reference("q1 " + third + " q2").at("c9_rTE"), 5e-6);
      // Criterion 9's line prints the Mantel r(TE) under every measure.
      for (CorrelationMeasure measure : {CorrelationMeasure::kMantel, CorrelationMeasure::kRV}) {
        const std::vector<double> nine =
            CriterionValues(d, {9, measure, 0, false, DataPartition::kMixed, false, 3}, {}, {labels[2]}).front();
        ASSERT_EQ(nine.size(), 4u);
        EXPECT_NEAR(nine[0], ten[0], 2e-6);
      }
    }
}

namespace {

// FixtureEmptied with a third trait qc = 5 in every OTU; `otuInNoCommunity`
// adds a seventh OTU, present in no community, whose qc is 9.
SessionData WithConstantTrait(bool otuInNoCommunity) {
  SessionData d = Emptied();
  for (auto& row : d.B) row.push_back(5);
  d.types.push_back(3);
  d.labels.push_back("qc");
  if (otuInNoCommunity) {
    d.B.push_back({3, 12, 9});
    d.partition.push_back(3);
    for (auto& row : d.W) row.push_back(0);
  }
  return d;
}

// FixtureEmptied with a seventh community without any OTU (E (2, 2)).
SessionData WithEmptyCommunity() {
  SessionData d = Emptied();
  d.W.emplace_back(d.B.size(), 0.0f);
  d.E.push_back({2, 2});
  return d;
}

// The counts printed after the labels of `labels`' intermediate line (empty
// when none; "absent" without such a line).
std::string CountsOf(const std::string& text, int criterion, const std::string& labels) {
  for (const std::string& line : Lines(text)) {
    const std::vector<std::string> f = Fields(line);
    const std::size_t first = criterion == 9 ? 9 : 1;
    if (f.size() <= first || LabelsFrom(f, first) != labels) continue;
    std::string counts;
    bool in = false;
    for (std::size_t i = first; i < f.size(); ++i) {
      in = in || f[i].find(" left out") != std::string::npos || f[i].rfind("OTU pairs without", 0) == 0;
      if (in) counts += f[i] + "\t";
    }
    return counts;
  }
  return "absent";
}

}  // namespace

// What tells nothing changes no criterion: each value and count of a
// subset's intermediate line is that of the data without it. An OTU in no
// community tells nothing of whether a trait varies: qc, 5 in every OTU
// that occurs, stays without variation beside such an OTU whose qc is 9, so
// q2 and qc leave community 5 (OTUs 2 and 6, without q2) without a value of
// T (crisp types: the OTU's values would move the fuzzy ones through the
// ranges of Gower's similarity); criterion 10, on T alone, leaves qc out
// of its subsets beside that OTU too, each T with the values of the data
// without it. A community without any OTU in the data leaves every
// criterion, and the header names it.
TEST(WhatTellsNothing, ChangesNoCriterion) {
  struct Row {
    const char* name;
    SessionData (*with)();
    SessionData (*without)();
    std::vector<int> criteria;
    std::vector<const char*> subsets;
    FuzzyMode fuzzy;
  };
  const Row rows[] = {
      {"otu_in_no_community", [] { return WithConstantTrait(true); }, [] { return WithConstantTrait(false); },
       {9, 10}, {"q2 qc", "q1 q2 qc", "q1 qc"}, FuzzyMode::kCrisp},
      {"empty_community", WithEmptyCommunity, Emptied, {1, 9, 10}, {"q1", "q2", "q1 q2"}, FuzzyMode::kBelonging},
  };
  for (const Row& row : rows) {
    for (int criterion : row.criteria) {
      for (CorrelationMeasure measure :
           {CorrelationMeasure::kMantel, CorrelationMeasure::kRV, CorrelationMeasure::kProcrustes}) {
        SCOPED_TRACE(testing::Message() << row.name << " criterion " << criterion << " measure "
                                        << static_cast<int>(measure));
        test_common::TempFolder folder;
        const auto run = [&](const SessionData& d) {
          Install(d, criterion);
          S().correlation = measure;
          if (criterion != 10) S().fuzzy = row.fuzzy;
          EXPECT_TRUE(RunCriterion(criterion));
          return test_common::ReadWholeFile(S().resultFile);
        };
        const std::string with = run(row.with()), without = run(row.without());
        const std::string leftOut = "\nCommunities without any OTU left (no composition, no Rao entropy, no T), left "
                                    "out of the statistics: 1 of 7: c7\n";
        EXPECT_EQ(with.find(leftOut) != std::string::npos, row.with == WithEmptyCommunity) << with;
        EXPECT_EQ(without.find("Communities without any OTU"), std::string::npos) << without;
        for (const char* listed : row.subsets) {
          // Criterion 10 examines the T of the subset: its traits but qc.
          std::string subset = listed;
          if (criterion == 10 && row.with != WithEmptyCommunity) {
            EXPECT_EQ(CountsOf(with, criterion, subset), "absent") << with;
            subset = (" " + subset + " ").replace((" " + subset + " ").find(" qc "), 4, " ");
            subset = subset.substr(1, subset.size() - 2);
          }
          SCOPED_TRACE(subset);
          const std::vector<double> got = ValuesOf(with, criterion, subset),
                                    expected = ValuesOf(without, criterion, subset);
          ASSERT_FALSE(expected.empty());
          ASSERT_EQ(got.size(), expected.size());
          for (std::size_t i = 0; i < got.size(); ++i) {
            if (std::isnan(expected[i])) EXPECT_TRUE(std::isnan(got[i])) << i << " " << got[i];
            else EXPECT_NEAR(got[i], expected[i], 1e-6) << i;
          }
          EXPECT_EQ(CountsOf(with, criterion, subset), CountsOf(without, criterion, subset));
        }
      }
    }
  }
}

namespace {

// FixtureEmptied with a community without any OTU in the data (E (2, 2),
// same units) placed at `at` (0-based; 6 the last).
SessionData WithEmptyCommunityAt(int at) {
  SessionData d = Emptied();
  d.W.insert(d.W.begin() + at, std::vector<float>(d.B.size(), 0.0f));
  d.E.insert(d.E.begin() + at, std::vector<float>{2, 2});
  return d;
}

// Each value of `with` is that of `without` (NA where it is NA).
void ExpectSameValues(const std::vector<std::vector<double>>& with, const std::vector<std::vector<double>>& without,
                      const std::vector<std::string>& labels) {
  ASSERT_EQ(with.size(), without.size());
  for (std::size_t s = 0; s < without.size(); ++s) {
    SCOPED_TRACE(labels[s]);
    ASSERT_FALSE(without[s].empty());
    ASSERT_EQ(with[s].size(), without[s].size());
    for (std::size_t i = 0; i < without[s].size(); ++i) {
      if (std::isnan(without[s][i])) EXPECT_TRUE(std::isnan(with[s][i])) << i << " " << with[s][i];
      else EXPECT_NEAR(with[s][i], without[s][i], 2e-6 * std::max(1.0, std::abs(without[s][i]))) << i;
    }
  }
}

}  // namespace

// Criteria 11 to 15 (on a phylogeny) and 16 to 24 run on the communities
// that hold some OTU, as criteria 1, 9 and 10 do: with a community without
// any OTU in the data (E of one kind, same units), first, amid the others or
// last, every value of each subset's intermediate line is that of the data
// without it, under each measure, and the header names the community.
TEST(WhatTellsNothing, ACommunityWithoutAnyOtuLeavesTheCriteriaOnAPhylogenyAndOnAlphaAndBeta) {
  std::vector<CriterionCase> cases;
  for (int criterion = 11; criterion <= 24; ++criterion)
    for (CorrelationMeasure m : {CorrelationMeasure::kMantel, CorrelationMeasure::kRV, CorrelationMeasure::kProcrustes})
      cases.push_back({criterion, m, 0, criterion == 24});
  const std::vector<std::string> labels = {"q1", "q2"};
  for (int at : {0, 3, 6}) {
    const SessionData d = WithEmptyCommunityAt(at);
    const std::string leftOut = "\nCommunities without any OTU left (no composition, no Rao entropy, no T), left "
                                "out of the statistics: 1 of 7: c" + std::to_string(at + 1) + "\n";
    for (const CriterionCase& c : cases) {
      SCOPED_TRACE(testing::Message() << CaseName(c) << ", the community without OTU at " << at);
      std::string with, without;
      const std::vector<std::vector<double>> got = CriterionValues(d, c, {}, labels, &with),
                                             expected = CriterionValues(Emptied(), c, {}, labels, &without);
      EXPECT_NE(with.find(leftOut), std::string::npos) << with;
      EXPECT_EQ(without.find("Communities without any OTU"), std::string::npos) << without;
      ExpectSameValues(got, expected, labels);
    }
  }
}

// The communities kept carry their own richness and group: criterion 1 on W
// partitioned by each community's richness (each abundance less, or
// replaced by, its mean over the community's richness) and criteria 2 and 3
// (the dissimilarity of two groups of communities, alternating, by each
// method) with a community without any OTU, first or amid the others and in
// either group, give the values of the data without it; read at the
// communities' places in the data, the richness and groups of those after it
// would be their predecessors'.
TEST(WhatTellsNothing, ACommunityWithoutAnyOtuLeavesTheRichnessAndGroupsOfTheOthers) {
  const CriterionCase cases[] = {
      {1, CorrelationMeasure::kMantel, 0, false, DataPartition::kQuantitative},
      {1, CorrelationMeasure::kMantel, 0, false, DataPartition::kQualitative},
      {1, CorrelationMeasure::kRV, 0, false, DataPartition::kQuantitative},
      {1, CorrelationMeasure::kProcrustes, 0, false, DataPartition::kQualitative},
      {2, CorrelationMeasure::kMantel, 1, false},
      {2, CorrelationMeasure::kMantel, 3, false},
      {3, CorrelationMeasure::kMantel, 2, false},
      {3, CorrelationMeasure::kMantel, 4, false},
      {2, CorrelationMeasure::kMantel, 1, false, DataPartition::kQuantitative},
      {3, CorrelationMeasure::kMantel, 2, false, DataPartition::kQualitative},
  };
  const std::vector<int> groups = {1, 2, 1, 2, 1, 2};
  const std::vector<std::string> labels = {"q1", "q2"};
  for (int at : {0, 3, 6}) {
    for (int group : {1, 2}) {
      std::vector<int> withGroups = groups;
      withGroups.insert(withGroups.begin() + at, group);
      for (const CriterionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << CaseName(c) << ", the community without OTU at " << at << " in group "
                                        << group);
        ExpectSameValues(CriterionValues(WithEmptyCommunityAt(at), c, withGroups, labels),
                         CriterionValues(Emptied(), c, groups, labels), labels);
      }
    }
  }
}

// The counts ending the rows of the final lists (top list and table per
// size) of the subset `labels`: "absent" without such a row, "differ" when
// two rows end differently.
std::string ListCountsOf(const std::string& text, const std::string& labels) {
  std::string found = "absent";
  for (const std::string& line : Lines(text)) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() < 2 || f[0].find('=') != std::string::npos || f[0].find(':') != std::string::npos) continue;
    std::string rowLabels, counts;
    bool in = false;
    for (std::size_t i = 1; i < f.size(); ++i) {
      in = in || f[i].find(" left out") != std::string::npos || f[i].rfind("OTU pairs without", 0) == 0;
      if (in) counts += f[i] + "\t";
      else rowLabels += (rowLabels.empty() ? "" : " ") + f[i];
    }
    if (rowLabels != labels) continue;
    if (found != "absent" && found != counts) return "differ";
    found = counts;
  }
  return found;
}

// Whether qc varies is decided over the OTUs present in some community, for
// the counts that end the final lists too: beside a seventh OTU in no
// community whose qc is 9, {q2, qc} leaves community 5 (OTUs 2 and 6,
// without q2) without a value of T, so 5 of the 15 pairs (its pairs with
// the 5 others) have no trait of T in common under Mantel, and 1 of the 6
// communities has no value of T under RV and Procrustes; as without that OTU.
// (Criterion 10, on T alone, examines no subset holding qc, which does not
// vary over the OTUs present.)
TEST(WhatTellsNothing, AnOtuInNoCommunityDecidesNotTheCountsOfT) {
  for (int criterion : {9}) {
    for (CorrelationMeasure measure :
         {CorrelationMeasure::kMantel, CorrelationMeasure::kRV, CorrelationMeasure::kProcrustes}) {
      SCOPED_TRACE(testing::Message() << "criterion " << criterion << " measure " << static_cast<int>(measure));
      const std::string expected =
          measure == CorrelationMeasure::kMantel
              ? "Pairs of communities without a trait of T in common, left out of the statistics on DT: 5 of 15\t"
              : "Communities without a value of T, left out of the statistics on T: 1 of 6\t";
      for (bool otuInNoCommunity : {false, true}) {
        SCOPED_TRACE(otuInNoCommunity);
        test_common::TempFolder folder;
        Install(WithConstantTrait(otuInNoCommunity), criterion);
        S().correlation = measure;
        S().fuzzy = FuzzyMode::kCrisp;
        EXPECT_TRUE(RunCriterion(criterion));
        const std::string text = test_common::ReadWholeFile(S().resultFile);
        EXPECT_EQ(ListCountsOf(text, "q2 qc"), expected) << text;
      }
    }
  }
}

// A subset none of whose traits of T varies tells nothing on T: qc (5 in
// every OTU) and z (0 in every OTU), alone or together, are NA in every
// criterion on T, whatever the measure and with W as it is (criterion 17),
// and never ranked; criterion 10, on T alone, examines none of them.
TEST(WhatTellsNothing, ASubsetWithoutVaryingTraitIsNeverRanked) {
  SessionData d = WithConstantTrait(false);
  for (auto& row : d.B) row.push_back(0);
  d.types.push_back(3);
  d.labels.push_back("z");
  for (CorrelationMeasure measure :
       {CorrelationMeasure::kMantel, CorrelationMeasure::kRV, CorrelationMeasure::kProcrustes}) {
    for (int criterion : {9, 10, 17}) {
      SCOPED_TRACE(testing::Message() << "criterion " << criterion << " measure " << static_cast<int>(measure));
      test_common::TempFolder folder;
      std::string text;
      for (const char* subset : {"qc", "z", "qc z"}) {
        SCOPED_TRACE(subset);
        std::vector<double> got;
        if (criterion == 17) {
          got = PartialOnTRun(d, 17, measure, subset);
          text = test_common::ReadWholeFile(S().resultFile);
        } else {
          text = RunOn(d, criterion, measure);
          got = ValuesOf(text, criterion, subset);
        }
        if (criterion == 10) {
          EXPECT_TRUE(got.empty()) << text;
          continue;
        }
        ASSERT_FALSE(got.empty());
        for (std::size_t i = 0; i < got.size(); ++i) {
          if (criterion != 9 || i != 1) {  // r(XE) has no T
            EXPECT_TRUE(std::isnan(got[i])) << i << " " << got[i];
          }
        }
      }
      for (const Candidate& c : PerSize(text))
        EXPECT_TRUE(c.labels != "qc" && c.labels != "z" && c.labels != "qc z") << c.labels;
    }
  }
}

}  // namespace traitrank_emptied_community_test
