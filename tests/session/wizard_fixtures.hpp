// Fixtures of the wizard and merge tests (tests/fixtures/wizard), shared by
// the unit tests and the end-to-end tests.
#pragma once

#include <filesystem>
#include <string>

#include "session/session_files_helpers.hpp"

namespace wizard_test {

inline std::string Fixture(const std::string& name) {
  return session_test::Slurp(std::filesystem::path(VELDRA_SOURCE_DIR) / "tests/fixtures/wizard" / name);
}

// Two formatted-data files that merge, the second also in the coded layout,
// and the merged file of a session "m" without its time line.
inline std::string MergeFirst() { return Fixture("merge_first.txt"); }
inline std::string MergeSecond() { return Fixture("merge_second.txt"); }
inline std::string MergeSecondCoded() { return Fixture("merge_second_coded.txt"); }
inline std::string MergeExpected() { return Fixture("merge_expected.txt"); }
// The species block of the second file.
inline const std::string kMergeSecondSpecies = "2 \nb_S.txt \nAa a\nCc c\n10\n00\n10\n01\n";

}  // namespace wizard_test
