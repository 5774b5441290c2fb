// Preparation of the simulator's traits and ecosystem conditions before the
// assembly: the considered traits, the z-standardised trait matrix with the
// statistics the expected community means need, the generation of traits and
// conditions from correlation matrices, the standardisation of the factor
// rows and their pairwise interaction rows.
//
// Conventions
// - B is OTUs x traits (float); E is predictors x sites (double): the f
//   factor rows first, then the interaction rows in the order of
//   simulator/settings.hpp. Everything 0-based.
// - A trait (or factor row) whose values are all equal, compared exactly
//   (one OTU or one site included), becomes all zeros, and the trait takes
//   the standard deviation 1 for the expected means: standardising it would
//   divide rounding noise by rounding noise.
// - Generation draws from the shared generator `r` (numeric/random.hpp)
//   through CorrToData_New: code 1 (uniform - 0.5) for 'u', 2 (normal) for 'n'.
// - -999 has no special meaning: inputs are complete.
#pragma once

#include "base/arrays.hpp"
#include "simulator/settings.hpp"

// considered[t] = 1 when some response parameter of trait t is not 0 (a
// not-a-number parameter counts as not 0), else 0. Returns their number,
// the degrees of freedom of the survival probabilities.
int ConsideredTraits(int traits, int predictors, double** response, int* considered);

// In place: mean[t] and sd[t] of each trait (MeanStDev, divisor n - 1; the
// divisor the expected means are standardised with), then B z-standardised
// by column (divisor n), then min[t] and max[t] of the standardised values.
// A constant trait: mean its value, sd 1, column 0. An sd that is not
// positive and finite (rounding of nearly constant values) is taken as 1.
// B in float (the current simulator) or double (the feedback-only one).
void PrepareTraits(int otus, int traits, float** B, double* mean, double* sd, double* min, double* max);
void PrepareTraits(int otus, int traits, double** B, double* mean, double* sd, double* min, double* max);

// 1 for 'u', 2 for anything else ('n').
int DistributionCode(char distribution);

// B (OTUs x traits) drawn with the trait correlation matrix. False when the
// matrix cannot be factored (checked when its file was read).
bool GenerateTraits(int otus, int traits, float** correlation, char distribution, float** B);

// Each of the first `factors` rows of E standardised across the sites
// (ZStandardizationRowsMV: divisor the number of sites); a constant row
// becomes 0.
void StandardizeFactorRows(int factors, int sites, double** E);

// The interaction rows of E from its factor rows: with interactions and at
// least two factors, row f + k = product of the factor rows of pair k.
void ComputeInteractionRows(int factors, int sites, bool interactions, double** E);

// Factor rows of E drawn with the factor correlation matrix (work: sites x
// factors), transposed into E, standardised, interactions computed. False
// when the matrix cannot be factored.
bool GenerateEcosystem(int sites, int factors, bool interactions, double** correlation, char distribution,
                       double** work, double** E);

// The matrices of a run (allocated zero-filled once, released with it).
struct SimulatorData {
  // Allocation failure, or more predictors than an int holds, is recovery
  // code 1.
  explicit SimulatorData(const SimulatorSettings& settings);
  int predictors = 0;
  int df = 0;                          // number of considered traits
  OwnedMatrix<float> B;                // OTUs x traits, standardised
  OwnedVector<double> mean, sd;        // of the traits before standardisation (divisor n - 1)
  OwnedVector<double> min, max;        // of the standardised traits
  OwnedVector<int> considered;         // traits
  OwnedMatrix<double> E;               // predictors x sites
  OwnedMatrix<double> E0;              // E as prepared from the ecosystem file
  OwnedMatrix<double> work;            // sites x factors, generated conditions
};

// Once per run, in the order of the run: the trait file copied into B and
// prepared (trait file only); the considered traits; the ecosystem file
// standardised into E with its interactions and kept in E0 (file only).
void PrepareTraitFile(const SimulatorSettings& settings, SimulatorData& data);
void FindConsideredTraits(const SimulatorSettings& settings, SimulatorData& data);
void PrepareEcosystemFile(const SimulatorSettings& settings, SimulatorData& data);
// At the start of every data set: traits drawn and prepared (correlation
// source only; returns false when the draw fails), then the conditions
// restored from E0 or drawn.
bool DataSetTraits(const SimulatorSettings& settings, SimulatorData& data);
bool DataSetEcosystem(const SimulatorSettings& settings, SimulatorData& data);
