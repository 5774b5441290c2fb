// Helpers of the end-to-end tests of the functional-analysis report: the
// example data imported with their phylogeny, the report masked for
// comparison, and the reference values of tests/reference/functional_phylogeny.R.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/reference_block.hpp"
#include "common/temp_folder.hpp"
#include "e2e/run_binary.hpp"

namespace e2e {

// The wizard's answers of the examples/README.md walkthrough: the example
// data with the phylogeny file (distances, read as a full matrix), leaving
// the program at the session menu of "grassland".
inline const std::string kImportExamplesWithPhylogeny =
    "N\ngrassland\n1\n"
    "grassland_B.txt\n1\ngrassland_F.txt\n"  // B, phylogeny F
    "grassland_W.txt\n1\ngrassland_species.txt\n"
    "1\ngrassland_E.txt\n"
    "12\n5\n2\n2\nk\n3 3 2 1 4\ny\n0\n1\n"  // OTUs, traits, labels, layout, types, no groups, F format
    "8\n2\n2\n2\n"
    "3\n2\n2\nN\n";

inline void ImportExamplesWithPhylogeny(const Session& s, const std::string& answers = kImportExamplesWithPhylogeny) {
  const std::filesystem::path source = std::filesystem::path(VELDRA_SOURCE_DIR) / "examples";
  for (const auto& entry : std::filesystem::directory_iterator(source)) {
    if (entry.path().extension() == ".txt") s.Write(entry.path().filename(), test_common::ReadWholeFile(entry.path()));
  }
  const RunResult r = s.Run(answers + "C\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// MaskTimes, and the seconds of the elapsed-time line replaced by a mark.
inline std::string MaskReport(const std::string& text) {
  static const std::string label = "Elapsed time for the test(s): ";
  std::string out = MaskTimes(text);
  for (std::size_t at = out.find(label); at != std::string::npos; at = out.find(label, at + 1)) {
    const std::size_t from = at + label.size();
    const std::size_t to = out.find(' ', from);
    if (to == std::string::npos) break;
    out.replace(from, to - from, "<elapsed>");
  }
  return out;
}

// "  name value" lines of functional_phylogeny.out after the line `title`,
// up to the next line that does not start with two blanks.
inline std::string ReferenceOutput();
inline std::map<std::string, double> ReferenceStatistics(const std::string& title) {
  const std::string out = ReferenceOutput();
  EXPECT_NE(out.find(title + "\n"), std::string::npos) << title;
  return test_common::ReferenceBlockIn(out, title);
}

// The blocks that depend on T come from community_means_examples.out, read
// first: a title found there replaces the one of functional_phylogeny.out.
inline std::string ReferenceOutput() {
  const std::filesystem::path reference = std::filesystem::path(VELDRA_SOURCE_DIR) / "tests/reference";
  return test_common::ReadWholeFile(reference / "community_means_examples.out") +
         test_common::ReadWholeFile(reference / "functional_phylogeny.out");
}

// The number printed after `label` and a tab ("r(TE)=" gives the value,
// "r(TE)=\t%g\tP=" its probability); NaN when the label is absent.
inline double PrintedValue(const std::string& report, const std::string& label, int skip = 0) {
  const std::size_t at = report.find(label + "\t");
  if (at == std::string::npos) return std::nan("");
  std::istringstream in(report.substr(at + label.size() + 1));
  double v = std::nan("");
  std::string word;
  for (int k = 0; k < skip; ++k) in >> word >> word;  // a value and the next label
  in >> v;
  return v;
}

// The numbers of the line that follows the first line ending with `title`.
inline std::vector<double> LineAfter(const std::string& text, const std::string& title) {
  std::vector<double> values;
  const std::size_t at = text.find(title + "\n");
  EXPECT_NE(at, std::string::npos) << title;
  if (at == std::string::npos) return values;
  std::istringstream line(text.substr(at + title.size() + 1, text.find('\n', at + title.size() + 1) - at - title.size() - 1));
  for (double v; line >> v;) values.push_back(v);
  return values;
}

// The numbers of the `rows` lines that follow the first line ending with `title`.
inline std::vector<std::vector<double>> RowsAfter(const std::string& text, const std::string& title, int rows) {
  std::vector<std::vector<double>> values;
  const std::size_t at = text.find(title + "\n");
  EXPECT_NE(at, std::string::npos) << title;
  if (at == std::string::npos) return values;
  std::istringstream in(text.substr(at + title.size() + 1));
  std::string line;
  for (int i = 0; i < rows && std::getline(in, line); ++i) {
    std::istringstream cells(line);
    values.emplace_back();
    for (double v; cells >> v;) values.back().push_back(v);
  }
  return values;
}

// Printed with 6 significant digits: agreement within `relative`.
inline void ExpectSameLine(const std::vector<double>& printed, const std::vector<double>& reference,
                           double relative = 1e-5) {
  ASSERT_EQ(printed.size(), reference.size());
  for (std::size_t i = 0; i < printed.size(); ++i)
    EXPECT_NEAR(printed[i], reference[i], relative * std::max(1.0, std::fabs(reference[i]))) << "element " << i;
}

}  // namespace e2e
