// The three convergence and divergence searches on fixture K and small
// hand-made cases. Reference values: tests/reference/traitrank_fixture_k.R
// (vegan::mantel, mantel.partial, ade4::RV.rtest, vegan::protest, cluster::daisy).
#include "traitrank/convergence_divergence.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "base/recovery.hpp"
#include "common/temp_folder.hpp"
#include "traitrank/fixture_k_reference.hpp"
#include "traitrank/search.hpp"
#include "traitrank/session_fixture.hpp"

namespace traitrank_convergence_divergence_test {

namespace {

using namespace traitrank_test;

std::string RunSearch(int criterion) {
  EXPECT_TRUE(RunCriterion(criterion));
  return test_common::ReadWholeFile(S().resultFile);
}

// The data with the OTUs in the reverse order.
SessionData OtusReversed(SessionData d) {
  std::reverse(d.B.begin(), d.B.end());
  std::reverse(d.partition.begin(), d.partition.end());
  for (auto& row : d.W) std::reverse(row.begin(), row.end());
  return d;
}

// Fixture K, the congruence measure, the subset of all three traits only.
std::string RunAllThree(int criterion, int measure, bool intermediate = true) {
  Install(FixtureK(), criterion);
  S().correlation = static_cast<CorrelationMeasure>(measure);
  if (!intermediate) S().printIntermediate = false;
  S().minTraits = S().maxTraits = 3;
  return RunSearch(criterion);
}

TEST(FixtureK, EveryCriterionMatchesTheMantelReferenceForEverySubset) {
  for (int criterion : {1, 10, 9}) {
    SCOPED_TRACE(criterion);
    test_common::TempFolder folder;
    Install(FixtureK(), criterion);
    const std::vector<Candidate> got = Intermediate(RunSearch(criterion), criterion);
    ASSERT_EQ(got.size(), 7u);  // one line per subset, in enumeration order
    for (std::size_t i = 0; i < 7; ++i) {
      const MantelRow& r = FixtureKRow(criterion, i);
      SCOPED_TRACE(r.labels);
      EXPECT_EQ(got[i].labels, r.labels);
      if (criterion == 1) {
        EXPECT_NEAR(got[i].values[0], r.rXE, 1e-5);
      } else if (criterion == 10) {
        EXPECT_NEAR(got[i].values[0], r.rTE, 1e-5);
      } else {
        EXPECT_NEAR(got[i].values[0], r.rTE, 1e-5);
        EXPECT_NEAR(got[i].values[1], r.rXE, 1e-5);
        EXPECT_NEAR(got[i].values[2], r.rXT, 1e-5);
        EXPECT_NEAR(got[i].values[3], r.rXET, 1e-5);
      }
    }
  }
}

// Trait b nominal: it is left out of T. Criterion 9 (X uses b) evaluates
// every subset: one with b has the r(TE) of the subset without it, and b
// alone forms no T (r(TE) and r(XE.T) NA, never the best). Criterion 10 (T
// alone) draws its subsets from q1 and q2 only, each T once, the largest
// size being 2, and names b as left out of T.
TEST(FixtureK, NominalTraitLeftOutOfTAndNoTForASubsetOfNominalTraitsOnly) {
  SessionData d = FixtureK();
  d.types = {3, 2, 3};
  const std::map<std::string, std::string> without = {{"q1 b", "q1"}, {"b q2", "q2"}, {"q1 b q2", "q1 q2"}};
  std::map<std::string, double> rTE;
  for (const MantelRow& r : kFixtureK) rTE[r.labels] = r.rTE;
  for (int criterion : {10, 9}) {
    SCOPED_TRACE(criterion);
    test_common::TempFolder folder;
    Install(d, criterion);
    const std::string text = RunSearch(criterion);
    const std::vector<Candidate> got = Intermediate(text, criterion);
    ASSERT_EQ(got.size(), criterion == 10 ? 3u : 7u);
    if (criterion == 10) {
      EXPECT_EQ(got[0].labels, "q1");
      EXPECT_EQ(got[1].labels, "q2");
      EXPECT_EQ(got[2].labels, "q1 q2");
      EXPECT_NE(text.find("All traits were considered.\nNominal traits left out of T: b\nResemblance option"),
                std::string::npos)
          << text;
      // Size 3, asked beyond the 2 traits that enter T, has no subset.
      EXPECT_EQ(PerSize(text).size(), 3u);
      EXPECT_EQ(text.find("with 3 traits:"), std::string::npos);
      EXPECT_NE(text.find("\nNo subset with 3 traits has a value.\n"), std::string::npos);
    } else {
      EXPECT_EQ(text.find("Nominal traits left out of T"), std::string::npos);
    }
    for (const Candidate& c : got) {
      SCOPED_TRACE(c.labels);
      if (c.labels == "b") {
        EXPECT_TRUE(std::isnan(c.values[0]));
        if (criterion == 9) {
          EXPECT_TRUE(std::isnan(c.values[3]));
        }
        continue;
      }
      const auto w = without.find(c.labels);
      EXPECT_NEAR(c.values[0], rTE[w == without.end() ? c.labels : w->second], 1e-5);
    }
    for (const Candidate& c : TopList(text, "Trait subsets with"))
      EXPECT_NE(c.labels, "b");
  }
}

// Wherever the nominal trait stands among the traits, criterion 10 examines
// the same three T subsets with the same values, and the best of each size
// and the top list name the quantitative traits only.
TEST(FixtureK, CriterionTenIgnoresWhereTheNominalTraitStands) {
  std::map<std::string, double> rTE;
  for (const MantelRow& r : kFixtureK) rTE[r.labels] = r.rTE;
  // Column orders of (q1, b, q2): b first, in the middle, last.
  const std::vector<std::vector<int>> orders = {{1, 0, 2}, {0, 1, 2}, {0, 2, 1}};
  for (const std::vector<int>& order : orders) {
    SCOPED_TRACE(testing::Message() << "b at " << std::find(order.begin(), order.end(), 1) - order.begin());
    const SessionData k = FixtureK();
    SessionData d = k;
    d.types = {3, 2, 3};
    for (std::size_t j = 0; j < 3; ++j) {
      d.labels[j] = k.labels[order[j]];
      d.types[j] = order[j] == 1 ? 2 : 3;
      for (std::size_t i = 0; i < d.B.size(); ++i) d.B[i][j] = k.B[i][order[j]];
    }
    test_common::TempFolder folder;
    Install(d, 10);
    const std::string text = RunSearch(10);
    std::map<std::string, double> got;
    for (const Candidate& c : Intermediate(text, 10)) got[c.labels] = c.values[0];
    ASSERT_EQ(got.size(), 3u) << text;
    for (const char* labels : {"q1", "q2"}) EXPECT_NEAR(got[labels], rTE[labels], 1e-5) << labels;
    // "q1 q2" or "q2 q1", by the order of the columns.
    const double both = got.count("q1 q2") ? got["q1 q2"] : got["q2 q1"];
    EXPECT_NEAR(both, rTE["q1 q2"], 1e-5);
    const std::vector<Candidate> top = TopList(text, "Trait subsets with maximum rank:");
    ASSERT_EQ(top.size(), 3u);
    for (const Candidate& c : top) EXPECT_EQ(c.labels.find('b'), std::string::npos) << c.labels;
    EXPECT_NE(text.find("Nominal traits left out of T: b\n"), std::string::npos);
  }
}

TEST(FixtureK, BestPerSizeAndTopListFollowTheComparisonOfEachCriterion) {
  struct Case {
    int criterion;
    std::vector<std::string> perSize;   // best subset of sizes 1, 2, 3
    std::vector<double> perSizeValue;
    std::vector<std::string> top;       // top list, largest first
    const char* heading;
  };
  const Case cases[] = {
      // Criteria 1 and 9: OTU 2 left out of the types of q2 alone
      // (community_means_fixture_k.py).
      {1, {"q2", "q1 q2", "q1 b q2"}, {0.874195, 0.752855, 0.660409},
       {"q2", "q1 q2", "b q2", "q1", "q1 b q2", "q1 b", "b"}, "Trait subsets with maximum rank:"},
      // r(TE) and r(XE.T) with q2 of OTU 2 left out of the means
      // (community_means_fixture_k.py).
      {10, {"q1", "q1 q2", "q1 b q2"}, {0.754553, 0.803346, 0.738420},
       {"q1 q2", "q1 b", "q1", "q1 b q2", "q2", "b q2", "b"}, "Trait subsets with maximum rank:"},
      // Criterion 9 by magnitude (the types of the user's partition are
      // evaluated for every subset).
      {9, {"q2", "b q2", "q1 b q2"}, {0.992263, 0.928843, -0.026058},
       {"q2", "b q2", "b", "q1 b", "q1", "q1 b q2", "q1 q2"},
       "Trait subsets with maximum partial Mantel correlation ro(XE.T):"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.criterion);
    test_common::TempFolder folder;
    Install(FixtureK(), c.criterion);
    const std::string text = RunSearch(c.criterion);
    const std::vector<Candidate> sizes = PerSize(text);
    ASSERT_EQ(sizes.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(sizes[k].labels, c.perSize[k]);
      EXPECT_NEAR(sizes[k].values[0], c.perSizeValue[k], 1e-5);
    }
    const std::vector<Candidate> top = TopList(text, c.heading);
    ASSERT_EQ(top.size(), c.top.size());
    for (std::size_t i = 0; i < top.size(); ++i) EXPECT_EQ(top[i].labels, c.top[i]) << i;
  }
}

TEST(FixtureK, CongruenceOfAllThreeTraitsMatchesRvAndProcrustes) {
  struct Case {
    int criterion, measure;
    double expected;
  };
  // ade4::RV.rtest and vegan::protest; criterion 9 after regressing X and E
  // on the first principal component of T (criteria 9 and 10:
  // community_means_fixture_k.py, the same formulas with T the means over
  // the OTUs with a value).
  const Case cases[] = {{1, 3, 0.880865}, {1, 2, 0.926312}, {10, 3, 0.927610},
                        {10, 2, 0.919981}, {9, 3, 0.716429}, {9, 2, 0.859840}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.criterion << " / " << c.measure);
    test_common::TempFolder folder;
    const std::vector<Candidate> got = Intermediate(RunAllThree(c.criterion, c.measure), c.criterion);
    ASSERT_EQ(got.size(), 1u);
    const double value = got[0].values.back();
    EXPECT_NEAR(value, c.expected, 1e-5);
    if (c.criterion == 9) {
      // r(XE) and r(XT) are not computed under Procrustes and RV.
      EXPECT_EQ(got[0].values[1], 0);
      EXPECT_EQ(got[0].values[2], 0);
    }
  }
}

TEST(FixtureK, CrispBelongingMakesTheCompositionTraitFreeAndEveryTieKeepsItsOrder) {
  test_common::TempFolder folder;
  Install(FixtureK(), 1);
  S().fuzzy = static_cast<FuzzyMode>(0);
  const std::string text = RunSearch(1);
  const std::vector<Candidate> got = Intermediate(text, 1);
  ASSERT_EQ(got.size(), 7u);
  // q2 alone leaves OTU 2 (no value of q2) out of X: community_means_fixture_k.py.
  for (const Candidate& c : got) EXPECT_NEAR(c.values[0], c.labels == "q2" ? 0.257361 : 0.384208, 1e-5) << c.labels;
  // Every size keeps its first subset; the top list prints the ties in
  // enumeration order, and the count of OTUs left out after q2 alone.
  const std::vector<Candidate> sizes = PerSize(text);
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_EQ(sizes[0].labels, "q1");
  EXPECT_EQ(sizes[1].labels, "q1 b");
  EXPECT_EQ(sizes[2].labels, "q1 b q2");
  const std::vector<Candidate> top = TopList(text, "Trait subsets with maximum rank:");
  const std::vector<std::string> order = {"q1", "b", "q1 b", "q1 q2", "b q2", "q1 b q2", "q2"};
  ASSERT_EQ(top.size(), order.size());
  for (std::size_t i = 0; i < top.size(); ++i) {
    EXPECT_EQ(top[i].labels, order[i]);
    EXPECT_EQ(top[i].otusLeftOut, order[i] == "q2" ? 1 : 0) << order[i];
  }
  EXPECT_NE(text.find("\tq2\tOTUs left out (no value for any trait of the subset): 1\n"), std::string::npos) << text;
}

// Fixture K with a fourth trait n of noise whose only missing value is q2's
// (OTU 2). Alone, q2 and n leave OTU 2 out of S, U and X (it cannot be
// typed): their r(XE) and r(XE.T) are those of the four other OTUs
// (community_means_fixture_k.py; formerly OTU 2 stood as a type of its own,
// 0.895765 and 0.983742), the lists count the OTU left out after them, and
// the OTUs in the reverse order give the same values.
TEST(UntypedOtus, ATraitAloneIsRankedOverTheOtusWithAValue) {
  struct Expected {
    const char* labels;
    double rXE, rXET;
    int leftOut;
  };
  const Expected expected[] = {{"q1", 0.716752, -0.045177, 0},
                               {"b", 0.526973, 0.860170, 0},
                               {"q2", 0.874195, 0.992263, 1},
                               {"n", 0.958105, 0.985441, 1}};
  for (bool reversed : {false, true}) {
    SessionData d = FixtureK();
    const float noise[] = {5, -999, 3, 9, 1};
    for (int i = 0; i < 5; ++i) d.B[i].push_back(noise[i]);
    d.types.push_back(3);
    d.labels.push_back("n");
    if (reversed) {
      std::reverse(d.B.begin(), d.B.end());
      std::reverse(d.partition.begin(), d.partition.end());
      for (auto& row : d.W) std::reverse(row.begin(), row.end());
    }
    for (int criterion : {1, 9}) {
      SCOPED_TRACE(testing::Message() << criterion << (reversed ? " reversed" : ""));
      test_common::TempFolder folder;
      Install(d, criterion);
      S().maxTraits = 1;
      const std::string text = RunSearch(criterion);
      const std::vector<Candidate> got = Intermediate(text, criterion);
      ASSERT_EQ(got.size(), 4u);
      const std::vector<Candidate> top =
          TopList(text, criterion == 1 ? "Trait subsets with maximum rank:"
                                       : "Trait subsets with maximum partial Mantel correlation ro(XE.T):");
      ASSERT_EQ(top.size(), 4u);
      for (std::size_t i = 0; i < 4; ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(got[i].labels, e.labels);
        EXPECT_NEAR(got[i].values.back(), criterion == 1 ? e.rXE : e.rXET, 1e-5) << e.labels;
        if (criterion == 9) {
          EXPECT_NEAR(got[i].values[1], e.rXE, 1e-5) << e.labels;
        }
        const auto listed =
            std::find_if(top.begin(), top.end(), [&](const Candidate& c) { return c.labels == e.labels; });
        ASSERT_NE(listed, top.end()) << e.labels;
        EXPECT_EQ(listed->otusLeftOut, e.leftOut) << e.labels;
      }
    }
  }
}

// With W at unit totals, the composition of each community is taken to unit
// total again over the OTUs kept (community_means_fixture_k.py: 0.472145;
// restricting the unit totals over all five OTUs would give 0.671988).
TEST(UntypedOtus, UnitTotalsAreTakenOverTheOtusKept) {
  test_common::TempFolder folder;
  Install(FixtureK(), 1);
  S().unitTotalsForDivergence = true;
  S().maxTraits = 1;
  const std::vector<Candidate> got = Intermediate(RunSearch(1), 1);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].labels, "q1");
  EXPECT_NEAR(got[0].values[0], 0.721421, 1e-5);
  EXPECT_EQ(got[2].labels, "q2");
  EXPECT_NEAR(got[2].values[0], 0.472145, 1e-5);
}

// Trait totals (T from W0, not the community means) with W at unit totals:
// T, like X, takes each community's composition at unit total over the OTUs
// kept, so q2 alone gives the r(TE) of its means (0.340248; the totals over
// all five OTUs gave 0.798817), in either OTU order
// (community_means_fixture_k.py).
TEST(UntypedOtus, TraitTotalsAreTakenOverTheOtusKept) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "in order");
    const SessionData d = reversed ? OtusReversed(FixtureK()) : FixtureK();
    test_common::TempFolder folder;
    Install(d, 9);
    S().unitTotalsForDivergence = true;
    S().unitTotalsForConvergence = false;
    S().maxTraits = 1;
    const std::vector<Candidate> got = Intermediate(RunSearch(9), 9);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].labels, "q1");
    EXPECT_NEAR(got[0].values[0], 0.754553, 1e-5);
    EXPECT_NEAR(got[0].values.back(), -0.198212, 1e-5);
    EXPECT_EQ(got[2].labels, "q2");
    EXPECT_NEAR(got[2].values[0], 0.340248, 1e-5);
    EXPECT_NEAR(got[2].values.back(), 0.780980, 1e-5);
  }
}

// Types by clustering, on the Gower similarity or the Euclidean distance:
// for q2 alone the four OTUs with a value are clustered, and the structures
// file shows them (q1 and b: all five).
TEST(UntypedOtus, ClusteringTakesTheOtusKept) {
  for (int resemblance : {1, 2}) {
    for (int method = 1; method <= 5; ++method) {
      SCOPED_TRACE(testing::Message() << resemblance << " / " << method);
      test_common::TempFolder folder;
      Install(FixtureK(), 9);
      S().otuResemblance = static_cast<OtuResemblance>(resemblance);
      S().typeClusteringMethod = static_cast<ClusteringMethod>(method);
      S().minTypes = 2;
      S().maxTypes = 3;
      S().maxTraits = 1;
      S().saveStructures = true;
      const std::vector<Candidate> got = Intermediate(RunSearch(9), 9);
      ASSERT_FALSE(got.empty());
      EXPECT_EQ(got.back().labels, "q2");
      const std::string st = folder.Read("fixKStr.txt");
      EXPECT_NE(st.find("Similarity matrix between 4 populations, based on 1 traits:\nTraits:\tq2\t\n"),
                std::string::npos);
      EXPECT_NE(st.find("Partition vector of 4 populations in"), std::string::npos);
      EXPECT_NE(st.find("Partition vector of 5 populations in"), std::string::npos);
    }
  }
}

// OTU 1 lacks q2 and shares q1 with OTUs 2 and 3, which differ in q2: its
// similarity to each is 1, theirs to each other below 1. Only OTUs of the
// same missing traits and similarity 1 are pooled before the clustering, so
// {q1, q2} clusters five OTUs in either order, cut into 2 to 5 types (a
// pooling that follows the OTU order gives three in this order, four in
// the reverse). Cut into 4, single linkage meets a tie between {1, 2} and
// {1, 3}, so the values are compared at 2, 3 and 5 types.
TEST(ClusteredTypes, IdenticalOtusPoolByTheirMissingTraitsInEitherOrder) {
  SessionData d = FixtureK();
  d.B = {{1, -999}, {1, 2}, {1, 3}, {5, 6}, {8, 9}};
  d.types = {3, 3};
  d.labels = {"q1", "q2"};
  std::vector<std::vector<double>> given;
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "in order");
    test_common::TempFolder folder;
    Install(reversed ? OtusReversed(d) : d, 9);
    S().typeClusteringMethod = ClusteringMethod::kSingleLinkage;
    S().minTypes = 2;
    S().maxTypes = 5;
    S().minTraits = 2;
    std::vector<std::vector<double>> byTypes;
    for (const Candidate& c : Intermediate(RunSearch(9), 9))
      if (c.labels == "q1 q2") byTypes.push_back(c.values);
    ASSERT_EQ(byTypes.size(), 4u) << "2 to 5 types";
    byTypes.erase(byTypes.begin() + 2);
    if (reversed) {
      ASSERT_EQ(byTypes.size(), given.size());
      for (std::size_t g = 0; g < byTypes.size(); ++g)
        for (std::size_t i = 0; i < byTypes[g].size(); ++i)
          EXPECT_NEAR(byTypes[g][i], given[g][i], 1e-6) << g << " " << i;
    } else {
      given = byTypes;
    }
  }
}

// q2 missing for every OTU: alone it types none, so criteria 1 and 9 give
// it no value (it is never listed), with the user's types or by clustering.
TEST(UntypedOtus, ASubsetThatTypesNoOtuHasNoValue) {
  SessionData d = FixtureK();
  for (auto& row : d.B) row[2] = -999;
  for (int criterion : {1, 9}) {
    for (int method : {0, 2}) {
      SCOPED_TRACE(testing::Message() << criterion << " / " << method);
      test_common::TempFolder folder;
      Install(d, criterion);
      S().typeClusteringMethod = static_cast<ClusteringMethod>(method);
      S().minTypes = 2;
      S().maxTypes = 3;
      S().maxTraits = 1;
      S().saveStructures = true;
      const std::string text = RunSearch(criterion);
      for (const Candidate& c : Intermediate(text, criterion)) EXPECT_NE(c.labels, "q2");
      const std::vector<Candidate> sizes = PerSize(text);
      ASSERT_EQ(sizes.size(), 1u);
      EXPECT_NE(sizes[0].labels, "q2");
    }
  }
}

TEST(TraitConvergence, NegativeValuesShowPerSizeButLeaveTheTopListEmpty) {
  // One trait (1, 2, 4), W rows (1, 1, 0), (0, 1, 1), (1, 0, 1), E (0, 1, 3):
  // r(TE) = -0.5 (traitrank_fixture_k.R).
  SessionData d;
  d.B = {{1}, {2}, {4}};
  d.types = {3};
  d.labels = {"t"};
  d.W = {{1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
  d.E = {{0}, {1}, {3}};
  d.envTypes = {3};
  d.partition = {1, 2, 3};
  test_common::TempFolder folder;
  Install(d, 10);
  const std::string text = RunSearch(10);
  EXPECT_NE(text.find("Ranking criterion value and optimal subset with 1 traits: \t-0.5        \tt \t\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n\nTrait subsets with maximum rank:\nTRC         \tSubset of traits\n\n\n"
                      "Trait subsets with maximum rank for each number of traits:\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("-0.5         \tt \t\n"), std::string::npos);
}

TEST(FixtureK, StructuresFileLeavesTheResultFileAsItIs) {
  for (int criterion : {1, 10, 9}) {
    for (int measure : {1, 3}) {
      SCOPED_TRACE(testing::Message() << criterion << " / " << measure);
      std::string withOut, with;
      {
        test_common::TempFolder folder;
        Install(FixtureK(), criterion);
        S().correlation = static_cast<CorrelationMeasure>(measure);
        withOut = MaskClock(RunSearch(criterion));
        EXPECT_EQ(folder.Files().size(), 1u);
      }
      {
        test_common::TempFolder folder;
        Install(FixtureK(), criterion);
        S().correlation = static_cast<CorrelationMeasure>(measure);
        S().saveStructures = true;
        with = MaskClock(RunSearch(criterion));
        const std::string structures = folder.Read("fixKStr.txt");
        EXPECT_NE(structures.find("Resemblance matrix between 4 "), std::string::npos);
        EXPECT_NE(structures.find("Trait ranking criterion"), std::string::npos);
      }
      EXPECT_EQ(with, withOut);
    }
  }
}

TEST(TraitDivergence, APerfectTraitCompositionCorrelationGivesZero) {
  // 3 communities, DT cells (1, 2, 3) and DX cells (3, 2, 1): r(XT) = -1.
  OwnedMatrix<double> DE(3, 3), DT(3, 3), DX(3, 3);
  const double de[] = {1, 4, 2}, dt[] = {1, 2, 3}, dx[] = {3, 2, 1};
  int p = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j, ++p) {
      DE[i][j] = de[p];
      DT[i][j] = dt[p];
      DX[i][j] = dx[p];
    }
  const TraitDivergenceValues v = TraitDivergenceFromResemblances(3, DE, DT, DX);
  EXPECT_FLOAT_EQ(v.rXT, -1.0f);
  EXPECT_EQ(v.value, 0.0);
  EXPECT_FALSE(std::isinf(v.value));
}

TEST(TraitDivergence, TwoCommunitiesCompareTheirSinglePair) {
  struct Case {
    double de, dt, dx, rTE, rXE, rXT;
  };
  // r = 1 - |a - b| / max(a, b); equal entries (0 and 0 included) give 1.
  const Case cases[] = {{2, 1, 2, 0.5, 1, 0.5}, {0, 0, 0, 1, 1, 1}, {4, 1, 3, 0.25, 0.75, 1.0 / 3}};
  for (const Case& c : cases) {
    OwnedMatrix<double> DE(2, 2), DT(2, 2), DX(2, 2);
    DE[0][1] = c.de;
    DT[0][1] = c.dt;
    DX[0][1] = c.dx;
    const TraitDivergenceValues v = TraitDivergenceFromResemblances(2, DE, DT, DX);
    EXPECT_FLOAT_EQ(v.rTE, static_cast<float>(c.rTE));
    EXPECT_FLOAT_EQ(v.rXE, static_cast<float>(c.rXE));
    EXPECT_FLOAT_EQ(v.rXT, static_cast<float>(c.rXT));
    EXPECT_FALSE(std::isnan(v.value));
  }
}

TEST(TraitDivergence, OneUserGroupLeavesEverySizeWithoutASubset) {
  test_common::TempFolder folder;
  SessionData d = FixtureK();
  d.partition = {1, 1, 1, 1, 1};
  Install(d, 9);
  const std::string text = RunSearch(9);
  EXPECT_TRUE(Intermediate(text, 9).empty());
  // Every size says so, in its line and its row of the table per size,
  // without the start value 0 of the comparison by magnitude.
  for (int k = 1; k <= 3; ++k) {
    const std::string sentence =
        "\nNo subset with " + std::to_string(k) + (k == 1 ? " trait" : " traits") + " has a value.\n";
    const std::size_t first = text.find(sentence);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find(sentence, first + 1), std::string::npos) << k;
  }
  EXPECT_EQ(text.find("none"), std::string::npos);
  EXPECT_EQ(text.find("with 1 traits:"), std::string::npos);
}

TEST(Searches, FewerThanTwoCommunitiesWriteNothing) {
  test_common::TempFolder folder;
  SessionData d = FixtureK();
  d.W.resize(1);
  d.E.resize(1);
  for (int criterion : {1, 9, 10}) {
    Install(d, criterion);
    EXPECT_FALSE(ChRankHasEnoughCommunities());
    testing::internal::CaptureStdout();
    EXPECT_TRUE(RunCriterion(criterion));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nTrait ranking needs at least 2 communities.\n");
  }
  EXPECT_TRUE(folder.Files().empty());
}

// Communities holding no OTU leave the search: with fewer than 2 left it
// refuses, says how many hold one, and writes nothing.
TEST(Searches, FewerThanTwoCommunitiesHoldingAnOtuWriteNothing) {
  test_common::TempFolder folder;
  struct Case {
    std::vector<int> emptied;
    const char* why;
  };
  const Case cases[] = {
      {{1, 2, 3}, "Only 1 of the 4 communities holds an OTU; the others hold none.\n"},
      {{0, 1, 2, 3}, "None of the 4 communities holds an OTU.\n"},
  };
  for (const Case& c : cases) {
    SessionData d = FixtureK();
    ASSERT_EQ(d.W.size(), 4u);
    for (int e : c.emptied) {
      std::vector<float>& row = d.W[static_cast<std::size_t>(e)];
      std::fill(row.begin(), row.end(), 0.0f);
    }
    for (int criterion : {1, 9, 10}) {
      SCOPED_TRACE(criterion);
      Install(d, criterion);
      testing::internal::CaptureStdout();
      EXPECT_TRUE(RunCriterion(criterion));
      EXPECT_EQ(testing::internal::GetCapturedStdout(),
                std::string("\nTrait ranking needs at least 2 communities.\n") + c.why);
    }
  }
  EXPECT_TRUE(folder.Files().empty());
}

// Two communities run, but their one pair is fewer than the 3 a correlation
// needs: every value of every subset is NA (no longer the two-community
// agreement).
TEST(Searches, TwoCommunitiesRunAndPrintNA) {
  test_common::TempFolder folder;
  SessionData d = FixtureK();
  d.W.resize(2);
  d.E.resize(2);
  for (int criterion : {1, 9, 10}) {
    SCOPED_TRACE(criterion);
    Install(d, criterion);
    const std::vector<Candidate> got = Intermediate(RunSearch(criterion), criterion);
    ASSERT_EQ(got.size(), 7u);
    for (const Candidate& c : got)
      for (double v : c.values) EXPECT_TRUE(std::isnan(v)) << c.labels << " " << v;
  }
}

}  // namespace

namespace {

// The report header: everything before the first intermediate or size line.
std::string Header(const std::string& text) {
  const std::string masked = MaskClock(text);
  const std::string heading = "TRC         \tTrait subset used:\n";
  const std::size_t h = masked.find(heading);
  if (h != std::string::npos) return masked.substr(0, h + heading.size());
  return masked.substr(0, masked.find("Ranking criterion value"));
}

constexpr char kTop[] =
    "CHARACTER-BASED COMMUNITY ANALYSIS                    VELDRA v.2.11.08\n\n"
    "----------------------------------------------------------------------\n"
    "TRAIT SUBSET OPTIMIZATION\n"
    "----------------------------------------------------------------------\n"
    "<date>\n"
    "Session:        fixK \n"
    "Formatted data: fixKFormda.txt \n";

const std::string kDivergenceTop =
    "Trait-based approach: 1 (composition of types)\n"
    "Community data matrix W adjusted to unit totals prior to trait convergence evaluation.\n"
    "Community data matrix W NOT adjusted to unit totals prior to evaluation.\n"
    "Trait ranking criterion (TRC): 9 (Trait-divergence assembly patterns, TDAP)\n";
const std::string kDivergencePooling =
    "Pooling of OTUs: 2 (polythetic)\n"
    "Partition of OTUs into types specified by the user:\n1\t1\t2\t2\t3\t\n"
    "Resemblance function between OTUs: 1 (Gower index)\n"
    "Gower similarity modified to count matching absences in binary traits? yes\n"
    "Ranking algorithm: 2 (all trait combinations)\n"
    "All traits were considered.\n"
    "Fuzzy transformation: fuzzy (fuzzy belonging of OTUs to types)\n";

TEST(ReportHeaders, EachCriterionEchoesItsSettings) {
  struct Case {
    int criterion, measure;
    bool intermediate;
    std::string settings;
  };
  const Case cases[] = {
      {10, 1, true,
       "\nTrait-based approach: 2 (trait averages at community level)\n"
       "Trait ranking criterion (TRC): 10 (Trait-convergence assembly patterns, TCAP)\n"
       "Correlation measure: matrix correlation (Mantel)\n"
       "Ranking algorithm: 2 (all trait combinations)\n"
       "All traits were considered.\n"
       "Resemblance option between communities: 6 (Euclidean distance)\n"},
      {10, 2, true,
       "\nTrait-based approach: 2 (trait averages at community level)\n"
       "Trait ranking criterion (TRC): 10 (Trait-convergence assembly patterns, TCAP)\n"
       "Correlation measure: Procrustes (traceW)\n"
       "Ranking algorithm: 2 (all trait combinations)\n"
       "All traits were considered.\n"},
      {1, 1, true,
       "Trait ranking criterion (TRC): 1 (both trait-divergence and trait-convergence assembly patterns)\n"
       "Correlation measure: matrix correlation (Mantel)\n"
       "Pooling of OTUs: 2 (polythetic)\n"
       "Partition of OTUs into types specified by the user:\n1\t1\t2\t2\t3\t\n"
       "Gower similarity index modified to count matching absences in binary traits? yes\n"
       "Ranking algorithm: 2 (all trait combinations)\n"
       "Fuzzy transformation: fuzzy (fuzzy belonging of OTUs to types)\n"
       "Resemblance option between communities: 6 (Euclidean distance)\n"
       "All traits were considered.\n"
       "\nTRC         \tTrait subset used:\n"},
      {9, 1, true,
       kDivergenceTop +
       "Correlation measure: matrix correlation (Mantel)\n" +
       kDivergencePooling +
       "Resemblance option between communities: 6 (Euclidean distance)\n"
       "\nTRC         \tTrait subset used:\n"},
      {9, 3, false,
       kDivergenceTop +
       "Correlation measure: RV coefficient (Dalquen 1973)\n" +
       kDivergencePooling +
       "For partial matrix correlations, the factor (f) for limiting the number of predictors in PCA regression in "
       "relation to sample size n (number of predictors = n/f): 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.criterion << " / " << c.measure);
    test_common::TempFolder folder;
    const std::string text = RunAllThree(c.criterion, c.measure, c.intermediate);
    if (c.criterion == 10) {
      // Criterion 10 writes no heading for its intermediate lines.
      EXPECT_EQ(Header(text), kTop + c.settings + (c.measure == 1 ? "0.73842" : "0.919981") + "\tq1\tb \tq2\t\n");
    } else {
      EXPECT_EQ(Header(text), kTop + c.settings);
    }
  }
}

TEST(ReportHeaders, IntermediateLinesOfEachCriterionAndMeasure) {
  struct Case {
    int criterion, measure;
    std::vector<std::string> words;  // the fields that are not numbers ("" for a number)
    std::vector<double> numbers;
  };
  const Case cases[] = {
      {1, 1, {"", "q1", "b ", "q2", ""}, {0.660409}},
      {9, 1, {"ro(TE)=", "", "ro(XE)=", "", "ro(XT)=", "", "ro(XE.T)=", "", "Traits:", "q1", "b ", "q2", ""},
       {0.738420, 0.660409, 0.904502, -0.026058}},
      {9, 2, {"r(TE)=", "", "ro(XE)=", "0", "ro(XT)=", "0", "ro(XE.T)=", "", "Traits:", "q1", "b ", "q2", ""},
       {0.738420, 0.859840}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.criterion << " / " << c.measure);
    test_common::TempFolder folder;
    const std::vector<std::string> lines = Lines(RunAllThree(c.criterion, c.measure));
    const auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.rfind("TRC", 0) == 0;
    });
    ASSERT_NE(at, lines.end());
    const std::vector<std::string> f = Fields(*(at + 1));
    ASSERT_EQ(f.size(), c.words.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
      if (!c.words[i].empty() || i + 1 == f.size()) {
        EXPECT_EQ(f[i], c.words[i]) << i;
      } else {
        ASSERT_LT(n, c.numbers.size());
        EXPECT_NEAR(std::atof(f[i].c_str()), c.numbers[n++], 1e-5) << i;
      }
    }
    if (c.criterion == 1) {
      EXPECT_EQ(f[0].size(), 12u);  // "%-12.6g"
    }
  }
}

TEST(ReportHeaders, TopListHeadingOfCriterionNineFollowsTheMeasure) {
  const char* headings[] = {
      "\n\nTrait subsets with maximum partial Mantel correlation ro(XE.T):\nTRC\toptimal subset of traits\n",
      "\n\nTrait subsets with maximum partial congruence in a symmetric Procrustes rotation r(XE.T):\nTRC\toptimal "
      "subset of traits\n",
      "\n\nTrait subsets with maximum partial congruence in RV r(XE.T):\nTRC\toptimal subset of traits\n"};
  for (int measure = 1; measure <= 3; ++measure) {
    test_common::TempFolder folder;
    EXPECT_NE(RunAllThree(9, measure).find(headings[measure - 1]), std::string::npos) << measure;
  }
}

TEST(ResultFileName, TheWholeNameOfATwentyOneCharacterSessionIsOpened) {
  // 21 characters and the longest suffix of the ranking: 53 characters.
  const std::string session(21, 's');
  for (const char* suffix : {"ChRank_AlphaBetaNicheConserv.txt", "ChRank_TDAP_TCAP.txt"}) {
    for (int criterion : {1, 9, 10}) {
      test_common::TempFolder folder;
      Install(FixtureK(), criterion);
      S().minTraits = S().maxTraits = 3;
      S().sessionName = session;
      S().resultFile = S().sessionName + suffix;
      S().structuresFile = S().sessionName + "Str.txt";
      S().saveStructures = true;
      EXPECT_TRUE(RunCriterion(criterion));
      EXPECT_EQ(folder.Files(), (std::vector<std::string>{S().resultFile, session + "Str.txt"}));
    }
  }
  EXPECT_EQ((session + "ChRank_AlphaBetaNicheConserv.txt").size(), 53u);
  EXPECT_FALSE(RunCriterion(11));
}

}  // namespace

namespace {

TEST(StructuresFile, BlocksOfTheDivergenceSearchInOrder) {
  test_common::TempFolder folder;
  Install(FixtureK(), 9);
  S().saveStructures = true;
  S().minTraits = S().maxTraits = 3;
  RunSearch(9);
  const std::string st = folder.Read("fixKStr.txt");
  ExpectInOrder(st, {"Resemblance matrix between 4 communities based on 2 environmental variables:\n",
                     "\nTrait matrix with 5 OTUs by 3 traits: \n",
                     "\nTraits:\tq1\tb\tq2\t\n",
                     "\nMatrix with trait averages at community level (4 communities x 3 traits):\n",
                     "\nMatrix with normalized traits at community level (4 communities x 3 traits adjusted to unit "
                     "length):\n",
                     "Resemblance matrix between communities based on selected traits (matrix T):\n",
                     "\nSimilarity matrix between 5 populations, based on 3 traits:\nTraits:\tq1\tb\tq2\t\n",
                     "\nPartition vector of 5 populations in 3 specified groups (types):\n1\t1\t2\t2\t3\t\n",
                     "\nDegrees of belonging of 5 populations (rows) in 3 types (columns):\n",
                     "\nDegrees of belonging (crisp) of 5 populations (rows) in 3 types (columns):\n",
                     "\nGroup sizes:\n2\t2\t1\t\n",
                     "\nAverage trait matrix (3 types x 3 traits):\n",
                     "\nPooled performance matrix X (4 communities x 3 types):\n",
                     "Resemblance matrix between communities based on composition of types (matrix X):\n",
                     "\nTrait ranking criterion:\tro(TE)=\t0.73842\tro(XE)=\t",
                     "\t3 groups\tTraits:\tq1\tb \tq2\tGroup sizes:\t2\t2\t1\t\n",
                     "\nResemblance matrix between communities (residuals after removing the effect of DT):\n"});
  // The average trait matrix: means over the present values of each type
  // (q2 of type 1 is OTU 1's 10 alone).
  const std::size_t a = st.find("Average trait matrix (3 types x 3 traits):\n");
  ASSERT_NE(a, std::string::npos);
  std::istringstream rows(st.substr(st.find('\n', a) + 1));
  const double expected[3][3] = {{1.5, 0.5, 10}, {5.5, 1, 16}, {11, 0, 11}};
  for (const auto& row : expected)
    for (double v : row) {
      double got = 0;
      rows >> got;
      EXPECT_DOUBLE_EQ(got, v);
    }
}

TEST(StructuresFile, BlocksOfTheCompositionSearchNameTheRelevesInUtf8) {
  test_common::TempFolder folder;
  Install(FixtureK(), 1);
  S().saveStructures = true;
  S().minTraits = S().maxTraits = 3;
  RunSearch(1);
  ExpectInOrder(folder.Read("fixKStr.txt"),
                {"Resemblance matrix between 4 relev\xC3\xA9s based on 2 environmental variables:\n",
                 "\nTrait matrix with 5 populations by 3 traits: \n",
                 "\nSimilarity matrix between 5 populations, based on 3 traits (Gower index modified to count double "
                 "absences in binary traits):\nTraits:\tq1\tb\tq2\t\n",
                 "\nPartition vector of 5 populations in 3 groups:\n1\t1\t2\t2\t3\t\n",
                 "\nDegrees of belonging of 5 populations (rows) in 3 groups (columns):\n",
                 "\nPooled performance matrix (4 relev\xC3\xA9s x 3 population groups):\n",
                 "Resemblance matrix between relev\xC3\xA9s:\n",
                 "\nTrait ranking criterion:\t0.660409    \tTrait subset used:\tq1\tb \tq2\t\n"});
}

// q4 = 100000 in every OTU but 100001 in OTU 6, present in community 1 only
// beside OTUs of abundance 1,000,000 and 400,000: q4's column of T varies by
// about 7e-12 of its values. Criterion 9 under RV takes T less each trait's
// mean over the OTUs, so r(XE.T) of {q1, q3, q4} is the exact value in
// either OTU order (tests/reference/tiny_trait_variation.py); each OTU its
// own crisp type.
TEST(TinyVariation, CriterionNineKeepsTheTraitInEitherOtuOrder) {
  SessionData d;
  const int weights[9][12] = {
      {0, 0, 2, 2, 0, 0, 0, 1, 0, 4, 0, 2}, {1, 7, 0, 0, 3, 0, 0, 0, 0, 0, 3, 0}, {4, 0, 2, 4, 9, 0, 6, 8, 0, 0, 0, 2},
      {9, 6, 5, 2, 0, 0, 6, 0, 1, 2, 6, 0}, {0, 8, 0, 0, 0, 0, 2, 0, 8, 0, 0, 1}, {6, 0, 0, 0, 3, 0, 7, 0, 2, 0, 5, 7},
      {5, 6, 7, 3, 0, 0, 0, 1, 3, 0, 0, 6}, {6, 9, 1, 9, 0, 0, 0, 0, 1, 0, 8, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}};
  const float q1[12] = {3.5f, 1.25f, 7, 2.5f, 5.75f, 4, 6.5f, 1.75f, 3, 8.25f, 2, 5.5f};
  const float q3[12] = {12, 7, 9.5f, 15, 4, 11, 6.5f, 13, 8, 10.5f, 5, 14};
  for (int k = 0; k < 12; ++k) {
    d.B.push_back({q1[k], q3[k], k == 5 ? 100001.0f : 100000.0f});
    d.partition.push_back(k + 1);
  }
  d.W.push_back({1e6f, 0, 0, 4e5f, 0, 1, 0, 0, 0, 0, 0, 0});
  for (const auto& row : weights) {
    d.W.emplace_back();
    for (int w : row) d.W.back().push_back(static_cast<float>(w) * 1e5f);
  }
  d.E = {{3.5f}, {8.5f}, {4.75f}, {1}, {3.5f}, {8.25f}, {0.25f}, {5.25f}, {5.5f}, {5.25f}};
  d.types = {3, 3, 3};
  d.labels = {"q1", "q3", "q4"};
  d.envTypes = {3};
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "given order");
    test_common::TempFolder folder;
    Install(reversed ? OtusReversed(d) : d, 9);
    S().correlation = CorrelationMeasure::kRV;
    S().fuzzy = FuzzyMode::kCrisp;
    S().minTraits = S().maxTraits = 3;
    const std::string text = RunSearch(9);
    const std::vector<Candidate> lines = Intermediate(text, 9);
    ASSERT_EQ(lines.size(), 1u) << text;
    // Printed to 6 decimals: 0.558392.
    EXPECT_NEAR(lines[0].values[3], 0.5583919207, 6e-7) << text;
  }
}

// Fuzzy types with one binary trait selected alone: an OTU's degrees of
// belonging follow its state, so with W at unit totals X is an exact
// function of T and r(XE.T) is 0 in either OTU order, under Mantel (a
// control correlation of 1) and as its value under RV and Procrustes, never
// the coefficient of the rounding left (as H gives it, ExplainedSide in
// tests/functional/joint_permutation_cases_test.cpp).
TEST(ExplainedSide, CriterionNineIsZeroForABinaryTraitAlone) {
  SessionData d;
  constexpr int n = 20, c = 12;
  for (int k = 0; k < n; ++k) {
    const int state = k % 3 == 0 || k % 7 == 1 ? 1 : 0;
    d.B.push_back({static_cast<float>(state)});
    d.partition.push_back(state + 1);  // the types of the trait's states
  }
  for (int i = 0; i < c; ++i) {
    d.W.emplace_back();
    for (int k = 0; k < n; ++k) d.W.back().push_back(static_cast<float>((3 * i + 5 * k + i * k) % 7 > 3 ? 1 + (i + k) % 5 : 0));
    d.E.push_back({static_cast<float>((7 * i) % 11) + 0.5f, static_cast<float>((5 * i * i) % 13)});
  }
  d.types = {1};
  d.labels = {"b"};
  d.envTypes = {3, 3};
  for (CorrelationMeasure measure : {CorrelationMeasure::kMantel, CorrelationMeasure::kRV,
                                     CorrelationMeasure::kProcrustes}) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(measure)) + (reversed ? " reversed" : " given order"));
      test_common::TempFolder folder;
      Install(reversed ? OtusReversed(d) : d, 9);
      S().correlation = measure;
      S().unitTotalsForDivergence = true;
      const std::string text = RunSearch(9);
      const std::vector<Candidate> lines = Intermediate(text, 9);
      ASSERT_EQ(lines.size(), 1u) << text;
      if (measure == CorrelationMeasure::kMantel) {
        EXPECT_GT(std::fabs(lines[0].values[1]), 0.01) << text;  // r(XE)
        EXPECT_NEAR(lines[0].values[2], 1.0, 1e-6) << text;      // r(XT)
      }
      EXPECT_EQ(lines[0].values[3], 0.0) << text;
    }
  }
}

TEST(StructuresFile, BlocksOfTheConvergenceSearch) {
  test_common::TempFolder folder;
  for (int measure = 1; measure <= 3; ++measure) {
    RunAllThree(10, measure);
    const char* line[] = {"\nTrait ranking criterion ro(TE)=\t", "\nTrait ranking criterion traceW=\t",
                          "\nTrait ranking criterion RV=\t"};
    S().saveStructures = true;
    RunSearch(10);
    ExpectInOrder(folder.Read("fixKStr.txt"),
                  {"Resemblance matrix between 4 relev\xC3\xA9s based on 2 environmental variables:\n",
                   "\nTrait matrix with 5 populations by 3 traits: \n", "\nTraits:\tq1\tb\tq2\t\n",
                   "Resemblance matrix between communities:\n", line[measure - 1], "\tTrait subset used:\tq1\tb \tq2\t\n"});
  }
}

}  // namespace

namespace {

TEST(Searches, DegenerateSessionsEndNormally) {
  struct Case {
    const char* name;
    void (*change)();
  };
  const Case cases[] = {
      {"no ecosystem variable",
       [] {
         K().nEnv = 0;
         K().E.assign(K().nComm, std::vector<float>());
         K().envTypes.clear();
       }},
      {"every weight 0",
       [] {
         for (int j = 0; j < K().nTraits; ++j) K().weights[j] = 0;
       }},
      {"sizes beyond the traits",
       [] {
         S().minTraits = 2;
         S().maxTraits = 40;
       }},
      {"minimum above maximum",
       [] {
         S().minTraits = 3;
         S().maxTraits = 1;
       }},
      {"partition shorter than the OTUs", [] { K().otuTypes.assign(2, 0); }},
      {"labels 0 and negative",
       [] {
         for (int i = 0; i < K().nOTU; ++i) K().otuTypes[i] = i % 2 == 0 ? 0 : -5;
       }},
      {"one OTU",
       [] {
         K().nOTU = 1;
         K().otuTypes.assign(1, 1);
       }},
      {"qualitative ecosystem",
       [] {
         K().envKind = EcosystemKind::kQualitative;
         K().envTypes[0] = 2;
       }},
      {"clustering out of range",
       [] {
         S().typeClusteringMethod = static_cast<ClusteringMethod>(9);
         S().minTypes = 0;
         S().maxTypes = 100;
       }},
      {"no trait", [] { K().nTraits = 0; }},
  };
  for (const Case& c : cases) {
    for (int criterion : {1, 9, 10}) {
      for (int measure : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << c.name << ", criterion " << criterion << " / " << measure);
        test_common::TempFolder folder;
        Install(FixtureK(), criterion);
        S().correlation = static_cast<CorrelationMeasure>(measure);
        S().saveStructures = true;
        c.change();
        EXPECT_TRUE(RunCriterion(criterion));
        const std::string text = folder.Read(S().resultFile);
        EXPECT_NE(text.find("Elapsed time:"), std::string::npos);
      }
    }
  }
}

}  // namespace

}  // namespace traitrank_convergence_divergence_test
