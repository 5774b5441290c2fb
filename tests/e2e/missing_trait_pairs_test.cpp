// The example data with Height missing for species 1, 3, 6, 7, 8 and 9:
// plot P1 then holds no species with a height, so with Height alone its 7
// pairs have no distance in DT. H and K (criteria 9 and 10) take r(TE) and
// r(XE.T) over the 21 pairs left, and H's report says how many were left
// out. Reference values: tests/reference/defined_pairs.py (.out).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/reference_block.hpp"
#include "e2e/example_session.hpp"
#include "e2e/functional_report.hpp"
#include "e2e/run_binary.hpp"
#include "traitrank/result_text.hpp"

namespace e2e_missing_trait_pairs_test {

namespace {

namespace fs = std::filesystem;

const char* const kHeightMissing =
    "18.5 -999 1 1 2\n16.2 15 1 1 1\n17.9 -999 1 1 2\n21.3 35 1 1 3\n15.1 70 1 0 3\n19.8 -999 2 0 2\n"
    "27.4 -999 3 1 3\n23.6 -999 3 0 3\n24.1 -999 3 0 2\n20.5 45 3 1 4\n22.7 28 2 0 3\n14.3 8 3 1 4\n"
    "SLA Height GrowthForm Clonality Flowering\n";

// `text` with its first n lines in reverse order.
std::string FirstLinesReversed(const std::string& text, int n) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  std::string line, rest;
  while (std::getline(in, line)) lines.push_back(line);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t from = i < static_cast<std::size_t>(n) ? static_cast<std::size_t>(n) - 1 - i : i;
    rest += lines[from] + "\n";
  }
  return rest;
}

// The example session with the B above (or `b`); with `reversed` the species
// come in the reverse order (B, W and the species names alike).
void ImportHeightMissing(const e2e::Session& s, bool reversed = false, const char* b = kHeightMissing) {
  const fs::path source = fs::path(VELDRA_SOURCE_DIR) / "examples";
  for (const auto& entry : fs::directory_iterator(source)) {
    if (entry.path().extension() != ".txt") continue;
    std::string text = test_common::ReadWholeFile(entry.path());
    const std::string name = entry.path().filename().string();
    if (reversed && (name == "grassland_W.txt" || name == "grassland_species.txt")) text = FirstLinesReversed(text, 12);
    s.Write(entry.path().filename(), text);
  }
  s.Write("grassland_B.txt", reversed ? FirstLinesReversed(b, 12) : b);
  const e2e::RunResult r = s.Run(e2e::kImportExamples + "C\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
}

const char* const kMantelBlock = "examples, Height of species 1 3 6 7 8 9 missing, Height alone";

// `text` without the first value of each of its first `rows` lines (the
// first column of a matrix) and without the first word of its label line.
std::string WithoutFirstColumn(const std::string& text, int rows) {
  std::istringstream in(text);
  std::string out, line;
  for (int i = 0; std::getline(in, line); ++i) {
    if (i <= rows) {
      std::istringstream words(line);
      std::string word, rest;
      words >> word;
      for (bool first = true; words >> word; first = false) rest += (first ? "" : " ") + word;
      line = rest;
    }
    out += line + "\n";
  }
  return out;
}

// `text` without its first line.
std::string WithoutFirstLine(const std::string& text) { return text.substr(text.find('\n') + 1); }

// The example session with Height missing for species 1 3 6 7 8 9, E of
// one unit (`sameUnits`) or of several, with or without plot P1 (which then
// holds no species with a height), the species in the order given or
// reversed.
void ImportHeightMissingPlots(const e2e::Session& s, bool withP1, bool sameUnits, bool reversed) {
  const fs::path source = fs::path(VELDRA_SOURCE_DIR) / "examples";
  for (const auto& entry : fs::directory_iterator(source)) {
    if (entry.path().extension() != ".txt") continue;
    std::string text = test_common::ReadWholeFile(entry.path());
    const std::string name = entry.path().filename().string();
    if (!withP1 && name == "grassland_W.txt") text = WithoutFirstColumn(text, 12);
    if (!withP1 && name == "grassland_E.txt") text = WithoutFirstLine(text);
    if (reversed && (name == "grassland_W.txt" || name == "grassland_species.txt")) text = FirstLinesReversed(text, 12);
    s.Write(entry.path().filename(), text);
  }
  s.Write("grassland_B.txt", reversed ? FirstLinesReversed(kHeightMissing, 12) : kHeightMissing);
  std::string answers = e2e::kImportExamples;
  const std::string plots = "8\n2\n2\n2\n", kind = "3\n2\n2\nN\n";
  if (!withP1) answers.replace(answers.find(plots), plots.size(), "7\n2\n2\n2\n");
  if (sameUnits) answers.replace(answers.find(kind), kind.size(), "3\n2\n1\nN\n");
  const e2e::RunResult r = s.Run(answers + "C\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
}

// H with Height alone, types by species (fuzzy or crisp), 99 iterations,
// seed 12345, W to unit totals; `measure` "1\n6" (Mantel, Euclidean) or "3"
// (RV).
std::string HeightAloneAnswers(bool fuzzy, const std::string& measure) {
  return std::string("O\ngrassland\nV\nH\ny\n") + (fuzzy ? "1" : "0") + "\n99\n0\n2\n12345\n" + measure +
         "\n2\n0 1 0 0 0\ny\nn\n\nC\nC\nX\n";
}

// The statistics block of a report: from its heading to the footnotes.
std::string StatisticsBlock(const std::string& report) {
  const std::size_t from = report.find("\nStatistics and probabilities*:\n");
  const std::size_t to = report.find("\nNumber of iterations for permutation tests:");
  if (from == std::string::npos || to == std::string::npos) return "";
  return report.substr(from, to - from);
}

// The statistics block without r(XE)'s P where it is NA because each species
// is its own crisp type: every arrangement then leaves X = W (up to the
// order of its columns), so r(XE) has no P; the rest keep theirs.
std::string WithoutUntestedXE(const std::string& block, bool fuzzy) {
  const std::string na = "r(XE)=\t";
  const std::size_t at = block.find(na);
  if (fuzzy || at == std::string::npos) return block;
  const std::size_t p = block.find("\tP=\tNA\n", at);
  if (p == std::string::npos || p > block.find('\n', at)) return block;
  return block.substr(0, p) + block.substr(p + 7);
}

// "  name value" of the block of defined_pairs.out under `title`.
std::map<std::string, double> Reference(const std::string& title = kMantelBlock) {
  return test_common::ReferenceBlock("defined_pairs.out", title);
}

}  // namespace

// H: types by species, crisp, 19 iterations, Height alone, W as it is;
// Mantel with Euclidean distances (the pairs of P1 left out, and printed as
// missing in DT), then RV (P1 left out). The six species without a height
// are left out of X, which is W over the six others. P1, left without
// species, has its own line: its 7 pairs (Mantel), or P1 itself (RV), are
// not counted again among those without a trait of T in common.
TEST(MissingTraitPairs, FunctionalAnalysisTakesTheDefinedPairs) {
  struct Case {
    const char* measure;
    const char* block;
    const char* line;
    bool reversed;  // the species in the reverse order: the same statistics
    const char* leftOut;
  };
  const char* const emptiedLine =
      "\nCommunities without any OTU left (no composition, no Rao entropy, no T), left out of the statistics: 1 of 8: "
      "P1\n";
  const Case cases[] = {
      {"1\n6", "examples, Height missing, Height alone, species without a height left out", emptiedLine, false,
       "1 3 6 7 8 9"},
      {"1\n6", "examples, Height missing, Height alone, species without a height left out", emptiedLine, true,
       "4 5 6 7 10 12"},
      {"3", "examples, Height missing, Height alone, RV, species without a height left out", emptiedLine, false,
       "1 3 6 7 8 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.measure) + (c.reversed ? " reversed" : ""));
    e2e::Session s;
    ImportHeightMissing(s, c.reversed);
    const std::map<std::string, double> ref = Reference(c.block);
    ASSERT_GE(ref.size(), 3u);
    const e2e::RunResult r = s.Run(std::string("O\ngrassland\nV\nH\ny\n0\n19\n0\n2\n12345\n") + c.measure +
                                   "\n2\n0 1 0 0 0\nn\nn\n\nC\nC\nX\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string report = s.Read("grasslandPrinda.txt");
    EXPECT_NE(report.find(c.line), std::string::npos) << report;
    EXPECT_EQ(report.find("Pairs of communities without a trait of T in common"), std::string::npos) << report;
    EXPECT_EQ(report.find("Communities without a value of T"), std::string::npos) << report;
    // The species without a height cannot be typed: X is taken over the others.
    EXPECT_NE(report.find(std::string("\nOTUs without a value for any selected trait, left out of T, U, X and the "
                                      "statistics: ") +
                          c.leftOut + "\n"),
              std::string::npos)
        << report;
    // The header counts the types of the six species that remain.
    EXPECT_NE(report.find("\nNumber of types examined: \t6\n"), std::string::npos);
    EXPECT_NEAR(e2e::PrintedValue(report, "Convergence (TCAP): r(TE)="), ref.at("TE"), 5e-6);
    EXPECT_NEAR(e2e::PrintedValue(report, "TDAP: r(XE.T)="), ref.at("XE.T"), 5e-6);
    if (c.measure[0] != '1') continue;
    const auto dt =
        e2e::RowsAfter(report, "Resemblance matrix (DT) between communities based on selected traits:", 8);
    ASSERT_EQ(dt.size(), 8u);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(dt[i][0], -999) << i;
  }
}

// Every species with its own combination of missing values over the four
// numeric traits selected: no permutation can move a species, so H prints
// every P as NA and names the cause, where it printed P = 1; with species 11
// and 12 sharing their combination, 2 arrangements, both taken (P exact, 0.5
// or 1, the same at every seed and number of iterations), the smallest P 0.5
// and a note that it is above 0.05; with species 11 and 12 identical,
// exchanging them changes nothing: one arrangement, no P.
TEST(MissingTraitPairs, FunctionalAnalysisWhereNoSpeciesCanMove) {
  const char* const alone =
      "18.5 20 1 1 2\n-999 15 1 1 1\n17.9 -999 1 1 2\n21.3 35 1 -999 3\n15.1 70 1 0 -999\n-999 -999 2 0 2\n"
      "-999 40 3 -999 3\n-999 30 3 0 -999\n24.1 -999 3 -999 2\n20.5 -999 3 1 -999\n22.7 28 2 -999 -999\n"
      "-999 -999 3 -999 4\nSLA Height GrowthForm Clonality Flowering\n";
  std::string pair = alone, identical = alone;
  pair.replace(pair.find("-999 -999 3 -999 4"), 18, "21.0 30.0 3 -999 -999");
  identical.replace(identical.find("-999 -999 3 -999 4"), 18, "22.7 28 2 -999 -999");
  const std::string oneArrangement =
      "P NA: the groups within which the OTUs are permuted (the same missing traits, the nesting groups) allow one "
      "arrangement only: no OTU can move, so no probability is given.\n";
  struct Case {
    const char* name;
    const char* b;
    const char* lines;
    std::string note;
    bool noP;
  };
  const Case cases[] = {
      {"every species alone", alone,
       "Permutations of OTUs: within 12 groups of the same missing traits; kept in place: OTUs 1 2 3 4 5 6 7 8 9 10 "
       "11 12\nDistinct arrangements of the OTUs: 1; no OTU can move\n",
       oneArrangement, true},
      {"species 11 and 12 free", pair.c_str(),
       "Permutations of OTUs: within 11 groups of the same missing traits; kept in place: OTUs 1 2 3 4 5 6 7 8 9 "
       "10\nDistinct arrangements of the OTUs: 2, no more than the iterations: all 2 enumerated, each P exact "
       "(arrangements reaching the observed value / 2); smallest P they allow: 0.5\n",
       "The groups within which the OTUs are permuted allow 2 distinct arrangements: no P can be smaller than 0.5, "
       "above 0.05.\nP NA for r(XE): the permutations of OTUs leave X unchanged up to the order of its columns "
       "(each OTU that moves is its own type, or belongs to the types as those it can take the place of), so no "
       "probability is given.\n",
       false},
      {"species 11 and 12 identical", identical.c_str(),
       "Permutations of OTUs: within 11 groups of the same missing traits; kept in place: OTUs 1 2 3 4 5 6 7 8 9 "
       "10\nDistinct arrangements of the OTUs: 1; no OTU can move\n",
       "P NA: the OTUs that share a group within which the OTUs are permuted (the same missing traits, the nesting "
       "groups) are identical in every value permuted: exchanging them changes nothing, so no probability is "
       "given.\n",
       true},
  };
  struct Run {
    const char* iterations;
    const char* seed;
  };
  for (const Case& c : cases) {
    std::string firstBlock;
    for (const Run& run : {Run{"19", "12345"}, Run{"99", "7"}, Run{"19", "3"}}) {
      SCOPED_TRACE(std::string(c.name) + " " + run.iterations + " " + run.seed);
      e2e::Session s;
      ImportHeightMissing(s, false, c.b);
      const e2e::RunResult r = s.Run(std::string("O\ngrassland\nV\nH\ny\n0\n") + run.iterations + "\n0\n2\n" +
                                     run.seed + "\n1\n6\n2\n1 1 0 1 1\nn\nn\n\nC\nC\nX\n");
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string report = s.Read("grasslandPrinda.txt");
      EXPECT_NE(report.find("Random generator seed: " + std::string(run.seed) + "\n" + std::string(c.lines)),
                std::string::npos)
          << report;
      EXPECT_NE(report.find("frequency in the community set.\n" + c.note), std::string::npos) << report;
      const std::string block = StatisticsBlock(report);
      ASSERT_NE(block, "");
      if (firstBlock.empty()) firstBlock = block;
      EXPECT_EQ(block, firstBlock);  // exact: the same for every seed and number of iterations
      // Each species its own crisp type: r(XE) has no P where they move too.
      for (const char* label : {"r(TE)=\t", "r(XE)=\t", "r(XE.T)=\t", "r(RE)=\t", "r(XE.TR)=\t"}) {
        const std::size_t at = block.find(label);
        ASSERT_NE(at, std::string::npos) << label;
        const std::size_t p = block.find("\tP=\t", at);
        const bool noP = c.noP || std::string(label) == "r(XE)=\t";
        EXPECT_EQ(block.substr(p + 4, 2) == "NA", noP) << label << block;
        if (noP) continue;
        const std::string value = block.substr(p + 4, block.find('\n', p) - p - 4);
        EXPECT_TRUE(value == "0.5" || value == "1") << label << value;
      }
    }
  }
}

// Height missing for every species: none can be typed with Height alone.
// The run leaves all of them out and ends without a crash, naming them.
TEST(MissingTraitPairs, FunctionalAnalysisWithNoSpeciesToType) {
  const fs::path source = fs::path(VELDRA_SOURCE_DIR) / "examples";
  e2e::Session s;
  for (const auto& entry : fs::directory_iterator(source))
    if (entry.path().extension() == ".txt") s.Write(entry.path().filename(), test_common::ReadWholeFile(entry.path()));
  std::string b = kHeightMissing;
  for (const char* v : {" 15 ", " 35 ", " 70 ", " 45 ", " 28 ", " 8 "}) b.replace(b.find(v), std::string(v).size(), " -999 ");
  s.Write("grassland_B.txt", b);
  ASSERT_EQ(s.Run(e2e::kImportExamples + "C\nX\n").status, 0);
  const e2e::RunResult r =
      s.Run("O\ngrassland\nV\nH\ny\n0\n19\n0\n2\n12345\n1\n6\n2\n0 1 0 0 0\nn\nn\n\nC\nC\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string report = s.Read("grasslandPrinda.txt");
  EXPECT_NE(report.find("\nOTUs without a value for any selected trait, left out of T, U, X and the statistics: 1 2 3 "
                        "4 5 6 7 8 9 10 11 12\n"),
            std::string::npos)
      << report;
  // The screen and the report say why nothing is computed.
  const std::string why = "No OTU has a value of the selected traits: no type composition and no statistic are computed";
  EXPECT_NE(r.out.find(why), std::string::npos) << r.out;
  EXPECT_NE(report.find(why), std::string::npos);
}

// P1 keeps no species with a height: H on the data holding P1 gives every
// statistic and probability of H on the same data without P1, fuzzy and
// crisp, Mantel and RV, with E of one unit and with E of several units (E
// then standardised over the 7 plots kept: P1 takes no part); the report
// names P1 and gives it no diversity. The observed values are those of
// numpy over the 7 other plots, in both orders of the species.
TEST(EmptiedCommunities, HLeavesThemOutOfEveryStatistic) {
  const std::map<std::string, std::string> labels = {
      {"Convergence (TCAP): r(TE)=", "TE"}, {"Both TCAP and Divergence (TDAP): r(XE)=", "XE"},
      {"TDAP: r(XE.T)=", "XE.T"}, {"Beta divergence: r(XE.TR)=", "XE.TR"}};
  for (bool sameUnits : {true, false})
  for (const char* measure : {"1\n6", "3"})
    for (bool fuzzy : {true, false}) {
      SCOPED_TRACE(std::string(measure) + (fuzzy ? " fuzzy" : " crisp") + (sameUnits ? " same" : " different"));
      std::string reports[3];
      for (int k = 0; k < 3; ++k) {
        e2e::Session s;
        ImportHeightMissingPlots(s, k != 1, sameUnits, k == 2);
        const e2e::RunResult r = s.Run(HeightAloneAnswers(fuzzy, measure));
        ASSERT_EQ(r.status, 0) << r.err;
        reports[k] = s.Read("grasslandPrinda.txt");
      }
      const std::string block = StatisticsBlock(reports[0]);
      ASSERT_NE(block, "");
      EXPECT_EQ(WithoutUntestedXE(block, fuzzy).find("NA"), std::string::npos) << block;
      EXPECT_EQ(block.find("NA") == std::string::npos, fuzzy) << block;
      EXPECT_EQ(block, StatisticsBlock(reports[1]));
      const std::string line =
          "\nCommunities without any OTU left (no composition, no Rao entropy, no T), left out of the statistics: 1 "
          "of 8: P1\n";
      EXPECT_NE(reports[0].find(line), std::string::npos) << reports[0];
      EXPECT_NE(reports[2].find(line), std::string::npos);
      EXPECT_EQ(reports[1].find("Communities without any OTU left"), std::string::npos);
      // P1 has no diversity: "NA", then the values of the other plots.
      for (const char* heading : {"similarities):\n", "between OTUs (Rf):\n", "(FR = D-Rf):\n"}) {
        const auto after = [heading](const std::string& report) {
          const std::size_t at = report.find(heading);
          if (at == std::string::npos) return std::string("absent");
          const std::size_t from = at + std::string(heading).size();
          return report.substr(from, report.find('\n', from) - from);
        };
        EXPECT_EQ(after(reports[0]), "NA\t" + after(reports[1])) << heading;
      }
      const std::map<std::string, double> ref = test_common::ReferenceBlock(
          "emptied_communities.out",
          std::string("examples, Height of species 1 3 6 7 8 9 missing, Height alone, E ") +
          (sameUnits ? "same units, " : "different units, ") + (fuzzy ? "fuzzy" : "crisp") +
          (measure[0] == '1' ? ", Mantel" : ", RV"));
      ASSERT_FALSE(ref.empty());
      for (const auto& [label, name] : labels) {
        if (measure[0] == '1' || name == "TE" || name == "XE") {
          EXPECT_NEAR(e2e::PrintedValue(reports[0], label), ref.at(name), 5e-6) << label;
        }
        EXPECT_NEAR(e2e::PrintedValue(reports[2], label), e2e::PrintedValue(reports[0], label), 1e-5) << label;
      }
      const std::string rao = "Alpha divergence (correlation between environmental variables and Rao entropy): r(RE)=";
      EXPECT_NEAR(e2e::PrintedValue(reports[0], rao), ref.at("RE"), 5e-6);
      EXPECT_NEAR(e2e::PrintedValue(reports[2], rao), ref.at("RE"), 5e-6);
    }
}

// With E of several units (standardised over the 7 plots kept) r(XE.TR) was NA:
// it is the partial over the 21 pairs of the other plots (numpy).
TEST(EmptiedCommunities, BetaDivergenceOverTheDefinedPairs) {
  for (bool fuzzy : {true, false}) {
    SCOPED_TRACE(fuzzy ? "fuzzy" : "crisp");
    e2e::Session s;
    ImportHeightMissingPlots(s, true, false, false);
    const e2e::RunResult r = s.Run(HeightAloneAnswers(fuzzy, "1\n6"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string report = s.Read("grasslandPrinda.txt");
    const std::map<std::string, double> ref = test_common::ReferenceBlock(
        "emptied_communities.out",
        std::string("examples, Height of species 1 3 6 7 8 9 missing, Height alone, E different units, ") +
        (fuzzy ? "fuzzy" : "crisp") + ", Mantel");
    ASSERT_FALSE(ref.empty());
    EXPECT_NEAR(e2e::PrintedValue(report, "Beta divergence: r(XE.TR)="), ref.at("XE.TR"), 5e-6) << report;
    EXPECT_NEAR(e2e::PrintedValue(report, "TDAP: r(XE.T)="), ref.at("XE.T"), 5e-6);
    EXPECT_EQ(WithoutUntestedXE(StatisticsBlock(report), fuzzy).find("NA"), std::string::npos);
  }
}

// The random-data file numbers the OTUs of each arrangement as the data
// does: the six species with a height are 2 4 5 10 11 12, so no arrangement
// names species 1 or 3 and every one names species 12.
TEST(EmptiedCommunities, RandomDataNumbersTheOriginalOtus) {
  e2e::Session s;
  ImportHeightMissingPlots(s, true, true, false);
  const e2e::RunResult r = s.Run("S\nF\n0\ny\nC\n" + HeightAloneAnswers(true, "1\n6"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string random = s.Read("grasslandRDa.txt");
  int lists = 0;
  for (const char* title : {"Order of original OTUs in permuted traits matrix Brnd:\t",
                            "Order of original OTUs in permuted belongin matrix Urnd:\t",
                            "Order of original OTUs in permuted similarity matrix Srnd:\t"})
    for (std::size_t at = random.find(title); at != std::string::npos; at = random.find(title, at + 1)) {
      const std::size_t from = at + std::string(title).size();
      std::istringstream numbers(random.substr(from, random.find('\n', from) - from));
      std::vector<int> got;
      for (int v; numbers >> v;) got.push_back(v);
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, (std::vector<int>{2, 4, 5, 10, 11, 12}));
      ++lists;
    }
  EXPECT_EQ(lists, 3 * 98);
}

// K with Height alone: criterion 10 (r(TE)) and criterion 9 (types by
// species, crisp; r(XE.T)) give the values of the data without P1, with the
// Mantel correlation over the pairs left and with RV over the plots left,
// E (in different units) centred and scaled over those plots. As in H,
// the six species without a height cannot be typed: criterion 9 leaves them
// out of X, and the lists say so after the subset.
TEST(MissingTraitPairs, TraitRankingTakesTheDefinedPairs) {
  const std::string left = ", E over the plots left";
  const std::string mantelBlock = kMantelBlock + left;
  const std::string rvBlock = "examples, Height of species 1 3 6 7 8 9 missing, Height alone, RV" + left;
  const std::string typedBlock = "examples, Height missing, Height alone, species without a height left out";
  const std::string typedRvBlock = "examples, Height missing, Height alone, RV, species without a height left out";
  struct Case {
    int criterion;
    const char* answers;
    const std::string& block;
  };
  const Case cases[] = {
      {10, "10\n1\n2\n0\n1\n0\n0\n0\n1\n1\ny\n\n", mantelBlock},
      {9, "9\ny\n0\n1\n6\n2\n0\n1\n0\n0\n0\nn\n1\n1\ny\n\n", typedBlock},
      {10, "10\n3\n2\n0\n1\n0\n0\n0\n1\n1\ny\n\n", rvBlock},
      {9, "9\ny\n0\n3\n2\n0\n1\n0\n0\n0\nn\n1\n1\ny\n\n", typedRvBlock},
  };
  e2e::Session s;
  ImportHeightMissing(s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    const std::map<std::string, double> ref = Reference(c.block);
    const e2e::RunResult r = s.Run(std::string("O\ngrassland\nV\nK\n") + c.answers + "C\nC\nX\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string file = c.criterion == 10 ? "grasslandChRank_TCAP.txt" : "grasslandChRank_TDAP.txt";
    const std::string text = s.Read(file);
    const std::vector<traitrank_test::Candidate> got = traitrank_test::Intermediate(text, c.criterion);
    ASSERT_EQ(got.size(), 1u);
    const std::vector<traitrank_test::Candidate> sizes = traitrank_test::PerSize(text);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].labels, "Height");
    EXPECT_EQ(sizes[0].otusLeftOut, 6);
    EXPECT_EQ(got[0].labels, "Height");
    EXPECT_NEAR(got[0].values.back(), ref.at(c.criterion == 10 ? "TE" : "XE.T"), 5e-6);
    // Criterion 9 prints r(TE) first: the Mantel correlation over the pairs
    // left; then r(XE), X over the species with a height.
    if (c.criterion == 9) {
      EXPECT_NEAR(got[0].values[0], Reference(mantelBlock).at("TE"), 5e-6);
      if (&c.block == &typedBlock) {
        EXPECT_NEAR(got[0].values[1], Reference(typedBlock).at("XE"), 5e-6);
      }
    }
  }
}

// One session, one value: P1 emptied by Height alone and E in different
// units (formed over the 7 other plots in both), K's full-set value of
// criteria 1 (r(XE)), 9 (r(XE.T)) and 10 (r(TE)) is H's, types by species,
// crisp, W to unit totals, Mantel on Euclidean distances. K's sums in single
// precision leave a unit or two of the sixth digit.
TEST(EmptiedCommunities, KGivesHsValues) {
  e2e::Session s;
  ImportHeightMissing(s);
  e2e::RunResult r = s.Run(HeightAloneAnswers(false, "1\n6"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string report = s.Read("grasslandPrinda.txt");
  const struct {
    int criterion;
    const char* answers;
    const char* file;
    const char* label;
  } cases[] = {
      {1, "1\ny\n0\n1\n6\n2\n0\n1\n0\n0\n0\ny\n1\n1\nn\n\n", "grasslandChRank_TDAP_TCAP.txt",
       "Both TCAP and Divergence (TDAP): r(XE)="},
      {9, "9\ny\n0\n1\n6\n2\n0\n1\n0\n0\n0\ny\n1\n1\nn\n\n", "grasslandChRank_TDAP.txt", "TDAP: r(XE.T)="},
      {10, "10\n1\n2\n0\n1\n0\n0\n0\n1\n1\nn\n\n", "grasslandChRank_TCAP.txt", "Convergence (TCAP): r(TE)="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.criterion);
    r = s.Run(std::string("O\ngrassland\nV\nK\n") + c.answers + "C\nC\nX\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<traitrank_test::Candidate> sizes = traitrank_test::PerSize(s.Read(c.file));
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].labels, "Height");
    ASSERT_FALSE(sizes[0].values.empty());
    EXPECT_NEAR(sizes[0].values.back(), e2e::PrintedValue(report, c.label), 2e-6);
  }
}

// K's criteria 17 (r(XE.TR)) and 20 (r(XZ.T)) with SLA missing for the
// species of plot P8 and Height for those of P1 (Height 50 for species 8):
// with SLA and Height the pair (P1, P8) has no trait in common, and every
// correlation of the criterion is taken over the 27 pairs left. Types by
// species, crisp; Mantel with Euclidean distances; W as it is.
TEST(MissingTraitPairs, TraitRankingDivergenceCriteriaTakeTheDefinedPairs) {
  const char* const split =
      "18.5 -999 1 1 2\n16.2 15 1 1 1\n17.9 -999 1 1 2\n-999 35 1 1 3\n-999 70 1 0 3\n19.8 -999 2 0 2\n"
      "27.4 -999 3 1 3\n-999 50 3 0 3\n24.1 -999 3 0 2\n-999 45 3 1 4\n-999 28 2 0 3\n-999 8 3 1 4\n"
      "SLA Height GrowthForm Clonality Flowering\n";
  const std::map<std::string, double> ref = test_common::ReferenceBlock(
      "defined_pairs.out", "examples, SLA missing for the species of P8, Height for those of P1, SLA Height");
  struct Case {
    int criterion;
    const char* file;
    const char* name;
  };
  const Case cases[] = {{17, "grasslandChRank_BetaDivergence.txt", "r(XE.TR)="},
                        {20, "grasslandChRank_roXZ_T.txt", "r(XZ.T)="}};
  for (bool reversed : {false, true}) {
    e2e::Session s;
    ImportHeightMissing(s, reversed, split);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.criterion << (reversed ? " reversed" : ""));
      const e2e::RunResult r =
          s.Run("O\ngrassland\nV\nK\n" + std::to_string(c.criterion) + "\ny\n0\n1\n6\n1\nn\n2\n2\ny\n\nC\nC\nX\n");
      ASSERT_EQ(r.status, 0) << r.err;
      ASSERT_TRUE(s.Exists(c.file)) << r.out;
      const std::string text = s.Read(c.file);
      const std::string line = std::string("\n") + c.name + "\t";
      const std::size_t at = text.find(line);
      ASSERT_NE(at, std::string::npos) << text;
      // The line of SLA and Height, the first subset of two traits.
      const std::size_t end = text.find('\n', at + 1);
      const std::string found = text.substr(at + line.size(), end - at - line.size());
      EXPECT_NE(found.find("\tTraits:\tSLA\tHeight"), std::string::npos) << found;
      EXPECT_NEAR(std::stod(found), ref.at(std::to_string(c.criterion)), 5e-6) << found;
    }
  }
}

// H with SLA and Height, three types typed by the user and crisp belonging
// (X = W U does not read B), 99 iterations, seed 12345. Every species keeps
// its SLA, so every pair of species shares a trait and none is left out.
// With the preference for the permutations across the patterns of missing
// values (set in the preferences dialog) every species moves as where no
// value is missing: the lists are those of the same data with every height
// present, so r(XE) has that run's value and P. Within the patterns (the
// default) the six species with a height and the six without move only
// among themselves: the same r(XE), another P.
TEST(MissingTraitPairs, PermutationsAcrossMissingPatternsDrawAsWithCompleteTraits) {
  const char* const heightComplete =
      "18.5 25 1 1 2\n16.2 15 1 1 1\n17.9 40 1 1 2\n21.3 35 1 1 3\n15.1 70 1 0 3\n19.8 30 2 0 2\n"
      "27.4 12 3 1 3\n23.6 50 3 0 3\n24.1 60 3 0 2\n20.5 45 3 1 4\n22.7 28 2 0 3\n14.3 8 3 1 4\n"
      "SLA Height GrowthForm Clonality Flowering\n";
  const std::string analysis =
      "O\ngrassland\nV\nH\nn\nk\n1 2 3 1 2 3 1 2 3 1 2 3\n0\n99\n0\n2\n12345\n1\n6\n2\n1 1 0 0 0\nn\nn\n\nC\nC\n"
      "X\n";
  struct Run {
    const char* what;
    const char* b;
    const char* preferences;
  };
  const Run kRuns[] = {{"every height present", heightComplete, ""},
                       {"Height missing, across patterns", kHeightMissing, "S\nV\ny\nC\n"},
                       {"Height missing, within patterns", kHeightMissing, ""}};
  std::vector<std::pair<double, double>> xe;
  for (const Run& run : kRuns) {
    SCOPED_TRACE(run.what);
    e2e::Session s;
    ImportHeightMissing(s, false, run.b);
    const e2e::RunResult r = s.Run(run.preferences + analysis);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string report = s.Read("grasslandPrinda.txt");
    EXPECT_EQ(report.find("OTUs without a value for any selected trait"), std::string::npos) << report;
    xe.emplace_back(e2e::PrintedValue(report, "r(XE)="), e2e::PrintedValue(report, "r(XE)=", 1));
    ASSERT_FALSE(std::isnan(xe.back().second)) << report;
  }
  EXPECT_EQ(xe[1].first, xe[0].first);
  EXPECT_EQ(xe[1].second, xe[0].second);
  EXPECT_EQ(xe[2].first, xe[0].first);
  EXPECT_NE(xe[2].second, xe[0].second);
}

}  // namespace e2e_missing_trait_pairs_test
