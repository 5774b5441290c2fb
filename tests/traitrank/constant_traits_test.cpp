// K with traits that do not vary over the OTUs present. The criteria on T
// alone (10, 13, 19, 22) examine and list each T once: a trait without
// variation adds nothing to a T, as a nominal trait adds nothing, so it
// enters no subset, the sizes count the traits that vary and the result
// file names it. Criteria 1, 14 and 15 give no value on X to a subset
// whose X has no spread beyond rounding (every OTU alike), and never rank
// it. Reference
// values: tests/reference/traitrank_constant_traits.py (.out), R through
// fixture_k_reference.hpp, fixture_k_divergence_reference.hpp and
// phylogeny_reference.hpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"
#include "traitrank/fixture_k_divergence_reference.hpp"
#include "traitrank/fixture_k_reference.hpp"
#include "traitrank/phylogeny_reference.hpp"
#include "traitrank/search.hpp"
#include "traitrank/session_fixture.hpp"

namespace traitrank_constant_traits_test {

namespace {

using namespace traitrank_test;

// The trait without variation added to fixture K (q1, b, q2).
enum class Constant {
  kBinaryOne,  // "one": binary, 1 in every OTU
  // "qc": quantitative, 5 in every OTU present, 9 in a sixth OTU of no
  // community (q1 3, b 0, q2 12, type 3): over every OTU it would vary.
  kQuantitativeOverPresent,
};

// Fixture K with the constant trait at column `at` (0 to 3).
SessionData WithConstant(Constant kind, std::size_t at) {
  SessionData d = FixtureK();
  const bool binary = kind == Constant::kBinaryOne;
  for (auto& row : d.B) row.insert(row.begin() + static_cast<std::ptrdiff_t>(at), binary ? 1.0f : 5.0f);
  d.types.insert(d.types.begin() + static_cast<std::ptrdiff_t>(at), binary ? 1 : 3);
  d.labels.insert(d.labels.begin() + static_cast<std::ptrdiff_t>(at), binary ? "one" : "qc");
  if (!binary) {
    std::vector<float> sixth = {3, 0, 12};
    sixth.insert(sixth.begin() + static_cast<std::ptrdiff_t>(at), 9.0f);
    d.B.push_back(sixth);
    d.partition.push_back(3);
    for (auto& row : d.W) row.push_back(0);
  }
  return d;
}

// Criterion 10's r(TE) of fixture K's seven T subsets (the order of the
// search) under Mantel, RV and Procrustes (traitrank_constant_traits.out;
// the Mantel values are R's, kFixtureK).
struct TeRow {
  const char* labels;
  double mantel, rv, procrustes;
};
constexpr TeRow kCriterionTen[] = {
    {"q1", 0.754553, 0.890314, 0.917572},    {"b", 0.121393, 0.522657, 0.703036},
    {"q2", 0.340248, 0.654499, 0.786726},    {"q1 b", 0.774407, 0.942326, 0.929872},
    {"q1 q2", 0.803346, 0.948157, 0.946693}, {"b q2", 0.217816, 0.581069, 0.756572},
    {"q1 b q2", 0.738420, 0.927610, 0.919981},
};

// The reference value of subset s (0 to 6) of criterion 10, 13, 19 or 22.
double Reference(int criterion, CorrelationMeasure measure, std::size_t s) {
  switch (criterion) {
    case 10:
      return measure == CorrelationMeasure::kRV           ? kCriterionTen[s].rv
             : measure == CorrelationMeasure::kProcrustes ? kCriterionTen[s].procrustes
                                                          : kCriterionTen[s].mantel;
    case 13:
      return kFixtureKPhylogeny[s].v[0];
    case 19:
      return kDivergenceValues[s][3];
    default:
      return kDivergenceValues[s][6];
  }
}

// The intermediate lines of criterion 10 ("value\tlabels") or of 13, 19 and
// 22 ("ro(PT)=", "r(TZ)=", "r(TY)=": "name=\tvalue\t...Traits:\tlabels").
std::vector<Candidate> ValueLines(const std::string& text, int criterion) {
  if (criterion == 10) return Intermediate(text, 10);
  const std::string name = criterion == 13 ? "ro(PT)=" : criterion == 19 ? "r(TZ)=" : "r(TY)=";
  std::vector<Candidate> out;
  for (const std::string& line : Lines(text)) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() < 4 || f[0] != name) continue;
    std::size_t at = 0;
    while (at < f.size() && f[at] != "Traits:") ++at;
    std::vector<std::string> labels(f.begin() + static_cast<std::ptrdiff_t>(std::min(at + 1, f.size())), f.end());
    const auto sizes = std::find(labels.begin(), labels.end(), "Group sizes:");
    labels.erase(sizes, labels.end());
    const std::string v = Trim(f[1]);
    out.push_back({{v == "NA" ? std::nan("") : std::atof(v.c_str())}, LabelsFrom(labels, 0)});
  }
  return out;
}

// Runs criterion 10, 13, 19 or 22 on the data under the measure, every size
// from 1 to the number of traits asked, intermediate lines printed.
std::string RunOnT(const SessionData& d, int criterion, CorrelationMeasure measure) {
  if (criterion == 13) {
    Install(d, 9);
    S().criterion = 13;
    InstallPhylogeny(true);
    S().resultFile = S().sessionName + PhylogenySuffix(13);
  } else if (criterion == 10) {
    Install(d, 10);
  } else {
    Install(d, 9);
    S().criterion = criterion;
    S().resultFile = S().sessionName + (criterion == 19 ? "ChRank_roTZ.txt" : "ChRank_roTY.txt");
  }
  S().correlation = measure;
  if (criterion == 10) EXPECT_TRUE(RunCriterion(10));
  else if (criterion == 13) ChRankPhylogenyAssembly();
  else ChRankAlphaBetaDivergence(criterion == 19 ? 5 : 8);
  return test_common::ReadWholeFile(S().resultFile);
}

}  // namespace

// Each row: a criterion on T alone, a measure, a constant trait and where it
// stands. The trait enters no subset: the seven T of q1, b and q2 are each
// examined and listed once with their reference values (those of the data
// without it), the best subset of 3 traits names the three that vary, the
// size of 4 has no subset, the header names the trait left out of T, and
// the sizes the dialog asks count 3 traits.
TEST(ConstantTraitOnTAlone, EachTIsExaminedAndListedOnceWithTheValuesWithoutIt) {
  struct Row {
    int criterion;
    CorrelationMeasure measure;
    Constant kind;
    std::size_t at;
  };
  constexpr CorrelationMeasure kM = CorrelationMeasure::kMantel, kRV = CorrelationMeasure::kRV,
                               kP = CorrelationMeasure::kProcrustes;
  constexpr Constant kOne = Constant::kBinaryOne, kQc = Constant::kQuantitativeOverPresent;
  const Row rows[] = {
      {10, kM, kOne, 3},  {10, kRV, kOne, 3}, {10, kP, kOne, 3}, {10, kM, kOne, 0},
      {10, kM, kQc, 3},   {10, kRV, kQc, 1},  {10, kP, kQc, 0},  {13, kM, kOne, 3},
      {13, kM, kOne, 0},  {19, kM, kOne, 3},  {22, kM, kOne, 2},
  };
  for (const Row& row : rows) {
    const bool binary = row.kind == kOne;
    const std::string label = binary ? "one" : "qc";
    SCOPED_TRACE(testing::Message() << "criterion " << row.criterion << " measure " << static_cast<int>(row.measure)
                                    << " " << label << " at " << row.at);
    test_common::TempFolder folder;
    const SessionData d = WithConstant(row.kind, row.at);
    const std::string text = RunOnT(d, row.criterion, row.measure);
    ASSERT_EQ(S().maxTraits, 4);

    // Each T once, in the order of the search, with its reference value.
    const std::vector<Candidate> got = ValueLines(text, row.criterion);
    ASSERT_EQ(got.size(), 7u) << text;
    for (std::size_t s = 0; s < got.size(); ++s) {
      EXPECT_EQ(got[s].labels, kCriterionTen[s].labels);
      EXPECT_NEAR(got[s].values[0], Reference(row.criterion, row.measure, s), 2e-5) << got[s].labels;
    }

    // The lists: every subset of them once, none with the constant trait;
    // the best of 3 traits is q1 b q2, no subset has 4 traits.
    const std::vector<Candidate> top = TopList(text, "Trait subsets with maximum ");
    std::set<std::string> listed;
    for (const Candidate& c : top) {
      EXPECT_EQ((" " + c.labels + " ").find(" " + label + " "), std::string::npos) << c.labels;
      EXPECT_TRUE(listed.insert(c.labels).second) << "listed twice: " << c.labels;
    }
    EXPECT_EQ(listed.size(), 7u) << text;
    const std::vector<Candidate> perSize = PerSize(text);
    ASSERT_EQ(perSize.size(), 4u) << text;
    EXPECT_EQ(perSize[2].labels, "q1 b q2");
    EXPECT_NEAR(perSize[2].values[0], Reference(row.criterion, row.measure, 6), 2e-5);
    EXPECT_NE(text.find("\nNo subset with 4 traits has a value.\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("with 4 traits:"), std::string::npos) << text;

    // The header names it, once.
    const std::string named = std::string(kTraitsWithoutVariationText) + " " + label + "\n";
    EXPECT_NE(text.find(named), std::string::npos) << text;
    EXPECT_EQ(text.find(kTraitsWithoutVariationText), text.rfind(kTraitsWithoutVariationText));

    // The dialog asks the sizes up to the 3 traits that vary (4 for the
    // criteria that read more than T).
    EXPECT_EQ(RankableTraitCount(K().View(), true, true), 3);
    EXPECT_EQ(RankableTraitCount(K().View(), false, true), 4);
  }
}

// Where the trait varies over the OTUs present it enters T: the sixth OTU
// present in a fifth community (qc 9 there) makes qc a trait like the
// others, examined in 15 subsets and not named as left out.
TEST(ConstantTraitOnTAlone, ATraitVaryingOverTheOtusPresentEntersTheSubsets) {
  SessionData d = WithConstant(Constant::kQuantitativeOverPresent, 3);
  for (auto& row : d.W) row.back() = 0;
  d.W.push_back({1, 0, 0, 2, 0, 3});
  d.E.push_back({3, 2});
  test_common::TempFolder folder;
  const std::string text = RunOnT(d, 10, CorrelationMeasure::kMantel);
  EXPECT_EQ(ValueLines(text, 10).size(), 15u) << text;
  EXPECT_EQ(text.find(kTraitsWithoutVariationText), std::string::npos) << text;
  EXPECT_EQ(RankableTraitCount(K().View(), true, true), 4);
}

namespace {

// Eight OTUs of three types: q varies, C1 = 5 and C2 = 1 in every OTU; seven
// communities, one ecological variable (traitrank_constant_traits.py).
SessionData ConstantSideData() {
  SessionData d;
  const float q[] = {1, 4, 2, 8, 5, 7, 3, 6};
  for (float v : q) d.B.push_back({v, 5, 1});
  d.types = {3, 3, 3};
  d.labels = {"q", "C1", "C2"};
  d.partition = {1, 1, 2, 2, 2, 3, 3, 3};
  d.W = {{3, 7, 0, 1, 0, 2, 0, 5}, {0, 2, 9, 0, 4, 0, 1, 0}, {1, 0, 3, 3, 0, 6, 0, 2}, {5, 0, 0, 2, 7, 0, 3, 1},
         {0, 1, 1, 0, 0, 4, 9, 3}, {2, 6, 0, 0, 3, 1, 0, 7}, {0, 0, 4, 5, 1, 0, 2, 0}};
  d.E = {{1.5f}, {4}, {2.5f}, {7}, {3}, {6}, {5.5f}};
  d.envTypes = {3};
  return d;
}

SessionData Reversed(SessionData d) {
  std::reverse(d.B.begin(), d.B.end());
  std::reverse(d.partition.begin(), d.partition.end());
  for (auto& row : d.W) std::reverse(row.begin(), row.end());
  return d;
}

}  // namespace

namespace {

// The niche-conservation lines of criteria 14 and 15 ("ro(PT)=\tv\t..."):
// the fifteen values, and the labels between "Traits:" and "Group sizes:".
std::vector<Candidate> NicheLines(const std::string& text) {
  std::vector<Candidate> out;
  for (const std::string& line : Lines(text)) {
    if (line.rfind("ro(PT)=\t", 0) != 0) continue;
    const std::vector<std::string> f = Fields(line);
    Candidate c;
    std::size_t i = 0;
    for (; i + 1 < f.size() && !f[i].empty() && f[i].back() == '='; i += 2)
      c.values.push_back(Trim(f[i + 1]) == "NA" ? std::nan("") : std::atof(f[i + 1].c_str()));
    while (i < f.size() && f[i] != "Traits:") ++i;
    std::vector<std::string> labels;
    for (++i; i < f.size() && f[i] != "Group sizes:"; ++i) labels.push_back(f[i]);
    c.labels = LabelsFrom(labels, 0);
    out.push_back(c);
  }
  return out;
}

// Criterion 1 (Mantel, RV, Procrustes) or 14 and 15 (matrix correlations)
// on the data, fuzzy types, W at unit totals; the phylogeny of 14 and 15
// puts OTUs i and j of ConstantSideData at 0.1 (1 + (i + j) mod 5), the
// types as taxa (`reversed`: the data hold the OTUs in reverse order).
std::string RunOnX(const SessionData& d, int criterion, CorrelationMeasure measure, bool reversed) {
  Install(d, criterion == 1 ? 1 : 9);
  S().fuzzy = FuzzyMode::kBelonging;
  S().unitTotalsForDivergence = true;
  S().correlation = measure;
  if (criterion == 1) {
    EXPECT_TRUE(RunCriterion(1));
    return test_common::ReadWholeFile(S().resultFile);
  }
  S().criterion = criterion;
  Ranking& k = K();
  k.phylogenyType = PhylogenyMatrixType::kDissimilarities;
  k.F = OwnedMatrix<double>(k.nOTU, k.nOTU);
  const auto original = [&](int i) { return reversed ? k.nOTU - 1 - i : i; };
  for (int i = 0; i < k.nOTU; ++i)
    for (int j = 0; j < k.nOTU; ++j) k.F[i][j] = i == j ? 0 : 0.1 * (1 + (original(i) + original(j)) % 5);
  k.taxa = k.otuTypes;
  k.nTaxa = 3;
  S().fuzzyTaxa = true;
  S().resultFile = S().sessionName + PhylogenySuffix(criterion);
  ChRank_Phylogeny_x_Trait_Assembly();
  return test_common::ReadWholeFile(S().resultFile);
}

}  // namespace

// Fuzzy types and W at unit totals: a subset of C1 and C2 makes every OTU
// alike, U gives each the same row and X = W U is the same in every
// community up to rounding (traitrank_constant_traits.out), so every
// statistic on X is NA: criterion 1's r(XE) under Mantel, RV and
// Procrustes, and criteria 14 and 15's ro(PX), ro(XE) and the niche value
// they rank, in either order of the OTUs; none of these subsets is listed.
// The subsets with q keep their values, the same in both orders.
TEST(ConstantSide, NoStatisticOnAnXWithoutSpreadAndNoRank) {
  struct Row {
    int criterion;
    CorrelationMeasure measure;
  };
  const Row rows[] = {{1, CorrelationMeasure::kMantel},
                      {1, CorrelationMeasure::kRV},
                      {1, CorrelationMeasure::kProcrustes},
                      {14, CorrelationMeasure::kMantel},
                      {15, CorrelationMeasure::kMantel}};
  const std::set<std::string> withoutSpread = {"C1", "C2", "C1 C2"};
  for (const Row& row : rows) {
    std::map<std::string, std::vector<double>> first;
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(testing::Message() << "criterion " << row.criterion << " measure "
                                      << static_cast<int>(row.measure) << (reversed ? " reversed" : ""));
      test_common::TempFolder folder;
      const std::string text =
          RunOnX(reversed ? Reversed(ConstantSideData()) : ConstantSideData(), row.criterion, row.measure, reversed);
      const std::vector<Candidate> got = row.criterion == 1 ? Intermediate(text, 1) : NicheLines(text);
      ASSERT_EQ(got.size(), 7u) << text;
      // The values on X: r(XE); ro(PX), ro(XE) and the niche value ranked.
      const std::vector<std::size_t> onX =
          row.criterion == 1 ? std::vector<std::size_t>{0}
                             : std::vector<std::size_t>{1, 4, row.criterion == 14 ? 12u : 13u};
      for (const Candidate& c : got) {
        SCOPED_TRACE(c.labels);
        if (withoutSpread.count(c.labels)) {
          for (std::size_t i : onX) EXPECT_TRUE(std::isnan(c.values[i])) << i << " " << c.values[i];
          continue;
        }
        for (std::size_t i : onX) EXPECT_FALSE(std::isnan(c.values[i])) << i;
        if (!reversed) {
          first[c.labels] = c.values;
          continue;
        }
        ASSERT_EQ(c.values.size(), first[c.labels].size());
        for (std::size_t i : onX) EXPECT_NEAR(c.values[i], first[c.labels][i], 1e-5) << i;
      }
      for (const Candidate& c : PerSize(text)) EXPECT_EQ(withoutSpread.count(c.labels), 0u) << c.labels;
      if (row.criterion == 1) {
        for (const Candidate& c : TopList(text, "Trait subsets with maximum rank:"))
          EXPECT_EQ(withoutSpread.count(c.labels), 0u) << c.labels;
      } else {
        // The lines per size and the two lists ("value\tN groups\tlabels").
        bool inList = false;
        int listed = 0;
        for (const std::string& line : Lines(text)) {
          const std::vector<std::string> f = Fields(line);
          if (line.rfind("Ranking criterion values, groups and optimal subset", 0) == 0) {
            ASSERT_GE(f.size(), 4u);
            EXPECT_EQ(withoutSpread.count(LabelsFrom(f, 3)), 0u) << line;
          } else if (line.rfind("Trait subsets", 0) == 0) {
            inList = true;
          } else if (line.empty() || line.rfind("Elapsed", 0) == 0) {
            inList = false;
          } else if (inList && f.size() >= 3 && f[1].find(" groups") != std::string::npos) {
            ++listed;
            EXPECT_EQ(withoutSpread.count(LabelsFrom(f, 2)), 0u) << line;
          }
        }
        EXPECT_GT(listed, 0) << text;
      }
    }
  }
}

}  // namespace traitrank_constant_traits_test
