// The evaluation of the tests over the simulated data sets: the eleven
// statistics of the joint permutation test, the rule by which a probability
// rejects the null hypothesis, and the tally of rejections over data sets.
//
// Conventions
// - Statistics are indexed in the order of the joint test's record
//   (JointTraitStatistic): r(XE), r(TE), r(XE.T), r(RE), r(XE.TR), r(TY),
//   r(TZ), r(XY), r(XZ), r(XY.T), r(XZ.T).
//   Reports print them in kReportOrder and write XY.T, XZ.T as XY_T, XZ_T.
// - A probability that is not a finite number is "not computable": it is
//   neither rejected nor counted, and a rate is taken over the data sets that
//   gave a probability (none: no rate, printed "NA"); the report prints
//   beside each rate the number of data sets it is based on.
// - A data set is tested on its non-empty sites only; one with fewer than
//   kMinTestedSites of them gives no probability at all.
// - With crisp types (every OTU its own type, U the identity) X is the
//   relative community matrix itself, which the permutation of the traits
//   leaves as it is: r(XE), r(XY) and r(XZ) reach their observed values in
//   every permutation (P = 1) and are not testable.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

#include "functional/permutation_test_record.hpp"
#include "simulator/settings.hpp"

struct ReportedStatistic {
  JointTraitStatistic index;
  const char* name;  // as the report writes it: "TE", "XE", "XE.T", ..., "XZ_T"
};
// TE, XE, XE.T, RE, XE.TR, TY, XY, XY_T, TZ, XZ, XZ_T.
extern const std::array<ReportedStatistic, kTraitStatistics> kReportOrder;

// True when p equals alpha within one single-precision unit in the last
// place (AlmostEqual2sComplement) or alpha > p. A not-finite p never rejects.
bool RejectsNull(double p, double alpha);
// The exact level of a test of `iterations` permutations (the observed
// arrangement counted) at `alpha`: its probabilities are j / iterations, j =
// 1..iterations, equally likely under Ho for a continuous statistic, and
// RejectsNull rejects floor(alpha x iterations) of them. NaN for iterations
// below 1.
double ExactTestLevel(int iterations, double alpha);
// True when p is a probability the test gave (a finite number).
bool HasProbability(double p);

inline constexpr int kMinTestedSites = 3;

// True for r(XE), r(XY) and r(XZ) with crisp types (`fuzzy` 0).
bool NotTestable(const SimulatorTestOptions& options, int statistic);

// Empty sites over the data sets: how many data sets had any, how many
// sites were left out of the tests in all, how many data sets had fewer than
// kMinTestedSites non-empty sites and were not tested.
struct EmptySiteTally {
  int dataSetsWithEmptySites = 0;
  long long sitesLeftOut = 0;
  int untestedDataSets = 0;
  void Add(int sites, int leftOut);
};

// The exact levels of the tests over the data sets. A test draws its
// arrangements at random (its probabilities j / permutations) unless the
// OTUs allow no more distinct arrangements A than the permutations: then it
// enumerates them and its probabilities are exact, j / A, so its level is
// ExactTestLevel(A, alpha). A level of 0 means that no probability of that
// test can reach alpha (1 / N above alpha): it rejects nothing.
class TestLevelTally {
 public:
  // One data set: whether its test gave any probability, and the
  // arrangements it enumerated (0 when it drew them at random).
  void Add(bool tested, std::uint64_t enumerated, int permutations, double alpha);
  int enumerated() const { return enumerated_; }
  int drawn() const { return drawn_; }
  std::uint64_t fewestArrangements() const { return fewest_; }
  std::uint64_t mostArrangements() const { return most_; }
  // The lowest and highest level over the tests counted (NaN before any).
  double lowestLevel() const { return lowest_; }
  double highestLevel() const { return highest_; }
  // Tests whose level is 0: no probability of theirs can reach alpha.
  int unreachable() const { return unreachable_; }
  int tests() const { return enumerated_ + drawn_; }

 private:
  int enumerated_ = 0, drawn_ = 0, unreachable_ = 0;
  std::uint64_t fewest_ = 0, most_ = 0;
  double lowest_ = std::numeric_limits<double>::quiet_NaN(), highest_ = std::numeric_limits<double>::quiet_NaN();
};

class RejectionTally {
 public:
  // One data set's probabilities, in record order.
  void Add(const double* prob, double alpha);
  int dataSets() const { return dataSets_; }
  int rejected(int k) const { return rejected_[k]; }
  int withProbability(int k) const { return tested_[k]; }
  // rejected / data sets with a probability; empty when none gave one.
  std::optional<double> Rate(int k) const;

 private:
  int dataSets_ = 0;
  std::array<int, kTraitStatistics> rejected_{};
  std::array<int, kTraitStatistics> tested_{};
};
