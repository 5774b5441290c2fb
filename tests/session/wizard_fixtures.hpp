// Fixtures of the wizard and merge tests (tests/fixtures/wizard), shared by
// the unit tests and the end-to-end tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "session/session_files_helpers.hpp"

namespace wizard_test {

inline std::string Fixture(const std::string& name) {
  return test_common::ReadWholeFile(std::filesystem::path(VELDRA_SOURCE_DIR) / "tests/fixtures/wizard" / name);
}

// Two formatted-data files that merge, the second also in the coded layout,
// and the merged file of a session "m" without its time line.
inline std::string MergeFirst() { return Fixture("merge_first.txt"); }
inline std::string MergeSecond() { return Fixture("merge_second.txt"); }
inline std::string MergeSecondCoded() { return Fixture("merge_second_coded.txt"); }
inline std::string MergeExpected() { return Fixture("merge_expected.txt"); }
// The species block of the second file.
inline const std::string kMergeSecondSpecies = "2 \nb_S.txt \nAa a\nCc c\n10\n00\n10\n01\n";

// A change of the second file that the merge refuses, and the message.
struct MergeRefusal {
  std::string from, to, message;
};
inline std::vector<MergeRefusal> MergeRefusals() {
  return {
      {"2 \nt1\tsp", "3 \nt1\tsp", "\nThe number of traits do not match.\n\n"},
      {"t1\tsp\t", "sp\tt1\t", "\nLabels for traits do not match (or their order).\n\n"},
      {" 3\t 2\t\n0\t0\t\n", " 3\t 3\t\n0\t0\t\n", "\nTrait types do not match.\n\n"},
      {"c1\tc3\t", "c1\tcommunity1\t",
       "\b\nThere are releve labels in the second session that are identical to\n"
       "labels in the first session. Change them (or reduce the second\n"
       "session labels length to 9 letters or digits) and try again.\n"},
      {"0\t0\t0\t0\t0\t0\t0\t", "0\t0\t0\t0\t0\t0\t1\t",
       "\nTranslating values for cover-abundance scale codes do not match.\n\n"},
      {"1 \n97Sep08", "2 \n97Sep08", "\nThe number of environmental variables do not match.\n\n"},
      {"97Sep08 \n2 \n", "97Sep08 \n1 \n", "\nThe types of environmental variables do not match.\n\n"},
      {"2 \n3\t\npH", "2 \n4\t\npH", "\nThe types of environmental variables do not match.\n\n"},
      {"pH\t", "ph\t", "\nLabels for environmental variables do not match.\n\n"},
      {kMergeSecondSpecies, "0 \n",
       "\nOne session has species names and the other not.\nBoth files must have or not have species names.\n\n"},
  };
}

}  // namespace wizard_test
