// The functional analysis (V then H) end to end: the example data set of
// examples/ imported by the wizard (its phylogeny left out), then H with
// types by species, from the keyboard and from a file, crisp and fuzzy, the
// three congruence measures, detail or not, a new report or one appended.
// Reports are checked against the values of tests/reference/functional_examples.R
// (.out) and against golden files (tests/fixtures/functional/, the
// date-and-time and elapsed-time lines masked); the golden files hold the
// layout, their numbers are the ones checked here against R (the statistics
// and diversity sections against tests/reference/functional_phylogeny.R).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/example_session.hpp"
#include "e2e/functional_report.hpp"
#include "e2e/run_binary.hpp"
#include "session/session_files_helpers.hpp"

namespace e2e_functional_analysis_test {

namespace {

namespace fs = std::filesystem;
using Table = std::vector<std::vector<double>>;

const fs::path kSource(VELDRA_SOURCE_DIR);

// The settings of H after "V", "H": types by species, fuzzy, 99 iterations,
// unrestricted, seed 12345, Mantel with Euclidean distances, all traits, W as
// it is, and `detail` for the detail question.
std::string SpeciesFuzzyMantel(const std::string& detail) {
  return "V\nH\ny\n1\n99\n0\n2\n12345\n1\n6\n1\nn\n" + detail + "\n";
}

void Import(const e2e::Session& s) { e2e::ImportExamples(s); }

// The numbers of the `rows` lines that follow the first line holding `title`
// after position `from` (`skip` further lines left out first).
Table Block(const std::string& report, const std::string& title, int rows, std::size_t from = 0, int skip = 0) {
  Table t;
  std::size_t at = report.find(title, from);
  EXPECT_NE(at, std::string::npos) << title;
  if (at == std::string::npos) return t;
  std::istringstream in(report.substr(report.find('\n', at) + 1));
  std::string line;
  for (int k = 0; k < skip; ++k) std::getline(in, line);
  for (int i = 0; i < rows && std::getline(in, line); ++i) {
    std::istringstream cells(line);
    std::vector<double> row;
    for (double v; cells >> v;) row.push_back(v);
    t.push_back(row);
  }
  return t;
}

// The reference block of functional_examples.out under `title` (T, its
// normalised form and DT from community_means_examples.out, read first).
Table Reference(const std::string& title, int rows) {
  return Block(test_common::ReadWholeFile(kSource / "tests/reference/community_means_examples.out") +
                   test_common::ReadWholeFile(kSource / "tests/reference/functional_examples.out"),
               title + " \n", rows);
}

// Printed with 6 significant digits: agreement within 1e-5 relative (lower
// halves are compared with the lower half of the reference).
void ExpectSame(const Table& printed, const Table& reference, bool lowerHalf = false) {
  ASSERT_EQ(printed.size(), reference.size());
  for (std::size_t i = 0; i < printed.size(); ++i) {
    const std::size_t n = lowerHalf ? i + 1 : reference[i].size();
    ASSERT_EQ(printed[i].size(), n) << "row " << i;
    for (std::size_t j = 0; j < n; ++j) {
      EXPECT_NEAR(printed[i][j], reference[i][j], 1e-5 * std::max(1.0, std::fabs(reference[i][j])))
          << "row " << i << " column " << j;
    }
  }
}

std::string Golden(const std::string& name) {
  return test_common::ReadWholeFile(kSource / "tests/fixtures/functional" / name);
}

// The five trait statistics of the report against the values of
// tests/reference/functional_phylogeny.R under `title`.
void ExpectStatistics(const std::string& report, const std::string& title) {
  const std::map<std::string, double> reference = e2e::ReferenceStatistics(title);
  const std::pair<const char*, const char*> shown[] = {
      {"r(TE)=", "TE"}, {"r(XE)=", "XE"}, {"r(XE.T)=", "XE.T"}, {"r(RE)=", "RE"}, {"r(XE.TR)=", "XE.TR"}};
  for (const auto& [label, name] : shown) {
    ASSERT_EQ(reference.count(name), 1u) << name;
    EXPECT_NEAR(e2e::PrintedValue(report, label), reference.at(name), 1e-5) << label;
  }
}

// D, Rf and FR of the report against the reference lines named.
void ExpectDiversity(const std::string& report, const char* d, const char* rf, const char* fr) {
  const std::string reference = e2e::ReferenceOutput();
  e2e::ExpectSameLine(e2e::LineAfter(report, "similarities):"), e2e::LineAfter(reference, d));
  e2e::ExpectSameLine(e2e::LineAfter(report, "between OTUs (Rf):"), e2e::LineAfter(reference, rf));
  e2e::ExpectSameLine(e2e::LineAfter(report, "(FR = D-Rf):"), e2e::LineAfter(reference, fr));
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(FunctionalAnalysis, SpeciesAsFuzzyTypesWithDetail) {
  e2e::Session s;
  Import(s);
  const e2e::RunResult r = s.Run("O\ngrassland\n" + SpeciesFuzzyMantel("y") + "\nC\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The progress line of the joint test may stand between the question and
  // the message, when a repaint falls due.
  const std::size_t question = r.out.find("Include detailed results in the printout y/n ");
  ASSERT_NE(question, std::string::npos);
  EXPECT_NE(r.out.find("\n\nResults on file grasslandPrinda.txt\n", question), std::string::npos);
  const std::string report = s.Read("grasslandPrinda.txt");
  EXPECT_EQ(e2e::MaskReport(report), Golden("golden_examples_species.txt"));

  ExpectSame(Block(report, "Similarity matrix between 12 OTUs, based on 5 traits:", 12), Reference("S", 12), true);
  ExpectSame(Block(report, "Pooled performance matrix X (8 communities x 12 types)", 8, 0, 1),
             Reference("X, types by species", 8));
  ExpectSame(Block(report, "Matrix T with trait averages", 8), Reference("T", 8));
  ExpectSame(Block(report, "Matrix T with normalized traits", 8), Reference("T normalised", 8));
  ExpectSame(Block(report, "Resemblance matrix (DT)", 8), Reference("DT", 8), true);
  ExpectSame(Block(report, "Resemblance matrix (DE)", 8), Reference("DE (columns centred to unit sum of squares)", 8),
             true);
  ExpectStatistics(report, "Observed statistics, examples with phylogeny, Mantel, Euclidean");
  ExpectDiversity(report, "D ", "Rf ", "FR ");

  // The track file now holds the options and the result names.
  const std::string track = s.Read("grasslandTrk.txt");
  EXPECT_EQ(track.rfind("grasslandFormda.txt\n07Jul17\nNULL\nNULL\nNULL\ngrasslandHie.txt\n", 0), 0u) << track;
  // The random-data file is created on every run; empty unless saveRndData is 'y'.
  EXPECT_TRUE(s.Exists("grasslandRDa.txt"));
  EXPECT_EQ(s.Read("grasslandRDa.txt"), "");
}

// A second run in the same session (the session is reloaded from its files in
// between): crisp types typed by growth form, restricted permutations,
// Procrustes, no detail, appended to the first report.
TEST(FunctionalAnalysis, SecondRunAppendsCrispTypesFromTheKeyboard) {
  e2e::Session s;
  Import(s);
  const std::string second = "V\nH\nn\nk\n1 1 1 1 1 2 3 3 3 3 2 3\n0\n9\n1\nk\n1 1 2 2 1 1 2 2 1 1 2 2\n1\n2\n1\nn\nn\na\n";
  const e2e::RunResult r = s.Run("O\ngrassland\n" + SpeciesFuzzyMantel("n") + "\n" + second.substr(2) + "\nC\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Count(r.out, "Results on file grasslandPrinda.txt"), 2);
  EXPECT_NE(r.out.find("\nThis session has a previous grasslandPrinda.txt file.\n"), std::string::npos);
  const std::string report = s.Read("grasslandPrinda.txt");
  EXPECT_EQ(Count(report, "EXPLORATION OF COMMUNITY DATA STRUCTURES"), 2);
  EXPECT_EQ(Count(report, "VELDRA v.2.11.08"), 1);  // appended: no second version line
  const std::size_t later = report.rfind("EXPLORATION OF COMMUNITY DATA STRUCTURES");
  const std::string run2 = report.substr(later);
  for (const char* line : {"\nFuzzy transformation: \tnone (crisp)\nNumber of types examined: \t3\n",
                           "\nCorrelation function between matrices: \tProcrustes (traceW)\n",
                           "\nPartition vector of 12 OTUs in 3 specified types:\n1\t1\t1\t1\t1\t2\t3\t3\t3\t3\t2\t3\t\n",
                           "\nNumber of OTUs in each type:\n5\t2\t5\t\n\n"}) {
    EXPECT_NE(run2.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(run2.find("Resemblance matrix (D"), std::string::npos);
  EXPECT_EQ(run2.find("The types are species"), std::string::npos);
  ExpectSame(Block(report, "Pooled performance matrix X (8 communities x 3 crisp types):", 8, later),
             Reference("Xc, types by growth form", 8));
  EXPECT_EQ(s.Read("grasslandTrk.txt").rfind("grasslandFormda.txt\n07Jul17\n", 0), 0u);
}

// Types read from a file, RV coefficient, Height left out, W standardised.
TEST(FunctionalAnalysis, TypesFromAFileWithoutATrait) {
  e2e::Session s;
  Import(s);
  s.Write("forms.txt", "1 1 1 1 1\n2 3 3 3 3\n2 3\n");
  const e2e::RunResult r =
      s.Run("O\ngrassland\nV\nH\nn\nf\nforms.txt\n1\n99\n0\n2\n7\n3\n2\n1 0 1 1 1\ny\nn\n\nC\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string report = s.Read("grasslandPrinda.txt");
  EXPECT_EQ(e2e::MaskReport(report), Golden("golden_examples_forms.txt"));
  ExpectSame(Block(report, "Pooled performance matrix X (8 communities x 3 types)", 8, 0, 1),
             Reference("X, growth form, without Height, W standardised", 8));
  ExpectStatistics(report, "Observed statistics, examples, growth form, without Height, W standardised, RV");
  ExpectDiversity(report, "D, W standardised ", "Rf without Height ", "FR without Height ");
}

TEST(FunctionalAnalysis, ShortTypeFileIsAskedAgain) {
  e2e::Session s;
  Import(s);
  s.Write("forms.txt", "1 1 1 1 1 2 3 3 3 3 2\n");
  const e2e::RunResult r = s.Run("O\ngrassland\nV\nH\nn\nf\nforms.txt\nk\n1 1 1 1 1 2 3 3 3 3 2 3\n0\n9\n0\n2\n7\n3\n1\nn\nn\n\nC\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "\nFile forms.txt holds 11 group numbers; 12 OTUs need one each.\n");
  EXPECT_EQ(Count(r.out, "Read group memberships from file (f) or from the keyboard (k)? f/k "), 2);
  EXPECT_TRUE(s.Exists("grasslandPrinda.txt"));
}

// With a nominal variable in E (the example's E imported as qualitative),
// Procrustes (2) and RV (3) are refused with one line that says why, and the
// congruence menu is shown again until Mantel (1) is chosen.
TEST(FunctionalAnalysis, ProcrustesAndRvRefusedWithANominalVariableSayWhy) {
  e2e::Session s;
  const std::string kind = "3\n2\n2\nN\n";
  std::string answers = e2e::kImportExamples;
  ASSERT_EQ(answers.substr(answers.size() - kind.size()), kind);
  answers.replace(answers.size() - kind.size(), kind.size(), "3\n2\n3\nN\n");  // only qualitative variables
  const std::filesystem::path source = kSource / "examples";
  for (const auto& entry : fs::directory_iterator(source))
    if (entry.path().extension() == ".txt") s.Write(entry.path().filename(), test_common::ReadWholeFile(entry.path()));
  const e2e::RunResult r =
      s.Run(answers + "V\nH\ny\n1\n9\n0\n2\n12345\n2\n3\n1\n6\n1\nn\nn\n\nC\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Count(r.out, "\nMeasuring congruence using\n"), 3);
  for (const char* refused : {"\nOption 2 refused: matrix E contains nominal variables; choose 1 (Mantel).\n",
                              "\nOption 3 refused: matrix E contains nominal variables; choose 1 (Mantel).\n"})
    EXPECT_EQ(Count(r.out, refused), 1) << refused;
  EXPECT_NE(s.Read("grasslandPrinda.txt").find("\nCorrelation function between matrices: \tmatrix correlation (Mantel)\n"),
            std::string::npos);
}

// K asks its settings and runs the ranking routine of criterion 16.
TEST(FunctionalAnalysis, RankingTraitsRunsAfterItsSettings) {
  e2e::Session s;
  Import(s);
  const e2e::RunResult r = s.Run("O\ngrassland\nV\nK\n16\ny\n0\n1\n1\nn\n1\n2\nn\n\nC\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::size_t message = r.out.find("\n\nResults on file grasslandChRank_AlphaDivergence.txt\n");
  ASSERT_NE(message, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ANALYSIS OF COMMUNITY STRUCTURES", message), std::string::npos);
  EXPECT_EQ(s.Read("grasslandTrk.txt"), "grasslandFormda.txt\n07Jul17\n");
}

// A report that cannot be written ends at the recovery point with code 3 and
// says nothing of results.
TEST(FunctionalAnalysis, FailedReportWriteIsCodeThree) {
  e2e::Session s;
  Import(s);
  fs::create_symlink("/dev/full", s.dir() / "grasslandPrinda.txt");
  const e2e::RunResult r = s.Run("O\ngrassland\nV\nH\ny\n1\n99\n0\n2\n12345\n1\n6\n1\nn\nn\nw\nx\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("\nFAIL TO PRINT ON FILE !!!\ngrasslandPrinda.txt\n\nQuit and restart VELDRA.\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("Results on file"), std::string::npos);
}

// The constant-control rule through H: with SLA the same for every species
// and the only trait taken, T is constant over the communities, so r(TE) is
// NA while the divergence r(XE.T) is r(XE) itself.
TEST(FunctionalAnalysis, ConstantTraitsLeaveDivergenceEqualToConvergenceAndDivergence) {
  e2e::Session s;
  const fs::path source = kSource / "examples";
  for (const auto& entry : fs::directory_iterator(source))
    if (entry.path().extension() == ".txt") s.Write(entry.path().filename(), test_common::ReadWholeFile(entry.path()));
  std::istringstream original(test_common::ReadWholeFile(source / "grassland_B.txt"));
  std::string B, line;
  while (std::getline(original, line)) {
    const bool values = !line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) != 0);
    B += (values ? "20.0" + line.substr(line.find(' ')) : line) + "\n";
  }
  s.Write("grassland_B.txt", B);
  ASSERT_EQ(s.Run(e2e::kImportExamples + "C\nX\n").status, 0);
  const e2e::RunResult r = s.Run("O\ngrassland\nV\nH\ny\n1\n99\n0\n2\n12345\n1\n6\n2\n1 0 0 0 0\nn\nn\n\nC\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string report = s.Read("grasslandPrinda.txt");
  const double xe = e2e::PrintedValue(report, "r(XE)="), xeT = e2e::PrintedValue(report, "r(XE.T)=");
  ASSERT_TRUE(std::isfinite(xe)) << report;
  EXPECT_EQ(xeT, xe) << report;
  EXPECT_EQ(e2e::PrintedValue(report, "r(XE.TR)="), xe) << report;  // R is constant too
  EXPECT_NE(report.find("r(TE)=\tNA"), std::string::npos) << report;
}

}  // namespace e2e_functional_analysis_test
