// The feedback-only assembly: one data set of the earlier, simpler model of
// community assembly with ecosystem feedback, with no test evaluation. Each
// step: expected community means from the conditions, squared distances of
// the OTUs to them, survival probabilities by the upper-tail chi-square
// (evaluated for every pair, no table) lowered by density against the
// capacity of the whole metacommunity, colonisation site after site until the
// metacommunity is full, mortality, community means, and feedback of the
// means themselves on the conditions, which are standardised again.
//
// Conventions
// - OTUs are rows: W is OTUs x (sites + 1), the last column each OTU's total
//   over the sites; D and P are OTUs x sites; M and CWM traits x sites; E
//   factors x sites. Everything 0-based; steps count from 1.
// - Abundances and the capacity are 64-bit.
// - Draws, all from the shared generator `r`: per site, while the
//   metacommunity is not full, gsl_rng_uniform_int(r, OTUs) then one
//   uniform; then per living OTU at each inhabited site one uniform per
//   mortality trial.
// - A site where no OTU has a probability above 0 (not-a-number counts as 0)
//   is skipped by that step's colonisation: no OTU could ever be added there,
//   and the loop would never end. Where the probabilities are so small that
//   an individual would take more than kLiteralAttempts draws on average
//   (OTUs / sum of P), each individual is drawn directly with probability
//   P[k] / sum of P, the law of the OTU the drawing loop adds, with one
//   uniform per individual: the loop would not end in any useful time.
// - Working arrays are allocated once (the constructor).
#pragma once

#include "base/arrays.hpp"

inline constexpr double kLiteralAttempts = 1e4;

struct FeedbackOnlyModel {
  int sites = 0;
  int otus = 0;
  int traits = 0;
  int factors = 0;
  int nmax = 1;               // maximum average number of individuals per site
  double densityWeight = 0;   // used as given (0 leaves P unchanged)
  int maxIter = 1;
  double** B = nullptr;         // OTUs x traits, standardised
  double* traitMean = nullptr;  // before standardisation (divisor n - 1)
  double* traitSd = nullptr;
  double** response = nullptr;  // traits x factors
  double** effect = nullptr;    // factors x traits
};

class FeedbackOnlyAssembly;

// Told about every step (the intermediate files, the tests).
class FeedbackOnlyObserver {
 public:
  virtual ~FeedbackOnlyObserver() = default;
  virtual void AfterColonisation(const FeedbackOnlyAssembly&) {}
  // After the mortality of a step in which someone died.
  virtual void AfterDeaths(const FeedbackOnlyAssembly&) {}
  // After the community means of the step, E not yet changed by its feedback.
  virtual void BeforeFeedback(const FeedbackOnlyAssembly&) {}
};

// The death probability of an individual at a site holding n individuals
// when the site is reached: (1 - P) / (n x maximum number of iterations).
double FeedbackOnlyDeathProbability(double p, long long n, int maxIter);

class FeedbackOnlyAssembly {
 public:
  explicit FeedbackOnlyAssembly(const FeedbackOnlyModel& model);

  // One run from empty sites; E (factors x sites, standardised) receives the
  // feedback.
  void Run(double** E, FeedbackOnlyObserver* observer);

  const FeedbackOnlyModel& model() const { return model_; }
  int step() const { return step_; }
  double** W() const { return W_.get(); }          // OTUs x (sites + 1)
  const long long* N() const { return N_.get(); }  // sites
  long long total() const { return total_; }
  long long capacity() const { return capacity_; }
  double** E() const { return E_; }
  double** M() const { return M_.get(); }          // traits x sites
  double** D() const { return D_.get(); }          // OTUs x sites
  double** P() const { return P_.get(); }          // OTUs x sites, adjusted
  double** CWM() const { return cwm_.get(); }      // traits x sites
  bool died() const { return died_; }
  // Sites that no OTU could colonise at the current (last) step.
  int skippedSites() const { return skipped_; }

 private:
  void ExpectedMeans();
  void Probabilities();
  void Colonise();
  void Add(int k, int s);  // one individual of OTU k at site s
  void Mortality();
  void CommunityMeans();
  void Feedback();

  FeedbackOnlyModel model_;
  long long capacity_ = 0;
  OwnedMatrix<double> W_;
  OwnedVector<long long> N_;
  OwnedMatrix<double> M_, D_, P_, rel_, cwm_, dE_, Bt_;
  OwnedVector<double> sumP_;  // per site: the sum of the P above 0 this step
  double** E_ = nullptr;
  long long total_ = 0;
  int step_ = 0;
  int skipped_ = 0;
  bool full_ = false;
  bool died_ = false;
};
