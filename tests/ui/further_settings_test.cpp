// The settings dialogs of the further community analyses on scripted
// answers: what each leaves in the session state, the options it lists (and
// so accepts), labels typed whole, and the texts that tell the user what
// happened.
#include "ui/further_settings.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "common/scripted_dialog.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"
#include "ui/settings_fixture.hpp"

namespace ui_further_settings_test {

using test_common::Count;
using test_common::DialogRun;
using test_common::Has;
using test_common::Script;

namespace {

// Copies n ints from a raw pointer into a vector, so one EXPECT_EQ can check a whole global array.
// The caller must make sure v holds at least n values.
std::vector<int> Row(const int* v, int n) { return std::vector<int>(v, v + n); }

// Every test starts from the session built by ui_test::SmallSession. folder_ keeps a session
// folder alive for the whole test, so the files the dialogs touch stay inside it.
class FurtherSettings : public ::testing::Test {
 protected:
  void SetUp() override { ui_test::SmallSession(); }
  session_test::SessionFolder folder_;
};

TEST_F(FurtherSettings, OrdinationPrintout) {
  // The answers y and n go to printOrdScores and printOrdCorrelations in that order. The full
  // prompt text is compared exactly.
  DialogRun r = Script("y\nn\n", [] { SettingsOrdOutput("PFTs"); });
  EXPECT_EQ(r.prompts, "\nPrintout:\n   - ordination scores y/n                  - correlation of scores and PFTs y/n  ");
  EXPECT_EQ(printOrdScores, 'y');
  EXPECT_EQ(printOrdCorrelations, 'n');
  // With fuzzy at 2 the correlation question is not asked. Only one answer is scripted, and the
  // sentinel 'x' must survive, which shows the flag is skipped and not overwritten.
  fuzzy = 2;
  printOrdCorrelations = 'x';
  r = Script("n\n", [] { SettingsOrdOutput("PFTs"); });
  EXPECT_FALSE(Has(r.prompts, "correlation"));
  EXPECT_EQ(printOrdCorrelations, 'x');
}

TEST_F(FurtherSettings, ClusterOfObjectsWithoutResemblancesIsRefusedOnStandardOutput) {
  struct Case {
    std::string answers;
    int hasN, hasC;
    const char* refusal;
    int level, selector, method;
  };
  // In a refused case the dialog returns normally after the message. Level, selector and method
  // then stay at -1. Clustering objects ("c") asks only for the method, so level and selector stay
  // -1 there too, and the invalid method 4 is asked again until 1 is given.
  const Case cases[] = {
      {"r\n", 0, 1, "Resemblance of communities not available", -1, -1, -1},
      {"c\n", 1, 0, "Resemblance of PFTs not available", -1, -1, -1},
      {"r\n2\n2\n3\n", 1, 0, nullptr, 2, 2, 3},  // level 2, partial resemblances, sum of squares
      {"c\n4\n1\n", 0, 1, nullptr, -1, -1, 1},   // 4 is not a method
  };
  for (const Case& c : cases) {
    hasNRese = c.hasN;
    hasCstRese = c.hasC;
    // Resetting all three before each case lets the checks tell a value set by the dialog from one
    // left by the previous case.
    whichLevelRel = reseTypeClus = clusMeth = -1;
    const DialogRun r = Script(c.answers, [] { SettingsVegCluster(); });
    EXPECT_EQ(r.code, 0) << c.answers << r.err;
    if (c.refusal) {
      // A refusal is the message followed by a BEL character on standard output, with no other
      // text.
      EXPECT_EQ(r.out, std::string(c.refusal) + "\a") << c.answers;
      EXPECT_FALSE(Has(r.prompts, "Clustering method"));
    } else {
      EXPECT_TRUE(Has(r.prompts, "\nClustering method:\n   1  single linkage (nearest neighbor) \n"));
    }
    EXPECT_EQ(whichLevelRel, c.level) << c.answers;
    EXPECT_EQ(reseTypeClus, c.selector) << c.answers;
    EXPECT_EQ(clusMeth, c.method) << c.answers;
  }
}

TEST_F(FurtherSettings, ProfileListsExactlyTheSourcesItAccepts) {
  struct Case {
    const char* what;
    int pool, probabilities;
    std::string answers;
    int roFrom;
    int menus;  // times the list of sources was shown
  };
  // Option 7 is listed only when poolCSTopt is 1, and option 8 only when hasProbN is 1. An
  // unlisted answer is refused and the list shown again, so menus counts the attempts. For
  // example, with polythetic types 7 is refused, then 6 is taken: roFrom 6, two menus.
  const Case cases[] = {
      {"partial offered", 1, 0, "7\n1\n1\n1\n", 7, 1},
      {"polythetic types: no partial", 2, 0, "7\n6\n1\n1\n", 6, 2},
      {"no probabilities", 1, 0, "8\n6\n1\n1\n1\n", 6, 2},
      {"probabilities", 1, 1, "8\n3\n1\n1\n", 8, 1},
  };
  for (const Case& c : cases) {
    poolCSTopt = c.pool;
    hasProbN = c.probabilities;
    const DialogRun r = Script(c.answers, [] { SettingsProfile(); });
    EXPECT_EQ(r.code, 0) << c.what << r.err;
    EXPECT_EQ(roFrom, c.roFrom) << c.what;
    EXPECT_EQ(Count(r.prompts, "Draw profile over 4 communities \n(assuming they conform a spatial or temporal "
                               "series) using: \n"),
              c.menus)
        << c.what;
    EXPECT_EQ(Has(r.prompts, "   7  partial resemblances\n"), c.pool == 1) << c.what;
    EXPECT_EQ(Has(r.prompts, "   8  nominal resemblances probabilities\n"), c.probabilities == 1) << c.what;
    // sqRoOpt stays 0 whatever source is chosen.
    EXPECT_EQ(sqRoOpt, 0);
  }
}

TEST_F(FurtherSettings, ProfileScalesFromTheDataOrTyped) {
  // Source 6, level 2, then 1 for both scales. whichScale records the vertical scale answer.
  DialogRun r = Script("6\n2\n1\n1\n", [] { SettingsProfile(); });
  EXPECT_EQ(whichLevelRel, 2);
  EXPECT_EQ(whichScale, 1);
  // No user bounds: the two largest finite doubles, the lower one negative.
  EXPECT_EQ(minRoFix, -1.7976931348623157e308);
  // These equal std::numeric_limits<double>::max() and lowest(), which mean no bound was typed.
  EXPECT_EQ(maxRoFix, 1.7976931348623157e308);
  EXPECT_EQ(rangeHorFix, 1.7976931348623157e308);
  EXPECT_TRUE(Has(r.prompts, "\nProfile's horizontal scale: \n   1  based on actual number of communities\n"));

  // User-specified vertical scale: -0.5 and 2.5 become the bounds. Horizontal option 2 then reads
  // the range 12.
  r = Script("6\n1\n2\n-0.5\n2.5\n2\n12\n", [] { SettingsProfile(); });
  EXPECT_EQ(whichScale, 2);
  EXPECT_EQ(minRoFix, -0.5);
  EXPECT_EQ(maxRoFix, 2.5);
  EXPECT_EQ(rangeHorFix, 12);

  optmain1 = 'E';  // from the environmental menu: no source, no level, no horizontal scale
  // Vertical scale 2 with bounds 1 and 3. roFrom is fixed at 10 and rangeHorFix keeps its no-bound
  // value.
  r = Script("2\n1\n3\n", [] { SettingsProfile(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(roFrom, 10);
  EXPECT_EQ(maxRoFix, 3);
  EXPECT_EQ(rangeHorFix, std::numeric_limits<double>::max());
  EXPECT_FALSE(Has(r.prompts, "horizontal"));

  // Asking the vertical scale alone and answering 1 resets minRoFix to lowest(), replacing the 1
  // left by the previous run.
  r = Script("1\n", [] { SettingsProfileScale(); });
  EXPECT_EQ(r.prompts, "\nProfile's vertical scale: \n   1  based on actual data\n   2  user specified\nType option no.: ");
  EXPECT_EQ(minRoFix, std::numeric_limits<double>::lowest());
}

TEST_F(FurtherSettings, HistogramPairsAreTwoDifferentWholeLabels) {
  poolCSTopt = 2;  // no level question
  doDistrib = 1;
  // plotA twice (same community) and plo (not a whole label) are each refused with an error. plotD
  // plotB is taken and stored as the pair 4, 2, after three prompts in all.
  DialogRun r = Script("plotA plotA\nplotA plo\nplotD plotB\n", [] { SettingsHistogram(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.prompts, "Will draw null frequency distribution histogram of nominal resemblances.\n"));
  EXPECT_EQ(ndFrom, 3);
  EXPECT_EQ(relPair[0], 4);
  EXPECT_EQ(relPair[1], 2);
  EXPECT_EQ(Count(r.prompts, "\nEnter labels of the pair of communities involved: "), 3);
  EXPECT_EQ(Count(r.err, "\nError!! Enter again. \n"), 2);

  doDistrib = 2;
  cohe = 1;
  // With doDistrib 2 and cohe 1 nothing is asked. The empty script is enough, and ndFrom becomes
  // 1.
  r = Script("", [] { SettingsHistogram(); });
  EXPECT_TRUE(Has(r.prompts, "histogram of SEF.\n"));
  EXPECT_EQ(ndFrom, 1);

  cohe = 3;
  whichPart = 1;  // groups N, S, East
  PointCurrentPartitions();
  // Option 2 picks one pairwise comparison. The labels S and East become the group numbers 2 and
  // 3.
  r = Script("2\nS East\n", [] { SettingsHistogram(); });
  EXPECT_TRUE(Has(r.prompts, "Draw histogram of SEF option 3 (divergence community groups) involving:\n"
                             "   1  the groups previously specified for evaluation\n"
                             "   2  one of the pairwise group comparisons\n"));
  EXPECT_EQ(ndFrom, 2);
  EXPECT_EQ(relPair[0], 2);
  EXPECT_EQ(relPair[1], 3);

  nGroups = 1;  // a single group has no pair to offer
  // With a single group, option 2 is refused with "Accepted input: 1" and the next answer, 1, is
  // taken.
  r = Script("2\n1\n", [] { SettingsHistogram(); });
  EXPECT_EQ(ndFrom, 1);
  EXPECT_TRUE(Has(r.err, "Accepted input: 1\n"));
}

TEST_F(FurtherSettings, ScatterScoresFromWhatExists) {
  struct Case {
    int aoc, scores;
    std::string answers;
    int scoreOpt;
  };
  // When only one score source exists (hasScores gives 1, hasAOCScor gives 2), scoreOpt follows it
  // without a question. Only when both exist is the question asked and answered.
  const Case cases[] = {{0, 1, "", 1}, {1, 0, "", 2}, {1, 1, "2\n", 2}, {1, 1, "1\n", 1}};
  for (const Case& c : cases) {
    hasAOCScor = c.aoc;
    hasScores = c.scores;
    const DialogRun r = Script(c.answers, [] { SettingsWhichScatter(); });
    EXPECT_EQ(scoreOpt, c.scoreOpt);
    EXPECT_EQ(Has(r.prompts, "\nUse scores generated by: \n"), !c.answers.empty());
  }
}

class Scatter : public FurtherSettings {
 protected:
  // rank holds one value per level. Level 1 gets 0, so only levels 2 and 3 have axes and appear in
  // the level list.
  void SetUp() override {
    FurtherSettings::SetUp();
    rank = OwnedVector<int>(3);
    rank[0] = 0;  // level 1 has no axes
    rank[1] = 2;
    rank[2] = 3;
    minRank = 2;
    scoreOpt = 1;
    nCstGroups = 2;
  }
  // One 0/1 inclusion flag per level, in level order.
  std::vector<int> Levels() const { return Row(whichLevel.get(), whichLevel.size()); }
};

TEST_F(Scatter, LevelsHoldOnlyZeroOrOne) {
  // Some levels: the answer 2 is not a level's flag (level 1 has no axes).
  DialogRun r = Script("1 2\n2\n1 0\n0\n1\n", [] { SettingsScatter(); });
  // The axes answer "1 2" is stored as whichAxis {0, 1}. The level flags typed for levels 2 and 3
  // give {0, 1, 0}, with level 1 held at 0.
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Row(whichAxis.get(), 2), (std::vector<int>{0, 1}));
  EXPECT_EQ(Levels(), (std::vector<int>{0, 1, 0}));
  EXPECT_TRUE(Has(r.prompts, "\nSelect levels:\n(enter 0 for exclusion or 1 for inclusion)\n2  3  \n"));
  EXPECT_EQ(whichSctLabels, 0);
  // whichGrScatter ends at INT_MAX here, where no group label was chosen.
  EXPECT_EQ(whichGrScatter, 2147483647);
  EXPECT_EQ(plotType, 1);

  // Axes 2 2 give {1, 1}. Taking all levels flags only the levels with axes, so level 1 stays 0.
  r = Script("2 2\n1\n1\n1\n", [] { SettingsScatter(); });  // all levels: those with axes
  EXPECT_EQ(Row(whichAxis.get(), 2), (std::vector<int>{1, 1}));
  EXPECT_EQ(Levels(), (std::vector<int>{0, 1, 1}));

  // Without a hierarchy no level question is asked, and only the first level is flagged.
  isHierarchical = 0;
  r = Script("1 2\n1\n1\n", [] { SettingsScatter(); });
  EXPECT_EQ(Levels(), (std::vector<int>{1, 0, 0}));
  EXPECT_FALSE(Has(r.prompts, "Hierarchical levels"));
}

TEST_F(Scatter, BiplotOfOneLevelWithUnequalSizes) {
  hasVegOrdiCorrel = 1;
  scatterHSize = 3;
  scatterVSize = 4;
  // The biplot option is listed only because hasVegOrdiCorrel is 1. The threshold ends at 0.4
  // although 1.5 is typed first.
  const DialogRun r = Script("1 2\n2\n0 1\n2\n1.5\n0.4\n0\n1\n", [] { SettingsScatter(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(plotType, 2);
  // biplotCorrThreshold is compared as a float, so an exact double comparison with 0.4 would fail.
  EXPECT_FLOAT_EQ(biplotCorrThreshold, 0.4f);
  EXPECT_TRUE(Has(r.prompts, "   2  biplot of communities (scores) and CSTs (correlations with axes)\n"));
  // Unequal sizes, 3 and 4, trigger this notice and both sizes are reset to 0.
  EXPECT_TRUE(Has(r.prompts, "\nScatter dimensions are not the same. Please set preferences accordingly. \n"
                             "Will use default sizes now.\n"));
  EXPECT_EQ(scatterHSize, 0);
  EXPECT_EQ(scatterVSize, 0);
}

TEST_F(Scatter, LabelsAreReadWhole) {
  // Environmental state of "soil" (4 characters), as a class; group "dry".
  DialogRun r = Script("1 2\n1\n3\nsoi\nsoil\n2\n2\ndr\ndry\n", [] { SettingsScatter(); });
  EXPECT_EQ(r.code, 0) << r.err;
  // soi and dr are refused as partial labels, which gives the two errors. soil is the second
  // variable (whichEnv 1) and dry the second group (whichGrScatter 1).
  EXPECT_EQ(whichSctLabels, 3);
  EXPECT_EQ(whichEnv, 1);
  EXPECT_EQ(howEnv, 2);
  EXPECT_TRUE(Has(r.prompts, "\nThe following environmental variables are available:  pH\tsoil\t"));
  EXPECT_TRUE(Has(r.prompts, "\nPrint soil state of the community:\n   1  as it is \n   2  as a class \n"));
  EXPECT_TRUE(Has(r.prompts, "\nCurrent partition: wet/dry\nGroup labels: wet\tdry\t"));
  EXPECT_EQ(whichGrScatter, 1);
  EXPECT_EQ(Count(r.err, "\nError!! Enter again. \n"), 2);

  // Trait "height" (6 characters); a state of 3 characters is refused, one of 1 gets a '0'.
  r = Script("1 2\n1\n4\nheight\nabc\nx\n1\n1\n", [] { SettingsScatter(); });
  EXPECT_EQ(r.code, 0) << r.err;
  // height is trait 0. abc is refused, so the state is asked twice, and the single character x is
  // padded to "0x".
  EXPECT_EQ(whichChar, 0);
  EXPECT_EQ(whichChState, "0x");
  EXPECT_EQ(Count(r.prompts, "\nEnter trait state: "), 2);
  r = Script("1 2\n1\n4\nseed\nAB\n1\n1\n", [] { SettingsScatter(); });
  // seed is trait 2, and a two-character state is kept as typed.
  EXPECT_EQ(whichChar, 2);
  EXPECT_EQ(whichChState, "AB");

  // PFT group "tall" (4 characters), or all groups.
  r = Script("1 2\n1\n5\n2\ntall\n1\n1\n", [] { SettingsScatter(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(whichSctLabels, 5);
  // The PFT group tall is stored as 2. Choosing 1 (all groups) in the next run stores 0.
  EXPECT_EQ(whichCstGr, 2);
  r = Script("1 2\n1\n5\n1\n2\n1\n", [] { SettingsScatter(); });
  EXPECT_EQ(whichCstGr, 0);
  EXPECT_EQ(howEnv, 2);
}

TEST_F(Scatter, LabelOptionsListedAreTheOnesAccepted) {
  nGroups = 1;
  nenv = 0;
  nCstGroups = 1;
  // With one community group, no environmental variables and one PFT group, options 2, 3 and 5 are
  // not listed. Each is refused and the menu shown again: four menus, then 1 is taken.
  const DialogRun r = Script("1 2\n1\n2\n3\n5\n1\n", [] { SettingsScatter(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(whichSctLabels, 1);
  EXPECT_EQ(Count(r.prompts, "\nLabels to use in the scatter: \n"), 4);
  EXPECT_FALSE(Has(r.prompts, "   2  community group labels\n"));
  EXPECT_FALSE(Has(r.prompts, "   3  environmental state\n"));
  EXPECT_FALSE(Has(r.prompts, "   5  performance"));
  EXPECT_FALSE(Has(r.prompts, "Releve groups"));

  scoreOpt = 2;  // concentration-analysis scores: labels 6, no question
  // With scoreOpt 2 only the axes answer is read. whichSctLabels becomes 6 without a label
  // question.
  const DialogRun aoc = Script("1 2\n", [] { SettingsScatter(); });
  EXPECT_EQ(whichSctLabels, 6);
  EXPECT_FALSE(Has(aoc.prompts, "Labels to use"));
}

TEST_F(FurtherSettings, EvaluationListsExactlyWhatItAccepts) {
  struct Case {
    const char* what;
    int nRese, env, scores, probabilities;
    std::string answers;
    int cohe, menus;
  };
  // menus counts the EVALUATION SETTINGS header, which is shown once per attempt. For example,
  // without resemblances 7 and 1 are refused and 6 is taken, so three menus.
  const Case cases[] = {
      // Without community resemblances only 6 is listed, 7 among the rest is refused.
      {"no resemblances", 0, 2, 1, 1, "7\n1\n6\n", 6, 3},
      {"no environment", 1, 0, 1, 0, "1\n2\n5\n4\n1\n", 4, 4},
      {"environment and scores", 1, 2, 1, 0, "5\n", 5, 1},
  };
  for (const Case& c : cases) {
    hasNRese = c.nRese;
    nenv = c.env;
    hasScores = c.scores;
    hasProbN = c.probabilities;
    // adjacentRelOpt is held at 1 in every case, so only the listed flags change between cases.
    adjacentRelOpt = 1;
    const DialogRun r = Script(c.answers, [] { SettingsEvaluation(); });
    EXPECT_EQ(r.code, 0) << c.what << r.err;
    EXPECT_EQ(cohe, c.cohe) << c.what;
    EXPECT_EQ(Count(r.prompts, "EVALUATION SETTINGS"), c.menus) << c.what;
    // Option 7 is listed only with both community resemblances and probabilities, and option 1
    // only with resemblances and at least one environmental variable.
    EXPECT_EQ(Has(r.prompts, "   7  group homogeneity\n"), c.nRese == 1 && c.probabilities == 1) << c.what;
    EXPECT_EQ(Has(r.prompts, "   1  congruence"), c.nRese == 1 && c.env > 0) << c.what;
  }
}

TEST_F(FurtherSettings, EvaluationAsksWhatTheFunctionNeeds) {
  hasProbN = 1;
  adjacentRelOpt = 1;
  // Divergence of groups: all groups, nearest neighbour, nominal resemblances.
  DialogRun r = Script("3\n1\n2\n1\n", [] { SettingsEvaluation(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(cohe, 3);
  // relSelect has one flag per community. Choosing all groups sets all four to 1.
  EXPECT_EQ(Row(relSelect.get(), 4), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(groupDissMeth, 2);
  EXPECT_EQ(reseTypeEv, 1);
  // Group homogeneity: level 2, probabilities.
  r = Script("7\n2\n3\n", [] { SettingsEvaluation(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(whichLevelRel, 2);
  EXPECT_EQ(reseTypeEv, 3);
  // Sharpness: no resemblance question.
  reseTypeEv = -1;
  r = Script("6\n", [] { SettingsEvaluation(); });
  EXPECT_EQ(reseTypeEv, -1);
}

TEST_F(FurtherSettings, SelectedGroupsAreAtLeastTwoAnsweredZeroOrOne) {
  whichPart = 1;  // N, S, East; communities in groups East, N, S, East
  PointCurrentPartitions();
  // 1 0 2: the third answer is wrong; 1 0 0 takes one group only; then 0 1 1.
  DialogRun r;
  r = Script("2\n1 0 2\n1 0 0\n0 1 1\n", [&] { EXPECT_EQ(SelectGroups(), 2); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Count(r.prompts, "\nSelect groups (0 for no, 1 for yes): \nN  S  East\n"), 3);
  EXPECT_EQ(Count(r.prompts, "\nError!! Reenter!!\n"), 2);
  // The flags are per community, in community order East, N, S, East. Group N is left out, so the
  // second flag is 0.
  EXPECT_EQ(Row(relSelect.get(), 4), (std::vector<int>{1, 0, 1, 1}));

  // Answer 1 takes every group: SelectGroups returns 3 and all communities are flagged.
  r = Script("1\n", [&] { EXPECT_EQ(SelectGroups(), 3); });
  EXPECT_EQ(Row(relSelect.get(), 4), (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(FurtherSettings, MacroGetsANewlineAfterEachPassOfMultiValueAnswers) {
  whichPart = 1;
  PointCurrentPartitions();
  TextOutput macro;
  // The macro needs both createMacro and outm set before the dialog runs. Each value of a
  // multi-value answer is written followed by two spaces, and a newline ends each line of values.
  const DialogRun r = Script("2\n1 2\n1 1 0\n", [&] {
    createMacro = true;
    outm = macro.fp();
    SelectGroups();
  });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(macro.Text(), "2\n1  2  \n1  1  0  \n");
}

TEST_F(FurtherSettings, ExportFormatAndComponentsPerLevel) {
  int format = 0;
  // The chosen format is both returned and written through the pointer. The answer 3 is not what
  // ends up stored.
  DialogRun r = Script("3\n2\n", [&] { EXPECT_EQ(SettingsExportData(&format), 2); });
  EXPECT_EQ(format, 2);
  EXPECT_TRUE(Has(r.prompts, "File format:\n   1  Tab separated community matrix for Tarvix\n"
                             "   2  Tab separated community matrix for Kepra5\nType option no.: "));

  nlev = 2;
  int counts[] = {2, 3};
  int components[] = {-1, -1};
  // One answer per level replaces the -1 sentinels: 2 for the first level, 0 for the second.
  r = Script("2\n0\n", [&] { SettingsCoherence(counts, components); });
  EXPECT_EQ(Row(components, 2), (std::vector<int>{2, 0}));
}

}  // namespace

}  // namespace ui_further_settings_test
