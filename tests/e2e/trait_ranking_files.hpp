// The result files of the trait ranking as the end-to-end tests compare
// them: the lines that depend on the clock masked, and the golden copies
// under tests/e2e/trait_ranking/.
#pragma once

#include <filesystem>
#include <string>

#include "common/temp_folder.hpp"
#include "e2e/run_binary.hpp"
#include "traitrank/result_text.hpp"

namespace trait_ranking_e2e {

// Fixture K as raw files (no species; E quantitative in the same units; a
// type file K_types.txt), imported into session `name`; with `phylogeny`
// also its phylogeny of form 3; without `environment`, no ecosystem
// variables. `labels` names the three traits.
inline void ImportFixtureK(const e2e::Session& s, const std::string& name = "fixK", bool phylogeny = false,
                           const std::string& labels = "q1 b q2", bool environment = true) {
  s.Write("K_B.txt", "1 1 10\n2 0 -999\n4 1 14\n7 1 18\n11 0 11\n" + labels + "\n");
  s.Write("K_W.txt", "2 0 1 0\n1 1 0 0\n0 3 1 1\n0 1 2 4\n1 0 2 1\nc1 c2 c3 c4\n");
  s.Write("K_E.txt", "1 0\n2 1\n4 1\n5 3\ne1 e2\n");
  s.Write("K_types.txt", "1 1 2 2 3\n");
  if (phylogeny) s.Write("K_F.txt", "0 .2 .6 .6 1\n.2 0 .6 .6 1\n.6 .6 0 .4 1\n.6 .6 .4 0 1\n1 1 1 1 0\n");
  const std::string phylogenyFile = phylogeny ? "1\nK_F.txt\n" : "0\n";
  const std::string phylogenyForm = phylogeny ? "1\n" : "";
  const std::string environmentFile = environment ? "1\nK_E.txt\n" : "0\n";
  const std::string environmentForm = environment ? "2\n2\n1\nN\n" : "";
  const e2e::RunResult r = s.Run("N\n" + name + "\n1\nK_B.txt\n" + phylogenyFile + "K_W.txt\n0\n" +
                                 environmentFile + "5\n3\n2\n2\nk\n3 1 3\ny\n0\n" + phylogenyForm +
                                 "4\n2\n2\n" + environmentForm + "C\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(s.Exists(name + "Formda.txt"));
}

// The date-and-time lines and the elapsed-time line masked.
inline std::string Masked(const std::string& text) {
  std::string out;
  for (const std::string& line : traitrank_test::Lines(e2e::MaskTimes(text)))
    out += (line.rfind("Elapsed time:", 0) == 0 ? std::string("Elapsed time: <masked>") : line) + "\n";
  return out;
}

// The golden file `name` ("" when there is none).
inline std::string Golden(const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(VELDRA_SOURCE_DIR) / "tests/e2e/trait_ranking" / name;
  return std::filesystem::exists(path) ? test_common::ReadWholeFile(path) : std::string();
}

}  // namespace trait_ranking_e2e
