// Ranking traits (V then K) with the phylogenetic criteria 11 to 15 end to
// end: fixture K imported by the wizard with its phylogeny (a full matrix of
// distances), the ranking dialog, the searches and their result files. The
// values are checked against R (tests/reference/traitrank_phylogeny_k.R);
// golden files (tests/e2e/trait_ranking/, the date-and-time and elapsed-time
// lines masked) hold the layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"
#include "e2e/example_session.hpp"
#include "e2e/run_binary.hpp"
#include "traitrank/phylogeny_reference.hpp"
#include "e2e/trait_ranking_files.hpp"
#include "traitrank/result_text.hpp"

namespace e2e_trait_ranking_phylogeny_test {

namespace {

using trait_ranking_e2e::Golden;
using trait_ranking_e2e::ImportFixtureK;
using trait_ranking_e2e::Masked;

namespace fs = std::filesystem;
using namespace traitrank_test;

const fs::path kSource(VELDRA_SOURCE_DIR);

// The answers of K after "V", "K": the criterion, the types by keyboard,
// fuzzy 0/1, the congruence measure, the resemblance function (asked for
// these criteria under every measure), all traits, W as it is, sizes 1..3,
// intermediate lines y/n and the key after the results.
std::string Answers(int criterion, int fuzzy, int measure, char intermediate) {
  return std::to_string(criterion) + "\nk\n1 1 2 2 3\n" + std::to_string(fuzzy) + "\n" + std::to_string(measure) +
         "\n6\n1\nn\n1\n3\n" + intermediate + "\n\n";
}

// The preference file with `digits` significant digits and saveStruct.
void WritePreferences(const e2e::Session& s, int digits, char saveStruct) {
  s.Write("VELDRA.prf", "18Nov2016\n0\n0.000000\n0.000000\n0\n0.000000\n0.000000\n1\nn\n0\n0.000000\n0.000000\n" +
                            std::to_string(digits) + "\n2147483647\n6\n" + saveStruct +
                            "\nn\nn\n1\n1\n0\n1\n2\n1\n0\n0\ntime\n");
}

std::string RunRanking(const e2e::Session& s, int criterion, const std::string& answers,
                       const std::string& session = "fixK") {
  const e2e::RunResult r = s.Run("O\n" + session + "\nV\nK\n" + answers + "C\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string file = session + PhylogenySuffix(criterion);
  EXPECT_NE(r.out.find("\n\nResults on file " + file + "\n"), std::string::npos) << r.out;
  return s.Exists(file) ? s.Read(file) : std::string();
}

void ExpectGolden(const std::string& text, const std::string& name) {
  const std::string masked = Masked(text);
  const std::string expected = Golden(name);
  EXPECT_EQ(masked, expected) << name;
  if (masked != expected) std::ofstream(fs::temp_directory_path() / ("actual_" + name)) << masked;
}

// The values of the intermediate lines ("ro(PT)=\t..."), by line.
std::vector<std::vector<double>> IntermediateValues(const std::string& text) {
  std::vector<std::vector<double>> out;
  for (const std::string& line : Lines(text)) {
    if (line.rfind("ro(PT)=\t", 0) != 0) continue;
    const std::vector<std::string> f = Fields(line);
    std::vector<double> v;
    for (std::size_t i = 0; i + 1 < f.size() && !f[i].empty() && f[i].back() == '='; i += 2)
      v.push_back(f[i + 1] == "NA" ? std::nan("") : std::atof(f[i + 1].c_str()));
    out.push_back(v);
  }
  return out;
}

TEST(TraitRankingPhylogeny, FixtureKThroughTheDialogMatchesRAndTheGoldenFiles) {
  e2e::Session s;
  ImportFixtureK(s, "fixK", true);
  for (int criterion = 11; criterion <= 15; ++criterion) {
    SCOPED_TRACE(criterion);
    const std::string text = RunRanking(s, criterion, Answers(criterion, 1, 1, 'y'));
    const std::vector<std::vector<double>> got = IntermediateValues(text);
    ASSERT_EQ(got.size(), 7u);
    for (std::size_t k = 0; k < 7; ++k) {
      ASSERT_EQ(got[k].size(), criterion <= 13 ? 4u : 15u);
      for (std::size_t i = 0; i < got[k].size(); ++i)
        EXPECT_NEAR(got[k][i], kFixtureKPhylogeny[k].v[i], 2e-5) << kFixtureKPhylogeny[k].labels << " " << i;
    }
    ExpectGolden(text, "fixK_criterion" + std::to_string(criterion) + ".txt");
  }
}

TEST(TraitRankingPhylogeny, EveryMeasureAsksTheResemblanceFunction) {
  e2e::Session s;
  ImportFixtureK(s, "fixK", true);
  for (int measure : {2, 3}) {
    SCOPED_TRACE(measure);
    // Niche conservation: matrix correlations whatever the measure.
    const std::string text = RunRanking(s, 14, Answers(14, 1, measure, 'y'));
    const std::vector<std::vector<double>> got = IntermediateValues(text);
    ASSERT_EQ(got.size(), 7u);
    for (std::size_t k = 0; k < 7; ++k) EXPECT_NEAR(got[k][12], kFixtureKPhylogeny[k].v[12], 2e-5);
    // Phylogenetic signal: the congruences of the data (all three traits).
    const std::vector<std::vector<double>> signal = IntermediateValues(RunRanking(s, 12, Answers(12, 1, measure, 'y')));
    ASSERT_EQ(signal.size(), 7u);
    const double expected[2][3] = {{0.936437, 0.929959, 0.978537}, {0.821428, 0.834334, 0.970668}};
    EXPECT_NEAR(signal[6][0], expected[measure - 2][0], 1e-5);  // r(PT)
    EXPECT_NEAR(signal[6][1], expected[measure - 2][1], 1e-5);  // r(PX)
    EXPECT_NEAR(signal[6][3], expected[measure - 2][2], 1e-5);  // r(PX.T)
  }
}

TEST(TraitRankingPhylogeny, StructuresFilesLeaveTheResultsAsTheyAre) {
  e2e::Session s;
  ImportFixtureK(s, "fixK", true);
  for (int criterion : {12, 15}) {
    for (int fuzzy : {0, 1}) {
      SCOPED_TRACE(testing::Message() << criterion << " fuzzy " << fuzzy);
      WritePreferences(s, 6, 'n');
      const std::string plain = Masked(RunRanking(s, criterion, Answers(criterion, fuzzy, 1, 'n')));
      EXPECT_TRUE(IntermediateValues(plain).empty());
      WritePreferences(s, 6, 'y');
      const std::string structures = Masked(RunRanking(s, criterion, Answers(criterion, fuzzy, 1, 'n')));
      EXPECT_EQ(structures, plain);
      const std::string file = criterion <= 13 ? "IntermediateRankResults.txt" : "fixKStr.txt";
      ASSERT_TRUE(s.Exists(file));
      EXPECT_NE(s.Read(file).find("\nTrait ranking criterion:\tro(PT)=\t"), std::string::npos);
      fs::remove(s.dir() / file);
    }
  }
}

TEST(TraitRankingPhylogeny, SummaryOfLongLabelsAtTenDigitsIsReadBack) {
  e2e::Session s;
  ImportFixtureK(s, "fixK", true, "SLA b height");
  WritePreferences(s, 10, 'n');
  for (int criterion : {14, 15}) {
    SCOPED_TRACE(criterion);
    const std::string text = RunRanking(s, criterion, Answers(criterion, 1, 1, 'n'));
    const std::vector<std::string> lines = Lines(text);
    ASSERT_GT(lines.size(), 9u);
    const std::vector<std::string> best = criterion == 14
                                              ? std::vector<std::string>{"height", "SLA b", "SLA b height"}
                                              : std::vector<std::string>{"height", "SLA height", "SLA b height"};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(LabelsFrom(Fields(lines[k]), 0), best[k]);
      EXPECT_EQ(lines[k].size(), 7u * (k + 1)) << lines[k];  // 6 characters and a tab per label
    }
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "3    \t3    \t3    \t");
    const std::vector<std::string> values = Fields(lines[5]);
    ASSERT_EQ(values.size(), 4u);
    const int at = criterion == 14 ? 12 : 13;
    const int rows[] = {2, criterion == 14 ? 3 : 4, 6};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(values[k].size(), 17u);
      EXPECT_NEAR(std::atof(values[k].c_str()), kFixtureKPhylogeny[rows[k]].v[at], 2e-5);
    }
    EXPECT_EQ(lines[6].rfind("CHARACTER-BASED COMMUNITY ANALYSIS", 0), 0u) << lines[6];  // the version line
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[9], "TRAIT SUBSET OPTIMIZATION");
  }
}

// The example data with their phylogeny (grassland_F.txt, distances, form 1).
void ImportExamplesWithPhylogeny(const e2e::Session& s) {
  const fs::path source = kSource / "examples";
  for (const auto& entry : fs::directory_iterator(source))
    if (entry.path().extension() == ".txt") s.Write(entry.path().filename(), test_common::ReadWholeFile(entry.path()));
  std::string script = e2e::kImportExamples;
  const std::string noPhylogeny = "grassland_B.txt\n0\n", groups = "3 3 2 1 4\ny\n0\n";
  ASSERT_NE(script.find(noPhylogeny), std::string::npos);
  script.replace(script.find(noPhylogeny), noPhylogeny.size(), "grassland_B.txt\n1\ngrassland_F.txt\n");
  ASSERT_NE(script.find(groups), std::string::npos);
  script.insert(script.find(groups) + groups.size(), "1\n");  // F: a full matrix of distances
  const e2e::RunResult r = s.Run(script + "C\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Phylogenetic distances were normalized"), std::string::npos);
}

// community_means_traitrank_phylogeny.out (traitrank_examples_phylogeny.out
// with T the means over the species with a value, GrowthForm out of T): labels -> r(PT), r(PX), r(PX.T), 14, 15;
// "nan" where T is not formed.
std::vector<std::pair<std::string, std::vector<double>>> ExamplesPhylogenyReference() {
  std::vector<std::pair<std::string, std::vector<double>>> rows;
  for (const std::string& line :
       Lines(test_common::ReadWholeFile(kSource / "tests/reference/community_means_traitrank_phylogeny.out"))) {
    if (line.rfind("==", 0) == 0) continue;
    std::vector<std::string> cells;
    std::string cell;
    for (char c : line + "|") {
      if (c == '|') {
        cells.push_back(cell);
        cell.clear();
      } else {
        cell.push_back(c);
      }
    }
    std::vector<double> v;
    for (std::size_t i = 1; i < cells.size(); ++i) v.push_back(std::atof(cells[i].c_str()));
    rows.emplace_back(cells[0], v);
  }
  return rows;
}

TEST(TraitRankingPhylogeny, ExamplesEveryCriterionMatchesR) {
  e2e::Session s;
  ImportExamplesWithPhylogeny(s);
  const auto reference = ExamplesPhylogenyReference();
  ASSERT_EQ(reference.size(), 31u);
  struct Case {
    int criterion;
    std::size_t value;   // in the intermediate line
    std::size_t column;  // of the reference
  };
  const Case cases[] = {{11, 1, 1}, {12, 3, 2}, {13, 0, 0}, {14, 12, 3}, {15, 13, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.criterion);
    // Criterion 13 asks the sizes up to the four traits that enter T.
    const std::string answers = std::to_string(c.criterion) + "\nn\nk\n1 1 1 1 1 2 3 3 3 3 2 3\n1\n1\n6\n1\nn\n1\n" +
                                (c.criterion == 13 ? "4" : "5") + "\ny\n\n";
    const std::string text = RunRanking(s, c.criterion, answers, "grassland");
    const std::vector<std::vector<double>> got = IntermediateValues(text);
    // r(PT) depends on T alone: criterion 13 draws its subsets from the four
    // traits that enter T (each T once, in the order of the others), and
    // names the nominal GrowthForm as left out.
    std::vector<std::pair<std::string, std::vector<double>>> rows;
    for (const auto& row : reference)
      if (c.criterion != 13 || row.first.find("GrowthForm") == std::string::npos) rows.push_back(row);
    ASSERT_EQ(got.size(), rows.size());
    ASSERT_EQ(rows.size(), c.criterion == 13 ? 15u : 31u);
    EXPECT_EQ(text.find("Nominal traits left out of T: GrowthForm\n") != std::string::npos, c.criterion == 13);
    for (std::size_t k = 0; k < rows.size(); ++k) {
      if (std::isnan(rows[k].second[c.column]))
        EXPECT_TRUE(std::isnan(got[k][c.value])) << rows[k].first;
      else
        EXPECT_NEAR(got[k][c.value], rows[k].second[c.column], 2e-5) << rows[k].first;
    }
    // SLA alone is below 0 for 13 and 14: it stays out of the top list and
    // the subset list, not out of the pair list.
    if (c.criterion == 13) {
      const std::vector<Candidate> top = TopList(text, "Trait subsets with maximum matrix correlation:");
      EXPECT_EQ(top.size(), 14u);
      for (const Candidate& t : top) {
        EXPECT_NE(t.labels, "SLA");
        EXPECT_NE(t.labels, "GrowthForm");
        EXPECT_NE(t.labels, "SLA GrowthForm");
      }
    }
    if (c.criterion == 14) {
      const std::size_t pairs = text.find("Trait subsets and number of types with maximum matrix correlation:");
      const std::size_t subsets = text.find("Trait subsets with maximum matrix correlation (only optimal");
      ASSERT_NE(pairs, std::string::npos);
      ASSERT_NE(subsets, std::string::npos);
      const std::string pairList = text.substr(pairs, subsets - pairs);
      EXPECT_NE(pairList.find("-0.0075"), std::string::npos) << pairList;
      EXPECT_EQ(text.find("-0.0075", subsets), std::string::npos);
    }
  }
}

TEST(TraitRankingPhylogeny, AFailedSummaryWriteIsCodeThreeWithoutResults) {
  e2e::Session s;
  ImportFixtureK(s, "fixK", true);
  fs::create_symlink("/dev/full", s.dir() / "fixKChRank_BetaNicheConserv.txt");
  const e2e::RunResult r = s.Run("O\nfixK\nV\nK\n" + Answers(14, 1, 1, 'y') + "x\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("\nFAIL TO PRINT ON FILE !!!\nfixKChRank_BetaNicheConserv.txt\n\nQuit and restart VELDRA.\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("Results on file"), std::string::npos);
}

}  // namespace

}  // namespace e2e_trait_ranking_phylogeny_test
