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

// Typed file names are read whole: one row per answer of the walkthrough
// replaced by other lines; what the prompt says of them, and the import that
// then goes on as in the walkthrough. The formatted-data file keeps the name
// typed for B as the data-set name. "<dir>" stands for the session's folder.
TEST(Examples, TypedFileNamesAreReadWholeAndCheckedAtThePrompt) {
  const std::string deep(40, 'd');
  const std::string longSpecies = std::string(38, 's') + ".txt";  // 42 characters
  struct Row {
    const char* what;
    std::string answer;       // a file name of the walkthrough
    std::string replacement;  // the lines typed in its place
    std::string err;
    std::string dataName;
  };
  const Row kRows[] = {
      {"an absolute path of more than 60 characters", "grassland_B.txt\n", "<dir>/" + deep + "/grassland_B.txt\n", "",
       "<dir>/" + deep + "/grassland_B.txt"},
      {"a folder", "grassland_W.txt\n", "sub\ngrassland_W.txt\n", "\nsub is a folder. Reenter.\n",
       "grassland_B.txt"},
      {"a species-file name longer than its field", "grassland_species.txt\n",
       longSpecies + "\ngrassland_species.txt\n", "\nFile name too long: at most 41 characters. Reenter.\n",
       "grassland_B.txt"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    e2e::Session s;
    PlaceExamples(s);
    fs::create_directories(s.dir() / "sub");
    fs::create_directories(s.dir() / deep);
    fs::copy_file(kExamples / "grassland_B.txt", s.dir() / deep / "grassland_B.txt");
    fs::copy_file(kExamples / "grassland_species.txt", s.dir() / longSpecies);
    const auto inFolder = [&](std::string text) {
      const std::size_t at = text.find("<dir>");
      if (at != std::string::npos) text.replace(at, 5, s.dir().string());
      return text;
    };
    std::string answers = WalkthroughAnswers();
    const std::size_t at = answers.find(row.answer);
    ASSERT_NE(at, std::string::npos);
    answers.replace(at, row.answer.size(), inFolder(row.replacement));
    const e2e::RunResult r = s.Run(answers);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, row.err);
    const std::string formda = s.Read("grasslandFormda.txt");
    const std::string dataName = inFolder(row.dataName);
    EXPECT_GT(dataName.size(), row.dataName == "grassland_B.txt" ? 0u : 60u);
    EXPECT_EQ(formda.substr(0, formda.find('\n')), dataName + " ");
    EXPECT_NE(formda.find("\n12 \ngrassland_species.txt \nCani Carex nigra\n"), std::string::npos);
  }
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

}  // namespace
