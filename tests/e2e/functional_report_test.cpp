// The functional analysis (V then H) through its whole report: the example
// data with their phylogeny (distances, type 3) and without, the
// phylogenetic block, the statistics with their probabilities, the footnotes
// and the diversity sections, the random-data file, a typed seed, and r(TE)
// against the Mantel correlation of the DE and DT printed in the same report.
// Reference values: tests/reference/functional_phylogeny.R (.out).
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

namespace e2e_functional_report_test {

namespace {

using Rows = std::vector<std::vector<double>>;

// H after "V": types by species, fuzzy, `iterations`, unrestricted, seed
// 12345, Mantel with Euclidean distances, all traits, W as it is, `detail`,
// and the report mode when a previous report exists.
std::string SpeciesFuzzyMantel(const std::string& detail, int iterations = 99) {
  return "V\nH\ny\n1\n" + std::to_string(iterations) + "\n0\n2\n12345\n1\n6\n1\nn\n" + detail + "\n";
}

// Preferences of the main menu: output files with `digits` and `save` for
// the random data.
std::string Preferences(int digits, char save) {
  return "S\nF\n" + std::to_string(digits) + "\n" + save + "\nC\n";
}

const char* const kPhylogenyTitle = "Observed statistics, examples with phylogeny, Mantel, Euclidean";

void ExpectRowsNear(const Rows& printed, const Rows& reference, double relative = 1e-5) {
  ASSERT_EQ(printed.size(), reference.size());
  for (std::size_t i = 0; i < printed.size(); ++i) e2e::ExpectSameLine(printed[i], reference[i], relative);
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The lower half of the `n` x `n` matrix printed after `title`, as its
// values below the diagonal in row order.
std::vector<double> LowerHalf(const std::string& report, const std::string& title, int n) {
  std::vector<double> v;
  for (const auto& row : e2e::RowsAfter(report, title, n)) {
    for (std::size_t j = 0; j + 1 < row.size(); ++j) v.push_back(row[j]);
  }
  return v;
}

double Pearson(const std::vector<double>& a, const std::vector<double>& b) {
  const double n = static_cast<double>(a.size());
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ma += a[i] / n;
    mb += b[i] / n;
  }
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return sab / std::sqrt(saa * sbb);
}

// The statistics block of a report: from its heading to the footnotes.
std::string StatisticsLines(const std::string& report) {
  const std::size_t from = report.find("\nStatistics and probabilities*:\n");
  const std::size_t to = report.find("\nNumber of iterations for permutation tests:");
  if (from == std::string::npos || to == std::string::npos) return "";
  return report.substr(from, to - from);
}

TEST(FunctionalReport, WithThePhylogenyTheReportRunsToTheEnd) {
  e2e::Session s;
  e2e::ImportExamplesWithPhylogeny(s);
  const e2e::RunResult r = s.Run("O\ngrassland\n" + SpeciesFuzzyMantel("n") + "\nC\nC\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string report = s.Read("grasslandPrinda.txt");
  const std::string reference = e2e::ReferenceOutput();

  // The phylogenetic block sits between the composition and "Ecological variables".
  const std::size_t block = report.find("\nPartition vector of 12 OTUs in 12 taxa:\n1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t\n");
  ASSERT_NE(block, std::string::npos);
  EXPECT_LT(block, report.find("Ecological variables"));
  EXPECT_EQ(report.find("PCoA scores"), std::string::npos);  // no detail
  EXPECT_EQ(report.find("Fuzzy belonging of 12 OTUs"), std::string::npos);
  ExpectRowsNear(e2e::RowsAfter(report, "after fuzzy-weighting by the specified phylogeny:", 8),
                 e2e::RowsAfter(reference, "P ", 8));
  Rows dp = e2e::RowsAfter(reference, "DP ", 8);
  for (std::size_t i = 0; i < dp.size(); ++i) dp[i].resize(i + 1);
  ExpectRowsNear(e2e::RowsAfter(report, "the composition of OTUs weighted by their phylogeny:", 8), dp);

  // Every statistic against R.
  const std::map<std::string, double> stats = e2e::ReferenceStatistics(kPhylogenyTitle);
  const std::pair<const char*, const char*> shown[] = {
      {"r(TE)=", "TE"},       {"r(XE)=", "XE"},       {"r(XE.T)=", "XE.T"},   {"r(RE)=", "RE"},
      {"r(XE.TR)=", "XE.TR"}, {"ro(BF) = ", "BF"},    {"ro(PE)=", "PE"},      {"ro(PT)=", "PT"},
      {"ro(PX)=", "PX"},      {"ro(PX.T)=", "PX.T"},  {"ro(TE.P)=", "TE.P"},  {"ro(XE.P)=", "XE.P"},
      {"ro(XE.TP)=", "XE.TP"}, {"ro(PE.T)=", "PE.T"}, {"ro(PE.X)=", "PE.X"}, {"r(FE)=", "FE"}};
  for (const auto& [label, name] : shown) {
    // F holds 6 significant digits in the formatted file: 1e-5 is enough.
    EXPECT_NEAR(e2e::PrintedValue(report, label), stats.at(name), 1e-5) << label;
    const double p = e2e::PrintedValue(report, label, 1);
    EXPECT_GT(p, 0) << label;
    EXPECT_LE(p, 1) << label;
    EXPECT_NEAR(p * 99, std::round(p * 99), 1e-3) << label;  // a count over 99
  }
  for (const char* line :
       {"\nThe statistics shown below are matrix (Mantel) correlations.\n",
        "Permutation tests generated TWO-tailed p-values based on Mantel correlations.\n",
        "\nNumber of iterations for permutation tests: 99\nRandom generator seed: 12345\n"
        "Permutations of OTUs: within 2 groups of the same missing traits; kept in place: OTU 8\n",
        "\nNumber of fuzzy types:\t12\nTraits:\tSLA\tHeight\tGrowthForm\tClonality\tFlowering\t\n"
        "Number of OTUs in each type:\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t\n",
        "\n\nPhylogenetically structured assembly patterns (PSAP):\n",
        "under null models described in Brenvik et al. (2009) and Brenvik & Ostrel (2010).\n",
        "\n\nPHYLOGENETIC DIVERSITY\nRao quadratic entropy (Rp) within each community, considering phylogenetic "
        "dissimilarities between OTUs:\n"}) {
    EXPECT_NE(report.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(report.find("\tNA\t"), std::string::npos);
  EXPECT_EQ(report.find("NA: not computable"), std::string::npos);
  EXPECT_EQ(report.find("keeping fixed the community matrix W"), std::string::npos);  // the footnote without phylogeny
  e2e::ExpectSameLine(e2e::LineAfter(report, "dissimilarities between OTUs:"), e2e::LineAfter(reference, "Rp "));
  e2e::ExpectSameLine(e2e::LineAfter(report, "(PR = D-Rp):"), e2e::LineAfter(reference, "PR "));
  e2e::ExpectSameLine(e2e::LineAfter(report, "between OTUs (Rf):"), e2e::LineAfter(reference, "Rf "));
  ASSERT_GT(report.size(), 3u);
  EXPECT_EQ(report.substr(report.size() - 3), "\t\n\n");  // PR, then the final line end
  EXPECT_TRUE(s.Exists("grasslandRDa.txt"));
  EXPECT_EQ(s.Read("grasslandRDa.txt"), "");

  // The same data without the phylogeny and the same seed: the trait
  // statistics and their probabilities do not change; no phylogenetic part.
  e2e::Session plain;
  e2e::ImportExamples(plain);
  const e2e::RunResult r2 = plain.Run("O\ngrassland\n" + SpeciesFuzzyMantel("n") + "\nC\nC\nX\n");
  ASSERT_EQ(r2.status, 0) << r2.err;
  const std::string without = plain.Read("grasslandPrinda.txt");
  EXPECT_EQ(StatisticsLines(without), StatisticsLines(report));
  EXPECT_NE(StatisticsLines(without), "");
  for (const char* absent : {"PSAP", "PHYLOGENETIC DIVERSITY", "ro(BF)", "taxa", "Brenvik & Ostrel"}) {
    EXPECT_EQ(without.find(absent), std::string::npos) << absent;
  }
  EXPECT_NE(without.find("Null model involved permutation among OTUs vectors in matrix B, keeping fixed the community "
                         "matrix W and environmental matrix E.\n"),
            std::string::npos);
}

// One typed seed gives the same report (date, time and elapsed lines masked)
// and, when it is saved, the same random data; the random-data file is
// always created and filled only with 'y'.
class TypedSeed : public ::testing::TestWithParam<char> {};

TEST_P(TypedSeed, GivesIdenticalReportsAndRandomData) {
  const char save = GetParam();
  std::string reports[2], random[2];
  for (int k = 0; k < 2; ++k) {
    e2e::Session s;
    e2e::ImportExamplesWithPhylogeny(s);
    const e2e::RunResult r =
        s.Run(Preferences(0, save) + "O\ngrassland\n" + SpeciesFuzzyMantel("y", 9) + "\nC\nC\nX\n");
    ASSERT_EQ(r.status, 0) << r.err;
    reports[k] = e2e::MaskReport(s.Read("grasslandPrinda.txt"));
    ASSERT_TRUE(s.Exists("grasslandRDa.txt"));
    random[k] = s.Read("grasslandRDa.txt");
  }
  EXPECT_EQ(reports[0], reports[1]);
  EXPECT_EQ(random[0], random[1]);
  EXPECT_NE(reports[0].find("Random generator seed: 12345\n"), std::string::npos);
  if (save != 'y') {
    EXPECT_EQ(random[0], "");
    return;
  }
  // One block of each kind per random arrangement (nIter - 1 of them).
  EXPECT_EQ(Count(random[0], "\nOrder of original OTUs in permuted traits matrix Brnd:\t"), 8);
  EXPECT_EQ(Count(random[0], "\nOrder of original OTUs in permuted belongin matrix Qrnd:\t"), 8);
  // The last raw counter of r(TE), over nIter, is the probability of the report.
  const std::string last = "\nIteration 8\tRandom ro(TE) =\t";
  const std::size_t at = random[0].find(last);
  ASSERT_NE(at, std::string::npos);
  const std::string tail = random[0].substr(at);
  const std::size_t counter = tail.find("Cummulative frequency for ro(TE)=");
  ASSERT_NE(counter, std::string::npos);
  const double count = std::stod(tail.substr(counter + 33));
  EXPECT_NEAR(e2e::PrintedValue(reports[0], "r(TE)=", 1), count / 9, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(SaveRndData, TypedSeed, ::testing::Values('y', 'n'));

// With ten significant digits (preference F) the printed DE and DT give the
// printed r(TE) as their Mantel correlation.
TEST(FunctionalReport, RTEIsTheMantelCorrelationOfThePrintedDEAndDT) {
  e2e::Session s;
  e2e::ImportExamples(s);
  const e2e::RunResult r = s.Run(Preferences(10, 'n') + "O\ngrassland\n" + SpeciesFuzzyMantel("n", 19) + "\nC\nC\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string report = s.Read("grasslandPrinda.txt");
  const std::vector<double> de =
      LowerHalf(report, "Resemblance matrix (DE) between community sites based on ecological variables:", 8);
  const std::vector<double> dt = LowerHalf(report, "Resemblance matrix (DT) between communities based on selected traits:", 8);
  ASSERT_EQ(de.size(), 28u);
  ASSERT_EQ(dt.size(), 28u);
  EXPECT_NEAR(e2e::PrintedValue(report, "r(TE)="), Pearson(de, dt), 5e-6);
}

// Restricted permutations and the Procrustes measure: the nesting groups are
// listed and no tails line is written.
TEST(FunctionalReport, RestrictedPermutationsWithProcrustes) {
  e2e::Session s;
  e2e::ImportExamplesWithPhylogeny(s);
  const e2e::RunResult r = s.Run("O\ngrassland\nV\nH\nn\nk\n1 1 1 1 1 2 3 3 3 3 2 3\n0\n9\n1\nk\n1 1 2 2 1 1 2 2 1 1 2 2\n"
                                 "2\n3\n2\n1\nn\nn\n\nC\nC\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string report = s.Read("grasslandPrinda.txt");
  for (const char* line :
       {"\nThe statistics shown below are Procrustes correlations (traceW).\n",
        "Permutations of OTUs: within 3 groups of the same nesting group and missing traits; kept in place: OTU "
        "8\nNesting groups for 12 OTUs:\t1\t1\t2\t2\t1\t1\t2\t2\t1\t1\t2\t2\t\n",
        "\nNumber of crisp types:\t3\n", "\nPartition vector of 12 OTUs in 3 taxa:\n",
        "Alpha divergence (correlation between environmental variables and Rao entropy based on phylogeny): r(FE)=\t"}) {
    EXPECT_NE(report.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(report.find("p-values based on Mantel correlations"), std::string::npos);
  EXPECT_EQ(report.find("Resemblance matrix (DP)"), std::string::npos);
}

// The random-data file: one that cannot be created ends the analysis at the
// recovery point with code 4 (exit status 1) after fopenck's message; one
// whose writes fail ends it with code 3.
TEST(FunctionalReport, RandomDataFileThatCannotBeOpenedEndsWithStatusOne) {
  e2e::Session s;
  e2e::ImportExamples(s);
  std::filesystem::create_directory(s.dir() / "grasslandRDa.txt");
  const e2e::RunResult r = s.Run("O\ngrassland\n" + SpeciesFuzzyMantel("n", 9) + "\nC\nC\nX\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("\ncan't open grasslandRDa.txt \n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("Results on file"), std::string::npos);
}

TEST(FunctionalReport, FailedRandomDataWriteIsCodeThree) {
  e2e::Session s;
  e2e::ImportExamples(s);
  std::filesystem::create_symlink("/dev/full", s.dir() / "grasslandRDa.txt");
  const e2e::RunResult r = s.Run(Preferences(0, 'y') + "O\ngrassland\n" + SpeciesFuzzyMantel("n", 9) + "\nx\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("\nFAIL TO PRINT ON FILE !!!\ngrasslandRDa.txt\n\nQuit and restart VELDRA.\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("Results on file"), std::string::npos);
}

// The example phylogeny given as similarities (type 1, S = 1 - D/Dmax, a full
// matrix): the same dissimilarities reach the belonging, the entropy and the
// test, so the numbers are those of the distances (R), under the headings of
// similarities; Rp used 1 - S (the square-root preference is off).
TEST(FunctionalReport, PhylogenyAsSimilaritiesGivesTheSameNumbers) {
  e2e::Session s;
  std::istringstream distances(
      test_common::ReadWholeFile(std::filesystem::path(VELDRA_SOURCE_DIR) / "examples/grassland_F.txt"));
  std::ostringstream similarities;
  similarities.precision(10);
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 12; ++j) {
      double d = 0;
      distances >> d;
      similarities << 1 - d / 280 << (j == 11 ? "\n" : " ");
    }
  }
  s.Write("grassland_S.txt", similarities.str());
  std::string import = e2e::kImportExamplesWithPhylogeny;
  import.replace(import.find("grassland_F.txt"), 15, "grassland_S.txt");
  import.replace(import.find("y\n0\n1\n8\n"), 8, "y\n0\n2\n8\n");  // full matrix of similarities
  e2e::ImportExamplesWithPhylogeny(s, import);
  const e2e::RunResult r = s.Run("O\ngrassland\n" + SpeciesFuzzyMantel("y") + "\nC\nC\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string report = s.Read("grasslandPrinda.txt");
  const std::string reference = e2e::ReferenceOutput();
  EXPECT_NE(report.find("\nSimilarity matrix, in the range 0-1, between 12 OTUs based on their phylogeny:\n1\t0.928571"),
            std::string::npos);
  EXPECT_NE(report.find("\nPCoA scores based on the phylogenetic resemblance matrix with 12 OTUs by 11 ordination "
                        "dimensions: \n"),
            std::string::npos);
  const std::map<std::string, double> stats = e2e::ReferenceStatistics(kPhylogenyTitle);
  for (const auto& [label, name] : {std::pair{"ro(BF) = ", "BF"}, std::pair{"ro(PE)=", "PE"},
                                    std::pair{"ro(XE.TP)=", "XE.TP"}, std::pair{"r(FE)=", "FE"}}) {
    EXPECT_NEAR(e2e::PrintedValue(report, label), stats.at(name), 1e-5) << label;
  }
  ExpectRowsNear(e2e::RowsAfter(report, "after fuzzy-weighting by the specified phylogeny:", 8),
                 e2e::RowsAfter(reference, "P ", 8));
  const std::string heading = "\nRao quadratic entropy (Rp) within each community, considering phylogenetic "
                              "dissimilarities obtained by transformation of input similarities [D= 1-S] between OTUs:";
  ASSERT_NE(report.find(heading + "\n"), std::string::npos);
  e2e::ExpectSameLine(e2e::LineAfter(report, heading), e2e::LineAfter(reference, "Rp "));
}

// The seed taken from the clock is printed; typed back, it gives the same report.
TEST(FunctionalReport, ThePrintedClockSeedTypedBackReproducesTheRun) {
  e2e::Session s;
  e2e::ImportExamplesWithPhylogeny(s);
  const std::string clock = "O\ngrassland\nV\nH\ny\n1\n19\n0\n1\n1\n6\n1\nn\nn\n\nC\nC\nX\n";
  ASSERT_EQ(s.Run(clock).status, 0);
  const std::string first = s.Read("grasslandPrinda.txt");
  const std::size_t at = first.find("Random generator seed: ");
  ASSERT_NE(at, std::string::npos);
  const std::string seed = first.substr(at + 23, first.find('\n', at) - at - 23);
  const std::string typed = "O\ngrassland\nV\nH\ny\n1\n19\n0\n2\n" + seed + "\n1\n6\n1\nn\nn\nw\nC\nC\nX\n";
  ASSERT_EQ(s.Run(typed).status, 0);
  EXPECT_EQ(e2e::MaskReport(s.Read("grasslandPrinda.txt")), e2e::MaskReport(first));
}

// RV coefficient (3) and Procrustes (2) with the phylogeny: r(TE) and the
// phylogenetic signal ro(BF), B against the principal coordinates of the
// phylogeny, against R.
class ConfigurationMeasure : public ::testing::TestWithParam<int> {};

TEST_P(ConfigurationMeasure, TraitConvergenceAndPhylogeneticSignal) {
  const int measure = GetParam();
  const char* key = measure == 3 ? "RV" : "PROC";
  e2e::Session s;
  e2e::ImportExamplesWithPhylogeny(s);
  const e2e::RunResult r = s.Run("O\ngrassland\nV\nH\ny\n1\n9\n0\n2\n12345\n" + std::to_string(measure) +
                                 "\n1\nn\nn\n\nC\nC\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string report = s.Read("grasslandPrinda.txt");
  EXPECT_NEAR(e2e::PrintedValue(report, "r(TE)="),
              e2e::ReferenceStatistics("r(TE) of the example data, all traits, RV and Procrustes").at(key), 1e-5);
  EXPECT_NEAR(e2e::PrintedValue(report, "ro(BF) = "),
              e2e::ReferenceStatistics("ro(BF) of the example phylogeny, RV and Procrustes").at(key), 1e-5);
  EXPECT_EQ(report.find("\tNA\t"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(RVAndProcrustes, ConfigurationMeasure, ::testing::Values(3, 2));

// Two communities (the README's derivation: the plots pooled into two
// groups): the run completes, and a statistic that cannot be computed prints
// "NA" with the note after the weighting line.
TEST(FunctionalReport, TwoCommunitiesReportWhatCannotBeComputed) {
  e2e::Session s;
  e2e::ImportExamplesWithPhylogeny(s);
  ASSERT_EQ(s.Run("N\ngrassland2\n2\ngrassland\n2\n1\n1\n3\n2\n1\ny\n4 4\n1\nn\nC\nX\n").status, 0);
  const e2e::RunResult r = s.Run("O\ngrassland2\n" + SpeciesFuzzyMantel("n", 9) + "\nC\nC\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string report = s.Read("grassland2Prinda.txt");
  EXPECT_NE(report.find("\nNumber of communities: 2\n"), std::string::npos);
  // One pair of communities, fewer than the 3 a correlation needs: every
  // statistic between communities is NA, and the line after the NA note
  // says why.
  EXPECT_NE(report.find("Convergence (TCAP): r(TE)=\tNA\tP=\tNA\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Both TCAP and Divergence (TDAP): r(XE)=\tNA\tP=\tNA\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Probability of an OTU occurring in a community was NOT weighted by its frequency in the "
                        "community set.\nNA: not computable (no variation, a singular system or fewer than two "
                        "communities); no probability is given.\nNA for the statistics: fewer than 3 pairs of "
                        "communities.\nElapsed time"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("\n\nPHYLOGENETIC DIVERSITY"), std::string::npos);
  EXPECT_EQ(report.substr(report.size() - 3), "\t\n\n");
}

}  // namespace

// Crisp and fuzzy types, W as it is and standardised to unit totals: the
// report runs to the diversity sections, and the printed r(TE), r(XE) and
// r(XE.T) are the Mantel correlations of the printed DE, DT and X (DX being
// the Euclidean distances between the rows of X) and their partial.
class TypesAndUnitTotals : public ::testing::TestWithParam<std::tuple<int, char>> {};

std::vector<double> EuclideanLowerHalf(const Rows& rows) {
  std::vector<double> d;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      double s = 0;
      for (std::size_t k = 0; k < rows[i].size(); ++k) s += (rows[i][k] - rows[j][k]) * (rows[i][k] - rows[j][k]);
      d.push_back(std::sqrt(s));
    }
  }
  return d;
}

TEST_P(TypesAndUnitTotals, PrintedStatisticsFollowFromThePrintedMatrices) {
  const int fuzzyAnswer = std::get<0>(GetParam());
  const char unitTotals = std::get<1>(GetParam());
  e2e::Session s;
  e2e::ImportExamples(s);
  const std::string answers = "V\nH\ny\n" + std::to_string(fuzzyAnswer) + "\n19\n0\n2\n12345\n1\n6\n1\n" +
                              std::string(1, unitTotals) + "\nn\n";
  const e2e::RunResult r = s.Run(Preferences(10, 'n') + "O\ngrassland\n" + answers + "\nC\nC\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string report = s.Read("grasslandPrinda.txt");
  EXPECT_NE(report.find("FUNCTIONAL DIVERSITY"), std::string::npos);
  const std::vector<double> de =
      LowerHalf(report, "Resemblance matrix (DE) between community sites based on ecological variables:", 8);
  const std::vector<double> dt = LowerHalf(report, "Resemblance matrix (DT) between communities based on selected traits:", 8);
  // X follows its title (and, for fuzzy types, the line of trait labels).
  const std::string title = fuzzyAnswer == 1
                                ? "Pooled performance matrix X (8 communities x 12 types) after fuzzy-weighting by the "
                                  "selected traits."
                                : "Pooled performance matrix X (8 communities x 12 crisp types):";
  const std::size_t at = report.find(title + "\n");
  ASSERT_NE(at, std::string::npos) << title;
  std::size_t from = at + title.size() + 1;
  if (fuzzyAnswer == 1) from = report.find('\n', from) + 1;
  const Rows x = e2e::RowsAfter(report.substr(from - 1), "", 8);
  ASSERT_EQ(x.size(), 8u);
  for (const auto& row : x) ASSERT_EQ(row.size(), 12u);
  const std::vector<double> dx = EuclideanLowerHalf(x);
  const double rTE = Pearson(de, dt), rXE = Pearson(de, dx), rXT = Pearson(dx, dt);
  EXPECT_NEAR(e2e::PrintedValue(report, "r(TE)="), rTE, 5e-6);
  EXPECT_NEAR(e2e::PrintedValue(report, "r(XE)="), rXE, 5e-6);
  EXPECT_NEAR(e2e::PrintedValue(report, "r(XE.T)="), (rXE - rXT * rTE) / std::sqrt((1 - rXT * rXT) * (1 - rTE * rTE)),
              5e-6);
}

INSTANTIATE_TEST_SUITE_P(FunctionalReport, TypesAndUnitTotals,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Values('n', 'y')));

namespace {

// A phylogeny given as OTUs by phylogenetic variables (type 2): their Gower
// similarities are similarities everywhere, for the principal coordinates,
// the belonging Q, the Rao entropy Rp and the test (ro(BF), r(PE), r(FE)).
// Reference: tests/reference/functional_phylogeny2.R (.out).
TEST(FunctionalReport, PhylogeneticVariablesGiveSimilarities) {
  e2e::Session s;
  s.Write("p2Formda.txt", test_common::ReadWholeFile(std::filesystem::path(VELDRA_SOURCE_DIR) /
                                                     "tests/fixtures/functional/phylo2_Formda.txt"));
  s.Write("p2Trk.txt", "p2Formda.txt\n07Jul17\n");
  // Types 1 2 3 4 from the keyboard (the taxa too), fuzzy, 99 iterations,
  // seed 12345, Mantel with Euclidean distances, all traits, W as it is, detail.
  const e2e::RunResult r = s.Run("O\np2\nV\nH\nk\n1 2 3 4\n1\n99\n0\n2\n12345\n1\n6\n1\nn\ny\n\nC\nC\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string report = s.Read("p2Prinda.txt");
  const std::string reference = test_common::ReadWholeFile(std::filesystem::path(VELDRA_SOURCE_DIR) /
                                                           "tests/reference/functional_phylogeny2.out");
  ExpectRowsNear(e2e::RowsAfter(report, "between 4 OTUs, based on 3 phylogenetic variables:", 4),
                 e2e::RowsAfter(reference, "Sf ", 4));
  Rows scores = e2e::RowsAfter(report, "with 4 OTUs by 3 ordination dimensions: ", 4);
  for (auto& row : scores)
    for (double& v : row) v = std::fabs(v);
  ExpectRowsNear(scores, e2e::RowsAfter(reference, "|PCoA scores| ", 4), 2e-5);
  ExpectRowsNear(e2e::RowsAfter(report, "in 4 taxa (columns) according to their phylogeny:", 4),
                 e2e::RowsAfter(reference, "Q ", 4));
  ExpectRowsNear(e2e::RowsAfter(report, "after fuzzy-weighting by the specified phylogeny:", 3),
                 e2e::RowsAfter(reference, "P ", 3));
  Rows dp = e2e::RowsAfter(reference, "DP ", 3);
  for (std::size_t i = 0; i < dp.size(); ++i) dp[i].resize(i + 1);
  ExpectRowsNear(e2e::RowsAfter(report, "the composition of OTUs weighted by their phylogeny:", 3), dp);
  const std::string rp =
      "\n\nPHYLOGENETIC DIVERSITY\nRao quadratic entropy (Rp) within each community, considering phylogenetic "
      "dissimilarities obtained by transformation of input similarities [D= 1-S] between OTUs:";
  ASSERT_NE(report.find(rp + "\n"), std::string::npos);
  e2e::ExpectSameLine(e2e::LineAfter(report, rp), e2e::LineAfter(reference, "Rp "));
  e2e::ExpectSameLine(e2e::LineAfter(report, "(PR = D-Rp):"), e2e::LineAfter(reference, "PR "));
  const std::size_t at = reference.find("Observed statistics, type-2 phylogeny\n");
  ASSERT_NE(at, std::string::npos);
  std::istringstream in(reference.substr(at));
  std::string line, name;
  std::getline(in, line);
  const std::map<std::string, std::string> labels = {{"BF", "ro(BF) = "}, {"FE", "r(FE)="}, {"PE", "ro(PE)="}};
  for (double v; in >> name >> v;) EXPECT_NEAR(e2e::PrintedValue(report, labels.at(name)), v, 1e-5) << name;
}

}  // namespace

}  // namespace e2e_functional_report_test
