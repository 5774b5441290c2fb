// The functional analysis (H) on the data of a trait-ranking test, for the
// tests that compare a statistic K prints with the one H prints: every trait
// selected, the user's types as the OTU types, the settings of fixture F
// (Gower index counting matching absences, Mantel, Euclidean distances, W
// as it is for X, Rao on the roots of the dissimilarities) with `fuzzy`,
// one iteration; the statistics read from the report.
#pragma once

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "common/temp_folder.hpp"
#include "functional/fixture_f.hpp"
#include "functional/scaling_up.hpp"
#include "traitrank/session_fixture.hpp"

namespace traitrank_test {

// H's report on `d` in the current folder.
inline std::string FunctionalReport(const SessionData& d, FuzzyMode fuzzy) {
  fixture_f::Data data(d.B, d.W, d.E, d.partition, d.types, d.labels);
  FunctionalSettings s = fixture_f::Data::Settings();
  s.fuzzy = fuzzy;
  s.typesExamined = static_cast<int>(std::set<int>(d.partition.begin(), d.partition.end()).size());
  s.iterations = 1;
  PFTs_ScalingUp(s, data.View());
  return test_common::ReadWholeFile(s.reportFile);
}

// The statistic after `label` ("r(XE.T)=") in H's report; NaN when it is
// not there or "NA".
inline double FunctionalStatistic(const std::string& report, const std::string& label) {
  const std::size_t at = report.find(label + "\t");
  if (at == std::string::npos) return std::nan("");
  const std::string value = report.substr(at + label.size() + 1, report.find('\t', at + label.size() + 1) -
                                                                       (at + label.size() + 1));
  return value == "NA" ? std::nan("") : std::atof(value.c_str());
}

// One unit of the sixth significant digit of `reference`, the resolution of
// the printed values.
inline double UnitOfTheSixthDigit(double reference) {
  return std::pow(10.0, std::floor(std::log10(std::fabs(reference))) - 5);
}

}  // namespace traitrank_test
