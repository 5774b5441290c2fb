// The branches that the ranking dialogs never set, reached by setting the
// options directly: types by clustering, the Euclidean OTU resemblance, the
// co-variable, trait weights, and the group criteria 2 to 8 of
// ChRankTDAP_TCAP. Reference values: tests/reference/traitrank_fixture_k.R.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"
#include "traitrank/session_fixture.hpp"

namespace traitrank_kept_branches_test {

namespace {

using namespace traitrank_test;

struct Line {
  std::string labels;
  double value;  // the criterion (last value of the line)
};

// Keeps, for each candidate Intermediate reads for `criterion` from the report, its labels and the
// last of its values, in report order.
std::vector<Line> Candidates(const std::string& text, int criterion) {
  std::vector<Line> out;
  for (const Candidate& c : Intermediate(text, criterion)) out.push_back({c.labels, c.values.back()});
  return out;
}

// Collects the best subset of each size: a line counts only if it starts with the prefix (rfind at
// 0 tests just that), field 1 is the value and the labels run from field 2.
std::vector<Line> BestPerSize(const std::string& text) {
  std::vector<Line> out;
  for (const std::string& line : Lines(text)) {
    if (line.rfind("Ranking criterion value and optimal subset with", 0) != 0) continue;
    const std::vector<std::string> f = Fields(line);
    out.push_back({LabelsFrom(f, 2), std::atof(f[1].c_str())});
  }
  return out;
}

// A failed run is recorded by EXPECT_TRUE but the result file is still read, so the checks that
// follow report what was written.
std::string RunCode(int criterion) {
  EXPECT_TRUE(RunCriterion(criterion));
  return test_common::ReadWholeFile(S().resultFile);
}

// Each case lists the q1 values for every number of types from minG to maxG in turn, and expects b
// exactly once.
TEST(TypesByClustering, ASingleQuantitativeTraitRunsOverEveryNumberOfTypesWithinTheBounds) {
  struct Case {
    int criterion, minG, maxG;
    std::vector<double> q1;  // values for g = minG .. maxG
  };
  // UPGMA of the Gower dissimilarity of q1; the partitions of hclust/cutree.
  const Case cases[] = {
      {1, 2, 5, {0.730358, 0.805777, 0.730765, 0.679526}},
      {1, 3, 4, {0.805777, 0.730765}},
      {9, 2, 5, {-0.077237, 0.445598, 0.024751, -0.330023}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.criterion << ": " << c.minG << ".." << c.maxG);
    test_common::TempFolder folder;
    Install(FixtureK(), c.criterion);
    // The options are set after Install, on the session it installed, before RunCode starts the
    // run.
    S().typeClusteringMethod = ClusteringMethod::kAverageUpgma;
    S().minTypes = c.minG;
    S().maxTypes = c.maxG;
    // Equal bounds of 1 keep only the single-trait subsets q1, b and q2.
    S().minTraits = S().maxTraits = 1;
    const std::vector<Line> lines = Candidates(RunCode(c.criterion), c.criterion);
    std::vector<double> q1;
    int b = 0;
    for (const Line& l : lines) {
      if (l.labels == "q1") q1.push_back(l.value);
      if (l.labels == "b") ++b;
    }
    ASSERT_EQ(q1.size(), c.q1.size());
    // The 1e-5 tolerance sits at the six digits the report prints.
    for (std::size_t i = 0; i < q1.size(); ++i) EXPECT_NEAR(q1[i], c.q1[i], 1e-5) << i;
    // The binary trait: one number of types only, its two states.
    EXPECT_EQ(b, 1);
  }
}

// Crosses criteria 1 and 9 with method codes 1 to 5; for any code but 3 the expected text is only
// the prefix, since an empty string is appended.
TEST(TypesByClustering, EveryMethodRunsOnEverySubset) {
  for (int criterion : {1, 9}) {
    for (int method = 1; method <= 5; ++method) {
      SCOPED_TRACE(testing::Message() << criterion << " / " << method);
      test_common::TempFolder folder;
      Install(FixtureK(), criterion);
      S().typeClusteringMethod = static_cast<ClusteringMethod>(method);
      S().minTypes = 2;
      S().maxTypes = 5;
      S().saveStructures = true;
      const std::string text = RunCode(criterion);
      EXPECT_NE(text.find("Clustering method defining types: " + std::string(method == 3 ? "3 (sum of squares)" : "")),
                std::string::npos);
      // At least the seven subsets of three traits; more lines can appear when a subset runs over
      // several numbers of types.
      EXPECT_GE(Candidates(text, criterion).size(), 7u);
      // saveStructures makes the run write fixKStr.txt into the temporary folder.
      EXPECT_NE(folder.Read("fixKStr.txt").find("monothetic population groups"), std::string::npos);
    }
  }
}

TEST(OtuResemblance, EuclideanOnScaledTraitsEqualsGowerForOneQuantitativeTrait) {
  test_common::TempFolder folder;
  Install(FixtureK(), 9);
  // Code 2 is the Euclidean resemblance, as the report line checked below names it.
  S().otuResemblance = static_cast<OtuResemblance>(2);
  S().minTraits = S().maxTraits = 1;
  const std::string text = RunCode(9);
  const std::vector<Line> lines = Candidates(text, 9);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].labels, "q1");
  // The same value as r(XE.T) of q1 under the Gower index in kFixtureK.
  EXPECT_NEAR(lines[0].value, -0.045177, 1e-5);
  EXPECT_NE(text.find("Resemblance function between OTUs: 2 (Euclidean distance)\n"), std::string::npos);
  // No Gower heading may appear once the Euclidean resemblance is in force.
  EXPECT_EQ(text.find("Gower similarity modified"), std::string::npos);
}

// Each case is a criterion, a correlation measure code and the criterion value for the full subset
// with the co-variable's effect removed.
TEST(CoVariable, ItsEffectIsRemovedAndTheOtherVariablesAreCompared) {
  struct Case {
    int criterion, measure;
    double expected;
  };
  // Criteria 10 and 9: community_means_fixture_k.py (T the means over the
  // OTUs with a value).
  const Case cases[] = {{10, 1, 0.611855}, {10, 3, 0.946323}, {1, 1, 0.449973}, {9, 1, -0.202635}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.criterion << " / " << c.measure);
    test_common::TempFolder folder;
    SessionData d = FixtureK();
    const float covariable[] = {3, 1, 4, 2};
    // The co-variable becomes one more column of E for each of the four communities, declared
    // quantitative (type 3) below.
    for (int i = 0; i < 4; ++i) d.E[i].push_back(covariable[i]);
    d.envTypes.push_back(3);
    Install(d, c.criterion);
    S().covariable = true;
    S().correlation = static_cast<CorrelationMeasure>(c.measure);
    // Only the subset of all three traits is evaluated, so exactly one candidate line is expected.
    S().minTraits = S().maxTraits = 3;
    S().saveStructures = true;
    const std::string text = RunCode(c.criterion);
    const std::vector<Line> lines = Candidates(text, c.criterion);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].value, c.expected, 1e-5);
    EXPECT_NE(text.find("Effect of variable e3 removed by partial Mantel correlation.\n"), std::string::npos);
    EXPECT_NE(folder.Read("fixKStr.txt").find("based on one (the last) environmental co-variable"), std::string::npos);
  }
}

TEST(TraitWeights, SimilarityDividesByTheSumOfTheWeightsCounted) {
  test_common::TempFolder folder;
  Install(FixtureK(), 1);
  // q1 and q2 get weight 0.5 while b keeps 1, so subsets mixing b with them weigh b double.
  K().weights[0] = 0.5f;
  K().weights[2] = 0.5f;
  // Weighted Gower similarity written out in R; q2 alone with OTU 2 left
  // out (community_means_fixture_k.py).
  const Line expected[] = {{"q1", 0.716752},    {"b", 0.526973},    {"q2", 0.874195},     {"q1 b", 0.527173},
                           {"q1 q2", 0.752855}, {"b q2", 0.690854}, {"q1 b q2", 0.619354}};
  const std::vector<Line> lines = Candidates(RunCode(1), 1);
  ASSERT_EQ(lines.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(lines[i].labels, expected[i].labels);
    EXPECT_NEAR(lines[i].value, expected[i].value, 1e-5) << expected[i].labels;
  }
}

// Community groups (1, 1, 2, 2), every community selected.
class GroupCriteria : public testing::Test {
 protected:
  // Points K() at storage the fixture owns (groups and label rows into labels_), which stays valid
  // for the whole test; every community is selected.
  void SetUp() override {
    Install(FixtureK(), 1);
    groups_ = {1, 1, 2, 2};
    K().communityGroups = groups_.data();
    K().communitySelected.assign(4, 1);
    labelRows_ = {labels_[0].data(), labels_[1].data()};
    K().groupLabels = labelRows_.data();
  }
  // Clears the pointers so the session keeps none into the fixture's members once it is destroyed.
  void TearDown() override {
    K().communityGroups = nullptr;
    K().groupLabels = nullptr;
  }
  std::vector<int> groups_;
  std::string labels_[2] = {"g1", "g2"};
  std::vector<char*> labelRows_;
  test_common::TempFolder folder_;
};

TEST_F(GroupCriteria, DivergenceOfCommunityGroupsByTheBetweenGroupSumOfSquares) {
  // Qb and Qb / (Qt - Qb) of DX over the groups, per subset (DX passed as
  // already squared: its cells summed as they stand); q2 alone with OTU 2
  // left out (community_means_fixture_k.py).
  const double qb[] = {1.302303, 0.680543, 1.386062, 0.784289, 0.949137, 0.916446, 0.744283};
  // Qb and the ratio per subset, in the order of the search.
  const double ratio[] = {2.419810, 0.550973, 0.790744, 0.992125, 1.055902, 0.651683, 0.736933};
  for (int method : {3, 4}) {
    SCOPED_TRACE(method);
    S().criterion = 3;
    // Method 3 yields Qb and method 4 the ratio Qb / (Qt - Qb), compared below against qb and
    // ratio respectively.
    S().groupDissimilarity = static_cast<GroupDissimilarityMethod>(method);
    const std::string text = RunCode(3);
    const std::vector<Line> lines = Candidates(text, 1);
    ASSERT_EQ(lines.size(), 7u);
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(lines[i].value, method == 3 ? qb[i] : ratio[i], 1e-5) << i;
    EXPECT_NE(text.find(method == 3 ? "Group dissimilarity computation method: 3 (sum of squares between groups)\n"
                                    : "Group dissimilarity computation method: 4 (ratio of between/within groups "
                                      "sum of squares)\n"),
              std::string::npos);
    // The report must echo the four communities, their groups g1 g1 g2 g2 and that all four were
    // used.
    EXPECT_NE(text.find("Communities: \n   c1   c2   c3   c4   \nGroup membership: \n   g1  g1  g2  g2  \n"
                        "Communities used in computations: \n   1   1   1   1   \n"),
              std::string::npos)
        << text;
  }
}

TEST_F(GroupCriteria, ConvergenceOfCommunityGroupsKeepsTheSmallestValues) {
  // Criterion 2 favours convergence, so the best subset of each size is the one with the smallest
  // sum of squares.
  S().criterion = 2;
  S().groupDissimilarity = static_cast<GroupDissimilarityMethod>(3);
  const std::string text = RunCode(2);
  const std::vector<Line> best = BestPerSize(text);
  // One best line per subset size: 1, 2 and 3 traits.
  ASSERT_EQ(best.size(), 3u);
  EXPECT_EQ(best[0].labels, "b");
  EXPECT_NEAR(best[0].value, 0.680543, 1e-5);
  EXPECT_EQ(best[1].labels, "q1 b");
  EXPECT_NEAR(best[1].value, 0.784289, 1e-5);
  // The full subset's label is not checked, since only one subset has all three traits.
  EXPECT_NEAR(best[2].value, 0.744283, 1e-5);
  // The top list starts at 0, which no sum of squares undercuts.
  EXPECT_NE(text.find("Trait subsets with maximum rank:\nTRC         \tSubset of traits\n\n"), std::string::npos);
}

TEST_F(GroupCriteria, TraitRedundancyComparesWithTheStructureOfAllTraits) {
  // Criterion 5 compares each subset's structure with that of all traits, so the full subset,
  // compared with itself, gives 1.
  S().criterion = 5;
  S().redundancyTypes = 3;
  const std::vector<Line> lines = Candidates(RunCode(5), 1);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[6].labels, "q1 b q2");
  EXPECT_NEAR(lines[6].value, 1.0, 1e-12);
  // Criterion codes 4, 6, 7 and 8 give 0 for every subset on these data.
  for (int code : {4, 6, 7, 8}) {
    S().criterion = code;
    for (const Line& l : Candidates(RunCode(code), 1)) EXPECT_EQ(l.value, 0.0) << code;
  }
}

}  // namespace

namespace {

// Criterion 1 ignores the Euclidean resemblance code: with no clustering the Gower-based r(XE)
// values come back, and with clustering code 4 only a non-empty list of candidates is required.
TEST(OtuResemblance, CriterionOneStaysWithGowerWhenAskedForEuclidean) {
  // r(XE) of fixture K (vegan::mantel on the Gower-based X) for every subset;
  // q2 alone with OTU 2 left out (community_means_fixture_k.py).
  const double expected[] = {0.716752, 0.526973, 0.874195, 0.600352, 0.752855, 0.737356, 0.660409};
  for (int clustering : {0, 4}) {
    SCOPED_TRACE(clustering);
    test_common::TempFolder folder;
    Install(FixtureK(), 1);
    S().otuResemblance = static_cast<OtuResemblance>(2);
    S().typeClusteringMethod = static_cast<ClusteringMethod>(clustering);
    const std::vector<Line> lines = Candidates(RunCode(1), 1);
    if (clustering == 0) {
      ASSERT_EQ(lines.size(), 7u);
      for (int i = 0; i < 7; ++i) EXPECT_NEAR(lines[i].value, expected[i], 1e-5) << i;
    } else {
      EXPECT_FALSE(lines.empty());  // similarities, not distances, reach the clustering
    }
  }
}

}  // namespace

}  // namespace traitrank_kept_branches_test
