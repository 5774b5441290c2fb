/*
 * Console dialogues for the analysis settings: each prints its choices to `out`, reads the answer
 * with ReadIntIn, returns it and also stores it through its pointer when one is given.
 */
#include "groups/analysis_questions.hpp"

#include <cstdio>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"

int AskOptionNumber(const char* accepted) {
  std::fputs("Type option no.: ", out);
  return ReadIntIn("%d\n", accepted);
}

int SettingsVegOrdination(int* selector, const ResemblanceUse& use) {
  std::fprintf(out, "Resemblance function available: option %d ", OptionCode(use.reseOpt));
  std::fputs(use.hasProbN ? "and its probabilities\n" : "\n", out);
  // Probabilities can be offered only when they exist and cover all pairs.
  const bool probabilities = use.hasProbN && use.allPairs;
  int chosen = 1;
  // The three-way menu appears only for crisp, monothetic runs with at least two traits. The loop
  // asks again when the answer names an option not offered, since "1 2 3" accepts all three.
  if (use.fuzzy == FuzzyMode::kCrisp && use.nch >= 2 && use.pooling == OtuPooling::kMonothetic) {
    for (;;) {
      std::fputs("\nUse:\n", out);
      std::fputs("   1  nominal resemblances \n", out);
      if (use.hierarchical) std::fputs("   2  partial resemblances \n", out);
      if (probabilities) std::fputs("   3  probabilities of nominal resemblances\n", out);
      chosen = AskOptionNumber("1 2 3");
      if ((chosen == 3 && !probabilities) || (chosen == 2 && !use.hierarchical)) continue;
      break;
    }
  } else if (probabilities) {
    std::fputs("Use:\n", out);
    std::fputs("   1  nominal resemblances \n", out);
    std::fputs("   3  probabilities of nominal resemblances\n", out);
    chosen = AskOptionNumber("1 3");
  } else {
    // No question is asked here; the choice stays 1.
    std::fputs("\nNominal resemblances will be used.", out);
  }
  if (selector) *selector = chosen;
  return chosen;
}

void SettingsCoherence(const int* axisCounts, int* components, int levels, int isHierarchical) {
  std::fputs("\nChoose number of ordination components to use in distances:\n", out);
  // A non-hierarchical run asks only for level 1 (when there is a level); a hierarchical run asks
  // for every level.
  const int last = isHierarchical == 0 ? (levels >= 1 ? 1 : 0) : levels;
  for (int l = 1; l <= last; ++l) {
    const int rank = axisCounts[l - 1];
    std::fprintf(out, "Level %d, rank=%d, dimensions:", l, rank);
    // Answers are limited to 0..rank, and a negative rank narrows the range to 0.
    components[l - 1] = ReadIntIn("%d ", "-", 0, rank > 0 ? rank : 0);
  }
  if (EchoToMacro()) std::fputs("\n", outm);
}

int SettingWhichLevel(int* level, int nch, int poolCSTopt, int isHierarchical) {
  int chosen = 1;
  // Outside these conditions no question is asked and the level is 1.
  if (nch >= 2 && poolCSTopt == 1 && isHierarchical == 1) {
    std::fputs("Specify hierarchical level: ", out);
    chosen = ReadIntIn("%d\n", "-", 1, nch);
  }
  if (level) *level = chosen;
  return chosen;
}
