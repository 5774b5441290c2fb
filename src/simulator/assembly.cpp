/*
 * Simulates community assembly on a set of sites. Each step derives expected trait means per site
 * from the environment E. It turns each OTU's squared trait distance from them into a colonisation
 * probability through a chi-square upper tail scaled by site density, then adds individuals by
 * colonisation and removes them by mortality. The community-weighted means then feed back into E
 * through the model's effect matrix. Run fixes this order, calls the optional observer between
 * phases, and stops at full capacity or maxIter.
 */
#include "simulator/assembly.hpp"

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_rng.h>

#include <cstdio>

#include "base/missing.hpp"
#include "base/progress.hpp"
#include "functional/community_traits.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/random.hpp"
#include "numeric/centring.hpp"
#include "resemblance/statistics.hpp"
#include "simulator/generation.hpp"

namespace {
// Replaces a zero density weight and a non-positive density term, so pow always gets a positive
// base and a nonzero exponent.
constexpr double kTiny = 1e-19;
}  // namespace

void ChiSquareTable::Build(double largestDistance, int df) {
  // Example: a largest distance of 2 gives a range of 10, with entries spaced 10 /
  // kChiSquareTableSize apart from 0. GSL's error handler is off during the loop and is restored
  // afterwards.
  range_ = 5 * largestDistance;
  h_ = range_ / kChiSquareTableSize;
  gsl_error_handler_t* previous = gsl_set_error_handler_off();
  double x = 0;
  for (int k = 0; k < kChiSquareTableSize; ++k) {
    table_[k] = gsl_cdf_chisq_Q(x, df);
    x += h_;
  }
  gsl_set_error_handler(previous);
}

double DensityFactor(long long n, long long nmax, double w) {
  // Example: n 50, nmax 100 and w 2 give 0.5^2 = 0.25; a full site (n = nmax) gives q = 0, which
  // becomes kTiny.
  double q = 1.0 - static_cast<double>(n) / static_cast<double>(nmax);
  if (!(q > 0)) q = kTiny;
  return std::pow(q, w == 0 ? kTiny : w);
}

double DensityPower(double p, double w) {
  // With w 0 the exponent 1 - 1e-19 rounds to exactly 1.0 in double, so p comes back unchanged; w
  // 1 gives p^0 = 1.
  const double e = 1.0 - (w == 0 ? kTiny : w);
  return e == 1.0 ? p : std::pow(p, e);
}

double DensityAdjusted(double p, double qw, double w) { return DensityPower(p, w) * qw; }

long long MortalityHorizon(int step, long long s, int maxIter) {
  // Example: step 10, s 30 and maxIter 100 give 40; s 0 or s 95 gives 100.
  return (s > 0 && s < static_cast<long long>(maxIter) - step) ? step + s : maxIter;
}

long long RemainingSteps(long long capacity, long long total, long long net, long long s) {
  // The steps left until capacity at this step's net gain, by integer division: capacity 1000,
  // total 400 and net 50 give 12. With no gain the previous s is kept.
  return net > 0 ? (capacity - total) / net : s;
}

bool RecordingStarts(long long total, int step, double threshold, int nmax, int sites, int maxIter) {
  return static_cast<double>(total) > threshold * nmax * sites ||
         static_cast<double>(step) > threshold * maxIter;
}

// W_ has one row more than there are sites; Colonise and Mortality keep each OTU's total over all
// sites in that last row.
Assembly::Assembly(const AssemblyModel& model)
    : model_(model),
      capacity_(static_cast<long long>(model.nmax) * model.sites),
      W_(model.sites + 1, model.otus),
      N_(model.sites),
      M_(model.traits, model.sites),
      D_(model.sites, model.otus),
      P_(model.sites, model.otus),
      rel_(model.sites, model.otus),
      cwm_(model.sites, model.traits),
      cwmT_(model.traits, model.sites),
      prev_(model.traits, model.sites),
      dM_(model.traits, model.sites),
      dE_(model.factors, model.sites),
      X_(model.traits, model.sites),
      richness_(model.sites),
      extinctions_(model.sites),
      colonisations_(model.sites) {
  // Only traits with considered 1 enter the distances, and their count is the chi-square degrees
  // of freedom.
  for (int t = 0; t < model.traits; ++t)
    if (model.considered[t] == 1) consideredList_.push_back(t);
  df_ = static_cast<int>(consideredList_.size());
  Bc_.assign(static_cast<std::size_t>(model.otus) * consideredList_.size(), 0.0);
  Mc_.assign(consideredList_.size(), 0.0);
}

void Assembly::Reset() {
  const int sites = model_.sites, otus = model_.otus;
  for (int s = 0; s <= sites; ++s)
    for (int i = 0; i < otus; ++i) W_[s][i] = 0;
  for (int s = 0; s < sites; ++s) {
    N_[s] = 0;
    richness_[s] = extinctions_[s] = colonisations_[s] = 0;
  }
  total_ = 0;
  recording_ = false;
  recordingStep_ = 0;
  full_ = false;
  // s_ starts at maxIter, so the first mortality horizon is maxIter.
  s_ = model_.maxIter;
  const std::size_t nc = consideredList_.size();
  for (int i = 0; i < otus; ++i)
    for (std::size_t c = 0; c < nc; ++c) Bc_[i * nc + c] = model_.B[i][consideredList_[c]];
}

void Assembly::ExpectedMeans() {
  MatrixProdMV(model_.traits, model_.predictors, model_.predictors, model_.sites, model_.response, E_, M_.get());
  ZStandardizationRowsMV(model_.traits, model_.sites, model_.traitMean, model_.traitSd, M_.get(), M_.get());
}

void Assembly::Distances() {
  const std::size_t nc = consideredList_.size();
  // Each cell is the squared Euclidean distance, over the considered traits, between the OTU's
  // traits and the site's standardised expected means.
  for (int s = 0; s < model_.sites; ++s) {
    for (std::size_t c = 0; c < nc; ++c) Mc_[c] = M_[consideredList_[c]][s];
    double* d = D_[s];
    for (int i = 0; i < model_.otus; ++i) {
      const double* b = Bc_.data() + i * nc;
      double sum = 0;
      for (std::size_t c = 0; c < nc; ++c) {
        const double diff = b[c] - Mc_[c];
        sum += diff * diff;
      }
      d[i] = sum;
    }
  }
}

void Assembly::Probabilities() {
  const double m = MatrixMax(model_.sites, model_.otus, D_.get());
  const double w = model_.densityWeight;
  // The table is rebuilt on step 1 and whenever a distance exceeds its range. powered_ caches
  // DensityPower of each entry, so each cell costs one lookup and one multiply.
  if (step_ == 1 || m > table_.Range()) {
    table_.Build(m, df_);
    calls_ += kChiSquareTableSize;
    for (int k = 0; k < kChiSquareTableSize; ++k) powered_[k] = DensityPower(table_.Entry(k), w);
  }
  for (int s = 0; s < model_.sites; ++s) {
    const double qw = DensityFactor(N_[s], model_.nmax, w);
    const double* d = D_[s];
    double* p = P_[s];
    for (int i = 0; i < model_.otus; ++i) p[i] = powered_[table_.Index(d[i])] * qw;
  }
}

void Assembly::Colonise() {
  const int sites = model_.sites;
  const double dw = model_.dispersalWeight;
  for (int s = 0; s < sites; ++s) {
    // A site gets no attempt once the whole landscape holds capacity_ individuals.
    if (total_ >= capacity_) continue;
    const int k = static_cast<int>(gsl_rng_uniform_int(r, static_cast<unsigned long>(model_.otus)));
    const double u1 = gsl_rng_uniform(r);
    const bool present = W_[s][k] > 0;
    // One random OTU is tried per site per step. Example: with dispersalWeight 0.8, a present OTU
    // goes on to the probability draw 80% of the time and an absent one 20%.
    if (present ? u1 < dw : u1 > dw) {
      const double u2 = gsl_rng_uniform(r);
      if (u2 < P_[s][k]) {
        W_[s][k] += 1;
        W_[sites][k] += 1;
        ++N_[s];
        ++total_;
        ++net_;
        // Only a change from 0 to 1 individual counts as a colonisation, and only after recording
        // has begun.
        if (recording_ && W_[s][k] == 1) ++colonisations_[s];
      }
    }
    full_ = total_ == capacity_;
  }
}

void Assembly::Mortality() {
  const int sites = model_.sites;
  const double horizon = static_cast<double>(MortalityHorizon(step_, s_, model_.maxIter));
  for (int s = 0; s < sites; ++s) {
    if (N_[s] <= 0) continue;
    for (int i = 0; i < model_.otus; ++i) {
      if (!(W_[s][i] > 0)) continue;
      // This is each individual's chance of dying in this step; a lower colonisation probability
      // or a nearer horizon raises it.
      const double pd = (1 - P_[s][i]) / horizon;
      for (long long j = 1;; ++j) {
        if (gsl_rng_uniform(r) < pd) {
          W_[s][i] -= 1;
          W_[sites][i] -= 1;
          --N_[s];
          --total_;
          --net_;
          died_ = true;
          full_ = false;
          if (recording_ && W_[s][i] == 0) ++extinctions_[s];
        }
        // Trials continue while the abundance exceeds the trial count, so a death shortens the
        // run: 3 individuals with a death on the first trial get 2 trials.
        if (!(W_[s][i] > static_cast<double>(j))) break;
      }
    }
  }
}

// The relative matrix is W's rows divided by their totals (a row of total 0
// stays 0), as UnitSumRowsAdjMV makes it; CWM = relative x B with the terms
// of -999 left out, each cell summing its terms in OTU order in double and
// finished by the community-mean rule (CommunityMeanCell) over the OTUs with
// a value. Absent OTUs add +0 to a sum and are skipped, which changes no bit
// of the result: the same bits as the functional analysis's
// CommunityWeightedMeans over every trait (that class is built once per W;
// here W changes every step and nothing is allocated per step). The traits
// read from files hold no -999 (the reader refuses it).
void Assembly::CommunityMeans() {
  const int traits = model_.traits;
  if (std::ssize(meanWeight_) < traits) {
    meanWeight_.assign(static_cast<std::size_t>(traits), 0.0);
    meanIncluded_.assign(static_cast<std::size_t>(traits), 0);
  }
  double* weight = meanWeight_.data();
  int* included = meanIncluded_.data();
  for (int s = 0; s < model_.sites; ++s) {
    // An empty site divides by 1, so its relative row stays 0 and every trait goes to
    // CommunityMeanCell with no OTU present.
    const double total = N_[s] > 0 ? static_cast<double>(N_[s]) : 1.0;
    const double* w = W_[s];
    double* rel = rel_[s];
    double* cwm = cwm_[s];
    for (int t = 0; t < traits; ++t) {
      cwm[t] = 0;
      weight[t] = 0;
      included[t] = 0;
    }
    int present = 0;
    for (int i = 0; i < model_.otus; ++i) {
      rel[i] = w[i] / total;
      if (rel[i] == 0) continue;
      ++present;
      const float* b = model_.B[i];
      for (int t = 0; t < traits; ++t)
        if (!IsMissing(b[t])) {
          cwm[t] += rel[i] * static_cast<double>(b[t]);
          weight[t] += rel[i];
          ++included[t];
        }
    }
    for (int t = 0; t < traits; ++t) cwm[t] = CommunityMeanCell(cwm[t], weight[t], included[t], present);
  }
  TransposeMatrix(model_.sites, traits, cwm_.get(), cwmT_.get());
}

void Assembly::Feedback() {
  const int traits = model_.traits, sites = model_.sites;
  // From step 2 on, the change in the community means since the previous step is multiplied by the
  // model's effect matrix and added to E.
  if (step_ >= 2) {
    MatrixSum(traits, sites, traits, sites, cwmT_.get(), prev_.get(), dM_.get(), -1);
    MatrixProdMV(model_.factors, traits, traits, sites, model_.effect, dM_.get(), dE_.get());
    for (int k = 0; k < model_.factors; ++k)
      for (int s = 0; s < sites; ++s) E_[k][s] += dE_[k][s];
  }
  CopyMatrix(traits, sites, cwmT_.get(), prev_.get());
  ComputeInteractionRows(model_.factors, sites, model_.interactions, E_);
}

void Assembly::Extrapolation() {
  for (int t = 0; t < model_.traits; ++t) {
    for (int s = 0; s < model_.sites; ++s) {
      const double e = M_[t][s];
      // Example: traitMax 5 and a mean of 6.5 give 1.5; traitMin 1 and a mean of 0.2 give -0.8; a
      // mean within the range gives 0.
      X_[t][s] = e > model_.traitMax[t] ? e - model_.traitMax[t] : e < model_.traitMin[t] ? e - model_.traitMin[t] : 0;
    }
  }
}

void Assembly::Run(double** E, int dataSet, int dataSets, AssemblyObserver* observer) {
  // E is changed in place because Feedback adds to it each step, so the caller sees the
  // environment as the run left it.
  E_ = E;
  Reset();
  char progress[96];
  for (step_ = 1;; ++step_) {
    std::snprintf(progress, sizeof progress, "Iteration: %d %d Abundance: %lld", dataSets, dataSet, total_);
    HandleEventInfoWhere2(progress);
    ExpectedMeans();
    Distances();
    Probabilities();
    // Recording starts once, at the first step past the threshold, and richness is taken from the
    // sites as they stand before that step's colonisation.
    if (!recording_ && RecordingStarts(total_, step_, model_.threshold, model_.nmax, model_.sites, model_.maxIter)) {
      recording_ = true;
      recordingStep_ = step_;
      for (int s = 0; s < model_.sites; ++s) {
        int present = 0;
        for (int i = 0; i < model_.otus; ++i) present += W_[s][i] > 0;
        richness_[s] = present;
      }
    }
    net_ = 0;
    died_ = false;
    Colonise();
    if (observer) observer->AfterColonisation(*this);
    Mortality();
    if (died_ && observer) observer->AfterDeaths(*this);
    s_ = RemainingSteps(capacity_, total_, net_, s_);
    if (observer) observer->AfterMortality(*this);
    CommunityMeans();
    if (observer) observer->AfterCommunityMeans(*this);
    Feedback();
    // Colonise sets full_ and any death clears it, so the run stops at capacity only when no death
    // follows the filling.
    if (full_ || step_ >= model_.maxIter) break;
  }
  Extrapolation();
}
