// The analysis-of-variance table of a permutation analysis of variance with
// factors and contrasts: sums of squares between groups per factor, their
// contrasts and interactions, with the probabilities P(Qbo >= Qb).
//
// Conventions: factors 0..nFactors-1; qb and p are factor x factor (the
// diagonal holds each factor, [f1][f2] with f1 < f2 the interactions);
// contrastQ and contrastP are factor x contrast.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The design the table describes.
struct ManovaDesign {
  int nFactors = 0;
  std::vector<std::string> factorNames;               // name of each factor's partition
  std::vector<std::vector<std::string>> groupLabels;  // group labels of each factor's partition
  std::vector<std::vector<std::vector<int>>> contrasts;  // per factor, per contrast: one coefficient per group
  int nesting = 0;                                     // 0: the overall between-groups line is printed
  int digits = 6;                                      // sDigits
};

struct ManovaSums {
  double** qb = nullptr;
  double** p = nullptr;
  double** contrastQ = nullptr;
  double** contrastP = nullptr;
  double qbAll = 0, pAll = 0, qw = 0, qt = 0;
};

void PrintManova(std::FILE* fp, const ManovaDesign& design, const ManovaSums& sums, bool skipFirstInteractions);
