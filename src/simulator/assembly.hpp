// The assembly of one simulated data set: at every step the ecosystem
// conditions of each site predict, through linear models, the community
// means it favours; each OTU's squared distance to them gives a survival
// probability from an upper-tail chi-square table, lowered by density;
// individuals colonise and die at random with these probabilities; the new
// community-weighted means then change the conditions through a second set of
// linear models. The steps end when the metacommunity is full and no one
// died, or at the maximum number of iterations.
//
// Conventions
// - Sites are rows: W, D, P and the relative matrix are sites x OTUs (W has
//   one more row, the total of each OTU); M, the community means transposed
//   and the extrapolation are traits x sites; E is predictors x sites.
//   Everything 0-based; steps and site numbers in texts count from 1.
// - Abundances, the capacity, the net change, the estimate s and the calls
//   counter are 64-bit.
// - Draws, all from the shared generator `r`, in this order each step: per
//   site, when the metacommunity is not full, gsl_rng_uniform_int(r, OTUs),
//   u1, and u2 only when the OTU goes on; then per living OTU at each
//   inhabited site one uniform per mortality trial.
// - -999 operands are skipped by the products (MatrixProdMV), as everywhere;
//   the distances take every value as a number.
// - The working arrays are allocated once (the constructor) and reused by
//   every data set; nothing is allocated per step. The power P^(1 - w) of
//   the density adjustment is taken once per table entry when the table is
//   built, q^w once per site and step.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/arrays.hpp"

inline constexpr int kChiSquareTableSize = 10000;

// The upper-tail chi-square probabilities on a regular grid: entry k at
// x_k, x_0 = 0, x_(k+1) = x_k + h (accumulated), h = 5 m / 10,000 for the
// largest distance m at the (re)build.
class ChiSquareTable {
 public:
  // range = 5 m, h = range / 10,000, 10,000 evaluations of gsl_cdf_chisq_Q
  // (the GSL error handler off for the call).
  void Build(double largestDistance, int df);
  // floor(d / h) clamped to 0..9,999; 0 when h is 0 (every distance 0).
  int Index(double d) const {
    if (!(h_ > 0)) return 0;
    const double q = d / h_;
    if (!(q < kChiSquareTableSize - 1)) return kChiSquareTableSize - 1;  // NaN too
    return q > 0 ? static_cast<int>(q) : 0;  // truncation is the floor here
  }
  double Probability(double d) const { return table_[Index(d)]; }
  double Range() const { return range_; }
  double Step() const { return h_; }
  double Entry(int k) const { return table_[k]; }

 private:
  std::vector<double> table_ = std::vector<double>(kChiSquareTableSize, 0.0);
  double range_ = 0;
  double h_ = 0;
};

// q^w for a site holding n individuals: q = 1 - n / Nmax (in reals); a q not
// above 0 (the site full or beyond) becomes 1e-19; w = 0 becomes 1e-19.
// Nmax is per site here; the feedback-only simulator passes the capacity of
// the whole metacommunity.
double DensityFactor(long long n, long long nmax, double w);
// P^(1 - w) (w = 0 taken as 1e-19), computed with std::pow.
double DensityPower(double p, double w);
// P^(1 - w) q^w with the factor qw = DensityFactor(...): DensityPower(p, w) x qw.
double DensityAdjusted(double p, double qw, double w);
// The horizon of the death probabilities: step + s when 0 < s < maxIter -
// step, else maxIter.
long long MortalityHorizon(int step, long long s, int maxIter);
// The estimate of the remaining steps: (capacity - total) / net when net > 0
// (integer division), else s unchanged.
long long RemainingSteps(long long capacity, long long total, long long net, long long s);
// Recording starts when total > threshold x Nmax x sites or step > threshold
// x maxIter (both in double, strictly).
bool RecordingStarts(long long total, int step, double threshold, int nmax, int sites, int maxIter);

// What the assembly needs from the preparation (views; the caller owns them).
struct AssemblyModel {
  int sites = 0;
  int otus = 0;
  int traits = 0;
  int factors = 0;
  int predictors = 0;
  bool interactions = false;
  int nmax = 1;
  double threshold = 0;
  double dispersalWeight = 0;
  double densityWeight = 0;
  int maxIter = 1;
  float** B = nullptr;            // OTUs x traits, standardised
  double* traitMean = nullptr;
  double* traitSd = nullptr;
  double* traitMin = nullptr;     // of the standardised values
  double* traitMax = nullptr;
  double** response = nullptr;    // traits x predictors
  double** effect = nullptr;      // factors x traits
  int* considered = nullptr;      // traits: 1 when the trait enters the distances
};

class Assembly;

// Told about every step (the intermediate files, the tests). Each call sees
// the assembly as it stands at that point.
class AssemblyObserver {
 public:
  virtual ~AssemblyObserver() = default;
  // After the colonisation of the step.
  virtual void AfterColonisation(const Assembly&) {}
  // After the mortality of a step in which someone died.
  virtual void AfterDeaths(const Assembly&) {}
  // After the mortality of every step: E (before this step's feedback), M, D
  // and the adjusted P of the step.
  virtual void AfterMortality(const Assembly&) {}
  // After the community means of the step, before the feedback.
  virtual void AfterCommunityMeans(const Assembly&) {}
};

class Assembly {
 public:
  explicit Assembly(const AssemblyModel& model);

  // One data set from empty sites. E (predictors x sites) holds the starting
  // conditions and receives the feedback. `dataSet` and `dataSets` only show
  // on the progress line.
  void Run(double** E, int dataSet, int dataSets, AssemblyObserver* observer);

  const AssemblyModel& model() const { return model_; }
  int step() const { return step_; }                    // the last (or current) step
  int recordingStep() const { return recordingStep_; }  // 0 when recording never started
  bool recording() const { return recording_; }
  double** W() const { return W_.get(); }               // (sites + 1) x OTUs
  const long long* N() const { return N_.get(); }       // sites
  long long total() const { return total_; }
  long long capacity() const { return capacity_; }
  double** M() const { return M_.get(); }               // traits x sites
  double** D() const { return D_.get(); }               // sites x OTUs
  double** P() const { return P_.get(); }               // sites x OTUs, adjusted
  double** relative() const { return rel_.get(); }      // sites x OTUs
  double** CWM() const { return cwm_.get(); }           // sites x traits
  double** CWMt() const { return cwmT_.get(); }         // traits x sites
  double** X() const { return X_.get(); }               // traits x sites
  double** E() const { return E_; }                     // the caller's E while a data set runs
  const int* richness() const { return richness_.get(); }
  const int* extinctions() const { return extinctions_.get(); }
  const int* colonisations() const { return colonisations_.get(); }
  int degreesOfFreedom() const { return df_; }
  const ChiSquareTable& table() const { return table_; }
  long long calls() const { return calls_; }            // over every data set of the run
  bool died() const { return died_; }                   // someone died in the current step

 private:
  void Reset();
  void ExpectedMeans();
  void Distances();
  void Probabilities();
  void Colonise();
  void Mortality();
  void CommunityMeans();
  void Feedback();
  void Extrapolation();

  AssemblyModel model_;
  long long capacity_ = 0;
  int df_ = 0;
  std::vector<int> consideredList_;
  std::vector<double> Bc_;  // OTUs x considered traits, as double, contiguous
  std::vector<double> Mc_;  // considered expected means of one site
  std::vector<double> meanWeight_;  // per trait: weight of the OTUs with a value (community means)
  std::vector<int> meanIncluded_;   // per trait: their number
  OwnedMatrix<double> W_;
  OwnedVector<long long> N_;
  OwnedMatrix<double> M_, D_, P_, rel_, cwm_, cwmT_, prev_, dM_, dE_, X_;
  OwnedVector<int> richness_, extinctions_, colonisations_;
  ChiSquareTable table_;
  std::vector<double> powered_ = std::vector<double>(kChiSquareTableSize, 0.0);  // entries^(1 - w)
  double** E_ = nullptr;
  long long total_ = 0;
  long long s_ = 0;
  long long net_ = 0;
  long long calls_ = 0;
  int step_ = 0;
  int recordingStep_ = 0;
  bool recording_ = false;
  bool full_ = false;
  bool died_ = false;
};
