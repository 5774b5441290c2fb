// The community assembly simulator through the real binary: main-menu A,
// the dialogue on standard input, the files in the current folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_binary.hpp"
#include "session/session_files_helpers.hpp"

namespace e2e_simulator_test {

namespace {

// Elapsed time differs from run to run, like the date-and-time lines.
std::string Masked(const std::string& text) {
  std::string out = e2e::MaskTimes(text);
  const std::string key = "Elapsed time (seconds): ";
  for (std::size_t p = out.find(key); p != std::string::npos; p = out.find(key, p + 1))
    out.replace(p + key.size(), out.find('\n', p) - p - key.size(), "<elapsed>");
  return out;
}

const std::vector<std::string> kAlways = {"FinalSimulatedData.txt", "OTUs_Simulated.txt"};
const std::vector<std::string> kMatrices = {"B_Simulated.txt", "W_Simulated.txt", "E_Simulated.txt",
                                            "TraitTypes_Simulated.txt"};
const std::vector<std::string> kIntermediate = {"TraitData.txt", "EnvData.txt", "CWM_Expected.txt", "Distances.txt",
                                                "Prob.txt",      "CommunityData.txt", "CWM.txt"};

void PlaceInputs(const e2e::Session& s) {
  s.Write("B.txt", "1 2\n3 4\n5 7\n0 1\n");
  s.Write("E.txt", "1 2 4\n");
  s.Write("R.txt", "1.5\n0\n");
  s.Write("F.txt", "0.5 0\n");
  s.Write("C2.txt", "1 0.3\n0.3 1\n");
  s.Write("C3.txt", "1 0.6 0.6\n0.6 1 0.3\n0.6 0.3 1\n");
  s.Write("R6.txt", "1 0 0 0.5 0 0\n0 0 0.7 0 0 0.5\n");
  s.Write("F3.txt", "0.5 0\n0 0\n0 1\n");
}

// Sites 3, OTUs 4, traits 2; the trait and ecosystem sources; the response and
// effect files; Nmax 5, threshold 0.5, weights 0.5, 40 iterations; seed 42.
std::string SimulationScript(const std::string& sources, bool save) {
  return "A\n3\n4\n2\n" + sources + "5\n0.5\n0.5\n0.5\n40\nn\n2\n42\n" + (save ? "y\n" : "n\n") + "X\n";
}

TEST(E2ESimulator, SimulationWithSavingWritesEveryFileAndReturnsToTheMainMenu) {
  e2e::Session s;
  PlaceInputs(s);
  const e2e::RunResult r = s.Run(SimulationScript("t\nB.txt\n1\ne\nE.txt\nn\nR.txt\nF.txt\n", true));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  for (const auto* list : {&kAlways, &kMatrices, &kIntermediate})
    for (const std::string& name : *list) EXPECT_TRUE(s.Exists(name)) << name;
  EXPECT_NE(r.out.find("Community weighted means (CWM) at every step saved on file CWM.txt\n"), std::string::npos);
  const std::size_t menus = r.out.find("Main menu:", r.out.find("saved on file CWM.txt"));
  EXPECT_NE(menus, std::string::npos) << "back at the main menu";
  const std::string report = s.Read("FinalSimulatedData.txt");
  EXPECT_NE(report.find("\n\nSIMULATED DATA 1\nCommunity data matrix at step "), std::string::npos);
  EXPECT_EQ(report.find("FINAL RESULTS"), std::string::npos);
  EXPECT_EQ(s.Read("OTUs_Simulated.txt"), "1\n2\n3\n4\n");
  // A rerun with the typed seed writes the same files.
  std::vector<std::string> first;
  for (const auto* list : {&kAlways, &kMatrices, &kIntermediate})
    for (const std::string& name : *list) first.push_back(Masked(s.Read(name)));
  s.Run(SimulationScript("t\nB.txt\n1\ne\nE.txt\nn\nR.txt\nF.txt\n", true));
  std::vector<std::string> second;
  for (const auto* list : {&kAlways, &kMatrices, &kIntermediate})
    for (const std::string& name : *list) second.push_back(Masked(s.Read(name)));
  EXPECT_EQ(first, second);
}

// The screen says at the end of a run where its files went.
TEST(E2ESimulator, TheScreenNamesTheFolderAndTheFiles) {
  struct Case {
    bool save;
    std::string last;  // the line after the OTU numbers
  };
  for (const Case& c : {Case{false, ""}, Case{true, "   and the files of every step listed above\n"}}) {
    e2e::Session s;
    PlaceInputs(s);
    const e2e::RunResult r = s.Run(SimulationScript("t\nB.txt\n1\ne\nE.txt\nn\nR.txt\nF.txt\n", c.save));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string folder = std::filesystem::canonical(s.dir()).string();
    EXPECT_NE(r.out.find("\nResults saved in the folder " + folder +
                         ":\n   FinalSimulatedData.txt (the report)\n"
                         "   B_Simulated.txt, W_Simulated.txt, E_Simulated.txt, TraitTypes_Simulated.txt (the last data "
                         "set)\n   OTUs_Simulated.txt (the OTU numbers)\n" + c.last),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("files of every step listed above") != std::string::npos, c.save);
  }
}

TEST(E2ESimulator, EarlierOutputServesAsInput) {
  e2e::Session s;
  PlaceInputs(s);
  s.Run(SimulationScript("t\nB.txt\n1\ne\nE.txt\nn\nR.txt\nF.txt\n", false));
  ASSERT_TRUE(s.Exists("B_Simulated.txt"));
  // B_Simulated.txt (4 x 2 and a heading) and E_Simulated.txt (1 x 3 and a heading).
  const e2e::RunResult r =
      s.Run(SimulationScript("t\nB_Simulated.txt\n1\ne\nE_Simulated.txt\nn\nR.txt\nF.txt\n", false));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(s.Read("FinalSimulatedData.txt").find("(1 factors x 3 sites, file E_Simulated.txt):\n"), std::string::npos);
}

TEST(E2ESimulator, GeneratedTraitsAndConditionsWithInteractions) {
  for (const char* distribution : {"u", "n"}) {
    e2e::Session s;
    PlaceInputs(s);
    const std::string sources =
        std::string("c\nC2.txt\n") + distribution + "\n3\nc\nC3.txt\n" + distribution + "\ny\nR6.txt\nF3.txt\n";
    const e2e::RunResult r = s.Run(SimulationScript(sources, true));
    EXPECT_EQ(r.status, 0) << distribution;
    EXPECT_EQ(r.err, "");
    const std::string report = s.Read("FinalSimulatedData.txt");
    EXPECT_NE(report.find(std::string("Trait data generated with ") +
                          (distribution[0] == 'u' ? "UNIFORM" : "NORMAL") + " distribution\n"),
              std::string::npos);
    EXPECT_NE(report.find("(2 traits by 3 ecosystem predictor variables (and their interactions), file R6.txt): \n"),
              std::string::npos);
    EXPECT_NE(report.find("\n\nSIMULATED DATA 1\n\nTrait data (standardized to Z scores, 4 OTUs in rows and 2 traits "
                          "in columns):\n"),
              std::string::npos);
    EXPECT_NE(s.Read("TraitData.txt").find("Trait correlation matrix (2 traits):\n1\t0.3\t\n0.3\t1\t\n"),
              std::string::npos);
  }
}

TEST(E2ESimulator, ABadCorrelationFileIsAskedAgain) {
  e2e::Session s;
  PlaceInputs(s);
  s.Write("Cbad.txt", "1 0.6 0.6\n0.6 1 -0.6\n0.6 -0.6 1\n");
  const e2e::RunResult r =
      s.Run(SimulationScript("t\nB.txt\n3\nc\nCbad.txt\nC3.txt\nn\ny\nR6.txt\nF3.txt\n", false));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Matrix in file Cbad.txt is not a positive definite correlation matrix.\n");
  EXPECT_NE(r.out.find("\ncholdc failed"), std::string::npos);
  EXPECT_TRUE(s.Exists("FinalSimulatedData.txt"));
}

TEST(E2ESimulator, AnUnwritableReportEndsAtTheMainLevelWithCodeFour) {
  e2e::Session s;
  PlaceInputs(s);
  std::filesystem::create_directory(s.dir() / "FinalSimulatedData.txt");
  const e2e::RunResult r = s.Run(SimulationScript("t\nB.txt\n1\ne\nE.txt\nn\nR.txt\nF.txt\n", false) + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "\ncan't open FinalSimulatedData.txt \n\nFAIL TO OPEN FILE !!!\n\nQuit and restart VELDRA.\n\a");
}

// A session with trait groups, a phylogeny and a nominal ecosystem variable
// is left; the simulator then asks no trait-group weights and accepts
// Procrustes, and three data sets leave only the report and the OTU list.
TEST(E2ESimulator, EvaluationAfterLeavingASession) {
  e2e::Session s;
  PlaceInputs(s);
  s.Write("fixFormda.txt", session_test::Fixture("current_full.txt"));
  s.Write("fixTrk.txt", session_test::Fixture("track_full.txt"));
  const std::string settings =
      "k\n1 1 2 2\n1\n19\n0\n2\n5\n2\n1\nn\nn\n";  // types, fuzzy, 19 iterations, seed 5, Procrustes
  const e2e::RunResult r = s.Run("O\nfix\nC\nA\n3\n4\n2\nt\nB.txt\n1\ne\nE.txt\nn\nR.txt\nF.txt\n5\n0.5\n0.5\n0.5\n40\ny\n"
                                 "3\n" +
                                 settings + "1\n0.05\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("Set weights for traits inversely proportional"), std::string::npos);
  const std::size_t congruence = r.out.find("\nMeasuring congruence using\n");
  ASSERT_NE(congruence, std::string::npos);
  EXPECT_EQ(r.out.find("\nMeasuring congruence using\n", congruence + 1), std::string::npos) << "asked once";
  EXPECT_FALSE(s.Exists("B_Simulated.txt"));
  EXPECT_TRUE(s.Exists("OTUs_Simulated.txt"));
  const std::string report = s.Read("FinalSimulatedData.txt");
  EXPECT_EQ(report.find("SIMULATED DATA"), std::string::npos);
  EXPECT_NE(report.find("FINAL RESULTS\n"), std::string::npos);
  EXPECT_NE(report.find("based on 3 data sets simulated, 3 tested, using 19 permutations each:"), std::string::npos);
  EXPECT_NE(report.find("Correlation function between matrices: \tProcrustes (traceW)\n"), std::string::npos);
}

// Where the OTUs allow no more distinct arrangements than the permutations,
// each data set's test enumerates them: 4 OTUs of distinct traits take 4! = 24
// arrangements, 3 take 3! = 6. The final results give the level of the tests
// that ran, floor(alpha x A) / A (1/24 = 0.0416667; 0 with A = 6, whose
// smallest P, 1/6, is above 0.05, said before the rates), and the lines of
// the permutations where the tests draw at random (19 below 24).
TEST(E2ESimulator, TheLevelOfTestsThatEnumerateTheirArrangements) {
  struct Case {
    const char* otus;
    const char* b;
    const char* types;
    const char* iterations;
    const char* lines;
  };
  const Case cases[] = {
      {"4", "B.txt", "1 2 3 4", "99",
       "each test enumerating all 24 distinct arrangements of the OTUs (no more than the 99 permutations), each P "
       "exact:\nAlpha:\t0.05\tExact level of each test (floor(alpha x 24) / 24):\t0.0416667\nConvergence"},
      {"3", "B3.txt", "1 2 3", "99",
       "each test enumerating all 6 distinct arrangements of the OTUs (no more than the 99 permutations), each P "
       "exact:\nAlpha:\t0.05\tExact level of each test (floor(alpha x 6) / 6):\t0\nNo P of any test can reach alpha "
       "(the smallest P a test allows, 1 / 6 = 0.166667, is above alpha): no test can reject Ho.\nConvergence"},
      {"4", "B.txt", "1 2 3 4", "19",
       "using 19 permutations each:\nAlpha:\t0.05\tExact level of each test (floor(alpha x 19) / 19):\t0\nNo P of "
       "any test can reach alpha (the smallest P a test allows, 1 / 19 = 0.0526316, is above alpha): no test can "
       "reject Ho.\nConvergence"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    e2e::Session s;
    PlaceInputs(s);
    s.Write("B3.txt", "1 2\n3 4\n5 7\n");
    // Fuzzy types by keyboard, seed 11, Mantel on Euclidean distances, all
    // traits, W as it is, no detail; all predictors, alpha 0.05.
    const e2e::RunResult r = s.Run("A\n3\n" + std::string(c.otus) + "\n2\nt\n" + c.b +
                                   "\n1\ne\nE.txt\nn\nR.txt\nF.txt\n5\n0.5\n0.5\n0.5\n40\ny\n3\nk\n" + c.types +
                                   "\n1\n" + c.iterations + "\n0\n2\n11\n1\n6\n1\nn\nn\n1\n0.05\nX\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string report = s.Read("FinalSimulatedData.txt");
    EXPECT_NE(report.find("based on 3 data sets simulated, 3 tested, " + std::string(c.lines)), std::string::npos)
        << report;
  }
}

struct EvaluationCase {
  int dataSets;
  bool detail;
  double alpha;
  int fuzzyAnswer;  // 0 crisp, 1 fuzzy
  int measure;      // 1 Mantel, 2 Procrustes, 3 RV
};

// The rate lines of the final results, in report order ("NA" as -1).
std::vector<double> FinalRates(const std::string& report) {
  std::vector<double> rates;
  std::size_t p = report.find("PROBABILITIES OF Ho REJECTION");
  while ((p = report.find(")\trate=\t", p)) != std::string::npos) {
    p += 8;
    rates.push_back(report.compare(p, 2, "NA") == 0 ? -1 : std::stod(report.substr(p)));
  }
  return rates;
}

// Every "P=\t" of the per-data-set statistics, in report order.
std::vector<double> DataSetProbabilities(const std::string& report, std::size_t from, std::size_t to) {
  std::vector<double> ps;
  for (std::size_t p = report.find("\tP=\t", from); p != std::string::npos && p < to;
       p = report.find("\tP=\t", p + 1)) {
    ps.push_back(report.compare(p + 4, 2, "NA") == 0 ? -1 : std::stod(report.substr(p + 4)));
  }
  return ps;
}

TEST(E2ESimulator, EvaluationTable) {
  const EvaluationCase cases[] = {
      {2, true, 0.1, 1, 1}, {3, false, 0.1, 0, 1}, {2, true, 1.0, 0, 2}, {3, true, 0.0, 1, 3}, {2, false, 0.1, 1, 3},
  };
  for (const EvaluationCase& c : cases) {
    e2e::Session s;
    PlaceInputs(s);
    char answers[256];
    // Types by keyboard, fuzzy answer, 19 iterations, no restriction, seed 11,
    // the measure (with Mantel the Euclidean distance), all traits, W as it is,
    // detail; then all predictors and alpha.
    std::snprintf(answers, sizeof answers, "%d\nk\n1 2 3 4\n%d\n19\n0\n2\n11\n%d\n%s1\nn\n%s\n1\n%g\n",
                  c.dataSets, c.fuzzyAnswer, c.measure, c.measure == 1 ? "6\n" : "", c.detail ? "y" : "n", c.alpha);
    const std::string script = "A\n3\n4\n2\nt\nB.txt\n1\ne\nE.txt\nn\nR.txt\nF.txt\n5\n0.5\n0.5\n0.5\n40\ny\n" +
                               std::string(answers) + "X\n";
    const e2e::RunResult r = s.Run(script);
    const std::string label = "data sets " + std::to_string(c.dataSets) + ", measure " + std::to_string(c.measure);
    ASSERT_EQ(r.status, 0) << label << r.err;
    EXPECT_EQ(s.Exists("B_Simulated.txt"), c.dataSets <= 2) << label;
    const std::string report = s.Read("FinalSimulatedData.txt");
    const std::size_t final = report.find("FINAL RESULTS");
    ASSERT_NE(final, std::string::npos) << label;
    EXPECT_EQ(report.find("SIMULATED DATA") != std::string::npos, c.detail) << label;
    EXPECT_EQ(report.find("Random generator seed: 11\n") != std::string::npos, c.detail) << label;
    const std::vector<double> rates = FinalRates(report);
    ASSERT_EQ(rates.size(), 11u) << label;
    for (double rate : rates) {
      EXPECT_TRUE(rate == -1 || (rate >= 0 && rate <= 1)) << label;
      if (c.alpha == 1 && rate != -1) {
        EXPECT_EQ(rate, 1.0) << label;
      }
    }
    if (!c.detail) continue;
    // The rates recounted from the probabilities printed per data set.
    std::vector<int> rejected(11, 0), given(11, 0);
    std::size_t from = report.find("Statistics and probabilities:");
    for (int d = 0; d < c.dataSets; ++d) {
      const std::size_t to = report.find("Statistics and probabilities:", from + 1);
      const std::vector<double> ps = DataSetProbabilities(report, from, to == std::string::npos ? final : to);
      ASSERT_EQ(ps.size(), 11u) << label;
      for (int k = 0; k < 11; ++k) {
        if (ps[k] == -1) continue;
        ++given[k];
        rejected[k] += ps[k] <= c.alpha;
      }
      from = to;
    }
    for (int k = 0; k < 11; ++k) {
      if (given[k] == 0) {
        EXPECT_EQ(rates[k], -1) << label;
      } else {
        EXPECT_NEAR(rates[k], static_cast<double>(rejected[k]) / given[k], 1e-5) << label << " statistic " << k;
      }
    }
  }
}

}  // namespace

namespace {

// The "n=" beside each rate of the final results, in report order (-1 when
// a line has none).
std::vector<int> RateCounts(const std::string& report) {
  std::vector<int> counts;
  std::size_t p = report.find("PROBABILITIES OF Ho REJECTION");
  while ((p = report.find(")\trate=\t", p)) != std::string::npos) {
    p += 8;
    const std::size_t end = report.find('\n', p);
    const std::size_t n = report.find("\tn=\t", p);
    counts.push_back(n < end ? std::stoi(report.substr(n + 4)) : -1);
  }
  return counts;
}

// 6 sites (one factor 1..6), Nmax 2 and 6 iterations leave sites empty in
// most of the 8 data sets; fuzzy types, Mantel on Euclidean distances, 19
// iterations, seed 11, detail, alpha 0.1. Every number of the final results
// on empty sites and tests is recounted from the per-data-set blocks.
TEST(E2ESimulator, EmptySitesAreLeftOutAndCountedAndRatesSayOnHowManyTests) {
  e2e::Session s;
  PlaceInputs(s);
  s.Write("E6.txt", "1 2 3 4 5 6\n");
  const e2e::RunResult r = s.Run(
      "A\n6\n4\n2\nt\nB.txt\n1\ne\nE6.txt\nn\nR.txt\nF.txt\n2\n0.5\n0.5\n0.5\n6\ny\n8\nk\n1 2 3 4\n1\n19\n0\n2\n11\n1\n6\n"
      "1\nn\ny\n1\n0.1\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string report = s.Read("FinalSimulatedData.txt");
  const std::size_t final = report.find("FINAL RESULTS");
  ASSERT_NE(final, std::string::npos);
  int withEmpty = 0, leftOut = 0, untested = 0;
  std::vector<int> given(11, 0);
  std::size_t from = 0;
  for (int d = 1; d <= 8; ++d) {
    const std::size_t block = report.find("\n\nSIMULATED DATA " + std::to_string(d), from);
    ASSERT_NE(block, std::string::npos) << d;
    const std::size_t abundance = report.find("\nAbundance in each community:\n", block);
    std::istringstream line(report.substr(abundance + 30, report.find('\n', abundance + 30) - abundance - 30));
    int empty = 0, n = 0, sites = 0;
    while (line >> n) {
      ++sites;
      empty += n == 0;
    }
    ASSERT_EQ(sites, 6) << d;
    withEmpty += empty > 0;
    leftOut += empty;
    untested += 6 - empty < 3;
    const std::size_t stats = report.find("Statistics and probabilities:", block);
    const std::size_t next = report.find("\n\nSIMULATED DATA", stats);
    const std::vector<double> ps = DataSetProbabilities(report, stats, next == std::string::npos ? final : next);
    ASSERT_EQ(ps.size(), 11u) << d;
    for (int k = 0; k < 11; ++k) {
      if (6 - empty < 3) {
        EXPECT_EQ(ps[k], -1) << "data set " << d << " is not tested";
      }
      given[k] += ps[k] != -1;
    }
    // The sites left out have "NA" for their Rao entropy.
    const std::size_t rao = report.find("community sites:\n", report.find("\nRao entropy at final step", block)) + 17;
    const std::string raoLine = report.substr(rao, report.find('\n', rao) - rao);
    int na = 0;
    for (std::size_t p = raoLine.find("NA"); p != std::string::npos; p = raoLine.find("NA", p + 1)) ++na;
    EXPECT_EQ(na, 6 - empty < 3 ? 6 : empty) << d;
    from = stats;
  }
  EXPECT_EQ(withEmpty, 6);
  EXPECT_EQ(untested, 2);
  const std::string tail = report.substr(final);
  // The head of the rates says how many data sets were simulated and how many tested.
  EXPECT_NE(tail.find("based on 8 data sets simulated, " + std::to_string(8 - untested) +
                      " tested, using 19 permutations each:"),
            std::string::npos)
      << tail;
  EXPECT_NE(tail.find("Data sets with empty community sites at the final step:\t" + std::to_string(withEmpty) +
                      " of 8\nEmpty community sites left out of the tests, in all:\t" + std::to_string(leftOut) +
                      "\nData sets with fewer than 3 non-empty community sites (not tested):\t" +
                      std::to_string(untested) + "\n"),
            std::string::npos)
      << tail;
  // Report order of the rates: TE XE XE.T RE XE.TR TY XY XY_T TZ XZ XZ_T;
  // `given` is in that order too.
  EXPECT_EQ(RateCounts(report), given);
}

// Crisp types: r(XE), r(XY), r(XZ) are not testable, in every data set's
// block and in the final results, with the line that says why.
TEST(E2ESimulator, CrispTypesLeaveTheXStatisticsUntested) {
  e2e::Session s;
  PlaceInputs(s);
  const e2e::RunResult r = s.Run(
      "A\n3\n4\n2\nt\nB.txt\n1\ne\nE.txt\nn\nR.txt\nF.txt\n5\n0.5\n0.5\n0.5\n40\ny\n2\nk\n1 2 3 4\n0\n19\n0\n2\n11\n1\n6\n"
      "1\nn\ny\n1\n0.1\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string report = s.Read("FinalSimulatedData.txt");
  const std::size_t final = report.find("FINAL RESULTS");
  ASSERT_NE(final, std::string::npos);
  const std::vector<double> rates = FinalRates(report);
  ASSERT_EQ(rates.size(), 11u);
  const std::vector<int> counts = RateCounts(report);
  for (int k : {1, 6, 9}) {  // XE, XY, XZ in report order
    EXPECT_EQ(rates[k], -1) << k;
    EXPECT_EQ(counts[k], -1) << k;
  }
  EXPECT_NE(report.find("With crisp types X is the community matrix itself, which the permutations of traits leave "
                        "unchanged: r(XE), r(XY) and r(XZ) are not testable (NA).\n",
                        final),
            std::string::npos);
  for (const char* name : {"r(XE)=\t", "r(XY)=\t", "r(XZ)=\t"}) {
    for (std::size_t p = report.find(name); p != std::string::npos && p < final; p = report.find(name, p + 1)) {
      const std::size_t prob = report.find("\tP=\t", p);
      EXPECT_EQ(report.compare(prob + 4, 3, "NA\n"), 0) << name;
    }
  }
}

}  // namespace

}  // namespace e2e_simulator_test
