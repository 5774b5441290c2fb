// What the randomization tests share: the null frequency distributions (the
// scratch file that holds every data set's value of every tested quantity,
// the class count, the records of the frequency-distribution file) and the
// rule that counts a random value as reaching the observed one.
//
// Conventions: the observed data are the first of the niter data sets, so a
// count starts at 1 and a probability is count / niter. An upper-tail test
// counts the random values at least as large as the observed one, a
// lower-tail test those at most as large; either way a random value that
// cannot be computed (NaN) counts as reaching it, and an observed value that
// cannot be computed gets no probability (NaN, printed "NA").
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/analysis_options.hpp"
#include "base/file_access.hpp"

// The heading of a randomization report: the banner "RANDOMIZATION" (with a
// leading empty line), the elapsed time, the null model (empir_opt 1..5),
// with models 1, 2 and 5 the kept richness and totals and, with model 2, the
// labels of the randomized traits ("%-3s" each) and, as it is, the line that
// names the law of the random compositions (CompositionLawReport; none when
// empty); the iterations and the seed.
struct RandomizationHeading {
  double elapsed = 0;     // seconds
  NullModel nullModel = NullModel::kRandomLocation;  // empir_opt
  bool keepRichness = true;     // keepRichness
  bool keepReleveTotal = true;  // keepReleveTotal
  std::vector<std::string> randomizedTraits;
  int niter = 1;
  unsigned seed = 0;
};
void WriteRandomizationHeading(std::FILE* fp, const RandomizationHeading& h, const std::string& compositionLaw = "");

// How a random value is judged equal to the observed one.
enum class TieRule {
  kSixDecimals,    // both already rounded to six decimal places: plain comparison
  kSingleUlp,      // at most one single-precision unit in the last place apart
};
// The side of the null distribution that a test counts: greater values,
// smaller values, or the same on absolute values (kAbsolute, the two-sided
// test: |random| at least |observed|).
enum class Tail { kUpper, kLower, kAbsolute, kAbsoluteLower };

// The counting rule of every permutation and randomization test: true when
// `random` reaches `observed` on the tail's side or ties with it by the tie
// rule, and always when `random` is NaN.
bool ReachesObserved(double random, double observed, Tail tail, TieRule rule);

// trunc(niter x 0.1) clamped to 2..30 (computed in single precision when
// singlePrecision, as the resemblance test does).
int DistributionClassCount(int niter, bool singlePrecision);

// One two-line record of the frequency-distribution file: the class
// frequencies ("%d\t" each), then the class upper limits, the observed value,
// the probability, the mean and the standard deviation ("%-.*g\t" each, with
// `digits`). mean and sd receive the mean and the sample standard deviation
// of the n values. Returns the result of the final character write.
int SaveDistribution(std::FILE* fp, int n, float* values, int* freq, int nClasses, float* limits, double observed,
                     double probability, double* mean, double* sd, int digits);

// The values of every tested quantity in every data set, kept out of memory
// in fixed-width fields "% #14e " of a temporary file: block b holds niter
// fields, field k the value of data set k (the observed data are set 1).
// Values are collected in memory for a run of data sets and written block
// by block, so that the file is sought once per block and run.
class DistributionStore {
 public:
  // A failed std::tmpfile is reported as fopenck reports it and raises
  // recovery code 4.
  DistributionStore(int blocks, int niter);
  ~DistributionStore();
  DistributionStore(const DistributionStore&) = delete;
  DistributionStore& operator=(const DistributionStore&) = delete;

  int blocks() const { return blocks_; }
  // The value of block b in data set k (1-based), in the order of the sets.
  void Put(int b, int k, double value);
  // Writes what is pending; a failed write raises code 3.
  void Flush();
  // Block b's niter values, read back in order ("%lg", or "%f" when
  // singlePrecision); a short file raises code 2.
  void Read(int b, float* values, bool singlePrecision);

 private:
  void Prepare();
  int blocks_ = 0;
  int niter_ = 0;
  int run_ = 1;           // data sets kept in memory per block
  int firstPending_ = 1;  // set number of the first pending value
  std::vector<double> pending_;  // blocks x run
  std::vector<char> written_;    // blocks x run: a value was put
  std::FILE* fp_ = nullptr;
  bool reading_ = false;
};
