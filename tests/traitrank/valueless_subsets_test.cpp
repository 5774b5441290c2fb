// K where a statistic has no value: a side without variance (a trait equal in
// every OTU) is NA as in the functional analysis and never ranked; a size
// without any valued subset (a trait without any value, sizes beyond the
// traits that can enter, every value NA) says so in words; no start value
// of a comparison is printed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"
#include "traitrank/search.hpp"
#include "traitrank/session_fixture.hpp"

namespace traitrank_valueless_subsets_test {

namespace {

using namespace traitrank_test;

constexpr float kNoValue = -999;

// Fixture K with a fourth trait: z, binary, 0 in every OTU, or n,
// quantitative, without any value.
SessionData WithTrait(const char* label, int type, float value) {
  SessionData d = FixtureK();
  for (auto& row : d.B) row.push_back(value);
  d.types.push_back(type);
  d.labels.push_back(label);
  return d;
}

// Runs criterion 9, 10, 16 or 17 under the measure on the installed data.
std::string RunOnMeasure(int criterion, CorrelationMeasure measure) {
  S().correlation = measure;
  S().doubleAbsence = true;  // two OTUs both 0 in z are alike
  if (criterion == 16 || criterion == 17) {
    S().criterion = criterion;
    S().resultFile = S().sessionName + (criterion == 16 ? "ChRank_AlphaDivergence.txt" : "ChRank_roXE_TR.txt");
    ChRankAlphaBetaDivergence(criterion - 15);
  } else {
    EXPECT_TRUE(RunCriterion(criterion));
  }
  return test_common::ReadWholeFile(S().resultFile);
}

// The single-trait values of the intermediate lines by label: criteria 16
// and 17 "r(RE)=\tvalue\tTraits:\tlabels" (r(XE.TR)), the others as
// Intermediate reads them.
std::vector<Candidate> SingleTraitLines(const std::string& text, int criterion) {
  if (criterion != 16 && criterion != 17) return Intermediate(text, criterion);
  std::vector<Candidate> out;
  for (const std::string& line : Lines(text)) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() < 4 || f[0] != (criterion == 16 ? "r(RE)=" : "r(XE.TR)=") || f[2] != "Traits:") continue;
    const std::string v = Trim(f[1]);
    out.push_back({{v == "NA" ? std::nan("") : std::atof(v.c_str())}, LabelsFrom(f, 3)});
  }
  return out;
}

const Candidate* Find(const std::vector<Candidate>& lines, const std::string& labels) {
  for (const Candidate& c : lines)
    if (c.labels == labels) return &c;
  return nullptr;
}

void ExpectNoStartValue(const std::string& text) {
  for (const char* sentinel : {"e+308", "1.79769"}) EXPECT_EQ(text.find(sentinel), std::string::npos) << sentinel;
}

}  // namespace

// z is the same in every OTU: T and R (every OTU alike, Rao entropy 0 in
// every community) do not vary, so r(RE), and criterion 9's r(TE) and
// r(XT) are NA, as in the functional analysis; a T without a varying trait
// tells nothing, so criterion 9's r(XE.T) and criterion 17's r(XE.TR) are
// NA too (r(XE) keeps its value), also where z is a quantitative 5.
// Criterion 10, on T alone, leaves z out of its subsets (the file names
// it). Every other single trait keeps a value. {z} heads no list of
// criteria 9, 10 and 16.
TEST(ValuelessSubsets, SideWithoutVarianceIsNotAvailable) {
  struct Case {
    int criterion;
    CorrelationMeasure measure;
    int type = 1;
    float value = 0;
  };
  const Case cases[] = {{10, CorrelationMeasure::kMantel},     {10, CorrelationMeasure::kRV},
                        {10, CorrelationMeasure::kProcrustes}, {16, CorrelationMeasure::kMantel},
                        {16, CorrelationMeasure::kRV},         {9, CorrelationMeasure::kMantel},
                        {9, CorrelationMeasure::kMantel, 3, 5}, {17, CorrelationMeasure::kMantel, 3, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.criterion) + " measure " + std::to_string(static_cast<int>(c.measure)) +
                 " type " + std::to_string(c.type));
    test_common::TempFolder folder;
    Install(WithTrait("z", c.type, c.value), c.criterion >= 16 ? 9 : c.criterion);
    S().minTraits = S().maxTraits = 1;
    // Criterion 9's r(XE) of z has a value, where criterion 17's r(XE.TR) has none.
    double rXE = std::nan("");
    if (c.criterion == 17) {
      const std::vector<Candidate> lines9 = SingleTraitLines(RunOnMeasure(9, c.measure), 9);
      const Candidate* z9 = Find(lines9, "z");
      ASSERT_NE(z9, nullptr);
      rXE = z9->values[1];
      ASSERT_FALSE(std::isnan(rXE));
    }
    const std::string text = RunOnMeasure(c.criterion, c.measure);
    const std::vector<Candidate> lines = SingleTraitLines(text, c.criterion);
    const Candidate* z = Find(lines, "z");
    if (c.criterion == 10) {
      EXPECT_EQ(z, nullptr) << text;
      EXPECT_NE(text.find(std::string(kTraitsWithoutVariationText) + " z\n"), std::string::npos) << text;
    } else if (c.criterion == 9) {
      ASSERT_NE(z, nullptr) << text;
      ASSERT_EQ(z->values.size(), 4u);
      EXPECT_TRUE(std::isnan(z->values[0])) << "ro(TE)";
      EXPECT_TRUE(std::isnan(z->values[2])) << "ro(XT)";
      EXPECT_FALSE(std::isnan(z->values[1]));
      EXPECT_TRUE(std::isnan(z->values[3])) << "r(XE.T)";
    } else if (c.criterion == 17) {
      ASSERT_NE(z, nullptr) << text;
      EXPECT_TRUE(std::isnan(z->values.back())) << "r(XE.TR)";
    } else {
      ASSERT_NE(z, nullptr) << text;
      EXPECT_TRUE(std::isnan(z->values.back())) << text;
    }
    for (const char* other : {"q1", "q2"}) {
      const Candidate* o = Find(lines, other);
      ASSERT_NE(o, nullptr) << other;
      EXPECT_FALSE(std::isnan(o->values.back())) << other;
    }
    const std::vector<Candidate> sizes = PerSize(text);
    ASSERT_FALSE(sizes.empty());
    if (c.criterion != 17) {
      EXPECT_NE(sizes[0].labels, "z");
    }
    ExpectNoStartValue(text);
  }
}

// n has no value for any OTU: it enters no subset, so a size beyond the
// traits that can enter (3; 2 for criterion 10 when b is nominal, which T
// leaves out) has no subset, and both its line and its row of the table per
// size say so; with only such a size asked, the file says so too.
TEST(ValuelessSubsets, SizeBeyondTheTraitsThatCanEnterSaysSo) {
  struct Case {
    int criterion, minSize, firstEmpty;
    bool nominalB;
  };
  for (const Case& c : {Case{10, 1, 4, false}, Case{10, 1, 3, true}, Case{16, 1, 4, false}, Case{9, 1, 4, false},
                        Case{16, 4, 4, false}, Case{10, 4, 4, true}}) {
    SCOPED_TRACE(std::to_string(c.criterion) + " from " + std::to_string(c.minSize) + (c.nominalB ? " b nominal" : ""));
    test_common::TempFolder folder;
    SessionData d = WithTrait("n", 3, kNoValue);
    if (c.nominalB) d.types[1] = 2;
    Install(d, c.criterion == 16 ? 9 : c.criterion);
    S().minTraits = c.minSize;
    S().maxTraits = 4;
    const std::string text = RunOnMeasure(c.criterion, CorrelationMeasure::kMantel);
    EXPECT_NE(text.find("Traits without any value left out of the subsets: n"), std::string::npos);
    for (int k = std::max(c.minSize, c.firstEmpty); k <= 4; ++k) {
      const std::string sentence = "\nNo subset with " + std::to_string(k) + " traits has a value.\n";
      const std::size_t first = text.find(sentence);
      ASSERT_NE(first, std::string::npos) << sentence << text;
      EXPECT_NE(text.find(sentence, first + 1), std::string::npos) << "the table per size too";
    }
    for (int k = c.minSize; k < c.firstEmpty; ++k)
      EXPECT_EQ(text.find("No subset with " + std::to_string(k) + " trait"), std::string::npos) << k;
    EXPECT_EQ(text.find("\tnone"), std::string::npos);
    ExpectNoStartValue(text);
  }
}

// Three communities give 3 pairs, fewer than a partial Mantel correlation
// needs: every value of criterion 9 (compared by magnitude from 0) is NA, so
// no size has a valued subset, and none prints the start value 0 as its best.
TEST(ValuelessSubsets, EverySubsetNotAvailableLeavesTheSizeWithoutValue) {
  test_common::TempFolder folder;
  Install(FixtureTwoPairs(), 9);
  const std::string text = RunOnMeasure(9, CorrelationMeasure::kMantel);
  for (const Candidate& c : Intermediate(text, 9)) EXPECT_TRUE(std::isnan(c.values[3])) << c.labels;
  EXPECT_NE(text.find("\nNo subset with 1 trait has a value.\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nNo subset with 2 traits has a value.\n"), std::string::npos);
  EXPECT_EQ(text.find("none"), std::string::npos);
  EXPECT_TRUE(TopList(text, "Trait subsets with maximum partial Mantel correlation").empty());
  ExpectNoStartValue(text);
}

// E is the community means of q1 (fixture K's W: 15/4, 21/5, 41/6, 43/6),
// so r(TE) of q1 is 1 and r(XE.T) is 0: criterion 9 compares magnitudes
// from 0, so q1 has a value but none above the start, and the size says
// that no subset has a value above 0 (not that none has a value).
TEST(ValuelessSubsets, ASizeWhoseOnlyValueIsZeroSaysNoneIsAboveZero) {
  SessionData d = FixtureK();
  for (auto& row : d.B) row = {row[0]};
  d.types = {3};
  d.labels = {"q1"};
  d.E = {{15.0f / 4}, {21.0f / 5}, {41.0f / 6}, {43.0f / 6}};
  d.envTypes = {3};
  test_common::TempFolder folder;
  Install(d, 9);
  const std::string text = RunOnMeasure(9, CorrelationMeasure::kMantel);
  const std::vector<Candidate> lines = Intermediate(text, 9);
  ASSERT_EQ(lines.size(), 1u) << text;
  EXPECT_NEAR(lines[0].values[0], 1, 1e-6) << "r(TE)";
  EXPECT_EQ(lines[0].values[3], 0.0) << "r(XE.T)";
  const std::string sentence = "\nNo subset with 1 trait has a value above 0.\n";
  const std::size_t first = text.find(sentence);
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find(sentence, first + 1), std::string::npos) << "the table per size too";
  EXPECT_EQ(text.find("has a value.\n"), std::string::npos);
  ExpectNoStartValue(text);
}

// The search's sizes are bounded by the traits it can value: the dialog
// asks up to RankableTraitCount, which counts neither a trait without any
// value nor, for the criteria on T alone, a nominal one; with weightedOnly
// only the traits of positive weight.
TEST(ValuelessSubsets, RankableTraitsLeaveOutTraitsWithoutAnyValue) {
  SessionData d = WithTrait("n", 3, kNoValue);
  d.types[1] = 2;  // b nominal
  Install(d, 10);
  EXPECT_EQ(RankableTraitCount(K().View(), false, true), 3);
  EXPECT_EQ(RankableTraitCount(K().View(), true, true), 2);
  K().weights[0] = 0;
  EXPECT_EQ(RankableTraitCount(K().View(), false, true), 2);
  EXPECT_EQ(RankableTraitCount(K().View(), false, false), 3);
  Install(FixtureK(), 10);
  EXPECT_EQ(RankableTraitCount(K().View(), false, true), 3);
}

namespace {

// 16 communities x 36 OTUs (a fixed linear congruential draw): the nominal
// trait nom, q3 missing in OTUs 1 to 10 (communities 1 to 3 hold only
// those), qc = 5 in every OTU; OTUs as types, one ecological variable.
SessionData ConstantTraitSession() {
  unsigned state = 12345;
  const auto next = [&](int m) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<unsigned>(m));
  };
  SessionData d;
  for (int k = 0; k < 36; ++k) {
    d.B.push_back({static_cast<float>(1 + next(3)), k < 10 ? kNoValue : static_cast<float>(next(50)) / 4, 5});
    d.partition.push_back(k + 1);
  }
  d.W.assign(16, std::vector<float>(36, 0));
  for (int c = 0; c < 16; ++c) {
    for (int s = 0; s < 6; ++s) {
      const int k = c < 3 ? next(10) : next(36);
      d.W[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)] += static_cast<float>(1 + next(5));
    }
    d.E.push_back({static_cast<float>(next(100)) / 10});
  }
  d.types = {2, 3, 3};
  d.labels = {"nom", "q3", "qc"};
  d.envTypes = {3};
  return d;
}

// What a row of the lists prints after `labels` (the counts), "" without
// any such row.
std::string CountsAfterLabels(const std::string& text, const std::string& labels) {
  for (const std::string& line : Lines(text)) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() < 3 || LabelsFrom(f, 1) != labels) continue;
    for (std::size_t i = 1; i < f.size(); ++i)
      if (f[i].find(" left out") != std::string::npos) return f[i];
  }
  return "";
}

}  // namespace

// qc is the same in every OTU that has it: no information. Adding it to a
// subset changes no value of criteria 9 and 10, and no count after the
// labels in the lists of criterion 9 (communities 1 to 3, without q3, have
// no value of T: 3 of 16, or the 42 of 120 pairs with them), under each
// measure; with the types crisp, nothing else depends on qc. Criterion 10,
// on T alone, draws its subsets from the traits that enter T and vary: nom
// and qc enter none, q3 is the only T.
TEST(ValuelessSubsets, ATraitWithoutVariationChangesNoValue) {
  struct Pair {
    const char* without;
    const char* with;
  };
  for (int criterion : {9, 10}) {
    for (CorrelationMeasure measure :
         {CorrelationMeasure::kMantel, CorrelationMeasure::kRV, CorrelationMeasure::kProcrustes}) {
      SCOPED_TRACE(std::to_string(criterion) + " measure " + std::to_string(static_cast<int>(measure)));
      test_common::TempFolder folder;
      Install(ConstantTraitSession(), criterion);
      S().fuzzy = FuzzyMode::kCrisp;
      const std::string text = RunOnMeasure(criterion, measure);
      const std::vector<Candidate> lines = Intermediate(text, criterion);
      if (criterion == 10) {
        ASSERT_EQ(lines.size(), 1u) << text;
        EXPECT_EQ(lines[0].labels, "q3");
        continue;
      }
      for (const Pair& p : {Pair{"nom q3", "nom q3 qc"}}) {
        SCOPED_TRACE(p.with);
        const Candidate* without = Find(lines, p.without);
        const Candidate* with = Find(lines, p.with);
        ASSERT_NE(without, nullptr) << text;
        ASSERT_NE(with, nullptr) << text;
        ASSERT_EQ(with->values.size(), without->values.size());
        for (std::size_t v = 0; v < with->values.size(); ++v) {
          if (std::isnan(without->values[v])) EXPECT_TRUE(std::isnan(with->values[v])) << v;
          else EXPECT_NEAR(with->values[v], without->values[v], 1e-9) << v;
        }
        const std::string counts = CountsAfterLabels(text, p.without);
        EXPECT_EQ(counts, measure == CorrelationMeasure::kMantel
                              ? "Pairs of communities without a trait of T in common, left out of the statistics "
                                "on DT: 42 of 120"
                              : "Communities without a value of T, left out of the statistics on T: 3 of 16")
            << text;
        EXPECT_EQ(CountsAfterLabels(text, p.with), counts) << text;
      }
    }
  }
}

}  // namespace traitrank_valueless_subsets_test
