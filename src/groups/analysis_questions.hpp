// Questions that analyses put in the middle of a run (which resemblances to
// use, how many ordination components, which hierarchy level), asked on the
// console through base/console_input.hpp. Everything they depend on comes
// in as arguments, so that an analysis asks them without the session state
// or the dialogs of the user interface.
//
// Conventions: hierarchy levels are 1-based; the resemblance selector is
// 1 nominal, 2 partial, 3 probabilities of nominal resemblances. While a
// macro is recorded or replayed a multi-value answer ends with a newline in
// the macro file.
#pragma once

#include "base/analysis_options.hpp"

// "Type option no.: " and a number from the blank-separated list `accepted`
// ("1 2 3"), asked again by the input routine until it is one of them.
int AskOptionNumber(const char* accepted);

// What decides the resemblance question.
struct ResemblanceUse {
  // The resemblance function of the communities.
  CommunityResemblanceOption reseOpt = CommunityResemblanceOption::kInformationRows;
  bool hasProbN = false;   // probabilities of nominal resemblances exist (hasProbN 1)
  bool allPairs = true;    // they cover all pairs of communities (adjacentRelOpt 1)
  FuzzyMode fuzzy = FuzzyMode::kCrisp;
  int nch = 1;             // levels of the trait hierarchy
  OtuPooling pooling = OtuPooling::kMonothetic;  // poolCSTopt
  bool hierarchical = false;  // every level is analysed (isHierarchical 1)
};

// The resemblances an analysis uses, written through `selector` and
// returned. Nominal, partial (hierarchical analyses only) and probabilities
// (when they exist for all pairs) are offered when the data are crisp, have
// several traits and monothetic types; otherwise nominal or probabilities,
// or nominal without a question.
int SettingsVegOrdination(int* selector, const ResemblanceUse& use);

// Ordination components per level: for level l (1..levels, level 1 alone
// when isHierarchical is 0) a number 0..axisCounts[l-1] into components[l-1].
void SettingsCoherence(const int* axisCounts, int* components, int levels, int isHierarchical);

// The hierarchy level to work at: asked (1..nch) when nch >= 2, poolCSTopt
// is 1 and isHierarchical is 1, else 1. Written through `level` (when not
// null) and returned.
int SettingWhichLevel(int* level, int nch, int poolCSTopt, int isHierarchical);
