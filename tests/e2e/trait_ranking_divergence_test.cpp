// Ranking traits (V then K) by the alpha and beta divergence, dark diversity
// and smoothed-composition criteria 16 to 24, end to end on fixture K: every
// value against R (tests/reference/traitrank_fixture_k_divergence.R), the
// layout against golden files (tests/e2e/trait_ranking/, the date-and-time
// and elapsed-time lines masked), and the refusal of criterion 24 when the
// types pool OTUs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cmath>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"
#include "e2e/example_session.hpp"
#include "e2e/run_binary.hpp"
#include "traitrank/fixture_k_divergence_reference.hpp"
#include "e2e/trait_ranking_files.hpp"
#include "traitrank/result_text.hpp"

namespace e2e_trait_ranking_divergence_test {

namespace {

using trait_ranking_e2e::Golden;
using trait_ranking_e2e::ImportFixtureK;
using trait_ranking_e2e::Masked;

namespace fs = std::filesystem;

const fs::path kSource(VELDRA_SOURCE_DIR);

const char* Suffix(int criterion) {
  switch (criterion) {
    case 16: return "ChRank_AlphaDivergence.txt";
    case 17: return "ChRank_BetaDivergence.txt";
    case 18: return "ChRank_roXZ.txt";
    case 19: return "ChRank_roTZ.txt";
    case 20: return "ChRank_roXZ_T.txt";
    case 21: return "ChRank_roXY.txt";
    case 22: return "ChRank_roTY.txt";
    case 23: return "ChRank_roXY_T.txt";
    default: return "ChRank_DarkDiversity.txt";
  }
}

const char* ValueName(int criterion) {
  switch (criterion) {
    case 16: return "r(RE)";
    case 17: return "r(XE.TR)";
    case 18: return "r(XZ)";
    case 19: return "r(TZ)";
    case 20: return "r(XZ.T)";
    case 21: return "r(XY)";
    case 22: return "r(TY)";
    case 23: return "r(XY.T)";
    default: return "r(SE)";
  }
}

// The answers of K up to the types' questions: the criterion, the types typed
// on the keyboard, fuzzy belonging, Mantel and (except for 16) the Euclidean
// distance between communities, all traits, W as it is.
std::string SettingsAnswers(int criterion, const std::string& types, int fuzzy = 1, int measure = 1) {
  std::string a = std::to_string(criterion) + "\nk\n" + types + "\n" + std::to_string(fuzzy) + "\n" +
                  std::to_string(measure) + "\n";
  if (criterion != 16 && measure == 1) a += "6\n";
  return a + "1\nn\n";
}

// Runs K with the settings answers, then the size bounds and whether to print
// the intermediate lines; returns the result file ("" when there is none).
std::string RunRanking(const e2e::Session& s, int criterion, const std::string& settings, int minSize, int maxSize,
                       char intermediate) {
  const e2e::RunResult r = s.Run("O\nfixK\nV\nK\n" + settings + std::to_string(minSize) + "\n" +
                                 std::to_string(maxSize) + "\n" + intermediate + "\n\nC\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string file = std::string("fixK") + Suffix(criterion);
  EXPECT_NE(r.out.find("\n\nResults on file " + file + "\n"), std::string::npos) << r.out;
  return s.Exists(file) ? s.Read(file) : std::string();
}

// The intermediate lines "name=\tvalue\tTraits:\tlabels".
std::vector<traitrank_test::Candidate> ValueLines(const std::string& text, const std::string& name) {
  std::vector<traitrank_test::Candidate> out;
  for (const std::string& line : traitrank_test::Lines(text)) {
    const std::vector<std::string> f = traitrank_test::Fields(line);
    if (f.size() < 4 || f[0] != name + "=" || f[2] != "Traits:") continue;
    out.push_back({{std::atof(f[1].c_str())}, traitrank_test::LabelsFrom(f, 3)});
  }
  return out;
}

TEST(TraitRankingDivergence, FixtureKThroughTheDialogMatchesRAndTheGoldenFiles) {
  e2e::Session s;
  ImportFixtureK(s);
  for (int c = 0; c < 9; ++c) {
    const int criterion = traitrank_test::kDivergenceCriteria[c];
    SCOPED_TRACE(criterion);
    const std::string types = criterion == 24 ? "1 2 3 4 5" : "1 1 2 2 3";
    const std::string text = RunRanking(s, criterion, SettingsAnswers(criterion, types), 1, 3, 'y');
    const std::vector<traitrank_test::Candidate> got = ValueLines(text, ValueName(criterion));
    ASSERT_EQ(got.size(), 7u);
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(got[i].labels, traitrank_test::kDivergenceSubsets[i]);
      EXPECT_NEAR(got[i].values[0], traitrank_test::kDivergenceValues[i][c], 2e-5);
    }
    const std::string golden = "fixK_criterion" + std::to_string(criterion) + ".txt";
    EXPECT_EQ(Masked(text), Golden(golden));
  }
}

TEST(TraitRankingDivergence, ProcrustesAndRvOfAllThreeTraits) {
  struct Case {
    int criterion, measure;
    double expected;
  };
  // 17, 20, 22 and 23 (T): community_means_fixture_k.py. r(XE.TR) partials
  // out T and R: over the 4 communities, fewer than the 5 it needs, it is
  // NA (no longer 0.839011 and 0.921214).
  const double na = std::nan("");
  const Case cases[] = {{16, 3, 0.113903}, {16, 2, 0.328198}, {17, 3, na}, {17, 2, na},
                        {18, 3, 0.908722}, {20, 2, 0.795721}, {22, 3, 0.849126}, {23, 2, 0.802684},
                        {24, 3, 0.090774}, {24, 2, 0.292988}};
  e2e::Session s;
  ImportFixtureK(s);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.criterion << " / " << c.measure);
    const std::string types = c.criterion == 24 ? "1 2 3 4 5" : "1 1 2 2 3";
    const std::string text = RunRanking(s, c.criterion, SettingsAnswers(c.criterion, types, 1, c.measure), 3, 3, 'y');
    const std::vector<traitrank_test::Candidate> got = ValueLines(text, ValueName(c.criterion));
    ASSERT_EQ(got.size(), 1u);
    if (std::isnan(c.expected)) EXPECT_NE(text.find(std::string(ValueName(c.criterion)) + "=\tNA\t"), std::string::npos);
    else EXPECT_NEAR(got[0].values[0], c.expected, 2e-5);
    EXPECT_NE(text.find("(number of predictors = n/f): 2\n"), std::string::npos);
  }
}

TEST(TraitRankingDivergence, CrispTypesAndTheStructuresFileLeaveTheResults) {
  e2e::Session s;
  ImportFixtureK(s);
  // Crisp belonging, every OTU its own type: X = W, S = 0, r(SE) = 0.
  const std::string crisp = RunRanking(s, 24, SettingsAnswers(24, "1 2 3 4 5", 0), 1, 3, 'y');
  const std::vector<traitrank_test::Candidate> zero = ValueLines(crisp, "r(SE)");
  ASSERT_EQ(zero.size(), 7u);
  for (const auto& c : zero) EXPECT_EQ(c.values[0], 0.0);
  // The preference file with saveStruct y (its 16th line): the same result.
  for (int criterion : {17, 21, 24}) {
    SCOPED_TRACE(criterion);
    const std::string types = criterion == 24 ? "1 2 3 4 5" : "1 1 2 2 3";
    std::filesystem::remove(s.dir() / "VELDRA.prf");  // default preferences: saveStruct n
    const std::string plain = Masked(RunRanking(s, criterion, SettingsAnswers(criterion, types), 1, 3, 'n'));
    EXPECT_TRUE(ValueLines(plain, ValueName(criterion)).empty());
    s.Write("VELDRA.prf",
            "18Nov2016\n0\n0.000000\n0.000000\n0\n0.000000\n0.000000\n1\nn\n0\n0.000000\n0.000000\n6\n2147483647\n"
            "6\ny\nn\nn\n1\n1\n0\n1\n2\n1\n0\n0\ntime\n");
    const std::string structures = Masked(RunRanking(s, criterion, SettingsAnswers(criterion, types), 1, 3, 'n'));
    EXPECT_EQ(structures, plain);
    ASSERT_TRUE(s.Exists("fixKStr.txt"));
    EXPECT_NE(s.Read("fixKStr.txt").find("Group sizes:\t"), std::string::npos);
    std::filesystem::remove(s.dir() / "fixKStr.txt");
  }
}

TEST(TraitRankingDivergence, DarkDiversityIsRefusedWhenTypesPoolOtus) {
  e2e::Session s;
  ImportFixtureK(s);
  // No subset sizes, no result file, no key: the community menu again.
  const e2e::RunResult r = s.Run("O\nfixK\nV\nK\n" + SettingsAnswers(24, "1 1 2 2 3") + "C\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::size_t refusal =
      r.out.find("\nCriterion 24 (dark diversity) needs every OTU as its own type: 3 types for 5 OTUs.\n");
  ASSERT_NE(refusal, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Minimum number of traits", refusal), std::string::npos);
  EXPECT_EQ(r.out.find("Results on file"), std::string::npos);
  EXPECT_FALSE(s.Exists("fixKChRank_DarkDiversity.txt"));
  // Every OTU its own type: accepted.
  const e2e::RunResult ok = s.Run("O\nfixK\nV\nK\n" + SettingsAnswers(24, "1 2 3 4 5") + "3\n3\nn\n\nC\nC\nX\n");
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out.find("needs every OTU"), std::string::npos);
  EXPECT_NE(ok.out.find("Results on file fixKChRank_DarkDiversity.txt"), std::string::npos);
  ASSERT_TRUE(s.Exists("fixKChRank_DarkDiversity.txt"));
  EXPECT_NE(s.Read("fixKChRank_DarkDiversity.txt").find("with 3 traits: \t-0.268676   \t5 groups\tq1\tb \tq2\t\n"),
            std::string::npos);
}

}  // namespace

// The example data (12 species, 5 traits with gaps, 8 plots, 3 variables),
// the species as types, through criteria 16 to 24 under each
// congruence measure: each search ends with its result file, a best subset
// for every size of its traits and no "nan".
TEST(TraitRankingDivergence, ExamplesRunEveryCriterionUnderEveryMeasure) {
  e2e::Session s;
  e2e::ImportExamples(s);
  for (int measure = 1; measure <= 3; ++measure) {
    for (int c = 0; c < 9; ++c) {
      const int criterion = traitrank_test::kDivergenceCriteria[c];
      SCOPED_TRACE(std::to_string(criterion) + " under measure " + std::to_string(measure));
      // Types by species (12 species, one OTU each), then the keyboard answers.
      std::string settings = SettingsAnswers(criterion, "", 1, measure);
      settings.replace(settings.find("\nk\n\n"), 4, "\ny\n");
      // r(TZ) and r(TY) depend on T alone: their subsets leave out the
      // nominal GrowthForm, and the sizes are asked up to the four other traits.
      const bool averagesOnly = criterion == 19 || criterion == 22;
      const e2e::RunResult r =
          s.Run("O\ngrassland\nV\nK\n" + settings + (averagesOnly ? "1\n4\n" : "1\n5\n") + "n\n\nC\nC\nX\n");
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string file = std::string("grassland") + Suffix(criterion);
      EXPECT_NE(r.out.find("\n\nResults on file " + file + "\n"), std::string::npos) << r.out;
      ASSERT_TRUE(s.Exists(file));
      const std::string text = s.Read(file);
      // The file names GrowthForm as left out of T.
      for (int k = 1; k <= 5; ++k) {
        const std::string line =
            "Ranking criterion value, groups and optimal subset with " + std::to_string(k) + " traits: \t";
        EXPECT_EQ(text.find(line) != std::string::npos, k <= 4 || !averagesOnly) << k;
      }
      EXPECT_EQ(text.find("\nNominal traits left out of T: GrowthForm\n") != std::string::npos, averagesOnly);
      EXPECT_EQ(text.find("none\n"), std::string::npos);
      EXPECT_EQ(text.find("nan"), std::string::npos);
    }
  }
}

// Few communities and a side that its controls explain: the example data,
// crisp types by Clonality (X, the shares of the two types, is a function of
// T's mean of Clonality), W at unit totals. With 8 plots the limit on the
// components of a partial, trunc(6 / 2) = 3, cuts those of T and R
// together, which leave some of X. With SLA, Clonality and Flowering, T
// alone explains X (criterion 17 gave 0.539395 under RV and 0.729386 under
// Procrustes, and ranked it first); with Height too, T's 4 traits span X
// though their 3 components do not (H printed r(XE.T) = 0.950762 under RV
// and 0.94109 under Procrustes, r(XE.TR) 0.52197 and 0.719974, and K ranked
// those values first). H prints r(XE.T) = 0 and r(XE.TR) = 0 with P 1, and
// K's criteria 9 and 17 give that 0 on the same subset.
TEST(TraitRankingDivergence, ASideOneControlExplainsAmongFewCommunitiesIsZeroInHAndK) {
  e2e::Session s;
  e2e::ImportExamples(s);
  const std::string types = "n\nk\n1 1 1 1 2 2 1 2 2 1 2 1\n0\n";  // crisp, by Clonality
  struct Selection {
    std::string traitsH, traitsK, labels;  // W at unit totals
    int traits;
  };
  const Selection selections[] = {
      {"2\n1 0 0 1 1\ny\n", "2\n1\n0\n0\n1\n1\ny\n", "SLA Clonality Flowering", 3},
      {"2\n1 1 0 1 1\ny\n", "2\n1\n1\n0\n1\n1\ny\n", "SLA Height Clonality Flowering", 4}};
  for (const Selection& selection : selections) {
    SCOPED_TRACE(selection.labels);
    const std::size_t subsets = (1u << selection.traits) - 1;
    for (int measure : {3, 2}) {
      SCOPED_TRACE(measure == 3 ? "RV" : "Procrustes");
      const std::string m = std::to_string(measure) + "\n";
      std::filesystem::remove(s.dir() / "grasslandPrinda.txt");
      e2e::RunResult r =
          s.Run("O\ngrassland\nV\nH\n" + types + "99\n0\n2\n7\n" + m + selection.traitsH + "n\n\nC\nC\nX\n");
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string report = s.Read("grasslandPrinda.txt");
      for (const char* line : {"\nTDAP: r(XE.T)=\t0\tP=\t1\n", "\nBeta divergence: r(XE.TR)=\t0\tP=\t1\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line;
      for (int criterion : {9, 17}) {
        SCOPED_TRACE(criterion);
        r = s.Run("O\ngrassland\nV\nK\n" + std::to_string(criterion) + "\n" + types + m + selection.traitsK + "1\n" +
                  std::to_string(selection.traits) + "\ny\n\nC\nC\nX\n");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string file = criterion == 9 ? "grasslandChRank_TDAP.txt" : "grasslandChRank_BetaDivergence.txt";
        ASSERT_TRUE(s.Exists(file));
        const std::string text = s.Read(file);
        const std::vector<traitrank_test::Candidate> got =
            criterion == 9 ? traitrank_test::Intermediate(text, 9) : ValueLines(text, "r(XE.TR)");
        ASSERT_EQ(got.size(), subsets);
        EXPECT_EQ(got.back().labels, selection.labels);
        EXPECT_EQ(got.back().values.back(), 0.0);
        const std::vector<traitrank_test::Candidate> sizes = traitrank_test::PerSize(text);
        ASSERT_EQ(sizes.size(), static_cast<std::size_t>(selection.traits));
        EXPECT_EQ(sizes.back().values.front(), 0.0);
      }
    }
  }
}

// Without ecosystem variables the criteria on the smoothed compositions
// (18 to 23) run and find what they find with them; 16, which needs E, is
// not accepted and the criterion is asked again.
TEST(TraitRankingDivergence, WithoutEcosystemVariablesSmoothedCriteriaRunAndSixteenIsAskedAgain) {
  e2e::Session withE, withoutE;
  ImportFixtureK(withE);
  ImportFixtureK(withoutE, "fixK", false, "q1 b q2", false);
  for (int criterion = 18; criterion <= 23; ++criterion) {
    SCOPED_TRACE(criterion);
    const std::string settings = SettingsAnswers(criterion, "1 1 2 2 3");
    const std::vector<traitrank_test::Candidate> expected = traitrank_test::PerSize(
        RunRanking(withE, criterion, settings, 1, 3, 'n'));
    const std::vector<traitrank_test::Candidate> got = traitrank_test::PerSize(
        RunRanking(withoutE, criterion, settings, 1, 3, 'n'));
    ASSERT_EQ(got.size(), 3u);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].labels, expected[k].labels);
      EXPECT_EQ(got[k].values, expected[k].values);
    }
  }
  const e2e::RunResult r =
      withoutE.Run("O\nfixK\nV\nK\n16\n" + SettingsAnswers(18, "1 1 2 2 3") + "1\n3\nn\n\nC\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::size_t asked = 0;
  for (std::size_t at = r.out.find("Trait ranking criterion maximized:"); at != std::string::npos;
       at = r.out.find("Trait ranking criterion maximized:", at + 1))
    ++asked;
  EXPECT_EQ(asked, 2u);
  EXPECT_FALSE(withoutE.Exists("fixKChRank_AlphaDivergence.txt"));
  EXPECT_NE(r.out.find("Results on file fixKChRank_roXZ.txt"), std::string::npos);
}

}  // namespace e2e_trait_ranking_divergence_test
