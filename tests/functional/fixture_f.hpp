// Fixture F of the functional-analysis tests and its reference values
// (tests/reference/functional_fixtureF.R and its .out): 4 OTUs with the traits
// b (binary), n (nominal), q (quantitative, -999 missing), types (1, 1, 2, 2),
// 3 communities, E with two quantitative variables.
#pragma once

#include <string>

#include "common/temp_folder.hpp"
#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"

namespace fixture_f {

using Rows = std::initializer_list<std::initializer_list<double>>;

// Traits by OTU rows (b, n, q) and W communities by OTUs.
const Rows kB = {{1, 1, 1}, {0, 2, 3}, {1, 1, 5}, {1, 2, -999}};
const Rows kW = {{2, 1, 1, 0}, {0, 1, 1, 2}, {1, 0, 0, 7}};
const int kTypes[] = {1, 1, 2, 2};

// Reference values.
const Rows kS = {{1, 0.166667, 0.666667, 0.5},
                 {0.166667, 1, 0.166667, 0.5},
                 {0.666667, 0.166667, 1, 0.5},
                 {0.5, 0.5, 0.5, 1}};
const Rows kSWithoutN = {{1, 0.25, 0.5, 1}, {0.25, 1, 0.25, 0}, {0.5, 0.25, 1, 1}, {1, 0, 1, 1}};
const Rows kU = {{0.5, 0.5}, {0.636364, 0.363636}, {0.357143, 0.642857}, {0.4, 0.6}};
const Rows kX = {{1.993506, 2.006494}, {1.793506, 2.206494}, {3.3, 4.7}};
const Rows kXc = {{3, 1}, {1, 3}, {1, 7}};
const Rows kT = {{0.75, 1.25, 2.5}, {0.75, 1.75, 2}, {1, 1.875, 0.125}};
const Rows kTn = {{0.514496, 0.438108, 0.780274}, {0.514496, 0.613351, 0.624219}, {0.685994, 0.657162, 0.039014}};
const Rows kDT = {{0, 0.234656, 0.791747}, {0.234656, 0, 0.611389}, {0.791747, 0.611389, 0}};
const Rows kDE = {{0, 1.414214, 3.162278}, {1.414214, 0, 2}, {3.162278, 2, 0}};
constexpr double kRTE = 0.925317;
constexpr double kRTEFromRawW = 0.858680;
const double kD[] = {0.625, 0.625, 0.21875};
const double kRf[] = {0.486664, 0.467662, 0.154680};
const double kFR[] = {0.138336, 0.157338, 0.064070};

inline std::string FormdaText() { return test_common::ReadWholeFile(std::string(VELDRA_SOURCE_DIR) + "/tests/fixtures/functional/F_Formda.txt"); }

// The same data with two species: OTUs 1 and 2 of "Species A", 3 and 4 of "Species B".
inline std::string FormdaWithSpecies() {
  return session_test::ReplaceOnce(FormdaText(), "0 \nSMW 1",
                                   "2 \nspecies.txt \nSpecies A\nSpecies B\n111\n111\n10\n10\n01\n01\nSMW 1");
}

// Writes `text` as FFormda.txt in the current folder and loads it as session "F".
inline void LoadSession(const std::string& text) {
  test_common::WriteWholeFile("FFormda.txt", text);
  SetSessionName("F");
  volumeName.clear();
  whichFormda = "FFormda.txt";
  whichTrack = "FTrk.txt";
  OpenFormda(1);
}

}  // namespace fixture_f
