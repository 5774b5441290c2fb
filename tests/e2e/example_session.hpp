// The example data set of examples/ imported by the wizard into session
// "grassland" (its phylogeny left out), for the end-to-end tests of the
// analyses.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/temp_folder.hpp"
#include "e2e/run_binary.hpp"

namespace e2e {

// The wizard's answers for the example data without the phylogeny file,
// leaving the program at the session menu of "grassland".
inline const std::string kImportExamples =
    "N\ngrassland\n1\n"
    "grassland_B.txt\n0\n"         // B, no phylogeny
    "grassland_W.txt\n1\ngrassland_species.txt\n"
    "1\ngrassland_E.txt\n"
    "12\n5\n2\n2\nk\n3 3 2 1 4\ny\n0\n"  // OTUs, traits, labels, layout, types, no trait groups
    "8\n2\n2\n2\n"                        // communities, labels, layout, species labels
    "3\n2\n2\nN\n";                       // variables, labels, kind, by communities

// Imports the example data into session "grassland" of the folder of s.
inline void ImportExamples(const Session& s) {
  const std::filesystem::path source = std::filesystem::path(VELDRA_SOURCE_DIR) / "examples";
  for (const auto& entry : std::filesystem::directory_iterator(source)) {
    if (entry.path().extension() == ".txt") s.Write(entry.path().filename(), test_common::ReadWholeFile(entry.path()));
  }
  const RunResult r = s.Run(kImportExamples + "C\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(s.Read("grasslandTrk.txt"), "grasslandFormda.txt\n07Jul17\n");
}

}  // namespace e2e
