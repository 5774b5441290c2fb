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
//   gave a probability (none: no rate, printed "NA").
#pragma once

#include <array>
#include <optional>

#include "functional/permutation_test_record.hpp"

struct ReportedStatistic {
  JointTraitStatistic index;
  const char* name;  // as the report writes it: "TE", "XE", "XE.T", ..., "XZ_T"
};
// TE, XE, XE.T, RE, XE.TR, TY, XY, XY_T, TZ, XZ, XZ_T.
extern const std::array<ReportedStatistic, kTraitStatistics> kReportOrder;

// True when p equals alpha within one single-precision unit in the last
// place (AlmostEqual2sComplement) or alpha > p. A not-finite p never rejects.
bool RejectsNull(double p, double alpha);
// True when p is a probability the test gave (a finite number).
bool HasProbability(double p);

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
