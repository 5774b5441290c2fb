/*
 * Prepares the simulator's trait matrix and site conditions before the assembly. SimulatorData
 * allocates every matrix once from the settings. PrepareTraitFile, FindConsideredTraits and
 * PrepareEcosystemFile run once per run, and DataSetTraits and DataSetEcosystem run at each data
 * set, either keeping the file data or drawing new values through CorrToData_New. Traits pass
 * through PrepareTraits for their statistics, column standardisation and ranges. Conditions pass
 * through StandardizeFactorRows and then ComputeInteractionRows, so the products are of
 * standardised factors.
 */
#include "simulator/generation.hpp"

#include <cmath>

#include "base/arrays.hpp"
#include "base/recovery.hpp"
#include "numeric/matrix_algebra.hpp"
#include "resemblance/simulated_data.hpp"
#include "numeric/totals.hpp"
#include "numeric/centring.hpp"
#include "resemblance/statistics.hpp"

int ConsideredTraits(int traits, int predictors, double** response, int* considered) {
  int count = 0;
  for (int t = 0; t < traits; ++t) {
    considered[t] = 0;
    for (int k = 0; k < predictors; ++k) {
      // The negated test counts NaN as not 0. The loop stops at the first such parameter: a row
      // {0, 0, 0.3} gives 1.
      if (!(response[t][k] == 0)) {
        considered[t] = 1;
        break;
      }
    }
    count += considered[t];
  }
  return count;
}

namespace {
template <class T>
void PrepareTraitsT(int otus, int traits, T** B, double* mean, double* sd, double* min, double* max) {
  OwnedVector<T> column(otus);
  OwnedVector<char> constant(traits);
  for (int t = 0; t < traits; ++t) {
    bool same = true;
    for (int i = 0; i < otus; ++i) {
      column[i] = B[i][t];
      // Exact comparison with the first OTU. With no OTUs the loop never runs, so the trait counts
      // as constant with mean 0.
      if (!(B[i][t] == B[0][t])) same = false;
    }
    constant[t] = same;
    if (same) {
      mean[t] = otus > 0 ? B[0][t] : 0;
      sd[t] = 1;
    } else {
      MeanStDev(otus, column.get(), &mean[t], &sd[t]);
      if (!(sd[t] > 0 && std::isfinite(sd[t]))) sd[t] = 1;
    }
  }
  // All columns are standardised, including constant ones; the loop below overwrites those with 0,
  // so whatever standardisation leaves in them is discarded.
  ZStandardizationColsMV(otus, traits, B, B);
  for (int t = 0; t < traits; ++t) {
    for (int i = 0; i < otus; ++i) {
      if (constant[t]) B[i][t] = 0;
      column[i] = B[i][t];
    }
    // min and max are taken after the zeroing, so a constant trait has min = max = 0.
    min[t] = minVector(otus, column.get());
    max[t] = maxVector(otus, column.get());
  }
}
}  // namespace

void PrepareTraits(int otus, int traits, float** B, double* mean, double* sd, double* min, double* max) {
  PrepareTraitsT(otus, traits, B, mean, sd, min, max);
}
void PrepareTraits(int otus, int traits, double** B, double* mean, double* sd, double* min, double* max) {
  PrepareTraitsT(otus, traits, B, mean, sd, min, max);
}

int DistributionCode(char distribution) { return distribution == 'u' ? 1 : 2; }

bool GenerateTraits(int otus, int traits, float** correlation, char distribution, float** B) {
  // Success is only a return code of 1.
  return CorrToData_New(otus, traits, correlation, B, DistributionCode(distribution)) == 1;
}

void StandardizeFactorRows(int factors, int sites, double** E) {
  for (int k = 0; k < factors; ++k) {
    // Wraps row k as a one-row matrix, so the row routine standardises it alone and in place.
    double* row[1] = {E[k]};
    bool same = true;
    // With one site or none the row counts as constant and is zeroed.
    for (int s = 1; s < sites && same; ++s) same = E[k][s] == E[k][0];
    if (same) {
      for (int s = 0; s < sites; ++s) E[k][s] = 0;
    } else {
      ZStandardizationRowsMV(1, sites, row, row);
    }
  }
}

void ComputeInteractionRows(int factors, int sites, bool interactions, double** E) {
  if (!interactions) return;
  // Interaction rows start right after the factors, with pairs (i, j), i < j, in order. With 3
  // factors: row 3 = 0*1, row 4 = 0*2, row 5 = 1*2.
  int row = factors;
  for (int i = 0; i < factors; ++i) {
    for (int j = i + 1; j < factors; ++j, ++row) {
      for (int s = 0; s < sites; ++s) E[row][s] = E[i][s] * E[j][s];
    }
  }
}

bool GenerateEcosystem(int sites, int factors, bool interactions, double** correlation, char distribution,
                       double** work, double** E) {
  if (CorrToData_New(sites, factors, correlation, work, DistributionCode(distribution)) != 1) return false;
  // work is sites x factors; the transpose fills the factor rows of E, which are standardised
  // before the interactions are built from them.
  TransposeMatrix(sites, factors, work, E);
  StandardizeFactorRows(factors, sites, E);
  ComputeInteractionRows(factors, sites, interactions, E);
  return true;
}

namespace {
int CheckedPredictors(const SimulatorSettings& settings) {
  const long long p = settings.Predictors();
  // predictors is the first member, so this check runs before E and E0 are sized from it.
  if (p > 2147483647LL) RaiseRecovery(kRecoverOutOfMemory);
  return static_cast<int>(p);
}
}  // namespace

SimulatorData::SimulatorData(const SimulatorSettings& settings)
    : predictors(CheckedPredictors(settings)),
      B(settings.otus, settings.traits),
      mean(settings.traits),
      sd(settings.traits),
      min(settings.traits),
      max(settings.traits),
      considered(settings.traits),
      E(predictors, settings.sites),
      E0(settings.envFromFile ? predictors : 0, settings.sites),
      work(settings.envFromFile ? 0 : settings.sites, settings.factors) {}

void PrepareTraitFile(const SimulatorSettings& settings, SimulatorData& data) {
  if (!settings.traitsFromFile) return;
  for (int i = 0; i < settings.otus; ++i)
    for (int t = 0; t < settings.traits; ++t) data.B[i][t] = settings.traitData[i][t];
  // File traits are prepared once per run; DataSetTraits returns early for this source.
  PrepareTraits(settings.otus, settings.traits, data.B, data.mean, data.sd, data.min, data.max);
}

void FindConsideredTraits(const SimulatorSettings& settings, SimulatorData& data) {
  data.df = ConsideredTraits(settings.traits, data.predictors, settings.response, data.considered);
}

void PrepareEcosystemFile(const SimulatorSettings& settings, SimulatorData& data) {
  if (!settings.envFromFile) return;
  for (int k = 0; k < settings.factors; ++k)
    for (int s = 0; s < settings.sites; ++s) data.E[k][s] = settings.envData[k][s];
  StandardizeFactorRows(settings.factors, settings.sites, data.E);
  ComputeInteractionRows(settings.factors, settings.sites, settings.interactions, data.E);
  // The prepared copy lets DataSetEcosystem restore E at each data set without standardising
  // again.
  CopyMatrix(data.predictors, settings.sites, data.E.get(), data.E0.get());
}

bool DataSetTraits(const SimulatorSettings& settings, SimulatorData& data) {
  if (settings.traitsFromFile) return true;
  if (!GenerateTraits(settings.otus, settings.traits, settings.traitCorrelation, settings.traitDistribution, data.B))
    return false;
  // Drawn traits are prepared again at each data set, so mean, sd, min and max follow the current
  // draw.
  PrepareTraits(settings.otus, settings.traits, data.B, data.mean, data.sd, data.min, data.max);
  return true;
}

bool DataSetEcosystem(const SimulatorSettings& settings, SimulatorData& data) {
  if (settings.envFromFile) {
    CopyMatrix(data.predictors, settings.sites, data.E0.get(), data.E.get());
    return true;
  }
  return GenerateEcosystem(settings.sites, settings.factors, settings.interactions, settings.factorCorrelation,
                           settings.envDistribution, data.work, data.E);
}
