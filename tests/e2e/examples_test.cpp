// The example data set of examples/ imported with the answers of the
// walkthrough in examples/README.md (read from the README itself, so the
// two cannot drift apart), then the session reopened.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "e2e/run_binary.hpp"
#include "session/session_files_helpers.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(VELDRA_SOURCE_DIR) / "examples";

// The last `...` of each table row between the markers of one table.
std::string WalkthroughAnswers(const std::string& table = "walkthrough") {
  const std::string readme = test_common::ReadWholeFile(kExamples / "README.md");
  const std::size_t from = readme.find("<!-- " + table + " answers");
  const std::size_t to = readme.find("<!-- end of " + table + " answers");
  EXPECT_NE(from, std::string::npos);
  EXPECT_NE(to, std::string::npos);
  std::istringstream rows(readme.substr(from, to - from));
  std::string script;
  const std::regex code("`([^`]*)`");
  for (std::string row; std::getline(rows, row);) {
    if (row.rfind("| ", 0) != 0 || row.rfind("| prompt", 0) == 0) continue;
    const std::string answer = row.substr(row.find('|', 2));
    std::string last;
    for (std::sregex_iterator m(answer.begin(), answer.end(), code), end; m != end; ++m) last = (*m)[1];
    script += last + "\n";
  }
  return script;
}

void PlaceExamples(const e2e::Session& s) {
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    if (entry.path().extension() == ".txt") s.Write(entry.path().filename(), test_common::ReadWholeFile(entry.path()));
  }
}

TEST(Examples, TheWalkthroughImportsTheExampleData) {
  e2e::Session s;
  PlaceExamples(s);
  const std::string answers = WalkthroughAnswers();
  ASSERT_EQ(answers.substr(0, 14), "N\ngrassland\n1\n");
  const e2e::RunResult r = s.Run(answers);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\nPhylogenetic distances were normalized to values in the range [0,1] by Dnorm = D/Dmax\n"),
            std::string::npos);
  EXPECT_EQ(r.out.find("Please check matrix"), std::string::npos);
  EXPECT_NE(r.out.find("SESSION MENU"), std::string::npos);

  const std::string formda = s.Read("grasslandFormda.txt");
  EXPECT_EQ(formda.substr(0, 79), "grassland_B.txt \n5 \nSLA\tHeight\tGrowthForm\tClonality\tFlowering\t\n 3\t 3\t 2\t 1\t 4\t\n");
  EXPECT_NE(formda.find("\n12 \ngrassland_species.txt \nCani Carex nigra\nCAni Carex nitida\n"), std::string::npos);
  // R (ape): cophenetic distance 20 of the two sedges over Dmax 280.
  EXPECT_NE(formda.find("SMW 1\n1\n3\n0\t0.0714286\t0.642857\t"), std::string::npos);
  EXPECT_EQ(s.Read("grasslandTrk.txt"), "grasslandFormda.txt\n07Jul17\n");

  const e2e::RunResult again = s.Run("O\ngrassland\nC\nX\n");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.find("DATA FOR SESSION"), std::string::npos);
  EXPECT_NE(again.out.find("SESSION MENU"), std::string::npos);
}

// The derivation of the README: the 8 plots pooled into 2 groups of 4.
TEST(Examples, TheDerivationPoolsThePlotsIntoTwoGroups) {
  e2e::Session s;
  PlaceExamples(s);
  ASSERT_EQ(s.Run(WalkthroughAnswers()).status, 0);
  const std::string source = s.Read("grasslandFormda.txt");
  const std::string answers = WalkthroughAnswers("derivation");
  ASSERT_EQ(answers.substr(0, 15), "N\ngrassland2\n2\n");
  const e2e::RunResult r = s.Run(answers);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("SESSION MENU"), std::string::npos);
  const std::string derived = s.Read("grassland2Formda.txt");
  EXPECT_EQ(derived.substr(0, derived.find('\n')), "grasslandFormda.txt ");
  EXPECT_NE(derived.find("\n2 \n1\t2\t\n12 \n"), std::string::npos) << derived;
  EXPECT_EQ(s.Read("grassland2Trk.txt"), "grassland2Formda.txt\n07Jul17\n");
  EXPECT_EQ(s.Read("grasslandFormda.txt"), source);
  const e2e::RunResult again = s.Run("O\ngrassland2\nC\nX\n");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("SESSION MENU"), std::string::npos);
}

// The walkthrough with the layout of W, or of B, answered the wrong way
// round: the lines of the file are not the rows the answers make, so the
// import stops before anything is written, and the example files stay as
// they are.
TEST(Examples, AWrongOrientationIsRefusedAndNothingIsWritten) {
  struct Case {
    std::string from, to;  // the answers changed
    std::string message;
  };
  const Case cases[] = {
      {"\n8\n2\n2\n", "\n8\n2\n1\n",
       "\nFile grassland_W.txt, line 1 holds 8 values; the answers need 12 on each line (communities as rows: one "
       "value per OTU).\n\nfile grassland_W.txt \nEND OF FILE !!!\n\nQuit and restart VELDRA.\n\a"},
      {"\n12\n5\n2\n2\n", "\n12\n5\n2\n1\n",
       "\nFile grassland_B.txt, line 1 holds 5 values; the answers need 12 on each line (traits as rows: one value "
       "per OTU).\n\nfile grassland_B.txt \nEND OF FILE !!!\n\nQuit and restart VELDRA.\n\a"},
  };
  for (const Case& c : cases) {
    e2e::Session s;
    PlaceExamples(s);
    std::string answers = WalkthroughAnswers();
    const std::size_t at = answers.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    answers.replace(at, c.from.size(), c.to);
    const e2e::RunResult r = s.Run(answers);
    EXPECT_EQ(r.status, 1) << c.to;
    EXPECT_EQ(r.err, c.message);
    EXPECT_FALSE(s.Exists("grasslandFormda.txt"));
    EXPECT_EQ(s.Read("grasslandTrk.txt"), "");
    for (const auto& entry : fs::directory_iterator(kExamples)) {
      if (entry.path().extension() == ".txt")
        EXPECT_EQ(s.Read(entry.path().filename()), test_common::ReadWholeFile(entry.path())) << entry.path();
    }
  }
}

}  // namespace
