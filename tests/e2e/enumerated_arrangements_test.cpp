// H's joint test where the OTUs can take few arrangements, end to end: raw
// files imported by the wizard, then H with each OTU its own type, fuzzy
// belonging, Mantel correlation with Euclidean distances, all traits, W as it
// is. OTUs 2 and 6 have no value and are left out; the others move within the
// groups of the same missing traits ({1, 5} and {3, 4}: 4 arrangements; with
// OTU 4 also without values, OTUs 1 and 5 alone: 2). With no more arrangements
// than the iterations every one is taken once: each P is k / A, k counted by
// numpy over the arrangements (tests/reference/enumerated_arrangements_wizard.py,
// .out), the same at every seed and number of iterations, and 1/A above 0.05
// brings the note.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "common/reference_block.hpp"
#include "e2e/functional_report.hpp"
#include "e2e/run_binary.hpp"

namespace e2e_enumerated_arrangements_test {

namespace {

// W: OTUs as rows, 6 communities as columns; E: one variable.
const char* const kW =
    "1 0 1 1 0 4\n1 0 2 3 0 2\n0 0 2 0 0 5\n0 0 1 0 1 1\n2 1 2 2 1 0\n0 0 0 0 0 4\nc1 c2 c3 c4 c5 c6\n";
const char* const kE = "1.22041\n1.30583\n0.66531\n1.13174\n1.0154\n-0.46718\n";

// The wizard: B (6 OTUs as rows, 2 traits with their labels, both
// quantitative, no trait groups), no phylogeny, W (6 communities as columns,
// labels in the file), no species names, E (1 variable, default label,
// quantitative of different units).
const char* const kImport =
    "N\nf\n1\nB.txt\n0\nW.txt\n0\n1\nE.txt\n"
    "6\n2\n2\n2\nk\n3 3\ny\n0\n"
    "6\n2\n2\n"
    "1\n1\n2\n";

// H: types typed (each OTU its own), fuzzy, the iterations, no restriction,
// the seed typed, Mantel, Euclidean, all traits, W not standardised, no
// detail.
std::string HAnswers(const std::string& iterations, const std::string& seed) {
  return "O\nf\nV\nH\nk\n1 2 3 4 5 6\n1\n" + iterations + "\n0\n2\n" + seed + "\n1\n6\n1\nn\nn\n\nC\nC\nX\n";
}

// The statistics block of a report: from its heading to the footnotes.
std::string StatisticsBlock(const std::string& report) {
  const std::size_t from = report.find("\nStatistics and probabilities*:\n");
  const std::size_t to = report.find("\nNumber of iterations for permutation tests:");
  if (from == std::string::npos || to == std::string::npos) return "";
  return report.substr(from, to - from);
}

std::string Shortest(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

}  // namespace

TEST(EnumeratedArrangements, EveryPIsTheCountOverTheArrangementsAtEverySeed) {
  struct Case {
    const char* name;  // the block of the reference output
    const char* b;
    const char* leftOut;  // OTUs without values
    const char* keptInPlace;
  };
  const Case cases[] = {
      {"four", "7.1125 13.4699\n-999 -999\n-999 7.1881\n-999 16.298\n9.9319 11.4829\n-999 -999\nt1 t2\n", "2 6",
       "none"},
      {"two", "7.1125 13.4699\n-999 -999\n-999 7.1881\n-999 -999\n9.9319 11.4829\n-999 -999\nt1 t2\n", "2 4 6",
       "OTU 3"},
  };
  struct Run {
    const char* iterations;
    const char* seed;
  };
  const Run runs[] = {{"20", "12345"}, {"999", "12345"}, {"20", "7"}, {"999", "7"}, {"20", "3"}, {"999", "3"}};
  const std::pair<const char*, const char*> statistics[] = {
      {"r(TE)=", "TE"}, {"r(XE)=", "XE"}, {"r(XE.T)=", "XE.T"}, {"r(RE)=", "RE"}, {"r(XE.TR)=", "XE.TR"}};
  for (const Case& c : cases) {
    const std::map<std::string, double> ref =
        test_common::ReferenceBlock("enumerated_arrangements_wizard.out", c.name);
    ASSERT_EQ(ref.count("A"), 1u) << c.name;
    const int a = static_cast<int>(ref.at("A"));
    const std::string count = std::to_string(a), smallest = Shortest(1.0 / a);
    e2e::Session s;
    s.Write("B.txt", c.b);
    s.Write("W.txt", kW);
    s.Write("E.txt", kE);
    const e2e::RunResult imported = s.Run(std::string(kImport) + "C\nX\n");
    ASSERT_EQ(imported.status, 0) << imported.err;
    std::string firstBlock;
    for (const Run& run : runs) {
      SCOPED_TRACE(std::string(c.name) + ", " + run.iterations + " iterations, seed " + run.seed);
      std::filesystem::remove(s.dir() / "fPrinda.txt");
      const e2e::RunResult r = s.Run(HAnswers(run.iterations, run.seed));
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      const std::string report = s.Read("fPrinda.txt");
      for (const std::string& line :
           {"\nOTUs without a value for any selected trait, left out of T, U, X and the statistics: " +
                std::string(c.leftOut) + "\n",
            "\nPermutations of OTUs: within 2 groups of the same missing traits; kept in place: " +
                std::string(c.keptInPlace) + "\nDistinct arrangements of the OTUs: " + count +
                ", no more than the iterations: all " + count +
                " enumerated, each P exact (arrangements reaching the observed value / " + count +
                "); smallest P they allow: " + smallest + "\n",
            "\nThe groups within which the OTUs are permuted allow " + count +
                " distinct arrangements: no P can be smaller than " + smallest + ", above 0.05.\n"}) {
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
      }
      for (const auto& [label, name] : statistics) {
        EXPECT_NEAR(e2e::PrintedValue(report, label), ref.at(name), 5e-6) << label;
        const double k = ref.at(name + std::string(".k"));
        EXPECT_NEAR(e2e::PrintedValue(report, label, 1), k / a, 5e-7) << label << " k = " << k;
      }
      const std::string block = StatisticsBlock(report);
      ASSERT_NE(block, "");
      if (firstBlock.empty()) firstBlock = block;
      EXPECT_EQ(block, firstBlock);
    }
  }
}

}  // namespace e2e_enumerated_arrangements_test
