// Whole runs through the settings struct: which files a run writes, the
// report in its modes, the rejection rule and the rates, rerun identity, and
// the recovery codes of files that cannot be opened or written. The test of
// each data set is a fake that hands out scripted probabilities.
#include "base/missing.hpp"
#include "simulator/run.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "base/recovery.hpp"
#include "base/safe_writer.hpp"
#include "base/test_streams.hpp"
#include "common/temp_folder.hpp"
#include "simulator/evaluation.hpp"
#include "simulator/report.hpp"
#include "simulator/simulator_fixtures.hpp"

namespace simulator_run_test {

namespace {

using sim_test::Matrix;

// The cases pin RejectsNull at its edges: a P equal to alpha rejects, and so does one within a
// float ulp above it, while one 27 float ulps above does not. So the comparison allows float-level
// rounding and no more. NaN and infinity never reject, even at alpha 1.
TEST(SimulatorRejection, RuleAtTheEdges) {
  struct Case {
    double p, alpha;
    bool rejected;
  };
  const Case cases[] = {
      {0.05, 0.05, true},        // equal counts
      {0.0500001, 0.05, false},  // 27 float ulps above
      {0.05000000298, 0.05, true},  // within one float ulp
      {0.01, 0.05, true},
      {0.2, 0.05, false},
      {0.0, 0.0, true},          // alpha 0: only a probability 0
      {0.001, 0.0, false},
      {1.0, 1.0, true},          // alpha 1: everything
      {0.999, 1.0, true},
      {kNaN, 1.0, false},        // no probability: never
      {std::numeric_limits<double>::infinity(), 1.0, false},
  };
  // Streams p and alpha on failure, so a broken case can be named without a debugger.
  for (const Case& c : cases) EXPECT_EQ(RejectsNull(c.p, c.alpha), c.rejected) << c.p << " at " << c.alpha;
}

// The exact level floor(alpha x iterations) / iterations, worked out by hand:
// the probabilities of a test are j / iterations, j = 1..iterations.
TEST(SimulatorRejection, ExactLevelOfATest) {
  // One case: the permutations a test ran, alpha, and the level expected by hand.
  struct Case {
    int iterations;
    double alpha, level;
  };
  // Worked: 99 iterations at 0.05 give 4.95, floor 4, level 4/99 = 0.040404. The binary cases show
  // the level is not a plain floor of the double product: 0.29 x 100 is 28.999999999999996, yet
  // the level is 29/100. Alpha above 1 gives level 1 and a negative alpha gives 0.
  const Case cases[] = {
      {19, 0.05, 0.0},           // 0.95: no probability reaches 0.05
      {20, 0.05, 1.0 / 20},      // 1/20 is 0.05 itself
      {99, 0.05, 4.0 / 99},      // 4.95
      {999, 0.05, 49.0 / 999},   // 49.95
      {1000, 0.05, 50.0 / 1000},
      {100, 0.07, 7.0 / 100},    // 0.07 x 100 is 7.000000000000001 in binary
      {100, 0.29, 29.0 / 100},   // 0.29 x 100 is 28.999999999999996 in binary
      {49, 1.0, 1.0},
      {49, 0.0, 0.0},
      {49, 2.0, 1.0},
      {49, -0.5, 0.0},
  };
  // Each case checks the level twice: against the hand value, and against the count of the j /
  // iterations probabilities that RejectsNull accepts.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.iterations << " at " << c.alpha);
    // A tolerance of 1e-15 leaves room only for the last bits of the division.
    EXPECT_NEAR(ExactTestLevel(c.iterations, c.alpha), c.level, 1e-15);
    // The level is the share of the possible probabilities that reject.
    int rejected = 0;
    // A bool adds as 0 or 1, so this counts the possible probabilities that reject. ExactTestLevel
    // and RejectsNull must agree on every one of them.
    for (int j = 1; j <= c.iterations; ++j) rejected += RejectsNull(static_cast<double>(j) / c.iterations, c.alpha);
    // lround turns the level back into a count, e.g. 4/99 x 99 gives 4 rejecting probabilities out
    // of 99.
    EXPECT_EQ(rejected, static_cast<int>(std::lround(c.level * c.iterations)));
  }
  // No iterations, or a negative count, gives no level (NaN) rather than 0.
  EXPECT_TRUE(std::isnan(ExactTestLevel(0, 0.05)));
  EXPECT_TRUE(std::isnan(ExactTestLevel(-3, 0.05)));
  // A NaN alpha, by contrast, gives level 0, not NaN.
  EXPECT_EQ(ExactTestLevel(19, kNaN), 0.0);
}

// Checks that RejectionTally divides each statistic's rejections by the data sets that gave it a
// probability, not by all data sets.
TEST(SimulatorRejection, RatesOverTheDataSetsThatGaveAProbability) {
  RejectionTally tally;
  // Three data sets' probabilities, one slot per statistic.
  double p1[kTraitStatistics], p2[kTraitStatistics], p3[kTraitStatistics];
  for (int k = 0; k < kTraitStatistics; ++k) {
    p1[k] = 0.01;
    p2[k] = 0.5;
    p3[k] = kNaN;
  }
  // The third data set gives only r(TE) a probability, 0.04.
  p3[kRoTE] = 0.04;
  // r(XZ_T) gets no probability in any data set, which tests the empty case of Rate.
  p1[kRoXZ_T] = kNaN;
  p2[kRoXZ_T] = kNaN;
  tally.Add(p1, 0.05);
  tally.Add(p2, 0.05);
  tally.Add(p3, 0.05);
  // dataSets counts every data set added, NaN or not.
  EXPECT_EQ(tally.dataSets(), 3);
  // r(TE): 0.01 and 0.04 reject, 0.5 does not, so 2 of 3.
  EXPECT_DOUBLE_EQ(*tally.Rate(kRoTE), 2.0 / 3);
  // r(XE): the third data set is NaN, so the rate is over two. 0.01 rejects and 0.5 does not,
  // giving 0.5.
  EXPECT_DOUBLE_EQ(*tally.Rate(kRoXE), 0.5);
  EXPECT_EQ(tally.withProbability(kRoXE), 2);
  // With no probability at all, Rate gives an empty optional rather than 0.
  EXPECT_FALSE(tally.Rate(kRoXZ_T).has_value());
  // The report order and its names.
  std::string names;
  // kReportOrder fixes both the order of the statistics and their printed names.
  for (const ReportedStatistic& s : kReportOrder) names += std::string(s.name) + " ";
  EXPECT_EQ(names, "TE XE XE.T RE XE.TR TY XY XY_T TZ XZ XZ_T ");
}

// Hands out the probabilities of a script, one row per data set (record
// order), and keeps the trait matrix each data set had.
class ScriptedTest : public DataSetTest {
 public:
  // T_ is sites x traits and R_ one value per site. The script is moved in and read cyclically.
  ScriptedTest(int sites, int traits, std::vector<std::vector<double>> script)
      : script_(std::move(script)), T_(sites, traits), R_(sites) {}
  // The row comes from calls_ modulo the script size, so a script repeats. For example, three rows
  // over five data sets give rows 0, 1, 2, 0, 1.
  void Evaluate(const SimulatorData& data, const Assembly& a, bool traitsChanged) override {
    const std::vector<double>& row = script_[calls_ % script_.size()];
    for (int k = 0; k < kTraitStatistics; ++k) {
      prob_[k] = row[k];
      // Each statistic reads as 0.25 plus its index, so the reports below can be matched. For
      // example, r(TE) prints 1.25 and r(XE) prints 0.25.
      ro_[k] = 0.25 + k;
    }
    // The model gives the sizes for copying this data set's trait matrix out of data.B.
    const AssemblyModel& m = a.model();
    B.push_back(sim_test::Rows(data.B.get(), m.otus, m.traits));
    // Records whether the stage told the test that the traits changed since the last data set.
    changed.push_back(traitsChanged);
    // R is 0.5 at every site and T[c][t] is c + 0.1 t. With one trait and two sites this is the "0
    // 1" of the CWM line and the "0.5 0.5" of the Rao line in the detailed report.
    for (int c = 0; c < m.sites; ++c) {
      R_[c] = 0.5;
      for (int t = 0; t < m.traits; ++t) T_[c][t] = c + 0.1 * t;
    }
    // Incremented last, so the accessors called after Evaluate read the data set just evaluated as
    // calls_ - 1.
    ++calls_;
  }
  const double* ro() const override { return ro_; }
  const double* prob() const override { return prob_; }
  double** T() const override { return T_.get(); }
  const double* R() const override { return R_.get(); }
  // Cycles through leftOut like the script. An empty list means no site left out in any data set.
  int sitesLeftOut() const override { return leftOut.empty() ? 0 : leftOut[(calls_ - 1) % leftOut.size()]; }
  // Cycles through enumerated in the same way. 0, or an empty list, means the permutations were
  // drawn.
  std::uint64_t enumeratedArrangements() const override {
    return enumerated.empty() ? 0 : enumerated[(calls_ - 1) % enumerated.size()];
  }
  // One trait matrix per Evaluate call, OTUs in rows.
  std::vector<std::vector<std::vector<double>>> B;
  // One flag per call, in the same order as B.
  std::vector<bool> changed;
  std::vector<int> leftOut;  // sites left out, one per data set in turn
  std::vector<std::uint64_t> enumerated;  // arrangements enumerated, one per data set in turn (0: drawn)

 private:
  // Rows of probabilities, one per data set, in record order.
  std::vector<std::vector<double>> script_;
  // Counts the Evaluate calls; it drives both the script row and the per-data-set lists.
  std::size_t calls_ = 0;
  // Start at zero, so the accessors return zeros before the first Evaluate.
  double ro_[kTraitStatistics] = {}, prob_[kTraitStatistics] = {};
  // Owns the trait rows that T() hands out.
  OwnedMatrix<double> T_;
  // Owns the per-site values that R() hands out.
  OwnedVector<double> R_;
};

// Replay settings turned to evaluation. The traits are generated, so the trait data is dropped.
SimulatorSettings EvaluationSettings(int dataSets, bool detail) {
  SimulatorSettings s = sim_test::ReplaySettings();
  s.traitsFromFile = false;
  s.traitData.reset();
  // A 1 x 1 identity correlation generates the single trait independently of anything else.
  s.traitCorrelation = Matrix<float>({{1}});
  // Names the trait file even though traits are generated; only the file name is set here.
  s.traitFileName = "C.txt";
  s.evaluate = true;
  s.dataSets = dataSets;
  // 99 permutations give the exact level floor(0.05 x 99) / 99 = 4/99 in the reports below.
  s.permutations = 99;
  s.alpha = 0.05;
  // The one ecosystem predictor is selected and the one trait carries weight 1.
  s.predictorSelection = {1};
  s.test.traitWeights = {1.0f};
  s.test.printDetail = detail;
  // Fuzzy belonging, so r(XE), r(XY) and r(XZ) keep their probabilities; the crisp test below sets
  // kCrisp instead.
  s.test.fuzzy = FuzzyMode::kBelonging;
  return s;
}

// The same probability for every statistic of one data set.
std::vector<double> Row(double p) { return std::vector<double>(kTraitStatistics, p); }

// The date-and-time lines ("Mon Dec 14 06:13:57 2026") and the elapsed
// time replaced by fixed marks.
std::string Masked(const std::string& text) {
  // Walks the text line by line, so only whole lines are replaced.
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a newline runs to the end of the text.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // A stamp line is 24 characters long. The spaces after the weekday and the month and the two
    // colons of the time sit at fixed places.
    const bool stamp = line.size() == 24 && line[3] == ' ' && line[7] == ' ' && line[13] == ':' && line[16] == ':';
    // The elapsed-time line keeps no part of its number, since the time differs between runs.
    if (stamp) out += "<time>";
    else if (line.rfind("Elapsed time (seconds): ", 0) == 0) out += "<elapsed>";
    else out += line;
    // A newline is put back only where one was found, so a text without a final newline gets none.
    if (end < text.size()) out += '\n';
    // Steps past the newline. After the last line, start passes the size and the loop ends.
    start = end + 1;
  }
  // The masked text; everything but the two kinds of line is copied unchanged.
  return out;
}

// Every test reads the files a run wrote through folder_ and the console prompts through console_.
class SimulatorRun : public testing::Test {
 protected:
  // The keyboard is empty, so a run that asked for input would get none. The prompts it printed
  // are kept in console_.
  SimulationSummary Run(const SimulatorSettings& s, DataSetTest* test) {
    TextInput keyboard("");
    ConsoleOn console(keyboard);
    // A null test means simulation only; otherwise the test is called once per data set.
    SimulationSummary summary = RunAssemblySimulation(s, test);
    console_ = console.Prompts();
    // The summary holds the tally, the levels, the empty sites, the last step and the call count.
    return summary;
  }
  test_common::TempFolder folder_;
  std::string console_;
};

// Without saveIntermediate, a simulation run writes the six simulated-data files and prints
// nothing. With it, seven more files appear, each announced on the console.
TEST_F(SimulatorRun, SimulationModeWritesTheIntermediateFilesOnlyWhenSaving) {
  SimulatorSettings s = sim_test::ReplaySettings();
  // A null test: simulation only, no evaluation.
  Run(s, nullptr);
  EXPECT_EQ(folder_.Files(), (std::vector<std::string>{"B_Simulated.txt", "E_Simulated.txt", "FinalSimulatedData.txt",
                                                       "OTUs_Simulated.txt", "TraitTypes_Simulated.txt",
                                                       "W_Simulated.txt"}));
  // Nothing reaches the console unless intermediate files are saved.
  EXPECT_EQ(console_, "");
  s.saveIntermediate = true;
  Run(s, nullptr);
  // The six files above plus the seven announced below.
  EXPECT_EQ(folder_.Files().size(), 13u);
  EXPECT_EQ(console_,
            "\n\nTrait data (standardized to Z scores) saved on file TraitData.txt\n"
            "\n\nEcosystem data at every step saved on file EnvData.txt\n"
            "Expected CWM at every step saved on file CWM_Expected.txt\n"
            "Distances between OTU trait and expected community mean traits at each site, at every step saved on "
            "file Distances.txt\n"
            "Probabilities of survival of each OTU at each site, at every step saved on file Prob.txt\n"
            "Community data at every step saved on file CommunityData.txt\n"
            "Community weighted means (CWM) at every step saved on file CWM.txt\n");
  // The replay traits are 1, 2 and 4, whose mean is 7/3 = 2.33333. The file gives the raw values,
  // the Z scores, the means and the standard deviations, in that order.
  EXPECT_EQ(folder_.Read(kTraitDataFile),
            "Trait data (not standardized, 3 OTUs in rows and 1 traits in columns):\n1\t\n2\t\n4\t\n"
            "\nTrait data (standardized to Z scores, 3 OTUs in rows and 1 traits in columns):\n"
            "-1.06904\t\n-0.267261\t\n1.33631\t\n\nTrait means (1 traits):\n2.33333\t\n"
            "\nTrait standard deviations (1 traits):\n1.52753\t\n");
  EXPECT_EQ(folder_.Read(kOTUsFile), "1\n2\n3\n");
  // One entry per trait. The single trait's type is 3.
  EXPECT_EQ(folder_.Read(kTraitTypesFile), "3\t");
  // The standardised values come first and their caption follows them.
  EXPECT_EQ(folder_.Read(kBSimulatedFile),
            "-1.06904\t\n-0.267261\t\n1.33631\t\n"
            "Trait data (standardized to Z scores, 3 OTUs in rows and 1 traits in columns):\n");
  // Community matrix at the final step 8: 2 sites x 3 OTUs, abundances 2 and 2, total 4, then the
  // two weights.
  EXPECT_EQ(folder_.Read(kWSimulatedFile),
            "1\t1\t0\t\n2\t0\t0\t\n\nCommunity data matrix at final step 8, for 2 community sites in rows and 3 OTUs "
            "in columns:\n\nAbundance in each community:\n2\t2\t\nTotal abundance:\t4\n"
            "Specified weight for local dispersal:\t0.5\n"
            "Specified weight for density dependent survival or mortality of individuals:\t0.3\n");
  // Ecosystem values of the final step, caption after.
  EXPECT_EQ(folder_.Read(kESimulatedFile),
            "-1.53452\t-0.924281\t\n\nEcosystem data matrix at final step 8 (1 ecosystem variables in rows and 2 "
            "community sites in columns):\n");
}

// Checks the report's header, the settings and the block of the first data set, up to the
// colonisations, against the whole expected text.
TEST_F(SimulatorRun, SimulationReportHeaderAndDataSetBlock) {
  Run(sim_test::ReplaySettings(), nullptr);
  const std::string report = Masked(folder_.Read(kReportFile));
  // The rule of the header is 70 dashes.
  const std::string rule(70, '-');
  const std::string expected =
      rule + "\nSIMULATION OF COMMUNITY ASSEMBLY\nCHARACTER-BASED COMMUNITY ANALYSIS                    VELDRA v.2.11.08\n<time>\n" +
      rule +
      "\n\nSpecified trait data (standardized to Z scores, 3 OTUs in rows and 1 traits in columns):\n"
      "-1.06904\t\n-0.267261\t\n1.33631\t\n\nTrait means (1 traits):\n2.33333\t\n"
      "\nTrait standard deviations (1 traits):\n1.52753\t\n"
      "\nInitial ecosystem conditions (1 factors x 2 sites, file E.txt):\n0.5\t2\t\n"
      "\nParameters for linear models of community responses to ecosystem conditions (1 traits by 1 ecosystem "
      "predictor variables, file R.txt): \n0.5\t\n"
      "\nParameters for linear models of community effects on ecosystem conditions (1 ecosystem variables by 1 "
      "predictor traits, F.txt): \n0.8\t\n"
      "\nTraits that were considered to compute distances between each OTU trait value and expected value at the "
      "community site (traits with non-zero parameters for community responses to ecosystem conditions): \n1\t\n"
      "\nSpecified weight for local dispersal or clonality:\t0.5\n"
      "\nSpecified weight for density dependent survival or mortality of individuals:\t0.3\n"
      "Specified maximum number of colonization/extinction iterations:\t8\n"
      "Specified maximum average number of individuals per community:\t3\n"
      "Specified threshold (proportion) of maximum average number of individuals per community after which OTU "
      "richness is recorded and colonization/extinction events are recorded:\t0.3\n"
      "\n\nSIMULATED DATA 1"
      "\nCommunity data matrix at step 8, for 2 community sites in rows and 3 OTUs in columns:\n1\t1\t0\t\n2\t0\t0\t\n"
      "\nAbundance in each community:\n2\t2\t\nTotal abundance:\t4\n"
      "\nOTU richness in each community (at step 3, when either 0.3 of the average maximum number of individuals per "
      "community or 0.3 of the specified maximum number of colonization/extinction iterations were reached):\n1\t1\t\n"
      "\nTotal number of OTU extinctions in each community (after step 3, when either 0.3 of the average maximum "
      "number of individuals per community or 0.3 of the specified maximum number of colonization/extinction "
      "iterations were reached):\n0\t1\t\n"
      "\nTotal number of OTU colonizations in each community (after step 3, when either 0.3 of the average maximum "
      "number of individuals per community or 0.3 of the specified maximum number of colonization/extinction "
      "iterations were reached):\n1\t1\t\n";
  // Checked as a prefix, because the report goes on after this block; the size check first keeps
  // substr within range.
  ASSERT_GE(report.size(), expected.size());
  EXPECT_EQ(report.substr(0, expected.size()), expected);
  // The ecosystem matrix of the final step is somewhere after the prefix.
  EXPECT_NE(report.find("\nEcosystem data matrix at step 8 (1 ecosystem variables in rows and 2 community sites in "
                        "columns):\n-1.53452\t-0.924281\t\n"),
            std::string::npos);
}

// The matrix files are written only with at most two data sets, and they then hold the last data
// set. A third data set leaves only the final data and the OTU list.
TEST_F(SimulatorRun, MatrixFilesOnlyWithAtMostTwoDataSetsHoldingTheLast) {
  ScriptedTest two(2, 1, {Row(0.01)});
  Run(EvaluationSettings(2, false), &two);
  ASSERT_EQ(two.B.size(), 2u);
  // Generated traits are reported as changed for each data set.
  EXPECT_EQ(two.changed, (std::vector<bool>{true, true}));  // generated traits change every data set
  // B_Simulated.txt holds the second data set's traits.
  const std::string b = folder_.Read(kBSimulatedFile);
  // Formats the second data set's first trait the way the file starts, with %g and a tab.
  char first[32];
  std::snprintf(first, sizeof first, "%g\t\n", two.B[1][0][0]);
  // The start of B_Simulated.txt must match it, showing the file holds the last data set.
  EXPECT_EQ(b.substr(0, std::string(first).size()), first);
  EXPECT_EQ(folder_.Files(), (std::vector<std::string>{"B_Simulated.txt", "E_Simulated.txt", "FinalSimulatedData.txt",
                                                       "OTUs_Simulated.txt", "TraitTypes_Simulated.txt",
                                                       "W_Simulated.txt"}));
  // The three-data-set run is read back through other, a second TempFolder made after the first
  // run.
  test_common::TempFolder other;
  ScriptedTest three(2, 1, {Row(0.01)});
  Run(EvaluationSettings(3, false), &three);
  // With three data sets only FinalSimulatedData.txt and OTUs_Simulated.txt are written.
  EXPECT_EQ(other.Files(), (std::vector<std::string>{"FinalSimulatedData.txt", "OTUs_Simulated.txt"}));
}

// The scripted test hands out probabilities whatever the sites; the final
// results still count the two-site data sets as too small to be tested.
TEST_F(SimulatorRun, QuietReportHoldsHeaderSettingsAndRatesOnly) {
  // Three rows: 0.01 and 0.05 reject at alpha 0.05 and 0.5 does not, so each rate is 2/3.
  ScriptedTest test(2, 1, {Row(0.01), Row(0.5), Row(0.05)});
  // Three data sets, no detail, so the report has no per-data-set blocks.
  const SimulationSummary summary = Run(EvaluationSettings(3, false), &test);
  const std::string report = folder_.Read(kReportFile);
  // The quiet report leaves out the data-set blocks, the elapsed time and the seed.
  EXPECT_EQ(report.find("SIMULATED DATA"), std::string::npos);
  EXPECT_EQ(report.find("Elapsed time"), std::string::npos);
  EXPECT_EQ(report.find("Random generator seed"), std::string::npos);
  // Everything from this heading on is compared in full.
  const std::size_t final = report.find("\nSIMULATION OF COMMUNITY ASSEMBLY\nFINAL RESULTS\n");
  ASSERT_NE(final, std::string::npos);
  const std::string tail = Masked(report.substr(final));
  const std::string rule(70, '-');
  // The rates are over all 3 data sets even though none was "tested": two sites are fewer than the
  // 3 non-empty sites a test needs. Worked: floor(0.05 x 99) = 4, level 4/99 = 0.040404.
  EXPECT_EQ(tail,
            "\nSIMULATION OF COMMUNITY ASSEMBLY\nFINAL RESULTS\nCHARACTER-BASED COMMUNITY ANALYSIS                    "
            "VELDRA v.2.11.08\n<time>\n" +
                rule +
                "\n\n\nPROBABILITIES OF Ho REJECTION (type I error or power depending on the specified model context) "
                "based on 3 data sets simulated, 0 tested, using 99 permutations each:"
                // floor(0.05 x 99) = 4 of the 99 probabilities reject.
                "\nAlpha:\t0.05\tExact level of each test (floor(alpha x 99) / 99):\t0.040404"
                "\nConvergence (TCAP): r(TE)\trate=\t0.666667\tn=\t3\nBoth TCAP and Divergence (TDAP): r(XE)\trate=\t0.666667"
                "\tn=\t3\nTDAP: r(XE.T)\trate=\t0.666667\tn=\t3\n"
                "Correlation function between matrices: \tmatrix correlation (Mantel)\n"
                "Alpha divergence (correlation between ecosystem variables and Rao entropy): r(RE)\trate=\t0.666667\tn=\t3\n"
                "Beta divergence: r(XE.TR)\trate=\t0.666667\tn=\t3\n"
                "\nCorrelations with Beals smoothed community matrix (Y) considering OTU's co-occurences weighted by "
                "their abundances (abundance of target OTU NOT included in its own estimation):\n"
                "r(TY)\trate=\t0.666667\tn=\t3\nr(XY)\trate=\t0.666667\tn=\t3\nr(XY_T)\trate=\t0.666667\tn=\t3\n"
                "\nCorrelations with fuzzy-weighted smoothed community matrix (Z) considering OTU's cross-products "
                "based on their abundances (abundance of target OTU NOT included in its own estimation):\n"
                "r(TZ)\trate=\t0.666667\tn=\t3\nr(XZ)\trate=\t0.666667\tn=\t3\nr(XZ_T)\trate=\t0.666667\tn=\t3\n"
                "Data sets with empty community sites at the final step:\t0 of 3\n"
                "Empty community sites left out of the tests, in all:\t0\n"
                "Data sets with fewer than 3 non-empty community sites (not tested):\t3\n"
                "Number of calls to gsl_cdf_chisq_Q (critical for speed)\t" +
                std::to_string(summary.calls) + "\n");
  // The call count is printed from the summary, so only a floor is checked.
  EXPECT_GE(summary.calls, 30000);
}

// The head of the rates where the tests enumerated their arrangements (A no
// more than the permutations): the level is floor(alpha x A) / A, worked out
// by hand (1/24 = 0.0416667; 1/20 = 0.05; 4/99 = 0.040404; 0 for A = 6 and
// for 19 permutations, whose smallest P, 1/6 and 1/19, is above 0.05), a
// range where it differs between data sets, and a line before the rates
// where no P can reach alpha. Where no test enumerated the lines are those
// of the permutations.
TEST_F(SimulatorRun, TheLevelOfTheTestsThatRanWhereTheyEnumerate) {
  // Common text before each case's lines.
  const std::string head = "based on 3 data sets simulated, 0 tested, ";
  // Per data set, the arrangements enumerated, the permutations asked, and the lines expected
  // between head and the first rate.
  struct Case {
    std::vector<std::uint64_t> enumerated;  // per data set, 0: drawn at random
    int permutations;
    std::string lines;  // from the data sets tested to the first rate
  };
  // Worked: 24 arrangements give floor(1.2)/24 = 1/24 = 0.0416667. Six give 0, since 1/6 is above
  // 0.05. In {24, 0, 6} the drawn data set has level 4/99 and the 6 data set level 0, so the range
  // is 0 to 0.0416667 and 1 of 3 data sets can reject nothing.
  const Case cases[] = {
      {{0}, 99,
       "using 99 permutations each:\nAlpha:\t0.05\tExact level of each test (floor(alpha x 99) / 99):\t0.040404\n"},
      {{24}, 99,
       "each test enumerating all 24 distinct arrangements of the OTUs (no more than the 99 permutations), each P "
       "exact:\nAlpha:\t0.05\tExact level of each test (floor(alpha x 24) / 24):\t0.0416667\n"},
      {{99}, 99,
       "each test enumerating all 99 distinct arrangements of the OTUs (no more than the 99 permutations), each P "
       "exact:\nAlpha:\t0.05\tExact level of each test (floor(alpha x 99) / 99):\t0.040404\n"},
      {{6}, 99,
       "each test enumerating all 6 distinct arrangements of the OTUs (no more than the 99 permutations), each P "
       "exact:\nAlpha:\t0.05\tExact level of each test (floor(alpha x 6) / 6):\t0\nNo P of any test can reach alpha "
       "(the smallest P a test allows, 1 / 6 = 0.166667, is above alpha): no test can reject Ho.\n"},
      {{0}, 19,
       "using 19 permutations each:\nAlpha:\t0.05\tExact level of each test (floor(alpha x 19) / 19):\t0\nNo P of any "
       "test can reach alpha (the smallest P a test allows, 1 / 19 = 0.0526316, is above alpha): no test can reject "
       "Ho.\n"},
      {{24, 20, 24}, 99,
       "each test enumerating all the distinct arrangements of the OTUs, 20 to 24 (no more than the 99 permutations), "
       "each P exact:\nAlpha:\t0.05\tExact level of each test (floor(alpha x N) / N, N its permutations or "
       "arrangements):\t0.0416667 to 0.05\n"},
      {{24, 0, 6}, 99,
       "using 99 permutations each, except 2 data sets whose tests enumerated all the distinct arrangements of the "
       "OTUs, 6 to 24 (no more than the permutations), each P exact:\nAlpha:\t0.05\tExact level of each test "
       "(floor(alpha x N) / N, N its permutations or arrangements):\t0 to 0.0416667\nNo P can reach alpha in the "
       "tests of 1 of the 3 data sets tested (the smallest P they allow, 1 / N, is above alpha): they reject "
       "nothing.\n"},
      {{6, 3, 6}, 99,
       "each test enumerating all the distinct arrangements of the OTUs, 3 to 6 (no more than the 99 permutations), "
       "each P exact:\nAlpha:\t0.05\tExact level of each test (floor(alpha x N) / N, N its permutations or "
       "arrangements):\t0\nNo P of any test can reach alpha (the smallest P a test allows, 1 / N, is above alpha): no "
       "test can reject Ho.\n"},
  };
  // Each case runs in its own folder and with a fresh test, so neither files nor call counts carry
  // over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    test_common::TempFolder folder;
    ScriptedTest test(2, 1, {Row(0.01), Row(0.5), Row(0.05)});
    // Handed out one per data set in turn by enumeratedArrangements.
    test.enumerated = c.enumerated;
    SimulatorSettings s = EvaluationSettings(3, false);
    s.permutations = c.permutations;
    Run(s, &test);
    const std::string report = folder.Read(kReportFile);
    // The lines must sit exactly between head and the r(TE) rate, whose 0.666667 comes from the
    // same three-row script.
    EXPECT_NE(report.find(head + c.lines + "Convergence (TCAP): r(TE)\trate=\t0.666667\tn=\t3\n"), std::string::npos)
        << report;
  }
  // A data set whose test gave no P counts in no level.
  test_common::TempFolder folder;
  // The second data set gives no probability at all, so its 6 arrangements count in no level.
  ScriptedTest test(2, 1, {Row(0.01), Row(kNaN)});
  test.enumerated = {24, 6};
  Run(EvaluationSettings(2, false), &test);
  // Only the 24 of the first data set appears, as a single value rather than a range.
  EXPECT_NE(folder.Read(kReportFile).find("each test enumerating all 24 distinct arrangements of the OTUs (no more "
                                          "than the 99 permutations), each P exact:\nAlpha:\t0.05\tExact level of "
                                          "each test (floor(alpha x 24) / 24):\t0.0416667\nConvergence"),
            std::string::npos);
}

// Two data sets in detail, with statistics that have no probability. Their P prints NA, each rate
// counts only the data sets with a P, and a closing line per statistic gives how many lacked one.
TEST_F(SimulatorRun, DetailedReportWithStatisticsWithoutProbability) {
  std::vector<double> partly = Row(0.01);
  // The first data set lacks r(XE.T) and r(RE).
  partly[kRoXE_T] = kNaN;
  partly[kRoRE] = kNaN;
  // The second data set has only r(TE), at 0.2, which does not reject.
  std::vector<double> none = Row(kNaN);
  none[kRoTE] = 0.2;
  ScriptedTest test(2, 1, {partly, none});
  SimulatorSettings s = EvaluationSettings(2, true);
  // The RV coefficient, an overfit factor and Beals with the target included each change a
  // settings line of the report.
  s.test.correlation = CorrelationMeasure::kRV;
  s.test.overfitFactor = 4;
  s.test.bealsIncludeTarget = true;
  Run(s, &test);
  const std::string report = folder_.Read(kReportFile);
  // The second data set's block starts with its own trait data, since generated traits change each
  // time.
  EXPECT_NE(report.find("\n\nSIMULATED DATA 2\n\nTrait data (standardized to Z scores, 3 OTUs in rows and 1 traits in "
                        "columns):\n"),
            std::string::npos);
  // The CWM "0 1" and the Rao "0.5 0.5" come from the scripted T and R. The statistic values are
  // 0.25 plus their index.
  EXPECT_NE(report.find("\nCommunity weighted means at final step 8, for 1 traits in rows and 2 community sites in "
                        "columns:\n0\t1\t\n\nRao entropy at final step 8, for 2 community sites:\n0.5\t0.5\t\n"
                        "\nTraits:       \t1\nTrait weights:\t1\nEcosystem variables (and their interactions if "
                        "included): \t1\nEcosystem variable weights:                              \t1"
                        "\n\nStatistics and probabilities:\nConvergence (TCAP): r(TE)=\t1.25\tP=\t0.01\n"
                        "Both TCAP and Divergence (TDAP): r(XE)=\t0.25\tP=\t0.01\nTDAP: r(XE.T)=\tNA\tP=\tNA\n"
                        "Alpha divergence (correlation between ecosystem variables and Rao entropy): r(RE)=\tNA\tP=\tNA\n"
                        "Beta divergence: r(XE.TR)=\t4.25\tP=\t0.01\n"),
            std::string::npos);
  // Seed 21 comes from the replay settings.
  EXPECT_NE(report.find("Random generator seed: 21\nElapsed time (seconds): "), std::string::npos);
  EXPECT_NE(report.find("Number of simulated data sets:\t2\nNumber of random permutations in each test:\t99\n"
                        "Alpha threshold for Ho rejection:\t0.05\n"),
            std::string::npos);
  // In the detailed report the ecosystem line ends in a full stop instead of a matrix.
  EXPECT_NE(report.find("\nInitial ecosystem conditions (1 factors x 2 sites, file E.txt).\n"), std::string::npos);
  EXPECT_NE(report.find("Correlation function between matrices: \tRV coefficient (Dalquen 1973)\nFactor (f) for limiting the number "
                        "of predictors in PCA regression in relation to sample size n (number of predictors = n/f): "
                        "4\n"),
            std::string::npos);
  EXPECT_NE(report.find("(abundance of target OTU included in its own estimation):\n"), std::string::npos);
  // r(TE): 0.01 rejects and 0.2 does not, giving 0.5 of 2. r(XE) has a P in one data set only,
  // giving 1 of 1. r(XE.T) has none and prints NA with n 0.
  EXPECT_NE(report.find("\nConvergence (TCAP): r(TE)\trate=\t0.5\tn=\t2\nBoth TCAP and Divergence (TDAP): r(XE)\trate=\t1"
                        "\tn=\t1\nTDAP: r(XE.T)\trate=\tNA\tn=\t0\n"),
            std::string::npos);
  // One line per statistic lacking a P, in report order, for the data sets that lacked it.
  EXPECT_NE(report.find("r(XZ_T)\trate=\t1\tn=\t1\n"
                        "r(XE): no probability in 1 of 2 data sets.\n"
                        "r(XE.T): no probability in 2 of 2 data sets.\n"
                        "r(RE): no probability in 2 of 2 data sets.\n"
                        "r(XE.TR): no probability in 1 of 2 data sets.\n"
                        "r(TY): no probability in 1 of 2 data sets.\n"),
            std::string::npos);
  EXPECT_NE(report.find("r(XZ_T): no probability in 1 of 2 data sets.\nData sets with empty"), std::string::npos);
}

// Crisp types: r(XE), r(XY), r(XZ) print "NA" for their probabilities and
// rates, with the line that says why, whatever the test returned; the empty
// sites are counted over the data sets.
TEST_F(SimulatorRun, CrispTypesAndEmptySitesInTheReport) {
  // Crisp types: r(XE), r(XY) and r(XZ) print NA whatever the scripted P, even the 1.0 and 0.01 of
  // the other rows.
  std::vector<double> partly = Row(0.01);
  partly[kRoXE] = kNaN;
  ScriptedTest test(2, 1, {partly, Row(1.0), Row(0.01)});
  // Sites left out per data set: 1, 0 and 2, so 2 of 3 data sets had empty sites, 3 sites in all.
  test.leftOut = {1, 0, 2};
  SimulatorSettings s = EvaluationSettings(3, true);
  // With crisp types X is the community matrix, which the trait permutations leave unchanged.
  s.test.fuzzy = FuzzyMode::kCrisp;
  Run(s, &test);
  const std::string report = folder_.Read(kReportFile);
  // This is the second data set's block, where the script gives P 1.
  EXPECT_NE(report.find("\n\nStatistics and probabilities:\nConvergence (TCAP): r(TE)=\t1.25\tP=\t1\n"
                        "Both TCAP and Divergence (TDAP): r(XE)=\t0.25\tP=\tNA\n"),
            std::string::npos);
  EXPECT_NE(report.find("r(XY)=\t7.25\tP=\tNA\n"), std::string::npos);
  EXPECT_NE(report.find("r(XZ)=\t8.25\tP=\tNA\n"), std::string::npos);
  EXPECT_NE(report.find("r(XZ_T)=\t10.25\tP=\t0.01\n"), std::string::npos);
  const std::size_t final = report.find("FINAL RESULTS");
  ASSERT_NE(final, std::string::npos);
  const std::string tail = report.substr(final);
  // r(TE) rejects with 0.01 twice out of 3. r(XE) has no n, only NA.
  EXPECT_NE(tail.find("\nConvergence (TCAP): r(TE)\trate=\t0.666667\tn=\t3\nBoth TCAP and Divergence (TDAP): "
                      "r(XE)\trate=\tNA\nTDAP: r(XE.T)\trate=\t0.666667\tn=\t3\n"),
            std::string::npos);
  EXPECT_NE(tail.find("r(TY)\trate=\t0.666667\tn=\t3\nr(XY)\trate=\tNA\nr(XY_T)"), std::string::npos);
  // The explaining line comes right after the last rate and before the empty-site counts.
  EXPECT_NE(tail.find("r(XZ)\trate=\tNA\nr(XZ_T)\trate=\t0.666667\tn=\t3\n"
                      "With crisp types X is the community matrix itself, which the permutations of traits leave "
                      "unchanged: r(XE), r(XY) and r(XZ) are not testable (NA).\n"
                      "Data sets with empty community sites at the final step:\t2 of 3\n"
                      "Empty community sites left out of the tests, in all:\t3\n"
                      "Data sets with fewer than 3 non-empty community sites (not tested):\t3\n"
                      "Number of calls"),
            std::string::npos)
      << tail;
}

// At alpha 1 all three probabilities reject. At alpha 0 only the P of exactly 0 does, giving 1/3.
TEST_F(SimulatorRun, AlphaOneRejectsEverythingAlphaZeroOnlyZero) {
  ScriptedTest test(2, 1, {Row(1.0), Row(0.3), Row(0.0)});
  SimulatorSettings s = EvaluationSettings(3, false);
  s.alpha = 1;
  EXPECT_DOUBLE_EQ(*Run(s, &test).tally.Rate(kRoTE), 1.0);
  // A fresh test restarts the script at its first row; reusing test would carry calls_ on.
  ScriptedTest again(2, 1, {Row(1.0), Row(0.3), Row(0.0)});
  s.alpha = 0;
  EXPECT_DOUBLE_EQ(*Run(s, &again).tally.Rate(kRoXZ_T), 1.0 / 3);
}

TEST_F(SimulatorRun, ATypedSeedGivesTheSameFilesAgain) {
  // Collects each file's name and masked text, so only the time stamps and elapsed time may differ
  // between runs.
  auto files = [&](const SimulatorSettings& s) {
    ScriptedTest test(2, 1, {Row(0.01)});
    // A test is handed over only when the settings evaluate; a simulation run takes none.
    Run(s, s.evaluate ? &test : nullptr);
    std::vector<std::string> contents;
    for (const std::string& name : folder_.Files()) contents.push_back(name + "\n" + Masked(folder_.Read(name)));
    return contents;
  };
  SimulatorSettings simulation = sim_test::ReplaySettings();
  // Generated traits and environment, with intermediate files, so the random generator reaches
  // every file.
  simulation.saveIntermediate = true;
  simulation.traitsFromFile = false;
  simulation.traitCorrelation = Matrix<float>({{1}});
  simulation.envFromFile = false;
  simulation.factorCorrelation = Matrix<double>({{1}});
  simulation.traitDistribution = 'u';
  const auto first = files(simulation);
  // The same seed must give the same files; seed 22 must change at least one.
  EXPECT_EQ(files(simulation), first);
  simulation.seed = 22;
  EXPECT_NE(files(simulation), first);
  const SimulatorSettings evaluation = EvaluationSettings(2, true);
  // Evaluation runs repeat as well, since the scripted test hands out the same rows.
  EXPECT_EQ(files(evaluation), files(evaluation));
}

// A report path that is a folder cannot be opened: recovery code 4, with the name on stderr. A
// write to /dev/full, which refuses every write, is code 3.
TEST_F(SimulatorRun, AFileThatCannotBeOpenedIsCode4AndAFailedWriteCode3) {
  // kReportFile is FinalSimulatedData.txt, as the message below names it.
  std::filesystem::create_directory(kReportFile);
  CapturedStd captured;
  try {
    Run(sim_test::ReplaySettings(), nullptr);
    ADD_FAILURE() << "no recovery code";
  } catch (const RecoveryError& e) {
    EXPECT_EQ(e.code(), kRecoverFailToOpen);
  }
  captured.Stop();
  EXPECT_EQ(captured.Err(), "\ncan't open FinalSimulatedData.txt \n");
  // The folder must go before the symlink can take its name.
  std::filesystem::remove(kReportFile);
  // Only where the platform has /dev/full; elsewhere the write case is not run.
  if (std::filesystem::exists("/dev/full")) {
    std::filesystem::create_symlink("/dev/full", kReportFile);
    try {
      Run(sim_test::ReplaySettings(), nullptr);
      ADD_FAILURE() << "no recovery code";
    } catch (const RecoveryError& e) {
      EXPECT_EQ(e.code(), kRecoverFailToPrint);
    }
  }
}

// Capacities beyond int: Nmax 2147483647 at 2 sites holds 4294967294.
TEST_F(SimulatorRun, CapacityBeyondInt) {
  // 2147483647 x 2 sites = 4294967294 does not fit an int, so Capacity must be computed in a wider
  // type.
  SimulatorSettings s = sim_test::ReplaySettings();
  s.nmax = 2147483647;
  s.maxIter = 4;
  EXPECT_EQ(s.Capacity(), 4294967294LL);
  const SimulationSummary summary = Run(s, nullptr);
  // Four iterations are allowed and the run reaches the last.
  EXPECT_EQ(summary.lastStep, 4);
  EXPECT_NE(folder_.Read(kReportFile).find("Specified maximum average number of individuals per community:\t2147483647\n"),
            std::string::npos);
}

// A response matrix with two columns does not fit the one predictor of the replay settings.
// Evaluation settings without a test are also refused.
TEST_F(SimulatorRun, SettingsThatDoNotFitAreRefused) {
  SimulatorSettings s = sim_test::ReplaySettings();
  s.response = Matrix<double>({{0.5, 1}});
  EXPECT_THROW(Run(s, nullptr), std::invalid_argument);
  SimulatorSettings e = EvaluationSettings(1, false);
  EXPECT_THROW(Run(e, nullptr), std::invalid_argument);  // no test
}

// Ignores the stream given and returns one on /dev/full, so every redirected write fails.
std::FILE* FullDevice(std::FILE*) { return std::fopen("/dev/full", "w"); }

// A run replaces its files only when it ends well. One that fails on the way,
// whether a file cannot be opened (OTUs_Simulated.txt is a folder, after the
// report was begun) or a write fails, leaves every old file whole and no
// temporary file behind.
TEST_F(SimulatorRun, AFailedRunLeavesTheOldFilesWhole) {
  // A first run makes the 13 files, which are then overwritten with known text.
  SimulatorSettings s = sim_test::ReplaySettings();
  s.saveIntermediate = true;
  Run(s, nullptr);
  std::vector<std::string> names = folder_.Files();
  ASSERT_EQ(names.size(), 13u);
  for (const std::string& name : names) folder_.Write(name, "old " + name + "\n");
  // Files whose names became folders are skipped by the content check but still counted by name.
  auto oldFilesWhole = [&] {
    EXPECT_EQ(folder_.Files(), names);
    for (const std::string& name : names) {
      if (std::filesystem::is_regular_file(name)) {
        EXPECT_EQ(folder_.Read(name), "old " + name + "\n") << name;
      }
    }
  };
  // Every file the safe writer opens is redirected to /dev/full, so the run fails on its first
  // write.
  SetSafeWriterRedirect(FullDevice);
  try {
    Run(s, nullptr);
    ADD_FAILURE() << "no recovery code";
  } catch (const RecoveryError& e) {
    EXPECT_EQ(e.code(), kRecoverFailToPrint);
  }
  // Reset before the next run, or that run would fail on its writes as well.
  SetSafeWriterRedirect(nullptr);
  oldFilesWhole();

  // OTUs_Simulated.txt becomes a folder, so the run fails on opening it after the report was
  // begun.
  std::filesystem::remove(kOTUsFile);
  std::filesystem::create_directory(kOTUsFile);
  CapturedStd captured;
  try {
    Run(s, nullptr);
    ADD_FAILURE() << "no recovery code";
  } catch (const RecoveryError& e) {
    EXPECT_EQ(e.code(), kRecoverFailToOpen);
  }
  captured.Stop();
  // The message names the file that could not be opened.
  EXPECT_EQ(captured.Err(), "\ncan't open OTUs_Simulated.txt \n");
  oldFilesWhole();
}

}  // namespace

}  // namespace simulator_run_test
