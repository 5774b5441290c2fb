/*
 * Holds the settings dialogs asked before the community and environmental analyses; each writes
 * its answers straight into session globals read later by the analysis. Menus that list an option
 * only when its data exist still accept every number through AskOptionNumber, so they loop until
 * the choice is one that was listed. Label questions read a whole word, echo it to the macro file
 * when echoing is on and ask again until it matches a label.
 */
#include "ui/further_settings.hpp"

#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "groups/analysis_questions.hpp"
#include "session/globals.hpp"
#include "base/option_text.hpp"
#include "ui/group_dialogs.hpp"
#include "ui/menu_header.hpp"
#include "ui/partition_dialogs.hpp"

namespace {

// Errors go to stderr, apart from the questions, which go to out.
constexpr char kEnterAgain[] = "\nError!! Enter again. \n";

// One whole word from the console (never split: the rest of a long word is
// not the next answer), echoed to the macro with `echoFormat`.
std::string ReadWord(const char* echoFormat) {
  FlushConsole();
  std::string word;
  freadck(*in, "%s", &word, "input");
  // The answer is echoed only when macro echoing is on, in the caller's format.
  if (EchoToMacro()) std::fprintf(outm, echoFormat, word.c_str());
  return word;
}

// The 0-based position of `word` among the n labels, or -1.
int FindLabel(const std::string& word, char* const* labels, int n) {
  // A null label array matches nothing and null entries are skipped; with duplicate labels the
  // first one wins.
  if (!labels) return -1;
  for (int k = 0; k < n; ++k)
    if (labels[k] && word == labels[k]) return k;
  return -1;
}

// `prompt`, then a label among the n, asked again while it matches none.
int AskLabel(const char* prompt, char* const* labels, int n) {
  for (;;) {
    std::fputs(prompt, out);
    const int k = FindLabel(ReadWord("%s\n"), labels, n);
    if (k >= 0) return k;
    std::fputs(kEnterAgain, stderr);
  }
}

// Two different labels among the n, 1-based into relPair; an unknown label
// or the same label twice asks for both again.
void AskPair(const char* prompt, char* const* labels, int n) {
  for (;;) {
    std::fputs(prompt, out);
    // Both words are echoed on one macro line, closed by the newline after them.
    const int first = FindLabel(ReadWord("%s "), labels, n);
    const int second = FindLabel(ReadWord("%s "), labels, n);
    if (EchoToMacro()) std::fputs("\n", outm);
    // The stored positions are 1-based: with labels A, B, C the answer "C A" gives relPair {3, 1}.
    if (first >= 0 && second >= 0 && first != second) {
      relPair[0] = first + 1;
      relPair[1] = second + 1;
      return;
    }
    std::fputs(kEnterAgain, stderr);
  }
}

// `title`, the two ways of printing a label value, and howEnv.
void AskHowEnv(const char* title) {
  std::fputs(title, out);
  std::fputs("   1  as it is \n", out);
  std::fputs("   2  as a class \n", out);
  howEnv = AskOptionNumber("1 2");
}

void AskVerticalScale() {
  std::fputs("\nProfile's vertical scale: \n", out);
  std::fputs("   1  based on actual data\n", out);
  std::fputs("   2  user specified\n", out);
  whichScale = AskOptionNumber("1 2");
  // whichScale 1 stores the widest double range; lowest() is used because min() is the smallest
  // positive value and would cut off negatives.
  if (whichScale == 2) {
    std::fputs("Specify minimum value: ", out);
    minRoFix = ReadNumberIn("%g\n");
    std::fputs("Specify maximum value: ", out);
    maxRoFix = ReadNumberIn("%g\n");
  } else {
    minRoFix = std::numeric_limits<double>::lowest();
    maxRoFix = std::numeric_limits<double>::max();
  }
}

// A level outside rank, or one of rank 0, is never offered and never plotted.
int RankOf(int level) { return level >= 0 && level < rank.size() ? rank[level] : 0; }

// Step 2 of the scatter settings: which levels are plotted (entries 0 or 1).
void AskScatterLevels() {
  const int levels = whichLevel.size();
  // All entries are cleared first; outside a hierarchical community ordination with two traits or
  // more only level 0 is plotted.
  for (int l = 0; l < levels; ++l) whichLevel[l] = 0;
  if (!(optmain1 != 'E' && nch >= 2 && scoreOpt == 1 && isHierarchical == 1)) {
    if (levels > 0) whichLevel[0] = 1;
    return;
  }
  std::fputs("\nHierarchical levels: \n", out);
  std::fputs("   1  all levels\n", out);
  std::fputs("   2  some levels\n", out);
  const int some = AskOptionNumber("1 2") == 2;
  if (!some) {
    // "All levels" means every level of positive rank.
    for (int l = 0; l < levels; ++l) whichLevel[l] = RankOf(l) > 0 ? 1 : 0;
    return;
  }
  std::fputs("\n", out);
  std::fputs("Select levels:\n", out);
  std::fputs("(enter 0 for exclusion or 1 for inclusion)\n", out);
  for (int l = 0; l < levels; ++l)
    if (RankOf(l) > 0) std::fprintf(out, "%-3d", l + 1);
  std::fputs("\n", out);
  for (int l = 0; l < levels; ++l)
    if (RankOf(l) > 0) whichLevel[l] = ReadIntIn("%-3d", "0 1");
  if (EchoToMacro()) std::fputs("\n", outm);
}

// Step 5 of the scatter settings: the labels of the points.
void AskScatterLabels() {
  for (;;) {
    std::fputs("\nLabels to use in the scatter: \n", out);
    std::fputs("   0  none (only squares) \n", out);
    std::fputs("   1  community labels \n", out);
    if (nGroups > 1) std::fputs("   2  community group labels\n", out);
    if (nenv > 0) std::fputs("   3  environmental state\n", out);
    std::fputs("   4  weight of trait state in the community\n", out);
    if (nCstGroups > 1) std::fputs("   5  performance of PFT group in the community\n", out);
    whichSctLabels = AskOptionNumber("0 1 2 3 4 5");
    // Unlisted choices 2, 3 and 5 show the menu again.
    if ((whichSctLabels == 2 && nGroups < 2) || (whichSctLabels == 3 && nenv <= 0) ||
        (whichSctLabels == 5 && nCstGroups < 2))
      continue;
    return;
  }
}

void AskEnvironmentalLabel() {
  std::fputs("\nThe following environmental variables are available: ", out);
  for (int v = 0; v < nenv; ++v) std::fprintf(out, "%3s\t", envLabel[v]);
  // whichEnv is the 0-based position of the label in envLabel.
  whichEnv = AskLabel("\nEnter environmental variable (label) to be used: ", envLabel, nenv);
  AskHowEnv(("\nPrint " + std::string(envLabel[whichEnv]) + " state of the community:\n").c_str());
}

void AskTraitState() {
  whichChar = AskLabel("\nEnter trait (label): ", chLabel, nch);
  for (;;) {
    std::fputs("\nEnter trait state: ", out);
    const std::string state = ReadWord("%s\n");
    // A one-character state is padded with a leading zero, so "5" becomes "05"; a state longer
    // than two characters is asked again.
    if (state.size() <= 2) {
      whichChState = state.size() == 1 ? "0" + state : state;
      break;
    }
    std::fputs(kEnterAgain, stderr);
  }
  AskHowEnv("\nPrint weight of a trait state:\n");
}

void AskPftGroup() {
  std::fputs("\nPFT groups to use:\n", out);
  std::fputs("   1  all \n", out);
  std::fputs("   2  choose one \n", out);
  // whichCstGr 0 stands for all groups; a chosen group is stored 1-based.
  whichCstGr = 0;
  if (AskOptionNumber("1 2") == 2) whichCstGr = AskLabel("\nEnter PFT group label: ", grCstLabel, nCstGroups) + 1;
  AskHowEnv("\nPrint performance of the PFT group:\n");
}

void AskScatterGroup() {
  // INT_MAX stands for all groups; a chosen group is stored as its 0-based label position.
  whichGrScatter = INT_MAX;
  if (nGroups <= 1) return;
  std::fputs("\nReleve groups: \n", out);
  std::fputs("   1  plot all\n", out);
  std::fputs("   2  select a group\n", out);
  if (AskOptionNumber("1 2") != 2) return;
  std::fprintf(out, "\nCurrent partition: %s\n",
               whichPart >= 0 && whichPart < partLabel.rows() ? partLabel[whichPart] : "");
  std::fputs("Group labels: ", out);
  for (int g = 0; g < nGroups; ++g) std::fprintf(out, "%s\t", grLabel[g]);
  whichGrScatter = AskLabel("\nEnter group (label) to be plotted: ", grLabel, nGroups);
}

}  // namespace

ResemblanceUse SessionResemblanceUse() {
  ResemblanceUse use;
  use.reseOpt = static_cast<CommunityResemblanceOption>(rese_opt);
  use.hasProbN = hasProbN == 1;
  use.allPairs = adjacentRelOpt == 1;
  use.fuzzy = static_cast<FuzzyMode>(fuzzy);
  use.nch = nch;
  use.pooling = static_cast<OtuPooling>(poolCSTopt);
  use.hierarchical = isHierarchical == 1;
  return use;
}

// The same dialog, with the resemblance use taken from the session globals.
int SettingsVegOrdination(int* selector) { return SettingsVegOrdination(selector, SessionResemblanceUse()); }

void SettingsCoherence(int* axisCounts, int* components) {
  SettingsCoherence(axisCounts, components, nlev, isHierarchical);
}

void SettingsOrdOutput(const char* descriptors) {
  std::fputs("\nPrintout:\n", out);
  std::fputs("   - ordination scores y/n               ", out);
  printOrdScores = ReadCharIn("y n");
  // When fuzzy is 2 the correlation question is skipped and printOrdCorrelations keeps its earlier
  // value.
  if (fuzzy != 2) {
    std::fprintf(out, "   - correlation of scores and %s y/n  ", descriptors);
    printOrdCorrelations = ReadCharIn("y n");
  }
}

void SettingsVegCluster() {
  Menu("CLUSTER ANALYSIS SETTINGS");
  std::fprintf(out, "%s of communities(R) or PFTs(C)? ", "Clustering");
  whichObj = ReadCharIn("r c");
  // A missing resemblance rings the bell and returns, leaving clusMeth unchanged.
  if (whichObj == 'r' && hasNRese != 1) {
    std::fputs("Resemblance of communities not available", stdout);
    Bell();
    return;
  }
  if (whichObj == 'c' && hasCstRese != 1) {
    std::fputs("Resemblance of PFTs not available", stdout);
    Bell();
    return;
  }
  // Only clustering of communities asks the level and the resemblance type.
  if (whichObj == 'r') {
    SettingWhichLevel(&whichLevelRel);
    std::fputs("\n", out);
    SettingsVegOrdination(&reseTypeClus);
  }
  std::fputs("\nClustering method:\n", out);
  std::fputs("   1  single linkage (nearest neighbor) \n", out);
  std::fputs("   2  complete linkage \n", out);
  std::fputs("   3  sum of squares \n", out);
  clusMeth = AskOptionNumber("1 2 3");
}

void SettingsProfile() {
  Menu("PROFILE SETTINGS");
  // The environmental menu draws from source 10 with no questions; so the horizontal-scale
  // question below, kept for sources 6 to 8, is never asked there.
  if (optmain1 == 'E') {
    sqRoOpt = 0;
    roFrom = 10;
  } else {
    // Partial resemblances exist only without fuzziness and with pooling option 1.
    const bool partial = fuzzy == 0 && poolCSTopt == 1;
    for (;;) {
      std::fprintf(out, "Draw profile over %d communities \n(assuming they conform a spatial or temporal series) using: \n",
                   ncsm);
      std::fputs("   6  nominal resemblances\n", out);
      if (partial) std::fputs("   7  partial resemblances\n", out);
      if (hasProbN == 1) std::fputs("   8  nominal resemblances probabilities\n", out);
      roFrom = AskOptionNumber("6 7 8");
      if ((roFrom == 7 && !partial) || (roFrom == 8 && hasProbN != 1)) continue;
      break;
    }
    sqRoOpt = 0;
    SettingWhichLevel(&whichLevelRel);
  }
  AskVerticalScale();
  // The maximum double stands for a horizontal range taken from the data.
  rangeHorFix = std::numeric_limits<double>::max();
  if (roFrom == 6 || roFrom == 7 || roFrom == 8) {
    std::fputs("\nProfile's horizontal scale: \n", out);
    std::fputs("   1  based on actual number of communities\n", out);
    std::fputs("   2  user specified\n", out);
    if (AskOptionNumber("1 2") == 2) {
      std::fputs("Specify maximum value: ", out);
      rangeHorFix = ReadNumberIn("%g\n");
    }
  }
}

void SettingsProfileScale() { AskVerticalScale(); }

void SettingsHistogram() {
  Menu("HISTOGRAM SETTINGS");
  std::fputs("Will draw null frequency distribution histogram of ", out);
  std::fputs(doDistrib == 1 ? "nominal resemblances.\n" : "SEF.\n", out);
  SettingWhichLevel(&whichLevelHist);
  // ndFrom 3 draws the distribution of one pair of communities; ndFrom 1 uses the evaluation's own
  // groups; ndFrom 2 one pair of groups, offered only under SEF option 3.
  if (doDistrib == 1) {
    ndFrom = 3;
    AskPair("\nEnter labels of the pair of communities involved: ", reLabel, ncsm);
    return;
  }
  if (cohe != 3) {
    ndFrom = 1;
    return;
  }
  // A pair of groups needs two groups in the current partition.
  const bool pairs = nGroups >= 2;
  std::fprintf(out, "Draw histogram of SEF option %s involving:\n", OptionText(coheInfo, 2));
  std::fputs("   1  the groups previously specified for evaluation\n", out);
  if (pairs) std::fputs("   2  one of the pairwise group comparisons\n", out);
  ndFrom = AskOptionNumber(pairs ? "1 2" : "1");
  if (ndFrom == 2) AskPair("\nEnter labels of the pair of groups to plot: ", grLabel, nGroups);
}

void SettingsWhichScatter() {
  // Without concentration scores ordination is used, and without ordination scores concentration;
  // the question comes only when both exist.
  if (hasAOCScor != 1) {
    scoreOpt = 1;
  } else if (hasScores != 1) {
    scoreOpt = 2;
  } else {
    Menu("SCATTERGRAM SETTINGS");
    std::fputs("\nUse scores generated by: \n", out);
    std::fputs("   1  ordination \n", out);
    std::fputs("   2  concentration analysis\n", out);
    scoreOpt = AskOptionNumber("1 2");
  }
}

void SettingsScatter() {
  // whichAxis is grown to two entries and whichLevel to at least max(nch, 1), so the steps below
  // can index them.
  if (whichAxis.size() < 2) whichAxis = OwnedVector<int>(2);
  if (whichLevel.size() < (nch > 1 ? nch : 1)) whichLevel = OwnedVector<int>(nch > 1 ? nch : 1);
  Menu("SCATTERGRAM SETTINGS");
  std::fprintf(out, "Specify 2 ordination components (up to component %d) to be plotted:\n", minRank);
  // Components are stored 0-based: answers 1 and 3 give whichAxis {0, 2}; the second answer must
  // be at least 2.
  whichAxis[0] = ReadIntIn("%d ", "-", 1, minRank) - 1;
  whichAxis[1] = ReadIntIn("%d ", "-", 2, minRank) - 1;

  AskScatterLevels();
  int selected = 0;
  for (int l = 0; l < whichLevel.size(); ++l) selected += whichLevel[l];

  plotType = 1;
  const bool community = optmain1 != 'E';
  // For communities the biplot is offered only for one selected level with ordination correlations
  // and ordination scores; for variables, whenever their correlations exist.
  if (community ? (selected == 1 && hasVegOrdiCorrel == 1 && scoreOpt == 1) : hasEnvOrdiCorrel == 1) {
    std::fputs("\nType of scatter diagram: \n", out);
    std::fputs("   1  plot communities only\n", out);
    std::fputs(community ? "   2  biplot of communities (scores) and CSTs (correlations with axes)\n"
                         : "   2  biplot of communities (scores) and variables (correlations with axes)\n",
               out);
    plotType = AskOptionNumber("1 2");
  }
  if (plotType == 2) {
    std::fputs("Correlation threshold for presenting descriptors in biplots: ", out);
    biplotCorrThreshold = static_cast<float>(ReadNumberIn("%f\n", "-", 0, 1));
    if (scatterHSize != scatterVSize) {
      std::fputs("\nScatter dimensions are not the same. Please set preferences accordingly. \nWill use default "
                 "sizes now.\n",
                 out);
      // Sizes of 0 make the scatter use its default sizes.
      scatterHSize = scatterVSize = 0;
    }
  }

  // Concentration scores take label kind 6 without a question.
  if (scoreOpt == 2) {
    whichSctLabels = 6;
  } else {
    AskScatterLabels();
    if (whichSctLabels == 3) AskEnvironmentalLabel();
    if (whichSctLabels == 4) AskTraitState();
    if (whichSctLabels == 5) AskPftGroup();
  }
  AskScatterGroup();
  connectPtScatterOpt = 0;
}

void SettingsEvaluation() {
  for (;;) {
    Menu("EVALUATION SETTINGS");
    // Each option depends on the ones before: environmental congruence needs community
    // resemblances and variables, the ordination options also need scores, and homogeneity needs
    // two groups, probabilities and all pairs.
    const bool resemblances = hasNRese == 1;
    const bool environment = resemblances && nenv > 0;
    const bool scores = environment && hasScores == 1;
    const bool groups = resemblances && nGroups >= 2;
    const bool traits = resemblances && nch >= 2;
    const bool sharpness = part != 2;
    const bool homogeneity = groups && hasProbN == 1 && adjacentRelOpt == 1;
    std::fputs("Structure evaluation function option:\n", out);
    if (environment) std::fputs("   1  congruence of community resemblance/environmental resemblance\n", out);
    if (scores) std::fputs("   2  congruence of community ordination axes/environmental resemblance\n", out);
    if (groups) std::fputs("   3  divergence of community groups\n", out);
    if (traits) std::fputs("   4  trait redundancy in community data structure\n", out);
    if (scores) std::fputs("   5  correlation of community ordination axes/environmental variables\n", out);
    if (sharpness) std::fputs("   6  sharpness of information structure\n", out);
    if (homogeneity) std::fputs("   7  group homogeneity\n", out);
    cohe = AskOptionNumber("1 2 3 4 5 6 7");
    // listed follows the option numbers, so cohe indexes it at cohe - 1; unlisted options show the
    // menu again.
    const bool listed[] = {environment, scores, groups, traits, scores, sharpness, homogeneity};
    if (listed[cohe - 1]) break;
  }
  if (cohe == 3) {
    SelectGroups();
    std::fputs("\nGroup dissimilarity computation method: \n", out);
    std::fputs("   1  average dissimilarity\n", out);
    std::fputs("   2  nearest neighbor\n", out);
    std::fputs("   3  sum of squares between groups\n", out);
    std::fputs("   4  ratio of between/within groups sum of squares\n", out);
    groupDissMeth = AskOptionNumber("1 2 3 4");
  }
  if (cohe == 7) SettingWhichLevel(&whichLevelRel);
  // Options 2, 5 and 6 do not use a community resemblance type.
  if (cohe != 2 && cohe != 5 && cohe != 6) SettingsVegOrdination(&reseTypeEv);
}

int SelectGroups() {
  // Selections touch at most the shorter of relSelect and the communities.
  const int communities = relSelect.size() < ncsm ? relSelect.size() : ncsm;
  std::fputs("\nGroups to be considered in computations: \n", out);
  std::fputs("   1  all\n", out);
  std::fputs("   2  some\n", out);
  // "All" marks every entry of relSelect and returns nGroups.
  if (AskOptionNumber("1 2") == 1) {
    for (int c = 0; c < relSelect.size(); ++c) relSelect[c] = 1;
    return nGroups;
  }
  for (;;) {
    std::fputs("\nSelect groups (0 for no, 1 for yes): \n", out);
    for (int g = 0; g < nGroups; ++g) std::fprintf(out, "%-3s", grLabel[g]);
    std::fputs("\n", out);
    int taken = 0;
    bool wrong = false;
    for (int g = 0; g < nGroups && !wrong; ++g) {
      const int answer = ReadIntIn("%-3d");
      wrong = answer != 0 && answer != 1;
      if (wrong) break;
      // groupRel is 1-based, so answer g goes to the communities of group g + 1; communities in no
      // selected group keep their earlier entry.
      for (int c = 0; c < communities; ++c)
        if (groupRel && groupRel[c] == g + 1) relSelect[c] = answer;
      taken += answer;
    }
    if (EchoToMacro()) std::fputs("\n", outm);
    // Fewer than two groups leave no divergence between groups to compute.
    if (!wrong && taken >= 2) return taken;
    std::fputs("\nError!! Reenter!!\n", out);
  }
}

// format may be null; the choice is returned either way.
int SettingsExportData(int* format) {
  Menu("EXPORT DATA SETTINGS");
  std::fputs("File format:\n", out);
  std::fputs("   1  Tab separated community matrix for Tarvix\n", out);
  std::fputs("   2  Tab separated community matrix for Kepra5\n", out);
  const int chosen = AskOptionNumber("1 2");
  if (format) *format = chosen;
  return chosen;
}

void SettingsTable() {
  IFGroupMembership();
  IFGroupCstMembershipNEW();
  // Species are printed only when the session has them.
  printSpp = nSpp > 0 ? 'y' : 'n';
}

// levels is both the bound shown and the answer: it comes back as the chosen level, between 1 and
// its value on entry.
void SettingsEnvProfile(int* levels) {
  std::fprintf(out, "\n%s\n", lineL);
  std::fprintf(out, "Hierarchical level to use (among %d levels): \n", *levels);
  *levels = ReadIntIn("%d\n", nullptr, 1, *levels);
}
