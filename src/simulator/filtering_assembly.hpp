// The filtering and assembly-rules predictor: community composition predicted
// in one pass, without dynamics. Environmental filtering: the expected
// community-weighted mean of each trait at a site is a linear model on the
// site's factors, their squares and their pairwise products (left 0);
// assembly rules: each arriving OTU's expected means are a linear model on
// its nearest-neighbour similarities to the OTUs already present, their
// squares and the pairwise terms (left 0). An OTU's fit at a site is the mean
// over the traits of 1 - |deviation|; fits are scaled to unit site totals
// (a site summing to 0 is divided by 1) and cut below a threshold.
//
// Conventions: 0-based nested vectors; B is OTUs x traits, E sites x factors,
// dev[t][i][s] trait t, OTU i, site s; X and W are OTUs x sites.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

using SimMatrix = std::vector<std::vector<double>>;

struct FilteringAssemblyInput {
  SimMatrix B;            // OTUs x traits
  SimMatrix E;            // sites x factors, as the model takes them
  SimMatrix filtering;    // traits x (1 + 2f + f(f - 1)/2): intercept, factors, squares, products
  SimMatrix interaction;  // traits x (1 + 2t + t(t - 1)/2): intercept, similarities, squares, products
  std::vector<std::vector<int>> arrivals;  // per site, the OTUs (0-based) in order of arrival
};

struct FilteringAssemblyResult {
  SimMatrix predictors;                 // sites x (2f + f(f - 1)/2)
  SimMatrix cwm;                        // sites x traits, filtering
  std::vector<SimMatrix> deviations;    // filtering, per trait OTUs x sites
  std::vector<SimMatrix> similarities;  // per trait, OTUs x OTUs
  std::vector<SimMatrix> ruleDeviations;  // assembly rules, per trait OTUs x sites
  SimMatrix xFiltering, wFiltering, xRules, wRules, xCombined, wCombined;  // OTUs x sites
};

// The number of terms of a quadratic model on n variables: n values, n
// squares, n(n - 1)/2 products.
int QuadraticTerms(int n);

// The fit of each OTU at each site, mean over traits of 1 - |dev|, each site
// column scaled to unit sum (divided by 1 when it sums to 0).
SimMatrix FuzzyComposition(const std::vector<SimMatrix>& dev);
// The columns of X scaled to unit sum (a 0 sum divides by 1).
void UnitSumColumns(SimMatrix& X);
// X with every value below the threshold set to 0.
SimMatrix CrispComposition(const SimMatrix& X, double threshold);

// The prediction (extents that disagree raise std::invalid_argument; an
// arrival must name an OTU). `arrivalLog` (may be null) receives the report of every
// arrival (the "T_OTU.txt" blocks), written with 10 significant digits.
FilteringAssemblyResult PredictComposition(const FilteringAssemblyInput& in, std::FILE* arrivalLog);
