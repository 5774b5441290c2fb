// The example data set of examples/ imported with the answers of the
// walkthrough in examples/README.md (read from the README itself, so the
// two cannot drift apart), then the session reopened; the guide's runs of
// H, K and the assembly simulator replayed from the same README.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/example_session.hpp"
#include "e2e/functional_report.hpp"
#include "e2e/readme_answers.hpp"
#include "e2e/run_binary.hpp"
#include "session/session_files_helpers.hpp"
#include "traitrank/result_text.hpp"

namespace e2e_examples_test {

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(VELDRA_SOURCE_DIR) / "examples";

std::string WalkthroughAnswers(const std::string& table = "walkthrough") {
  return e2e::ReadmeAnswers(kExamples / "README.md", table);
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

// The walkthrough with the layout of W, or of B, answered the wrong way
// round: the lines of the file are not the rows the answers make, so the
// file is refused and its name asked again; the input ends there, and
// nothing is written and the example files stay as they are.
TEST(Examples, AWrongOrientationIsRefusedAndNothingIsWritten) {
  struct Case {
    std::string from, to;  // the answers changed
    std::string message;
  };
  const Case cases[] = {
      {"\n8\n2\n2\n", "\n8\n2\n1\n",
       "\nFile grassland_W.txt, line 1 holds 8 values; the answers need 12 on each line (communities as rows: one "
       "value per OTU).\n\nfile grassland_W.txt \nfile input \nEND OF FILE !!!\n\nQuit and restart VELDRA.\n\a"},
      {"\n12\n5\n2\n2\n", "\n12\n5\n2\n1\n",
       "\nFile grassland_B.txt, line 1 holds 5 values; the answers need 12 on each line (traits as rows: one value "
       "per OTU).\n\nfile grassland_B.txt \nfile input \nEND OF FILE !!!\n\nQuit and restart VELDRA.\n\a"},
  };
  for (const Case& c : cases) {
    e2e::Session s;
    PlaceExamples(s);
    std::string answers = WalkthroughAnswers();
    const std::size_t at = answers.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    answers = answers.substr(0, at) + c.to;  // the input ends after the layout
    const e2e::RunResult r = s.Run(answers);
    EXPECT_EQ(r.status, 1) << c.to;
    EXPECT_EQ(r.err, c.message);
    EXPECT_FALSE(s.Exists("grasslandFormda.txt"));
    EXPECT_EQ(s.Read("grasslandTrk.txt"), "");
    for (const auto& entry : fs::directory_iterator(kExamples)) {
      if (entry.path().extension() == ".txt") {
        EXPECT_EQ(s.Read(entry.path().filename()), test_common::ReadWholeFile(entry.path())) << entry.path();
      }
    }
  }
}

// The numbers of the first `rows` lines of a text.
std::vector<std::vector<double>> LeadingRows(const std::string& text, int rows) {
  std::vector<std::vector<double>> values;
  std::istringstream in(text);
  std::string line;
  for (int i = 0; i < rows && std::getline(in, line); ++i) {
    std::istringstream cells(line);
    values.emplace_back();
    for (double v; cells >> v;) values.back().push_back(v);
  }
  return values;
}

// H as the guide runs it, on the session of the walkthrough (with its
// phylogeny): every observed statistic against R
// (tests/reference/functional_phylogeny.R), every P a count over 999.
TEST(Examples, TheGuidesFunctionalAnalysisMatchesR) {
  e2e::Session s;
  PlaceExamples(s);
  ASSERT_EQ(s.Run(WalkthroughAnswers()).status, 0);
  const std::string answers = WalkthroughAnswers("functional analysis");
  ASSERT_EQ(answers.substr(0, 16), "O\ngrassland\nV\nH\n");
  const e2e::RunResult r = s.Run(answers);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\n\nResults on file grasslandPrinda.txt\n"), std::string::npos);
  const std::string report = s.Read("grasslandPrinda.txt");
  const std::map<std::string, double> reference =
      e2e::ReferenceStatistics("Observed statistics, examples with phylogeny, Mantel, Euclidean");
  const std::pair<const char*, const char*> shown[] = {
      {"r(TE)=", "TE"},       {"r(XE)=", "XE"},       {"r(XE.T)=", "XE.T"},   {"r(RE)=", "RE"},
      {"r(XE.TR)=", "XE.TR"}, {"ro(BF) = ", "BF"},    {"ro(PE)=", "PE"},      {"ro(PT)=", "PT"},
      {"ro(PX)=", "PX"},      {"ro(PX.T)=", "PX.T"},  {"ro(TE.P)=", "TE.P"},  {"ro(XE.P)=", "XE.P"},
      {"ro(XE.TP)=", "XE.TP"}, {"ro(PE.T)=", "PE.T"}, {"ro(PE.X)=", "PE.X"},  {"r(FE)=", "FE"}};
  for (const auto& [label, name] : shown) {
    ASSERT_EQ(reference.count(name), 1u) << name;
    EXPECT_NEAR(e2e::PrintedValue(report, label), reference.at(name), 1e-5) << label;
    const double p = e2e::PrintedValue(report, label, 1);
    EXPECT_GT(p, 0) << label;
    EXPECT_LE(p, 1) << label;
    EXPECT_NEAR(p * 999, std::round(p * 999), 1e-3) << label << " P = count/999";
  }
  // The figures the guide quotes from this report: ro(BF) and its P in the
  // text, the first rows of the statistics its R snippet reads.
  std::string guide = test_common::ReadWholeFile(kExamples / "README.md");
  std::replace(guide.begin(), guide.end(), '\n', ' ');
  char quoted[160];
  std::snprintf(quoted, sizeof quoted, "here %.3f with P = %.3f)", e2e::PrintedValue(report, "ro(BF) = "),
                e2e::PrintedValue(report, "ro(BF) = ", 1));
  EXPECT_NE(guide.find(quoted), std::string::npos) << quoted;
  std::snprintf(quoted, sizeof quoted, "# r(TE) %g %g, r(XE) %g %g, ...", e2e::PrintedValue(report, "r(TE)="),
                e2e::PrintedValue(report, "r(TE)=", 1), e2e::PrintedValue(report, "r(XE)="),
                e2e::PrintedValue(report, "r(XE)=", 1));
  EXPECT_NE(guide.find(quoted), std::string::npos) << quoted;
  traitrank_test::ExpectInOrder(report, {"Community matrix W with 8 communities by 12 OTUs: \n",
                                         "Number of iterations for permutation tests: 999\n",
                                         "Random generator seed: 12345\n", "\nFUNCTIONAL DIVERSITY\n",
                                         "\nPHYLOGENETIC DIVERSITY\n"});
  // The permutation line the guide explains, and the P it quotes for the
  // same run with the preference V (permutations across the patterns).
  const std::string within = "Permutations of OTUs: within 2 groups of the same missing traits; kept in place: OTU 8";
  EXPECT_NE(report.find("\n" + within + "\n"), std::string::npos);
  EXPECT_NE(guide.find("\"" + within + "\""), std::string::npos);
  std::filesystem::remove(s.dir() / "grasslandPrinda.txt");
  const e2e::RunResult across = s.Run("S\nV\ny\nC\n" + answers);
  EXPECT_EQ(across.status, 0) << across.err;
  const std::string acrossReport = s.Read("grasslandPrinda.txt");
  EXPECT_NE(acrossReport.find("\nPermutations of OTUs: across the patterns of missing traits (every OTU exchangeable)\n"),
            std::string::npos);
  std::snprintf(quoted, sizeof quoted, "r(TE) P = %g, r(XE) P = %g, ro(BF) P = %.3f (%g).",
                e2e::PrintedValue(acrossReport, "r(TE)=", 1), e2e::PrintedValue(acrossReport, "r(XE)=", 1),
                e2e::PrintedValue(acrossReport, "ro(BF) = ", 1), e2e::PrintedValue(acrossReport, "ro(BF) = ", 1));
  EXPECT_NE(guide.find(quoted), std::string::npos) << quoted;
}

// K as the guide runs it (criterion 1): the list of every subset against R
// (tests/reference/traitrank_examples.R, species as fuzzy types), Height
// alone with Lotus (no height) left out of the types
// (community_means_traitrank.py, the same layout).
TEST(Examples, TheGuidesRankingMatchesR) {
  e2e::Session s;
  PlaceExamples(s);
  ASSERT_EQ(s.Run(WalkthroughAnswers()).status, 0);
  const e2e::RunResult r = s.Run(WalkthroughAnswers("ranking"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\n\nResults on file grasslandChRank_TDAP_TCAP.txt\n"), std::string::npos);
  std::map<std::string, double> reference;  // labels -> r(XE), species as fuzzy types
  std::istringstream in(test_common::ReadWholeFile(fs::path(VELDRA_SOURCE_DIR) /
                                                   "tests/reference/community_means_traitrank.out"));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("==", 0) == 0) {
      if (!reference.empty()) break;
      continue;
    }
    const std::vector<std::string> cells = [&] {
      std::vector<std::string> c;
      std::istringstream fields(line);
      for (std::string f; std::getline(fields, f, '|');) c.push_back(f);
      return c;
    }();
    ASSERT_EQ(cells.size(), 7u) << line;
    reference[cells[0]] = std::atof(cells[5].c_str());
  }
  ASSERT_EQ(reference.size(), 31u);
  const std::string text = s.Read("grasslandChRank_TDAP_TCAP.txt");
  const std::vector<traitrank_test::Candidate> top = traitrank_test::TopList(text, "Trait subsets with maximum rank:");
  ASSERT_EQ(top.size(), 31u);
  for (std::size_t i = 0; i < top.size(); ++i) {
    ASSERT_EQ(reference.count(top[i].labels), 1u) << top[i].labels;
    EXPECT_NEAR(top[i].values[0], reference.at(top[i].labels), 1e-5) << top[i].labels;
    EXPECT_EQ(top[i].otusLeftOut, top[i].labels == "Height" ? 1 : 0) << top[i].labels;
    if (i > 0) {
      EXPECT_GE(top[i - 1].values[0], top[i].values[0]) << "from the highest down";
    }
  }
  EXPECT_EQ(top[0].labels, "SLA Flowering");
}

// The table of criteria: each criterion, typed with the guide's other
// answers, writes the result file the table names.
TEST(Examples, EveryCriterionWritesTheFileTheGuideNames) {
  const std::string readme = test_common::ReadWholeFile(kExamples / "README.md");
  const std::size_t from = readme.find("| criterion | maximizes | needs | result file |");
  ASSERT_NE(from, std::string::npos);
  std::istringstream rows(readme.substr(from, readme.find("\n\n", from) - from));
  std::vector<std::pair<int, std::string>> criteria;
  for (std::string row; std::getline(rows, row);) {
    const std::size_t file = row.find("`ChRank_");
    if (file == std::string::npos) continue;
    criteria.emplace_back(std::atoi(row.c_str() + 2), row.substr(file + 1, row.find('`', file + 1) - file - 1));
  }
  ASSERT_EQ(criteria.size(), 17u);
  e2e::Session s;
  PlaceExamples(s);
  ASSERT_EQ(s.Run(WalkthroughAnswers()).status, 0);
  std::string script = "O\ngrassland\nV\n";
  for (const auto& [criterion, file] : criteria) {
    // Criterion 10 asks no types and no resemblance function, 16 no
    // resemblance function; the others as in the guide. The criteria on T
    // alone (10, 13, 19, 22) ask the sizes up to the four traits of T.
    const std::string c = std::to_string(criterion);
    const std::string largest =
        criterion == 10 || criterion == 13 || criterion == 19 || criterion == 22 ? "4" : "5";
    script += criterion == 10   ? "K\n10\n1\n1\n1\n" + largest + "\nn\n\n"
              : criterion == 16 ? "K\n16\ny\n1\n1\n1\nn\n1\n5\nn\n\n"
                                : "K\n" + c + "\ny\n1\n1\n6\n1\nn\n1\n" + largest + "\nn\n\n";
  }
  const e2e::RunResult r = s.Run(script + "C\nC\nX\n", 180);
  EXPECT_EQ(r.status, 0) << r.err;
  for (const auto& [criterion, file] : criteria) {
    EXPECT_NE(r.out.find("\n\nResults on file grassland" + file + "\n"), std::string::npos) << criterion;
    EXPECT_TRUE(s.Exists("grassland" + file)) << criterion;
  }
}

// The simulator as the guide runs it: one data set from the four example
// files, every file written; the traits as z scores (divisor n) worked out
// here from simulator_traits.txt; the communities follow the responses.
TEST(Examples, TheGuidesSimulatorRunWritesItsFiles) {
  e2e::Session s;
  PlaceExamples(s);
  const std::string answers = WalkthroughAnswers("simulator");
  ASSERT_EQ(answers.substr(0, 9), "A\n6\n10\n2\n");
  const e2e::RunResult r = s.Run(answers);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char* name : {"FinalSimulatedData.txt", "OTUs_Simulated.txt", "B_Simulated.txt", "W_Simulated.txt",
                           "E_Simulated.txt", "TraitTypes_Simulated.txt", "TraitData.txt", "EnvData.txt",
                           "CWM_Expected.txt", "Distances.txt", "Prob.txt", "CommunityData.txt", "CWM.txt"}) {
    EXPECT_TRUE(s.Exists(name)) << name;
  }
  EXPECT_EQ(s.Read("OTUs_Simulated.txt"), "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n");
  EXPECT_EQ(s.Read("TraitTypes_Simulated.txt"), "3\t3\t");
  const std::string report = s.Read("FinalSimulatedData.txt");
  traitrank_test::ExpectInOrder(
      report, {"Initial ecosystem conditions (2 factors x 6 sites, file simulator_conditions.txt):\n"
               "10\t20\t30\t40\t50\t60\t\n1.8\t1.5\t1.2\t0.8\t0.5\t0.2\t\n",
               "(2 traits by 2 ecosystem predictor variables, file simulator_responses.txt): \n1.5\t0\t\n0\t-1\t\n",
               "\n\nSIMULATED DATA 1\n"});

  // B as z scores: each column centred and divided by sqrt(sum of squares / n).
  const std::vector<std::vector<double>> raw =
      LeadingRows(test_common::ReadWholeFile(kExamples / "simulator_traits.txt"), 10);
  const std::vector<std::vector<double>> B = LeadingRows(s.Read("B_Simulated.txt"), 10);
  ASSERT_EQ(B.size(), 10u);
  for (int t = 0; t < 2; ++t) {
    double mean = 0, squares = 0;
    for (const auto& row : raw) mean += row[t] / 10;
    for (const auto& row : raw) squares += (row[t] - mean) * (row[t] - mean);
    for (int i = 0; i < 10; ++i) {
      ASSERT_EQ(B[i].size(), 2u);
      EXPECT_NEAR(B[i][t], (raw[i][t] - mean) / std::sqrt(squares / 10), 1e-5) << i << " " << t;
    }
  }

  // W: 6 sites by 10 OTUs, whole individuals, within the capacity 50 x 6;
  // the mean of trait 1 is higher at the deep sites 5 and 6 than at 1 and 2,
  // the mean of trait 2 lower at the grazed sites 1 and 2 than at 5 and 6.
  const std::vector<std::vector<double>> W = LeadingRows(s.Read("W_Simulated.txt"), 6);
  ASSERT_EQ(W.size(), 6u);
  double total = 0;
  std::vector<std::vector<double>> cwm(6, std::vector<double>(2, 0));
  for (int site = 0; site < 6; ++site) {
    ASSERT_EQ(W[site].size(), 10u);
    double n = 0;
    for (int i = 0; i < 10; ++i) {
      EXPECT_GE(W[site][i], 0);
      EXPECT_EQ(W[site][i], std::round(W[site][i]));
      n += W[site][i];
      for (int t = 0; t < 2; ++t) cwm[site][t] += W[site][i] * B[i][t];
    }
    ASSERT_GT(n, 0) << site;
    for (int t = 0; t < 2; ++t) cwm[site][t] /= n;
    total += n;
  }
  EXPECT_LE(total, 300);
  EXPECT_GT(std::min(cwm[4][0], cwm[5][0]), std::max(cwm[0][0], cwm[1][0]));
  EXPECT_LT(std::max(cwm[0][1], cwm[1][1]), std::min(cwm[4][1], cwm[5][1]));
  const std::vector<std::vector<double>> E = LeadingRows(s.Read("E_Simulated.txt"), 2);
  ASSERT_EQ(E.size(), 2u);
  EXPECT_EQ(E[0].size(), 6u);
  EXPECT_EQ(E[1].size(), 6u);
}

// The files of the guide's simulator run imported with the guide's answers:
// the wizard reads them to the end and opens the new session.
TEST(Examples, TheGuidesSimulatorFilesImportAsASession) {
  e2e::Session s;
  PlaceExamples(s);
  ASSERT_EQ(s.Run(WalkthroughAnswers("simulator")).status, 0);
  const std::string answers = WalkthroughAnswers("simulator import");
  ASSERT_EQ(answers.substr(0, 14), "N\nsimulated\n1\n");
  const e2e::RunResult r = s.Run(answers);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("SESSION MENU"), std::string::npos) << r.out;
  const std::string formda = s.Read("simulatedFormda.txt");
  EXPECT_EQ(formda.rfind("B_Simulated.txt \n2 \n", 0), 0u) << formda;
  EXPECT_EQ(s.Read("simulatedTrk.txt").rfind("simulatedFormda.txt\n", 0), 0u);
}

// The guide's evaluation: 100 data sets, each tested; the final rates only.
TEST(Examples, TheGuidesSimulatorEvaluationReportsRates) {
  e2e::Session s;
  PlaceExamples(s);
  const e2e::RunResult r = s.Run(WalkthroughAnswers("simulator evaluation"), 180);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string report = s.Read("FinalSimulatedData.txt");
  traitrank_test::ExpectInOrder(report, {"\nFINAL RESULTS\n", "PROBABILITIES OF Ho REJECTION",
                                         "based on 100 data sets simulated, 100 tested, using 99 permutations "
                                         "each:"});
  EXPECT_EQ(report.find("SIMULATED DATA"), std::string::npos) << "no detail";
  EXPECT_FALSE(s.Exists("W_Simulated.txt")) << "more than two data sets";
  EXPECT_TRUE(s.Exists("OTUs_Simulated.txt"));
}

// The statistics "name=\tvalue" of a report from `from` on (the first line
// of each name), NaN for a name not found or "NA".
std::vector<double> StatisticValues(const std::string& report, std::size_t from) {
  std::vector<double> values;
  for (const char* name : {"r(TE)=\t", "r(XE)=\t", "r(XE.T)=\t", "r(RE)=\t", "r(XE.TR)=\t"}) {
    const std::size_t at = report.find(name, from);
    values.push_back(at == std::string::npos || report.compare(at + std::strlen(name), 2, "NA") == 0
                         ? std::nan("")
                         : std::atof(report.c_str() + at + std::strlen(name)));
  }
  return values;
}

// Plain text of a matrix, one row a line.
std::string MatrixText(const std::vector<std::vector<double>>& m) {
  std::ostringstream text;
  text.precision(17);
  for (const auto& row : m) {
    for (double v : row) text << v << ' ';
    text << '\n';
  }
  return text.str();
}

// One data set of the guide's evaluation, its intermediate results saved:
// the simulator tests it with W at unit totals whatever the answer to the
// question about W (which says so); its B_Simulated.txt, W_Simulated.txt and
// E_Simulated.txt (the matrices without their caption lines, W and E
// turned to OTUs x sites and sites x factors for the wizard) imported and
// tested by H with W at unit totals give the statistics the simulator
// printed for the data set, and so do the same files with the OTUs and the
// sites in reverse order.
TEST(Examples, HOnASimulatedDataSetFindsTheSimulatorsStatistics) {
  e2e::Session s;
  PlaceExamples(s);
  const std::string types = "1 2 3 4 5 6 7 8 9 10";
  // The guide's evaluation answers with 1 data set and the detailed printout.
  const e2e::RunResult sim = s.Run(
      "A\n6\n10\n2\nt\nsimulator_traits.txt\n2\ne\nsimulator_conditions.txt\nn\nsimulator_responses.txt\n"
      "simulator_effects.txt\n50\n0.5\n0.5\n0.5\n500\ny\n1\nk\n" +
      types + "\n1\n99\n0\n2\n2024\n1\n6\n1\nn\ny\n1\n0.05\nX\n");
  ASSERT_EQ(sim.status, 0) << sim.err;
  EXPECT_NE(sim.out.find("\nThe simulator tests every data set with W at unit total in each community, whatever the "
                         "answer.\nStandardize community data matrix (matrix W) to unit total in each community? y/n "),
            std::string::npos);
  const std::string report = s.Read("FinalSimulatedData.txt");
  const std::size_t block = report.find("\n\nStatistics and probabilities:\n");
  ASSERT_NE(block, std::string::npos);
  const std::vector<double> simulated = StatisticValues(report, block);
  EXPECT_EQ(report.find("Community weighted means at final step"), report.rfind("Community weighted means at final step"));

  const std::vector<std::vector<double>> B = LeadingRows(s.Read("B_Simulated.txt"), 10);  // OTUs x traits
  const std::vector<std::vector<double>> W = LeadingRows(s.Read("W_Simulated.txt"), 6);   // sites x OTUs
  const std::vector<std::vector<double>> E = LeadingRows(s.Read("E_Simulated.txt"), 2);   // factors x sites
  ASSERT_EQ(B.size(), 10u);
  ASSERT_EQ(W.size(), 6u);
  ASSERT_EQ(E.size(), 2u);
  for (int site = 0; site < 6; ++site) {
    ASSERT_EQ(W[site].size(), 10u);
    ASSERT_EQ(E[0].size(), 6u);
    ASSERT_EQ(E[1].size(), 6u);
    double n = 0;
    for (double w : W[site]) n += w;
    ASSERT_GT(n, 0) << "site " << site << " empty: the simulator would leave it out";
  }
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "OTUs and sites reversed" : "as simulated");
    auto otu = [&](int i) { return reversed ? 9 - i : i; };
    auto site = [&](int c) { return reversed ? 5 - c : c; };
    std::vector<std::vector<double>> b(10), w(10, std::vector<double>(6)), e(6, std::vector<double>(2));
    for (int i = 0; i < 10; ++i) b[i] = B[otu(i)];
    for (int i = 0; i < 10; ++i)
      for (int c = 0; c < 6; ++c) w[i][c] = W[site(c)][otu(i)];
    for (int c = 0; c < 6; ++c)
      for (int k = 0; k < 2; ++k) e[c][k] = E[k][site(c)];
    s.Write("simB.txt", MatrixText(b));
    s.Write("simW.txt", MatrixText(w));
    s.Write("simE.txt", MatrixText(e));
    // The wizard as tests/reference/simulator_evaluation/partial_cause.py
    // answers it (2 quantitative traits, 2 factors), then H: every OTU its
    // own type, fuzzy, 99 iterations, Mantel with Euclidean distances, all
    // traits, W at unit totals.
    const std::string name = reversed ? "rev" : "sim";
    const e2e::RunResult h = s.Run("N\n" + name + "\n1\nsimB.txt\n0\nsimW.txt\n0\n1\nsimE.txt\n10\n2\n1\n2\nk\n3 3\ny\n0\n6\n1\n2\n2\n1\n"
                                   "2\nN\nV\nH\nk\n" +
                                   types + "\n1\n99\n0\n2\n7\n1\n6\n1\ny\nn\n\nC\nC\nX\n");
    ASSERT_EQ(h.status, 0) << h.err;
    ASSERT_TRUE(s.Exists(name + "Prinda.txt")) << h.out;
    const std::vector<double> found = StatisticValues(s.Read(name + "Prinda.txt"), 0);
    for (std::size_t k = 0; k < simulated.size(); ++k) {
      SCOPED_TRACE(k);
      ASSERT_FALSE(std::isnan(simulated[k]));
      EXPECT_NEAR(found[k], simulated[k], 2e-5);
    }
  }
}

bool RscriptInstalled() { return std::system("command -v Rscript > /dev/null 2>&1") == 0; }

// The code of the guide's ```r blocks, one after the other.
std::string GuideRBlocks() {
  const std::string guide = test_common::ReadWholeFile(kExamples / "README.md");
  std::string code;
  for (std::size_t at = guide.find("\n```r\n"); at != std::string::npos; at = guide.find("\n```r\n", at + 1)) {
    const std::size_t from = at + 6;
    code += guide.substr(from, guide.find("\n```\n", from) + 1 - from);
  }
  return code;
}

// `code` run by Rscript in the folder of s; it ends by printing "checks
// passed".
void ExpectRChecksPass(const e2e::Session& s, const std::string& code) {
  s.Write("guide.R", code);
  const std::string command = "cd '" + s.dir().string() + "' && Rscript guide.R > guide.out 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << s.Read("guide.out");
  EXPECT_NE(s.Read("guide.out").find("checks passed\n"), std::string::npos) << s.Read("guide.out");
}

// The guide's R snippets (its ```r blocks) run by Rscript in the folder where
// the guide's runs of the import, H, K and the simulator wrote their files;
// the checks after them are this test's own. CI has no R: skipped there.
// Lotus, the one species without a height, is left out by the subset of
// Height alone: the one row of the list with a note.
TEST(Examples, TheGuidesRSnippetsReadTheFilesOfItsRuns) {
  if (!RscriptInstalled()) GTEST_SKIP() << "Rscript is not installed: the guide's R snippets are not run";
  e2e::Session s;
  PlaceExamples(s);
  for (const char* table : {"walkthrough", "functional analysis", "ranking", "simulator"})
    ASSERT_EQ(s.Run(WalkthroughAnswers(table)).status, 0) << table;
  std::string code = GuideRBlocks();
  ASSERT_FALSE(code.empty());
  code += R"R(
stopifnot(nrow(top) == 31, top$traits[1] == "SLA Flowering", abs(top$TRC[1] - 0.93195) < 1e-5)
stopifnot(top$traits[24] == "Height", top$notes[24] == "OTUs left out (no value for any trait of the subset): 1",
          sum(top$notes != "") == 1, !anyNA(top$TRC))
stopifnot(abs(stats$value[stats$statistic == "r(TE)"] - 0.907526) < 1e-6)
stopifnot(identical(dim(T), c(8L, 5L)), identical(names(T), c("SLA", "Height", "GrowthForm", "Clonality", "Flowering")))
stopifnot(identical(dim(DE), c(8L, 8L)), isSymmetric(unname(DE)), all(diag(DE) == 0), !anyNA(DE))
stopifnot(identical(dim(W), c(6L, 10L)), identical(dim(E), c(2L, 6L)))
cat("checks passed\n")
)R";
  ExpectRChecksPass(s, code);
}

// The guide's recipe for a ranking file (its first ```r block up to the
// first empty line) on rows that end with notes and hold up to 11 fields.
// The example data with four more traits, LDMC, SeedMass, LeafN2 (a label
// ending in a digit, which a reading of the notes must not take for one) and
// RootDepth; species 1 has a value of SLA only, species 2 of Height only,
// species 3 of LDMC only, and Lotus (species 8) lacks Height as in the
// example. K with the guide's ranking answers over the subsets of 7 to 9
// traits: 36 + 9 + 1 = 46, all listed. A subset without SLA, Height or LDMC
// leaves species 1, 2 or 3 out; of the species it keeps, the pairs 1-2,
// 1-3, 2-3 and 2-8 share no trait. So the 9 traits have "4 of 66" such
// pairs, and the 8 without SLA leave 1 species out and have 2 of 55 pairs.
TEST(Examples, TheGuidesRankingRecipeReadsRowsWithNotes) {
  if (!RscriptInstalled()) GTEST_SKIP() << "Rscript is not installed: the guide's R recipe is not run";
  e2e::Session s;
  PlaceExamples(s);
  s.Write("grassland_B.txt",
          "18.5 -999 -999 -999 -999 -999 -999 -999 -999\n"
          "-999 15 -999 -999 -999 -999 -999 -999 -999\n"
          "-999 -999 -999 -999 -999 210 -999 -999 -999\n"
          "21.3 35 1 1 3 240 1.2 22 30\n"
          "15.1 70 1 0 3 260 0.8 18 45\n"
          "19.8 30 2 0 2 190 2.5 25 20\n"
          "27.4 12 3 1 3 170 0.5 30 15\n"
          "23.6 -999 3 0 3 220 3.1 35 25\n"
          "24.1 60 3 0 2 200 1.9 28 40\n"
          "20.5 45 3 1 4 230 0.9 24 35\n"
          "22.7 28 2 0 3 180 1.4 27 18\n"
          "14.3 8 3 1 4 250 0.3 20 10\n"
          "SLA Height GrowthForm Clonality Flowering LDMC SeedMass LeafN2 RootDepth\n");
  std::string import = e2e::kImportExamples;
  const std::string traits = "\n12\n5\n2\n2\nk\n3 3 2 1 4\n";
  ASSERT_NE(import.find(traits), std::string::npos);
  import.replace(import.find(traits), traits.size(), "\n12\n9\n2\n2\nk\n3 3 2 1 4 3 3 3 3\n");
  ASSERT_EQ(s.Run(import + "C\nX\n").status, 0);
  std::string ranking = WalkthroughAnswers("ranking");
  const std::string sizes = "\nn\n1\n5\nn\n";  // W as it is, sizes 1 to 5, no intermediate results
  ASSERT_NE(ranking.find(sizes), std::string::npos) << ranking;
  ranking.replace(ranking.find(sizes), sizes.size(), "\nn\n7\n9\nn\n");
  const e2e::RunResult r = s.Run(ranking);
  ASSERT_EQ(r.status, 0) << r.err;

  // The list holds rows of 11 fields, which a reading of 10 columns wraps.
  const std::string text = s.Read("grasslandChRank_TDAP_TCAP.txt");
  const std::size_t heading = text.find("\nTrait subsets with maximum rank:\nTRC");
  ASSERT_NE(heading, std::string::npos) << text;
  std::istringstream rows(text.substr(text.find('\n', heading + 1) + 1));
  std::string row;
  std::getline(rows, row);  // the line "TRC ..."
  std::size_t listed = 0, longest = 0;
  while (std::getline(rows, row) && !row.empty()) {
    ++listed;
    longest = std::max<std::size_t>(longest, std::count(row.begin(), row.end(), '\t') + 1);
  }
  ASSERT_EQ(listed, 46u);
  ASSERT_EQ(longest, 11u);

  const std::string guide = GuideRBlocks();
  const std::string recipe = guide.substr(0, guide.find("\n\n") + 1);
  ASSERT_EQ(recipe.rfind("# Ranking file of K", 0), 0u) << recipe;
  ASSERT_NE(recipe.find("file <- \"grasslandChRank_TDAP_TCAP.txt\"\n"), std::string::npos) << recipe;
  ExpectRChecksPass(s, recipe + R"R(
labels <- c("SLA", "Height", "GrowthForm", "Clonality", "Flowering", "LDMC", "SeedMass", "LeafN2", "RootDepth")
sets <- strsplit(top$traits, " ")
stopifnot(nrow(top) == 46, is.numeric(top$TRC), !anyNA(top$TRC), !is.unsorted(rev(top$TRC)))
# Every subset of 7 to 9 traits once, its labels in the order of B.
stopifnot(all(lengths(sets) >= 7), all(sapply(sets, function(t) identical(t, labels[labels %in% t]))),
          !anyDuplicated(top$traits))
stopifnot(top$traits[lengths(sets) == 9] == paste(labels, collapse = " "))
# The notes of each subset, from the species it leaves out and the pairs it
# keeps that share no trait.
expected <- sapply(sets, function(t) {
  out <- !c("SLA", "Height", "LDMC") %in% t   # species 1, 2 and 3 left out
  typed <- 12 - sum(out)
  pairs <- sum(!out[1] & !out[2], !out[1] & !out[3], !out[2] & !out[3], !out[2])
  paste(c(if (any(out)) paste("OTUs left out (no value for any trait of the subset):", sum(out)),
          if (pairs > 0) paste("OTU pairs without a trait in common, given the mean similarity of the others:",
                               pairs, "of", typed * (typed - 1) / 2)),
        collapse = "; ")
})
stopifnot(identical(top$notes, expected))
stopifnot(top$notes[top$traits == paste(labels, collapse = " ")] ==
          "OTU pairs without a trait in common, given the mean similarity of the others: 4 of 66")
stopifnot(top$notes[top$traits == paste(labels[-1], collapse = " ")] ==
          paste("OTUs left out (no value for any trait of the subset): 1;",
                "OTU pairs without a trait in common, given the mean similarity of the others: 2 of 55"))
cat("checks passed\n")
)R");
}

}  // namespace

}  // namespace e2e_examples_test
