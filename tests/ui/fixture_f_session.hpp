// Fixture F as a formatted-data file loaded into the session (the console
// tests run the dialogs on it).
#pragma once

#include <string>

#include "common/temp_folder.hpp"
#include "functional/fixture_f.hpp"
#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"

namespace fixture_f {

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
