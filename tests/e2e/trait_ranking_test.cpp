// Ranking traits (V then K) end to end: fixture K and the example data set
// (examples/, imported by the wizard without its phylogeny) through the
// ranking dialog and the searches of criteria 1, 10 and 9. Every value of
// the result files is checked against R (tests/reference/traitrank_fixture_k.R
// and traitrank_examples.R, .out); golden files (tests/e2e/trait_ranking/,
// the date-and-time and elapsed-time lines masked) hold the layout.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/example_session.hpp"
#include "e2e/run_binary.hpp"
#include "traitrank/fixture_k_reference.hpp"
#include "e2e/trait_ranking_files.hpp"
#include "traitrank/result_text.hpp"

namespace e2e_trait_ranking_test {

namespace {

using trait_ranking_e2e::Golden;
using trait_ranking_e2e::ImportFixtureK;
using trait_ranking_e2e::Masked;

namespace fs = std::filesystem;
using traitrank_test::Candidate;
using traitrank_test::Intermediate;
using traitrank_test::PerSize;

const fs::path kSource(VELDRA_SOURCE_DIR);

// The answers of K after "V", "K" for criterion 1 or 9: the types
// (`types`: "y" for species, "k\n<groups>" or "f\n<file>"), fuzzy 0/1, the
// congruence measure, the resemblance function under Mantel, the traits
// ("1" all or "2\n<flags>"), W as it is, the size bounds, intermediate lines
// y/n, and the key after the results.
std::string TypesAnswers(int criterion, const std::string& types, int fuzzy, int measure, const std::string& traits,
                         int minSize, int maxSize, char intermediate) {
  std::string a = std::to_string(criterion) + "\n" + types + "\n" + std::to_string(fuzzy) + "\n" +
                  std::to_string(measure) + "\n";
  if (measure == 1) a += "6\n";
  return a + traits + "\nn\n" + std::to_string(minSize) + "\n" + std::to_string(maxSize) + "\n" + intermediate +
         "\n\n";
}
// The same for criterion 10: measure, traits, bounds, intermediate lines.
std::string ConvergenceAnswers(int measure, const std::string& traits, int minSize, int maxSize, char intermediate) {
  return "10\n" + std::to_string(measure) + "\n" + traits + "\n" + std::to_string(minSize) + "\n" +
         std::to_string(maxSize) + "\n" + intermediate + "\n\n";
}

const char* ResultSuffix(int criterion) {
  return criterion == 1 ? "ChRank_TDAP_TCAP.txt" : criterion == 9 ? "ChRank_TDAP.txt" : "ChRank_TCAP.txt";
}

// Runs K in session `name` and returns the result file.
std::string RunRanking(const e2e::Session& s, const std::string& name, int criterion, const std::string& answers) {
  const e2e::RunResult r = s.Run("O\n" + name + "\nV\nK\n" + answers + "C\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string file = name + ResultSuffix(criterion);
  EXPECT_NE(r.out.find("\n\nResults on file " + file + "\n"), std::string::npos) << r.out;
  EXPECT_TRUE(s.Exists(file));
  return s.Exists(file) ? s.Read(file) : std::string();
}

// The lines of community_means_traitrank.out (traitrank_examples.out with the
// values that depend on T recomputed: the missing Height left out of the
// means, the nominal GrowthForm out of T): labels -> r(TE), criterion 1
// growth form fuzzy, crisp, criterion 9 growth form fuzzy, criterion 1
// species, criterion 9 species; "nan" where T is not formed.
std::vector<std::pair<std::string, std::vector<double>>> ExamplesReference() {
  std::vector<std::pair<std::string, std::vector<double>>> rows;
  std::istringstream in(test_common::ReadWholeFile(kSource / "tests/reference/community_means_traitrank.out"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.find('|') == std::string::npos || line.rfind("==", 0) == 0) continue;
    std::istringstream cells(line);
    std::string labels, v;
    std::getline(cells, labels, '|');
    std::vector<double> values;
    while (std::getline(cells, v, '|')) values.push_back(std::atof(v.c_str()));
    rows.emplace_back(labels, values);
  }
  return rows;
}

// The value of `key` in a line "key value ..." of traitrank_examples.out.
double ExamplesValue(const std::string& criterion, const std::string& measure) {
  std::istringstream in(test_common::ReadWholeFile(kSource / "tests/reference/community_means_traitrank.out"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(criterion + " ", 0) != 0) continue;
    const std::size_t at = line.find(measure + " ");
    if (at != std::string::npos) return std::atof(line.c_str() + at + measure.size() + 1);
  }
  ADD_FAILURE() << criterion << " " << measure;
  return 0;
}

void ExpectValues(const std::vector<Candidate>& got, const std::vector<std::string>& labels,
                  const std::vector<double>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].labels, labels[i]) << i;
    if (std::isnan(expected[i]))
      EXPECT_TRUE(std::isnan(got[i].values.back())) << labels[i];
    else
      EXPECT_NEAR(got[i].values.back(), expected[i], 1e-5) << labels[i];
  }
}

TEST(TraitRanking, FixtureKThroughTheDialogMatchesRAndTheGoldenFiles) {
  struct Case {
    int criterion;
    const char* types;
    const char* golden;
  };
  const Case cases[] = {{1, "k\n1 1 2 2 3", "fixK_criterion1.txt"},
                        {9, "f\nK_types.txt", "fixK_criterion9.txt"},
                        {10, "", "fixK_criterion10.txt"}};
  e2e::Session s;
  ImportFixtureK(s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.criterion);
    const std::string text =
        RunRanking(s, "fixK", c.criterion,
                   c.criterion == 10 ? ConvergenceAnswers(1, "1", 1, 3, 'y')
                                     : TypesAnswers(c.criterion, c.types, 1, 1, "1", 1, 3, 'y'));
    const std::vector<Candidate> got = Intermediate(text, c.criterion);
    ASSERT_EQ(got.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
      const traitrank_test::MantelRow& r = traitrank_test::FixtureKRow(c.criterion, i);
      EXPECT_EQ(got[i].labels, r.labels);
      const double expected = c.criterion == 1 ? r.rXE : c.criterion == 10 ? r.rTE : r.rXET;
      EXPECT_NEAR(got[i].values.back(), expected, 1e-5) << r.labels;
    }
    EXPECT_EQ(Masked(text), Golden(c.golden));
  }
}

TEST(TraitRanking, ExamplesEveryCriterionAndTypesMatchR) {
  struct Case {
    int criterion;
    const char* types;
    int fuzzy;
    int column;  // of traitrank_examples.out
  };
  const std::string growthForm = "n\nk\n1 1 1 1 1 2 3 3 3 3 2 3";
  const Case cases[] = {{1, growthForm.c_str(), 1, 1}, {1, growthForm.c_str(), 0, 2}, {9, growthForm.c_str(), 1, 3},
                        {1, "y", 1, 4},                {9, "y", 1, 5},                {10, "", 0, 0}};
  const auto reference = ExamplesReference();
  ASSERT_EQ(reference.size(), 31u);
  e2e::Session s;
  e2e::ImportExamples(s);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.criterion << " " << c.types << " fuzzy " << c.fuzzy);
    const std::string text =
        RunRanking(s, "grassland", c.criterion,
                   c.criterion == 10 ? ConvergenceAnswers(1, "1", 1, 4, 'y')
                                     : TypesAnswers(c.criterion, c.types, c.fuzzy, 1, "1", 1, 5, 'y'));
    // r(TE) depends on T alone, which leaves the nominal GrowthForm out:
    // criterion 10 asks the sizes up to and evaluates each subset of the
    // four other traits once and names GrowthForm; criteria 1 and 9 (X uses
    // it) every subset.
    std::vector<std::string> labels;
    std::vector<double> expected;
    for (const auto& [l, v] : reference) {
      if (c.criterion == 10 && l.find("GrowthForm") != std::string::npos) continue;
      labels.push_back(l);
      expected.push_back(v[c.column]);
    }
    ASSERT_EQ(labels.size(), c.criterion == 10 ? 15u : 31u);
    ExpectValues(Intermediate(text, c.criterion), labels, expected);
    EXPECT_EQ(text.find("\nNominal traits left out of T: GrowthForm\n") != std::string::npos, c.criterion == 10);
    if (c.criterion == 10) {
      EXPECT_NE(text.find("with 4 traits"), std::string::npos);
      EXPECT_EQ(text.find("with 5 traits"), std::string::npos);
    }
  }
}

TEST(TraitRanking, ExamplesProcrustesAndRvOfAllTraits) {
  e2e::Session s;
  e2e::ImportExamples(s);
  const std::string growthForm = "n\nk\n1 1 1 1 1 2 3 3 3 3 2 3";
  for (int criterion : {1, 9, 10}) {
    for (int measure : {2, 3}) {
      SCOPED_TRACE(testing::Message() << criterion << " / " << measure);
      const std::string text = RunRanking(
          s, "grassland", criterion,
          // T of the five traits is T of the four that are not nominal.
          criterion == 10 ? ConvergenceAnswers(measure, "1", 4, 4, 'y')
                          : TypesAnswers(criterion, growthForm, 1, measure, "1", 5, 5, 'y'));
      const std::vector<Candidate> got = Intermediate(text, criterion);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_NEAR(got[0].values.back(),
                  ExamplesValue("criterion " + std::to_string(criterion), measure == 2 ? "Procrustes" : "RV"), 1e-5);
    }
  }
}

TEST(TraitRanking, SelectedTraitsAndSizeBounds) {
  e2e::Session s;
  e2e::ImportExamples(s);
  // SLA, Clonality and Flowering; sizes 2 and 3; crisp types by growth form.
  const std::string text = RunRanking(
      s, "grassland", 1,
      TypesAnswers(1, "n\nk\n1 1 1 1 1 2 3 3 3 3 2 3", 0, 1, "2\n1\n0\n0\n1\n1", 2, 3, 'y'));
  EXPECT_NE(text.find("Traits that were considered:\nSLA Clonality Flowering \n"), std::string::npos) << text;
  EXPECT_EQ(text.find("with 1 traits"), std::string::npos);
  ExpectValues(Intermediate(text, 1), {"SLA Clonality", "SLA Flowering", "Clonality Flowering", "SLA Clonality Flowering"},
               {0.709202, 0.709202, 0.709202, 0.709202});
  const std::vector<Candidate> sizes = PerSize(text);
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[0].labels, "SLA Clonality");  // the first of equal values
  EXPECT_EQ(sizes[1].labels, "SLA Clonality Flowering");
}

TEST(TraitRanking, IntermediateLinesAndStructuresFileLeaveTheResultsAsTheyAre) {
  e2e::Session s;
  ImportFixtureK(s);
  const std::string answers = TypesAnswers(9, "k\n1 1 2 2 3", 1, 1, "1", 1, 3, 'n');
  const std::string plain = Masked(RunRanking(s, "fixK", 9, answers));
  EXPECT_TRUE(Intermediate(plain, 9).empty());
  EXPECT_EQ(plain.find("Trait subset used:"), std::string::npos);
  EXPECT_FALSE(s.Exists("fixKStr.txt"));
  // The preference file with saveStruct y (its 16th line).
  s.Write("VELDRA.prf",
          "18Nov2016\n0\n0.000000\n0.000000\n0\n0.000000\n0.000000\n1\nn\n0\n0.000000\n0.000000\n6\n2147483647\n6\n"
          "y\nn\nn\n1\n1\n0\n1\n2\n1\n0\n0\ntime\n");
  const std::string structures = Masked(RunRanking(s, "fixK", 9, answers));
  EXPECT_EQ(structures, plain);
  ASSERT_TRUE(s.Exists("fixKStr.txt"));
  EXPECT_NE(s.Read("fixKStr.txt").find("Trait ranking criterion:\tro(TE)=\t"), std::string::npos);
  EXPECT_EQ(Masked(plain), Golden("fixK_criterion9_plain.txt"));
}

// Fixture K with a fourth trait n that no OTU has a value of: it is named as
// left out and enters no subset, so the size prompt counts the 3 traits that
// can enter, and the file ranks every size asked without a start value.
TEST(TraitRanking, TraitWithoutAnyValueIsNotCountedInTheSizes) {
  e2e::Session s;
  s.Write("K_B.txt", "1 1 10 -999\n2 0 -999 -999\n4 1 14 -999\n7 1 18 -999\n11 0 11 -999\nq1 b q2 n\n");
  s.Write("K_W.txt", "2 0 1 0\n1 1 0 0\n0 3 1 1\n0 1 2 4\n1 0 2 1\nc1 c2 c3 c4\n");
  s.Write("K_E.txt", "1 0\n2 1\n4 1\n5 3\ne1 e2\n");
  const e2e::RunResult imported = s.Run("N\nfixN\n1\nK_B.txt\n0\nK_W.txt\n0\n1\nK_E.txt\n5\n4\n2\n2\nk\n3 1 3 3\ny\n0\n"
                                        "4\n2\n2\n2\n2\n1\nN\nC\nX\n");
  ASSERT_EQ(imported.status, 0) << imported.err;
  ASSERT_TRUE(s.Exists("fixNFormda.txt")) << imported.out;
  const e2e::RunResult r =
      s.Run("O\nfixN\nV\nK\n" + TypesAnswers(1, "k\n1 1 2 2 3", 1, 1, "1", 1, 3, 'y') + "C\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Minimum number of traits in the trait subset (minimum: 1, maximum: 3): "), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Maximum number of traits in the trait subset (minimum: 1, maximum: 3): "), std::string::npos);
  ASSERT_TRUE(s.Exists("fixNChRank_TDAP_TCAP.txt"));
  const std::string text = s.Read("fixNChRank_TDAP_TCAP.txt");
  EXPECT_NE(text.find("Traits without any value left out of the subsets: n\n"), std::string::npos) << text;
  EXPECT_EQ(PerSize(text).size(), 3u);
  for (const char* absent : {"e+308", "No subset with", "\tn\t"}) EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

TEST(TraitRanking, ATwentyOneCharacterSessionNameIsKeptWhole) {
  e2e::Session s;
  const std::string name = "abcdefghijklmnopqrstu";
  ImportFixtureK(s, name);
  RunRanking(s, name, 1, TypesAnswers(1, "k\n1 1 2 2 3", 1, 1, "1", 3, 3, 'y'));
  EXPECT_TRUE(s.Exists(name + "ChRank_TDAP_TCAP.txt"));  // 41 characters
}

TEST(TraitRanking, OneCommunityIsRefusedBeforeAnyQuestion) {
  e2e::Session s;
  s.Write("K_B.txt", "1 1 10\n2 0 -999\n4 1 14\n7 1 18\n11 0 11\nq1 b q2\n");
  s.Write("K_W.txt", "2\n1\n3\n1\n1\nc1\n");
  s.Write("K_E.txt", "1 0\ne1 e2\n");
  const e2e::RunResult r = s.Run("N\nfixK\n1\nK_B.txt\n0\nK_W.txt\n0\n1\nK_E.txt\n5\n3\n2\n2\nk\n3 1 3\ny\n0\n"
                                 "1\n2\n2\n2\n2\n1\nN\nC\nO\nfixK\nV\nK\nC\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::size_t message = r.out.find("\nTrait ranking needs at least 2 communities.\n");
  ASSERT_NE(message, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("CHARACTER RANKING SETTINGS"), std::string::npos);
  EXPECT_NE(r.out.find("ANALYSIS OF COMMUNITY STRUCTURES", message), std::string::npos);
}

// Two communities, the second holding no OTU: the search runs on the one
// left, refuses, says why, and announces no file, on each route of the
// ranking (criteria 1, 9 and 10, the criteria on alpha and beta divergence
// (17) and on a phylogeny (11)): an older file of each route's result name
// stays as it was and is not named.
TEST(TraitRanking, OneCommunityHoldingAnOtuIsRefusedWithoutResults) {
  e2e::Session s;
  s.Write("K_B.txt", "1 1 10\n2 0 -999\n4 1 14\n7 1 18\n11 0 11\nq1 b q2\n");
  s.Write("K_W.txt", "2 0\n1 0\n3 0\n1 0\n1 0\nc1 c2\n");
  s.Write("K_E.txt", "1 0\n2 1\ne1 e2\n");
  s.Write("K_F.txt", "0 .2 .6 .6 1\n.2 0 .6 .6 1\n.6 .6 0 .4 1\n.6 .6 .4 0 1\n1 1 1 1 0\n");
  const e2e::RunResult imported =
      s.Run("N\nfixK\n1\nK_B.txt\n1\nK_F.txt\nK_W.txt\n0\n1\nK_E.txt\n5\n3\n2\n2\nk\n3 1 3\ny\n0\n1\n"
            "2\n2\n2\n2\n2\n1\nN\nC\nX\n");
  ASSERT_EQ(imported.status, 0) << imported.err;
  ASSERT_TRUE(s.Exists("fixKFormda.txt")) << imported.out;
  const struct {
    const char* file;
    std::string answers;
  } routes[] = {
      {"fixKChRank_TDAP_TCAP.txt", TypesAnswers(1, "k\n1 1 2 2 3", 1, 1, "1", 1, 3, 'y')},
      {"fixKChRank_TDAP.txt", TypesAnswers(9, "k\n1 1 2 2 3", 1, 1, "1", 1, 3, 'y')},
      {"fixKChRank_TCAP.txt", ConvergenceAnswers(1, "1", 1, 3, 'y')},
      {"fixKChRank_BetaDivergence.txt", TypesAnswers(17, "k\n1 1 2 2 3", 1, 1, "1", 1, 3, 'y')},
      {"fixKChRank_PSAP_X.txt", TypesAnswers(11, "k\n1 1 2 2 3", 1, 1, "1", 1, 3, 'y')},
  };
  for (const auto& route : routes) s.Write(route.file, std::string("an older result of ") + route.file + "\n");
  for (const auto& route : routes) {
    SCOPED_TRACE(route.file);
    const e2e::RunResult r = s.Run("O\nfixK\nV\nK\n" + route.answers + "C\nC\nX\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::size_t message = r.out.find(
        "\nTrait ranking needs at least 2 communities.\nOnly 1 of the 2 communities holds an OTU; the other holds "
        "none.\n");
    ASSERT_NE(message, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("CHARACTER RANKING SETTINGS"), std::string::npos);  // refused by the search
    EXPECT_EQ(r.out.find("Results on file"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(route.file), std::string::npos) << r.out;
    for (const auto& older : routes)
      EXPECT_EQ(s.Read(older.file), std::string("an older result of ") + older.file + "\n") << older.file;
    EXPECT_NE(r.out.find("ANALYSIS OF COMMUNITY STRUCTURES", message), std::string::npos);
  }
}

TEST(TraitRanking, AFailedWriteIsCodeThreeWithoutResults) {
  e2e::Session s;
  ImportFixtureK(s);
  fs::create_symlink("/dev/full", s.dir() / "fixKChRank_TCAP.txt");
  const e2e::RunResult r = s.Run("O\nfixK\nV\nK\n" + ConvergenceAnswers(1, "1", 1, 3, 'y') + "x\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("\nFAIL TO PRINT ON FILE !!!\nfixKChRank_TCAP.txt\n\nQuit and restart VELDRA.\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("Results on file"), std::string::npos);
}

}  // namespace

}  // namespace e2e_trait_ranking_test
