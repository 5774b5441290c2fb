#include "simulator/evaluation.hpp"

#include <cmath>

#include "base/rounding.hpp"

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

void RejectionTally::Add(const double* prob, double alpha) {
  ++dataSets_;
  for (int k = 0; k < kTraitStatistics; ++k) {
    if (!HasProbability(prob[k])) continue;
    ++tested_[k];
    if (RejectsNull(prob[k], alpha)) ++rejected_[k];
  }
}

std::optional<double> RejectionTally::Rate(int k) const {
  if (tested_[k] == 0) return std::nullopt;
  return static_cast<double>(rejected_[k]) / tested_[k];
}

bool NotTestable(const SimulatorTestOptions& options, int statistic) {
  return options.fuzzy == 0 && (statistic == kRoXE || statistic == kRoXY || statistic == kRoXZ);
}

void EmptySiteTally::Add(int sites, int leftOut) {
  if (sites - leftOut < kMinTestedSites) ++untestedDataSets;
  if (leftOut <= 0) return;
  ++dataSetsWithEmptySites;
  sitesLeftOut += leftOut;
}
