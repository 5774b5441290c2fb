/*
 * Runs one data set of the feedback-only model. Each step predicts standardised trait means from
 * the conditions E and turns each OTU's squared trait distance into an upper-tail chi-square
 * probability, lowered by metacommunity density. It then fills sites by random colonisation,
 * removes individuals by repeated death trials, and feeds the community-weighted means back into
 * E. Add and Mortality keep W, its total column, N and total_ in step. The P and sumP_ from
 * Probabilities drive both colonisation and death in the same step.
 */
#include "simulator/feedback_only.hpp"

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_rng.h>

#include <cstdio>

#include "base/progress.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/random.hpp"
#include "resemblance/adjustments.hpp"
#include "numeric/centring.hpp"
#include "simulator/assembly.hpp"
#include "simulator/generation.hpp"

// For P = 0.6, n = 10 and 100 iterations: 0.4 / 1000 = 0.0004 per trial.
double FeedbackOnlyDeathProbability(double p, long long n, int maxIter) {
  return (1 - p) / (static_cast<double>(n) * maxIter);
}

FeedbackOnlyAssembly::FeedbackOnlyAssembly(const FeedbackOnlyModel& model)
    : model_(model),
      capacity_(static_cast<long long>(model.nmax) * model.sites),
      W_(model.otus, model.sites + 1),
      N_(model.sites),
      M_(model.traits, model.sites),
      D_(model.otus, model.sites),
      P_(model.otus, model.sites),
      rel_(model.otus, model.sites),
      cwm_(model.traits, model.sites),
      dE_(model.factors, model.sites),
      Bt_(model.traits, model.otus),
      sumP_(model.sites) {
  // B is transposed once (traits x OTUs), so each step's CWM is a single product with the relative
  // abundances.
  TransposeMatrix(model.otus, model.traits, model.B, Bt_.get());
}

void FeedbackOnlyAssembly::ExpectedMeans() {
  MatrixProdMV(model_.traits, model_.factors, model_.factors, model_.sites, model_.response, E_, M_.get());
  ZStandardizationRowsMV(model_.traits, model_.sites, model_.traitMean, model_.traitSd, M_.get(), M_.get());
}

void FeedbackOnlyAssembly::Probabilities() {
  const int sites = model_.sites, traits = model_.traits;
  const double w = model_.densityWeight;
  // With the GSL handler off, a failing chi-square evaluation returns a value instead of aborting.
  // The previous handler is restored after the loop. The degrees of freedom are the number of
  // traits.
  gsl_error_handler_t* previous = gsl_set_error_handler_off();
  for (int s = 0; s < sites; ++s) {
    const double qw = DensityFactor(N_[s], capacity_, w);
    double sum = 0;
    for (int i = 0; i < model_.otus; ++i) {
      const double* b = model_.B[i];
      double d = 0;
      for (int t = 0; t < traits; ++t) {
        const double diff = b[t] - M_[t][s];
        d += diff * diff;
      }
      D_[i][s] = d;
      P_[i][s] = DensityAdjusted(gsl_cdf_chisq_Q(d, traits), qw, w);
      if (P_[i][s] > 0) sum += P_[i][s];  // NaN counts as 0
    }
    sumP_[s] = sum;
  }
  gsl_set_error_handler(previous);
}

void FeedbackOnlyAssembly::Add(int k, int s) {
  W_[k][s] += 1;
  W_[k][model_.sites] += 1;
  ++N_[s];
  ++total_;
}

void FeedbackOnlyAssembly::Colonise() {
  const int sites = model_.sites, otus = model_.otus;
  skipped_ = 0;
  for (int s = 0; s < sites; ++s) {
    if (!(sumP_[s] > 0)) {
      ++skipped_;
      continue;
    }
    // Example: 100 OTUs with a sum of 0.005 need 20,000 draws per individual on average, which is
    // above kLiteralAttempts, so the direct draw below is used. Both loops run until the whole
    // metacommunity is full, so the first site with a positive sum takes every free place.
    if (static_cast<double>(otus) / sumP_[s] <= kLiteralAttempts) {
      while (total_ < capacity_) {
        const int k = static_cast<int>(gsl_rng_uniform_int(r, static_cast<unsigned long>(otus)));
        const double u = gsl_rng_uniform(r);
        if (u < P_[k][s]) Add(k, s);
        full_ = total_ == capacity_;
      }
      continue;
    }
    // Each individual the loop above adds is OTU k with probability
    // P[k] / sum P, whatever the number of attempts it takes: drawn so
    // directly, one uniform per individual.
    while (total_ < capacity_) {
      double u = gsl_rng_uniform(r) * sumP_[s];
      int k = 0;
      for (int i = 0; i < otus; ++i) {
        // If rounding leaves u past the last positive P, k stays at that OTU. With P = 0.2, 0, 0.3
        // and u = 0.25: OTU 0 leaves u = 0.05, OTU 1 is skipped, and OTU 2 is chosen.
        if (!(P_[i][s] > 0)) continue;
        k = i;
        if (u < P_[i][s]) break;
        u -= P_[i][s];
      }
      Add(k, s);
      full_ = total_ == capacity_;
    }
  }
}

void FeedbackOnlyAssembly::Mortality() {
  const int sites = model_.sites;
  for (int s = 0; s < sites; ++s) {
    const long long reached = N_[s];
    if (reached <= 0) continue;
    for (int i = 0; i < model_.otus; ++i) {
      if (!(W_[i][s] > 0)) continue;
      const double pd = FeedbackOnlyDeathProbability(P_[i][s], reached, model_.maxIter);
      for (long long j = 1;; ++j) {
        if (gsl_rng_uniform(r) < pd) {
          W_[i][s] -= 1;
          W_[i][sites] -= 1;
          --N_[s];
          --total_;
          died_ = true;
          full_ = false;
        }
        // Trials end once j reaches the current abundance, so each death shortens them. W = 3 with
        // no death gives three trials; a death at the first trial leaves W = 2 and one more trial.
        if (!(W_[i][s] > static_cast<double>(j))) break;
      }
    }
  }
}

// The site columns of W at unit totals (a column of total 0 is divided by
// 1), then CWM = B' x that matrix.
void FeedbackOnlyAssembly::CommunityMeans() {
  UnitSumColsAdjMV(model_.otus, model_.sites, rel_.get(), W_.get());
  MatrixProdMV(model_.traits, model_.otus, model_.otus, model_.sites, Bt_.get(), rel_.get(), cwm_.get());
}

// The means themselves (not their change) act on the conditions at every
// step; the factor rows are then standardised again across the sites.
void FeedbackOnlyAssembly::Feedback() {
  MatrixProdMV(model_.factors, model_.traits, model_.traits, model_.sites, model_.effect, cwm_.get(), dE_.get());
  for (int k = 0; k < model_.factors; ++k)
    for (int s = 0; s < model_.sites; ++s) E_[k][s] += dE_[k][s];
  StandardizeFactorRows(model_.factors, model_.sites, E_);
}

void FeedbackOnlyAssembly::Run(double** E, FeedbackOnlyObserver* observer) {
  E_ = E;
  for (int i = 0; i < model_.otus; ++i)
    for (int s = 0; s <= model_.sites; ++s) W_[i][s] = 0;
  for (int s = 0; s < model_.sites; ++s) N_[s] = 0;
  total_ = 0;
  full_ = false;
  char progress[96];
  for (step_ = 1;; ++step_) {
    std::snprintf(progress, sizeof progress, "Iteration: %d %d Abundance: %lld", model_.maxIter, step_, total_);
    HandleEventInfoWhere2(progress);
    ExpectedMeans();
    Probabilities();
    died_ = false;
    Colonise();
    if (observer) observer->AfterColonisation(*this);
    Mortality();
    if (died_ && observer) observer->AfterDeaths(*this);
    CommunityMeans();
    if (observer) observer->BeforeFeedback(*this);
    Feedback();
    // Any death clears full_. The run therefore ends only after a step that filled the
    // metacommunity with no deaths, or at maxIter, and the feedback of that last step is still
    // applied to E.
    if (full_ || step_ >= model_.maxIter) break;
  }
}
