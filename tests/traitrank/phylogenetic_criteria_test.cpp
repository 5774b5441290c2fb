// The phylogenetic-signal (11 to 13) and niche-conservation (14, 15)
// searches on fixture K with its phylogeny. Reference values:
// tests/reference/traitrank_phylogeny_k.R (.out), with vegan, ade4, cluster.
#include "traitrank/phylogenetic_criteria.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "common/reference_block.hpp"
#include "common/temp_folder.hpp"
#include "traitrank/phylogeny_reference.hpp"
#include "traitrank/ranking_table.hpp"
#include "traitrank/summary_block.hpp"

namespace traitrank_phylogenetic_criteria_test {

namespace {

using namespace traitrank_test;

void RunPhylogenetic(int criterion) {
  // Criteria up to 13 (phylogenetic signal) run the phylogeny assembly; criteria 14 and 15 (niche
  // conservation) run the phylogeny-by-trait assembly.
  if (criterion <= 13) ChRankPhylogenyAssembly();
  else ChRank_Phylogeny_x_Trait_Assembly();
}

std::string RunFile(int criterion) {
  RunPhylogenetic(criterion);
  // Reads back whatever file the session's resultFile names.
  return test_common::ReadWholeFile(S().resultFile);
}

// One intermediate line: its values (4 or 15), number of types (0 when not
// printed), labels and group sizes.
struct Line {
  std::vector<double> values;
  std::vector<bool> na;  // of each value, whether it prints NA
  int groups = 0;
  std::string labels;
  std::string sizes;
};

// Only the intermediate lines, which start with the ro(PT)= field, are parsed. Fields ending in
// '=' are read as name-value pairs, where a printed NA gives 0 from atof and is recorded in na.
// Next comes an optional "n groups" field, then the labels after "Traits:" up to "Group sizes:",
// then the sizes.
std::vector<Line> IntermediateLines(const std::string& text) {
  std::vector<Line> out;
  for (const std::string& line : Lines(text)) {
    if (line.rfind("ro(PT)=\t", 0) != 0) continue;
    const std::vector<std::string> f = Fields(line);
    Line l;
    std::size_t i = 0;
    // The pair is read only when a field follows the name.
    while (i + 1 < f.size() && f[i].back() == '=') {
      l.values.push_back(std::atof(f[i + 1].c_str()));
      l.na.push_back(Trim(f[i + 1]) == "NA");
      i += 2;
    }
    // atoi reads the leading count of a field such as "3 groups".
    if (i < f.size() && f[i].find(" groups") != std::string::npos) l.groups = std::atoi(f[i++].c_str());
    EXPECT_EQ(f[i], "Traits:");
    std::vector<std::string> labels;
    for (++i; i < f.size() && f[i] != "Group sizes:"; ++i)
      if (!Trim(f[i]).empty()) labels.push_back(Trim(f[i]));
    for (const std::string& s : labels) l.labels += (l.labels.empty() ? "" : " ") + s;
    // Each size field gets a trailing space. The empty field after the line's final tab is why the
    // expected strings end in two spaces.
    for (++i; i < f.size(); ++i) l.sizes += f[i] + " ";
    out.push_back(l);
  }
  return out;
}

// The rows of a list after its heading (value, groups when printed, labels).
struct Row {
  double value;
  int groups;
  std::string labels;
};
// Rows are collected from the line equal to the heading up to a blank or "Elapsed" line, skipping
// the column header that starts with TRC. Equality rather than a prefix test keeps kSignalHeading
// from matching the longer kSubsetHeading line.
std::vector<Row> ListAfter(const std::string& text, const std::string& heading) {
  std::vector<Row> out;
  bool in = false;
  for (const std::string& line : Lines(text)) {
    if (line == heading) {
      in = true;
      continue;
    }
    if (!in || line.rfind("TRC", 0) == 0) continue;
    if (line.empty() || line.rfind("Elapsed", 0) == 0) break;
    const std::vector<std::string> f = Fields(line);
    // A second field containing " groups" marks a niche list, so the labels start one field later.
    // Otherwise groups is -1.
    const bool groups = f.size() > 1 && f[1].find(" groups") != std::string::npos;
    out.push_back({std::atof(f[0].c_str()), groups ? std::atoi(f[1].c_str()) : -1, LabelsFrom(f, groups ? 2 : 1)});
  }
  return out;
}

// The lines per size: value, groups (-1 when not printed), labels.
std::vector<Row> SizeLines(const std::string& text) {
  std::vector<Row> out;
  for (const std::string& line : Lines(text)) {
    if (line.rfind("Ranking criterion value", 0) != 0) continue;
    const std::vector<std::string> f = Fields(line);
    // On per-size lines, field 0 is the caption and field 1 the value, so the groups field, when
    // printed, is field 2.
    const bool groups = f.size() > 2 && f[2].find(" groups") != std::string::npos;
    out.push_back({std::atof(f[1].c_str()), groups ? std::atoi(f[2].c_str()) : -1, LabelsFrom(f, groups ? 3 : 2)});
  }
  return out;
}

const char kPairHeading[] = "Trait subsets and number of types with maximum matrix correlation:";
const char kSubsetHeading[] =
    "Trait subsets with maximum matrix correlation (only optimal number of types presented):";
const char kSignalHeading[] = "Trait subsets with maximum matrix correlation:";

TEST(PhylogeneticSearches, EveryValueOfEverySubsetMatchesR) {
  // Each of the two criterion families runs with the phylogeny given as distances and again as
  // similarities. Both must give the same reference values.
  for (int criterion : {11, 14}) {
    for (bool distances : {true, false}) {
      SCOPED_TRACE(testing::Message() << criterion << (distances ? " distances" : " similarities"));
      test_common::TempFolder folder;
      InstallPhylogenyFixture(criterion, distances);
      const std::string text = RunFile(criterion);
      const std::vector<Line> got = IntermediateLines(text);
      // The lists count the OTU that q2 alone leaves out.
      EXPECT_NE(text.find("\tq2\tOTUs left out (no value for any trait of the subset): 1\n"), std::string::npos);
      // Three traits give the seven non-empty subsets, in the order of kFixtureKPhylogeny.
      ASSERT_EQ(got.size(), 7u);
      for (std::size_t s = 0; s < 7; ++s) {
        const PhylogenyRow& r = kFixtureKPhylogeny[s];
        SCOPED_TRACE(r.labels);
        EXPECT_EQ(got[s].labels, r.labels);
        // Signal lines carry four values; niche lines carry fifteen.
        ASSERT_EQ(got[s].values.size(), criterion == 11 ? 4u : 15u);
        for (std::size_t i = 0; i < got[s].values.size(); ++i) EXPECT_NEAR(got[s].values[i], r.v[i], 2e-5) << i;
        if (criterion == 14) {
          EXPECT_EQ(got[s].groups, 3);
          // q2 alone leaves OTU 2 (of type 1) out of the types.
          EXPECT_EQ(got[s].sizes, s == 2 ? "1 2 1  " : "2 2 1  ");
        }
      }
    }
  }
}

// q2 missing for every OTU: alone it types none, and no criterion gives it
// a value (with the structures file too).
TEST(PhylogeneticSearches, ASubsetThatTypesNoOtuHasNoValue) {
  for (int criterion : {11, 12, 13, 14, 15}) {
    SCOPED_TRACE(criterion);
    test_common::TempFolder folder;
    InstallPhylogenyFixture(criterion);
    // Trait 3 (q2) is made missing in every OTU. With maxTraits 1 only the single traits are
    // tried, and q2 produces no line, so two lines remain.
    for (int i = 0; i < K().nOTU; ++i) K().B[i][2] = -999;
    S().maxTraits = 1;
    S().saveStructures = true;
    const std::vector<Line> got = IntermediateLines(RunFile(criterion));
    ASSERT_EQ(got.size(), 2u);
    for (const Line& l : got) EXPECT_NE(l.labels, "q2");
  }
}

TEST(PhylogeneticSearches, ComparisonKindsBestPerSizeAndListOrders) {
  struct Case {
    int criterion;
    std::vector<std::string> perSize;
    std::vector<double> perSizeValue;
    std::vector<std::string> top;  // largest first
    const char* heading;
  };
  const Case cases[] = {
      // q2 alone: X and P over the OTUs with a value (kFixtureKPhylogeny).
      {11, {"b", "q1 b", "q1 b q2"}, {0.684326, 0.666666, 0.646984},
       {"b", "q1 b", "q1 b q2", "q1 q2", "q2", "b q2", "q1"}, kSignalHeading},
      // Criterion 12 by magnitude: -0.538639 ({b, q2}) follows 0.719436.
      {12, {"q1", "q1 q2", "q1 b q2"}, {0.725922, 0.757750, 0.323422},
       {"q1 q2", "q1", "q1 b", "b q2", "q1 b q2", "b", "q2"}, kSignalHeading},
      {13, {"b", "b q2", "q1 b q2"}, {0.847915, 0.806084, 0.592443},
       {"b", "q2", "b q2", "q1 b q2", "q1 b", "q1 q2", "q1"}, kSignalHeading},
      {14, {"q2", "q1 b", "q1 b q2"}, {0.280269, 0.357979, 0.437472},
       {"q1 b q2", "q1 b", "q2", "q1 q2", "b q2", "b", "q1"}, kPairHeading},
      {15, {"q2", "q1 q2", "q1 b q2"}, {0.484789, 0.421221, 0.427274},
       {"q2", "q1 b q2", "q1 q2", "q1 b", "b", "b q2", "q1"}, kPairHeading},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.criterion);
    test_common::TempFolder folder;
    InstallPhylogenyFixture(c.criterion);
    const std::string text = RunFile(c.criterion);
    const std::vector<Row> sizes = SizeLines(text);
    ASSERT_EQ(sizes.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(sizes[k].labels, c.perSize[k]);
      EXPECT_NEAR(sizes[k].value, c.perSizeValue[k], 2e-5);
      // Only criteria 14 and 15 print a number of types on their per-size lines.
      EXPECT_EQ(sizes[k].groups, c.criterion >= 14 ? 3 : -1);
    }
    const std::vector<Row> top = ListAfter(text, c.heading);
    ASSERT_EQ(top.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(top[i].labels, c.top[i]) << i;
    if (c.criterion == 12) {
      // Criterion 12 ranks by magnitude, so the negative value of {b, q2} sits fourth, after
      // 0.719436.
      EXPECT_NEAR(top[3].value, -0.538639, 2e-5);
    }
    if (c.criterion == 14) {
      EXPECT_NEAR(top[0].value, 0.437472, 2e-5);
      EXPECT_NEAR(top[6].value, 0.047754, 2e-5);
      // The subset list: the same seven, and no unfilled slot after them.
      const std::vector<Row> subsets = ListAfter(text, kSubsetHeading);
      ASSERT_EQ(subsets.size(), 7u);
      for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(subsets[i].labels, c.top[i]);
    }
  }
}

// b nominal: alone it forms no T, and every niche value on T is NA (none
// the value it partials out); beside z, quantitative and 5 in every OTU, it
// forms a T without a varying trait, which tells nothing: the same. The
// values that do not read T have a value.
TEST(NicheConservation, ValuesOnTWithoutTAreNAAndOnAConstantTTheirFallback) {
  struct Case {
    const char* labels;
    bool formsT;
  };
  const Case cases[] = {{"b", false}, {"b z", false}};
  // Of the fifteen values: T's own, the partials on T with the value each
  // falls back to, and those without T.
  const int ofT[] = {0, 2, 5, 8, 12};
  const int partials[][2] = {{3, 1}, {6, 4}, {9, 7}, {11, 10}, {14, 13}};
  const int withoutT[] = {1, 4, 7, 10, 13};
  for (int criterion : {14, 15}) {
    test_common::TempFolder folder;
    InstallPhylogenyFixture(criterion);
    // Trait 2 (b) becomes nominal. The appended trait z is quantitative with the value 5 in every
    // OTU, so its range is 0 and maxTraits 2 gives every pair.
    K().types[1] = 2;  // b nominal
    for (auto& row : K().B) row.push_back(5);
    K().types.push_back(3);
    K().states.push_back(1);
    K().ranges.push_back(0);
    K().weights.push_back(1);
    K().traitLabels.push_back("z");
    K().nTraits = 4;
    S().maxTraits = 2;
    const std::vector<Line> got = IntermediateLines(RunFile(criterion));
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << criterion << " " << c.labels);
      const auto line = std::find_if(got.begin(), got.end(), [&](const Line& l) { return l.labels == c.labels; });
      ASSERT_NE(line, got.end());
      ASSERT_EQ(line->values.size(), 15u);
      // Neither b alone nor b with z gives a varying T, so every value of T prints NA while the
      // values without T stay numbers.
      for (int i : ofT) EXPECT_TRUE(line->na[i]) << i;
      for (int i : withoutT) EXPECT_FALSE(line->na[i]) << i;
      for (const auto& p : partials) {
        if (c.formsT) {
          EXPECT_FALSE(line->na[p[0]]) << p[0];
          EXPECT_EQ(line->values[p[0]], line->values[p[1]]) << p[0];
        } else {
          EXPECT_TRUE(line->na[p[0]]) << p[0];
        }
      }
    }
  }
}

TEST(NicheConservation, ThePairListKeepsValuesOfZeroAndBelowAndTheSubsetListDoesNot) {
  // Criterion 14 restricted to q1: the value 0.047754 with DE reversed
  // becomes negative (ro(TE) changes sign).
  test_common::TempFolder folder;
  InstallPhylogenyFixture(14);
  for (int c = 0; c < K().nComm; ++c)
    for (int v = 0; v < K().nEnv; ++v) K().E[c][v] = -K().E[c][v] * (c % 2 ? 1.0f : 3.0f);
  S().minTraits = S().maxTraits = 1;
  const std::string text = RunFile(14);
  const std::vector<Line> got = IntermediateLines(text);
  ASSERT_EQ(got.size(), 3u);
  int negatives = 0;
  // Index 12 holds the criterion 14 value.
  for (const Line& l : got) negatives += l.values[12] <= 0;
  ASSERT_GT(negatives, 0) << "the case needs a value of 0 or below";
  const std::vector<Row> pairs = ListAfter(text, kPairHeading);
  EXPECT_EQ(pairs.size(), 3u);  // every evaluated pair, none of the starts
  // The pair list keeps all three single traits in descending order, even values of 0 or below.
  // The subset list gets only the positive ones, so its count is 3 - negatives.
  for (std::size_t i = 1; i < pairs.size(); ++i) EXPECT_GE(pairs[i - 1].value, pairs[i].value);
  const std::vector<Row> subsets = ListAfter(text, kSubsetHeading);
  int listed = 0;
  for (const Row& r : subsets) listed += !r.labels.empty();
  EXPECT_EQ(listed, 3 - negatives);
}

TEST(NicheConservation, AValueThatDoesNotDependOnTheTypesKeepsTheSmallestNumberOfTypes) {
  // Types by clustering: all three traits part the five OTUs into 2 to 5
  // types; roBetaNiche = ro(PT) ro(TE) is the same for each.
  test_common::TempFolder folder;
  InstallPhylogenyFixture(14);
  // Single-linkage types from 2 to 5 with minTraits 3 evaluate only the full subset, once per
  // number of types.
  S().typeClusteringMethod = ClusteringMethod::kSingleLinkage;
  S().minTypes = 2;
  S().maxTypes = 5;
  S().minTraits = 3;
  const std::string text = RunFile(14);
  const std::vector<Line> got = IntermediateLines(text);
  ASSERT_EQ(got.size(), 4u);
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].groups, static_cast<int>(i) + 2);
    EXPECT_NEAR(got[i].values[12], 0.437472, 2e-5);
  }
  const std::vector<Row> sizes = SizeLines(text);
  ASSERT_EQ(sizes.size(), 1u);
  // All four values tie, so the per-size line keeps the first one offered, the one with 2 types.
  EXPECT_EQ(sizes[0].groups, 2);
  const std::vector<Row> pairs = ListAfter(text, kPairHeading);
  ASSERT_EQ(pairs.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pairs[i].groups, i + 2);  // equal values in the order they came
  const std::vector<Row> subsets = ListAfter(text, kSubsetHeading);
  EXPECT_EQ(subsets[0].groups, 2);
  EXPECT_NE(text.find("Clustering method defining types: "), std::string::npos);
}

TEST(NicheConservation, AGapInTheEcosystemVariablesIsLeftOutOfDE) {
  test_common::TempFolder folder;
  InstallPhylogenyFixture(14);
  // One ecosystem value is missing. The test expects it to be dropped from DE rather than read as
  // -999, which would put ro(TE) at -0.218798.
  K().E[1][1] = -999;
  S().minTraits = 3;
  const std::vector<Line> got = IntermediateLines(RunFile(14));
  ASSERT_EQ(got.size(), 1u);
  // Indices 5, 7, 12 and 13 are ro(TE), ro(PE) and the criterion 14 and 15 values.
  EXPECT_NEAR(got[0].values[5], 0.731292, 2e-5);   // ro(TE); -0.218798 with -999 as a number
  EXPECT_NEAR(got[0].values[7], 0.102998, 2e-5);   // ro(PE)
  EXPECT_NEAR(got[0].values[12], 0.433249, 2e-5);  // criterion 14
  EXPECT_NEAR(got[0].values[13], 0.449210, 2e-5);  // criterion 15
}

TEST(NicheConservation, ACoVariableOptionIsIgnoredAndKept) {
  test_common::TempFolder folder;
  InstallPhylogenyFixture(14);
  S().covariable = true;
  S().minTraits = 3;
  const std::vector<Line> got = IntermediateLines(RunFile(14));
  ASSERT_EQ(got.size(), 1u);
  // kFixtureKPhylogeny[6] is the full subset's row. The values must match the ones obtained
  // without the co-variable option, and the option itself must stay set after the run.
  EXPECT_NEAR(got[0].values[5], kFixtureKPhylogeny[6].v[5], 2e-5);  // ro(TE) of both variables
  EXPECT_NEAR(got[0].values[12], kFixtureKPhylogeny[6].v[12], 2e-5);
  EXPECT_TRUE(S().covariable);
}

TEST(NicheConservation, MatrixCorrelationsWhateverTheCongruenceMeasure) {
  std::string mantel;
  for (int measure : {1, 2, 3}) {
    SCOPED_TRACE(measure);
    test_common::TempFolder folder;
    InstallPhylogenyFixture(15);
    // Measures 1 to 3 are cast straight to CorrelationMeasure. Only measure 1 prints the
    // resemblance option. From the first TRC line on, the output must be the same under every
    // measure once MaskClock has been applied.
    S().correlation = static_cast<CorrelationMeasure>(measure);
    const std::string text = RunFile(15);
    const std::size_t at = text.find("\nTRC");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.find("Resemblance option between communities") != std::string::npos, measure == 1);
    EXPECT_EQ(text.find("Correlation measure"), std::string::npos);
    if (measure == 1) mantel = MaskClock(text.substr(at));
    else EXPECT_EQ(MaskClock(text.substr(at)), mantel);
  }
}

TEST(PhylogeneticSignal, RvAndProcrustesOfAllThreeTraitsMatchR) {
  struct Case {
    int measure;
    double v11, v12, v13;
  };
  const Case cases[] = {{3, 0.834334, 0.970668, 0.821428}, {2, 0.929959, 0.978537, 0.936437}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.measure);
    test_common::TempFolder folder;
    InstallPhylogenyFixture(12);
    S().correlation = static_cast<CorrelationMeasure>(c.measure);
    S().minTraits = 3;
    const std::string text = RunFile(12);
    const std::vector<Line> got = IntermediateLines(text);
    ASSERT_EQ(got.size(), 1u);
    // Criterion 12's line carries the other two criteria as well: value 0 is criterion 13's, value
    // 1 is criterion 11's and value 3 is criterion 12's.
    EXPECT_NEAR(got[0].values[0], c.v13, 1e-5);
    EXPECT_NEAR(got[0].values[1], c.v11, 1e-5);
    EXPECT_NEAR(got[0].values[3], c.v12, 1e-5);
    EXPECT_NE(text.find("For partial matrix correlations, the factor (f)"), std::string::npos);
    EXPECT_EQ(text.find("Resemblance option between communities"), std::string::npos);
    // DX and the residual matrices are written under every measure.
    S().saveStructures = true;
    // A second run with saveStructures must leave the result file unchanged, while
    // IntermediateRankResults.txt receives the matrix X and the trait residuals.
    EXPECT_EQ(MaskClock(RunFile(12)), MaskClock(text));
    const std::string st = test_common::ReadWholeFile("IntermediateRankResults.txt");
    EXPECT_NE(st.find("Resemblance matrix between communities based on composition of types (matrix X):\n"),
              std::string::npos);
    EXPECT_NE(st.find("\nResemblance matrix between communities based on traits (residuals after removing the effect "
                      "of DT):\n"),
              std::string::npos);
  }
}

TEST(PhylogeneticSearches, HeadersAndHeadingsByteForByte) {
  {
    test_common::TempFolder folder;
    InstallPhylogenyFixture(13);
    const std::string text = RunFile(13);
    const std::string expected =
        "Formatted data: fixKFormda.txt \n"
        "Trait-based approach: ";
    // The header names the formatted data file, fixKFormda.txt, of the fixture.
    EXPECT_NE(text.find(expected), std::string::npos);
    const char* lines[] = {
        "Community data matrix W adjusted to unit totals prior to trait convergence evaluation.\n"
        "Community data matrix W NOT adjusted to unit totals prior to evaluation.\n"
        "Trait ranking criterion (TRC): ",
        "Partition of OTUs into types specified by the user:\n1\t1\t2\t2\t3\t\nResemblance function between OTUs: ",
        "\nGower index modified to count matching absences in binary traits? ",
        "\n\nTRC         \tTrait subset used:\nro(PT)=\t",
        "\n\n\nTrait subsets with maximum matrix correlation:\nTRC\toptimal subset of traits\n",
        "\n\nTrait subsets with maximum rank for each number of traits:\n",
        "\n\nElapsed time: ",
    };
    for (const char* l : lines) EXPECT_NE(text.find(l), std::string::npos) << l;
    // The signal header has no list of considered traits; the niche header below has one.
    EXPECT_EQ(text.find("Traits that were considered"), std::string::npos);
    EXPECT_EQ(text.find("All traits were considered"), std::string::npos);
  }
  {
    test_common::TempFolder folder;
    InstallPhylogenyFixture(14);
    const std::string text = RunFile(14);
    const char* lines[] = {
        "Trait ranking criterion (TRC): ",
        "Clustering method defining types: none (groups were specified by the user).\n"
        "Resemblance function between OTUs: ",
        "All traits were considered in the computation of Gower similarity index between populations.\n"
        "Fuzzy transformation: ",
        "\n\nTRC         \tGroups\tTrait subset used:\nro(PT)=\t",
        "\tro(XE.PT)=\t",
        "\troBetaNiche=\t",
        "\t3 groups\tTraits:\tq1\tGroup sizes:\t2\t2\t1\t\n",
        "Ranking criterion values, groups and optimal subset with 1 traits: \t",
        "\n\n\nTrait subsets and number of types with maximum matrix correlation:\nTRC\tn groups\toptimal subset of "
        "traits\n",
    };
    for (const char* l : lines) EXPECT_NE(text.find(l), std::string::npos) << l;
    // No line may show 0 groups, a bare "none" line or -1.79769e+308 (-DBL_MAX printed with %g).
    EXPECT_EQ(text.find("\t0 groups\t"), std::string::npos);
    EXPECT_EQ(text.find("Correlation measure"), std::string::npos);
    EXPECT_EQ(text.find("none\n"), std::string::npos);
    EXPECT_EQ(text.find("-1.79769e+308"), std::string::npos);
  }
}

// The first lines of a niche-conservation result file: the summary block,
// then the version line.
TEST(NicheConservation, SummaryWithLongLabelsAndManyDigitsLeavesTheHeaderIntact) {
  struct Case {
    std::vector<std::string> labels;
    int digits;
    int labelWidth, valueWidth;
  };
  const Case cases[] = {{{"q1", "b", "q2"}, 6, 2, 13}, {{"SLA", "b", "height"}, 10, 6, 17}};
  for (const Case& c : cases) {
    for (int criterion : {14, 15}) {
      SCOPED_TRACE(testing::Message() << criterion << " " << c.digits);
      test_common::TempFolder folder;
      InstallPhylogenyFixture(criterion);
      for (int j = 0; j < 3; ++j) K().traitLabels[j] = c.labels[j];
      S().print.digits = c.digits;
      const std::string text = RunFile(criterion);
      const std::vector<std::string> lines = Lines(text);
      ASSERT_GT(lines.size(), 7u);
      const std::string& a = c.labels[0];
      const std::string& b = c.labels[1];
      const std::string& h = c.labels[2];
      // Each label is padded with spaces to labelWidth and followed by a tab. That width is 2 for
      // q1/b/q2 and 6 when the longest label is "height".
      auto field = [&](const std::string& s) { return s + std::string(c.labelWidth - s.size(), ' ') + "\t"; };
      const std::vector<std::string> best =
          criterion == 14 ? std::vector<std::string>{field(h), field(a) + field(b), field(a) + field(b) + field(h)}
                          : std::vector<std::string>{field(h), field(a) + field(h), field(a) + field(b) + field(h)};
      // The first three lines are the best subset of each size: for criterion 14 that is q2, then
      // q1 b, then all three; for criterion 15 it is q2, then q1 q2, then all three.
      for (int k = 0; k < 3; ++k) EXPECT_EQ(lines[k], best[k]);
      EXPECT_EQ(lines[3], "");
      EXPECT_EQ(lines[4], "3    \t3    \t3    \t");
      const std::vector<std::string> values = Fields(lines[5]);
      ASSERT_EQ(values.size(), 4u);
      const double expected14[] = {0.280269, 0.357979, 0.437472}, expected15[] = {0.484789, 0.421221, 0.427274};
      for (int k = 0; k < 3; ++k) {
        // With 6 digits each value field is 13 wide; with 10 digits it is 17.
        EXPECT_EQ(values[k].size(), static_cast<std::size_t>(c.valueWidth));
        EXPECT_NEAR(std::atof(values[k].c_str()), criterion == 14 ? expected14[k] : expected15[k], 2e-5);
      }
      EXPECT_EQ(lines[6], version);
      EXPECT_EQ(lines[7], "");
      EXPECT_EQ(lines[8], lineL);
      EXPECT_EQ(lines[9], "TRAIT SUBSET OPTIMIZATION");
    }
  }
}

TEST(NicheConservation, ASizeWithoutAnEvaluatedSubsetSaysSoWithoutAStartValue) {
  test_common::TempFolder folder;
  InstallPhylogenyFixture(14);
  // Weight 0 takes q1 out of the search, so only b and q2 remain and no subset of size 3 exists.
  K().weights[0] = 0;  // q1 out: no subset of size 3
  const std::string text = RunFile(14);
  const std::vector<std::string> lines = Lines(text);
  EXPECT_EQ(lines[2], "  \t  \t  \t");
  EXPECT_EQ(lines[4], "3    \t3    \t-    \t");
  EXPECT_EQ(Fields(lines[5])[2], "none         ");
  EXPECT_NE(text.find("\nNo subset with 3 traits has a value.\n"), std::string::npos);
  EXPECT_EQ(text.find("e+308"), std::string::npos);
  EXPECT_NE(text.find("Traits considered in the computation of Gower similarity index between populations:\tb  q2 \n"),
            std::string::npos);
}

TEST(PhylogeneticSearches, SaveStructLeavesTheResultFileAsItIsAndNamesItsFile) {
  for (int criterion : {12, 14}) {
    SCOPED_TRACE(criterion);
    test_common::TempFolder folder;
    InstallPhylogenyFixture(criterion);
    const std::string plain = MaskClock(RunFile(criterion));
    S().saveStructures = true;
    const std::string withFile = MaskClock(RunFile(criterion));
    EXPECT_EQ(plain, withFile);
    const bool signal = criterion <= 13;
    // Signal criteria write IntermediateRankResults.txt, while niche criteria write the session's
    // structures file, fixKStr.txt.
    EXPECT_EQ(std::filesystem::exists("IntermediateRankResults.txt"), signal);
    EXPECT_EQ(std::filesystem::exists("fixKStr.txt"), !signal);
    const std::string st = test_common::ReadWholeFile(signal ? "IntermediateRankResults.txt" : "fixKStr.txt");
    const char* blocks[] = {
        "\nDissimilarity matrix between 5 OTUs:\n",
        "\nPartition vector of 5 OTUs in 3 taxa:\n1\t1\t2\t2\t3\t",
        "\nFuzzy belonging of 5 OTUs (rows) in 3 taxa (columns) according to their phylogeny:\n",
        "\nPooled performance matrix P (4 communities x 3 taxa) after fuzzy-weighting by the specified phylogeny:\n",
        "\nResemblance matrix (DP) between communities based on matrix P, the composition of OTUs weighted by their "
        "phylogeny:\n",
        "Resemblance matrix between communities based on composition of types (matrix X):\n",
        "\nTrait ranking criterion:\tro(PT)=\t",
        signal ? "\nResemblance matrix between communities based lon phylogeny (residuals after removing the effect of "
                 "DT):\n"
               : "\nResemblance matrix between communities based on phylogeny (residuals after removing the effect of "
                 "DT):\n",
        "\nResemblance matrix between communities based on traits (residuals after removing the effect of DT):\n",
    };
    // Each block is searched from where the previous one was found, so the blocks must appear in
    // this order.
    std::size_t at = 0;
    for (const char* b : blocks) {
      const std::size_t next = st.find(b, at);
      EXPECT_NE(next, std::string::npos) << b;
      if (next != std::string::npos) at = next;
    }
    EXPECT_EQ(st.find("\nTrait ranking criterion:\tro(PT)=\t") != std::string::npos, true);
  }
}

TEST(PhylogeneticSearches, FailedWritesAreCodeThree) {
  struct Case {
    int criterion;
    const char* target;  // the file that is made to fail
  };
  // A write to /dev/full fails. The failure is triggered either by pointing the result file there
  // or by putting a symlink at the structures file's name when saveStructures is on.
  const Case cases[] = {{14, "result"}, {15, "fixKStr.txt"}, {11, "IntermediateRankResults.txt"}, {13, "result"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.criterion << " " << c.target);
    test_common::TempFolder folder;
    InstallPhylogenyFixture(c.criterion);
    if (std::string(c.target) == "result") {
      S().resultFile = "/dev/full";
    } else {
      S().saveStructures = true;
      std::filesystem::create_symlink("/dev/full", c.target);
    }
    int code = 0;
    try {
      RunPhylogenetic(c.criterion);
    } catch (const RecoveryError& e) {
      code = e.code();
    }
    // code stays 0 when no RecoveryError is thrown, so a run that does not throw fails the
    // expectation.
    EXPECT_EQ(code, kRecoverFailToPrint);
  }
}

TEST(PhylogeneticSearches, WithoutAPhylogenyNothingIsWritten) {
  for (int criterion : {11, 14}) {
    test_common::TempFolder folder;
    InstallPhylogenyFixture(criterion);
    // Without a phylogeny matrix the run must create no result file. Standard output is captured
    // and discarded around the run.
    K().F.reset();
    testing::internal::CaptureStdout();
    RunPhylogenetic(criterion);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(std::filesystem::exists(S().resultFile));
  }
}

TEST(PhylogeneticSearches, TwoCommunitiesCompareTheirSinglePair) {
  test_common::TempFolder folder;
  InstallPhylogenyFixture(14);
  // Two communities give a single pair. Every value must stay finite, and the listed correlations
  // must lie in [0, 1].
  K().nComm = 2;
  S().minTraits = 3;
  const std::vector<Line> got = IntermediateLines(RunFile(14));
  ASSERT_EQ(got.size(), 1u);
  for (double v : got[0].values) EXPECT_TRUE(std::isfinite(v));
  // Every correlation of two communities lies in [0, 1] by the single-pair rule.
  for (int i : {0, 1, 2, 4, 5, 7}) {
    EXPECT_GE(got[0].values[i], 0);
    EXPECT_LE(got[0].values[i], 1);
  }
}

// ---- the pieces -------------------------------------------------------------

template <class T>
class PhylogeneticPieces : public testing::Test {};
using FloatAndDouble = testing::Types<float, double>;
// Each piece test runs once with float and once with double.
TYPED_TEST_SUITE(PhylogeneticPieces, FloatAndDouble);

// A phylogeny of one nominal variable (type 2), the taxa 1 1 2 2 3: its
// Gower similarities (1 within a taxon, 0 between) fill the view's F and are
// similarities, so each OTU belongs wholly to its own taxon (by hand).
TYPED_TEST(PhylogeneticPieces, PhylogeneticVariablesAreSimilarities) {
  using T = TypeParam;
  InstallPhylogenyFixture(14);
  const int n = K().nOTU;
  K().phylogenyType = PhylogenyMatrixType::kNominalVariables;
  // F is allocated empty, and Build fills it from the nominal variable as Gower similarities.
  K().F = OwnedMatrix<double>(n, n);
  OwnedMatrix<float> variables(n, 1);
  const float clade[5] = {1, 1, 2, 2, 3};
  for (int i = 0; i < n; ++i) variables[i][0] = clade[i];
  std::vector<int> variableTypes = {2};
  OwnedMatrix<T> W0(K().nComm, n);
  for (int c = 0; c < K().nComm; ++c)
    for (int i = 0; i < n; ++i) W0[c][i] = static_cast<T>(K().W[i][c]);
  CommunityDataView view = K().View();
  view.phylogeny.nVariables = 1;
  view.phylogeny.variables = MatrixView<float>{variables.get(), n, 1};
  view.phylogeny.variableTypes = std::span<int>(variableTypes);
  RankingContext ctx(S(), view);
  PhylogenyStructures<T> block;
  block.Build(ctx, W0.get(), nullptr);
  ASSERT_EQ(block.taxa, 3);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) EXPECT_EQ(K().F[i][j], clade[i] == clade[j] ? 1.0 : 0.0) << i << j;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(block.Q[i][k], static_cast<int>(clade[i]) == k + 1 ? 1 : 0, 1e-12);
  }
}

TYPED_TEST(PhylogeneticPieces, BelongingCompositionAndValuesMatchR) {
  using T = TypeParam;
  InstallPhylogenyFixture(14);
  // The lower half is formed from the upper one.
  for (int i = 0; i < K().nOTU; ++i)
    for (int j = 0; j < i; ++j) K().F[i][j] = 7;
  OwnedMatrix<T> W0(K().nComm, K().nOTU);
  for (int c = 0; c < K().nComm; ++c)
    for (int i = 0; i < K().nOTU; ++i) W0[c][i] = static_cast<T>(K().W[i][c]);
  const CommunityDataView view = K().View();
  RankingContext ctx(S(), view);
  PhylogenyStructures<T> block;
  block.Build(ctx, W0.get(), nullptr);
  ASSERT_EQ(block.taxa, 3);
  for (int i = 0; i < K().nOTU; ++i)
    for (int j = 0; j < i; ++j) EXPECT_EQ(K().F[i][j], K().F[j][i]);
  const double q[5][3] = {{0.692308, 0.307692, 0}, {0.692308, 0.307692, 0}, {1 / 3.0, 2 / 3.0, 0},
                          {1 / 3.0, 2 / 3.0, 0},   {0, 0, 1}};
  // Each row of Q sums to 1 (0.692308 + 0.307692, 1/3 + 2/3), so each row of P keeps its
  // community's total: 4, 5, 6 and 6.
  const double p[4][3] = {
      {2.076923, 0.923077, 1}, {2.025641, 2.974359, 0}, {1.692308, 2.307692, 2}, {1.666667, 3.333333, 1}};
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(block.Q[i][k], q[i][k], 1e-6);
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(block.P[c][k], p[c][k], 1e-5);
  // Crisp taxa: Q is the indicator of the taxon.
  S().fuzzyTaxa = false;
  block.Build(ctx, W0.get(), nullptr);
  EXPECT_EQ(block.Q[0][0], 1);
  EXPECT_EQ(block.Q[0][1], 0);
  // With crisp taxa, community 1's abundances of the taxon-1 OTUs add up to 3.
  EXPECT_EQ(block.P[0][0], 3);

  const PhylogenyRow& r = kFixtureKPhylogeny[6];
  // NicheValuesFrom derives all fifteen values from six of them: 0, 1, 2, 4, 5 and 7.
  const NicheValues<T> v = NicheValuesFrom<T>(r.v[0], r.v[1], r.v[2], r.v[4], r.v[5], r.v[7]);
  // The inputs are rounded to 6 digits: 1e-5 for what is derived from them.
  for (int i = 0; i < 15; ++i) EXPECT_NEAR(v.v[i], r.v[i], 1e-5) << i;
  const PhylogeneticSignal<T> s = PhylogeneticSignalFrom<T>(r.v[0], r.v[1], r.v[2]);
  EXPECT_NEAR(s.rPXT, r.v[3], 2e-6);
  // A conditioning correlation of 1 gives 0.
  EXPECT_EQ(PhylogeneticSignalFrom<T>(1, T(0.5), T(0.5)).rPXT, 0);
}

// ro(XE.PT) of criteria 14 and 15 from its six correlations, where T and P
// together explain X (or E) to 1 - R^2 = 1e-9 though neither alone comes
// near: 0 by the rule of a side its controls explain. The chain of
// first-order partials (ro(XE.P) on ro(XT.P) and ro(TE.P)), whose
// |ro(XT.P)| stays 1.1e-9 from 1, gives X's the partial, -0.0373. At
// 1 - R^2 = 1e-6 X is not explained: the value is the partial.
// Reference: tests/reference/niche_second_order.py (60 digits).
TEST(NicheValues, ASideTAndPExplainTogetherGivesZeroPartialOnBoth) {
  const struct {
    const char* block;
    bool explained;
  } rows[] = {{"x explained", true}, {"e explained", true}, {"x near explained", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.block);
    const std::map<std::string, double> r = test_common::ReferenceBlock("niche_second_order.out", row.block);
    // The reference block holds the six correlations, the partial and one more entry, eight in
    // all.
    ASSERT_EQ(r.size(), 8u);
    const NicheValues<double> v =
        NicheValuesFrom<double>(r.at("rPT"), r.at("rPX"), r.at("rXT"), r.at("rXE"), r.at("rTE"), r.at("rPE"));
    // Index 11 is ro(XE.PT). It must be exactly 0 when T and P together explain a side.
    if (row.explained) EXPECT_EQ(v.v[11], 0.0);
    else EXPECT_NEAR(v.v[11], r.at("partial"), 1e-8);
  }
}

TEST(SummaryBlock, FieldsAreSizedBeforeThePlaceholderAndTheSummaryFitsIt) {
  struct Case {
    std::vector<std::string> labels;
    std::vector<float> weights;
    int otus, digits;
    int labelWidth, groupWidth, valueWidth;
  };
  const Case cases[] = {
      {{"a", "bc"}, {1, 1}, 5, 6, 2, 5, 13},
      {{"SLA", "height"}, {1, 1}, 5, 10, 6, 5, 17},
      {{"SLA", "height"}, {1, 0}, 123456, 3, 3, 6, 13},  // a label of weight 0 does not count
  };
  for (const Case& c : cases) {
    // The ranking is reset, so each case sees only its own labels, weights and OTU count.
    K() = Ranking();
    K().nTraits = static_cast<int>(c.labels.size());
    K().nOTU = c.otus;
    S().print.digits = c.digits;
    K().traitLabels = c.labels;
    K().weights = c.weights;
    const CommunityDataView view = K().View();
    const RankingContext ctx(S(), view);
    SummaryBlock block(ctx, 1, 2);
    EXPECT_EQ(block.labelWidth(), c.labelWidth);
    EXPECT_EQ(block.groupWidth(), c.groupWidth);
    EXPECT_EQ(block.valueWidth(), c.valueWidth);
    RankingTable table(RankMode::kSigned, K().nTraits, 2);
    const int one[] = {1}, both[] = {2, 1};
    // -DBL_MAX / 3 is offered for size 1, so the summary must fit a value with a three-digit
    // exponent into the width the placeholder reserved.
    table.OfferBestOfSize(1, -DBL_MAX / 3, c.otus, one);
    table.OfferBestOfSize(2, -1.0 / 3, 2, both);
    char placeholder[512] = {}, summary[512] = {};
    // One byte is held back from each buffer, so the zero-initialised arrays always end in a
    // terminator.
    std::FILE* a = fmemopen(placeholder, sizeof placeholder - 1, "w");
    std::FILE* b = fmemopen(summary, sizeof summary - 1, "w");
    block.WritePlaceholder(a);
    block.Write(b, table);
    std::fclose(a);
    std::fclose(b);
    const std::vector<std::string> p = Lines(placeholder), s = Lines(summary);
    ASSERT_EQ(p.size(), s.size());
    // Each summary line must have exactly the length of the matching placeholder line.
    for (std::size_t i = 0; i < p.size(); ++i) EXPECT_EQ(p[i].size(), s[i].size()) << i << ": " << s[i];
  }
}

}  // namespace

}  // namespace traitrank_phylogenetic_criteria_test
