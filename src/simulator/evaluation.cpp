/*
 * Decides when a test probability rejects the null hypothesis, and counts over the simulated data
 * sets the rejections per statistic, the exact levels each test can reach and the sites left out
 * as empty. RejectsNull is the single rule: ExactTestLevel searches the probability grid with it,
 * and RejectionTally applies it to each finite probability, so the levels and the rejection counts
 * agree.
 */
#include "simulator/evaluation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/rounding.hpp"

// Each entry pairs a record index with its printed name, so reports can walk this array instead of
// the record order.
const std::array<ReportedStatistic, kTraitStatistics> kReportOrder = {{
    {kRoTE, "TE"},
    {kRoXE, "XE"},
    {kRoXE_T, "XE.T"},
    {kRoRE, "RE"},
    {kRoXE_TR, "XE.TR"},
    {kRoTY, "TY"},
    {kRoXY, "XY"},
    {kRoXY_T, "XY_T"},
    {kRoTZ, "TZ"},
    {kRoXZ, "XZ"},
    {kRoXZ_T, "XZ_T"},
}};

bool HasProbability(double p) { return std::isfinite(p); }

bool RejectsNull(double p, double alpha) {
  if (!HasProbability(p)) return false;
  return AlmostEqual2sComplement(p, alpha, 1) || alpha > p;
}

double ExactTestLevel(int iterations, double alpha) {
  if (iterations < 1) return std::numeric_limits<double>::quiet_NaN();
  // floor(alpha x iterations), settled by RejectsNull itself, so that the
  // level and the rejections agree where alpha x iterations is a whole
  // number.
  const double n = iterations;
  const double product = std::floor(alpha * n);
  // Starts at floor(alpha x iterations), clamped to 0..iterations (a NaN product gives 0). It then
  // climbs while the next grid point still rejects and falls while the current one does not. For
  // 30 iterations at 0.05: floor(1.5) = 1, 2/30 does not reject and 1/30 does, so the level is
  // 1/30. For 10 iterations k = 0 and the level is 0.
  int k = !(product > 0) ? 0 : product >= n ? iterations : static_cast<int>(product);
  while (k < iterations && RejectsNull((k + 1) / n, alpha)) ++k;
  while (k > 0 && !RejectsNull(k / n, alpha)) --k;
  return k / n;
}

void RejectionTally::Add(const double* prob, double alpha) {
  ++dataSets_;
  for (int k = 0; k < kTraitStatistics; ++k) {
    if (!HasProbability(prob[k])) continue;
    ++tested_[k];
    if (RejectsNull(prob[k], alpha)) ++rejected_[k];
  }
}

// Untested data sets change no count. fewest_ takes the first enumerated count as it is, because
// its starting 0 would otherwise stay the minimum.
void TestLevelTally::Add(bool tested, std::uint64_t enumerated, int permutations, double alpha) {
  if (!tested) return;
  const bool enumerates = enumerated > 0;
  if (enumerates) {
    fewest_ = enumerated_ == 0 ? enumerated : std::min(fewest_, enumerated);
    most_ = std::max(most_, enumerated);
    ++enumerated_;
  } else {
    ++drawn_;
  }
  // A is no more than the permutations, an int.
  const double level = ExactTestLevel(enumerates ? static_cast<int>(enumerated) : permutations, alpha);
  if (!(level > 0)) ++unreachable_;
  lowest_ = std::isnan(lowest_) ? level : std::min(lowest_, level);
  highest_ = std::isnan(highest_) ? level : std::max(highest_, level);
}

std::optional<double> RejectionTally::Rate(int k) const {
  if (tested_[k] == 0) return std::nullopt;
  return static_cast<double>(rejected_[k]) / tested_[k];
}

bool NotTestable(const SimulatorTestOptions& options, int statistic) {
  return options.fuzzy == FuzzyMode::kCrisp && (statistic == kRoXE || statistic == kRoXY || statistic == kRoXZ);
}

// A data set can count both as untested and as having empty sites. With leftOut 0 it can still be
// untested when sites alone are below kMinTestedSites.
void EmptySiteTally::Add(int sites, int leftOut) {
  if (sites - leftOut < kMinTestedSites) ++untestedDataSets;
  if (leftOut <= 0) return;
  ++dataSetsWithEmptySites;
  sitesLeftOut += leftOut;
}
