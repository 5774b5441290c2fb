// The earlier simulators driven by scripted answers with a fixed seed. The
// filtering and assembly-rules simulator: its files and console notes, the
// arrival log started afresh, and the coefficient files that end the run.
// The feedback-only simulator: refused input files asked again, its report
// and raw matrices, the intermediate files, and the sites no OTU can
// colonise.
#include "ui/earlier_simulators.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/test_streams.hpp"
#include "common/temp_folder.hpp"
#include "ui/recovery_point.hpp"

namespace ui_earlier_simulators_test {

namespace {

// Collects what one scripted run leaves behind: the console prompts, the captured standard error,
// and the recovery code, which stays empty when a passing run is expected.
struct SimulatorRun {
  std::string prompts, err;
  std::optional<int> code;
};

template <class Handler>
SimulatorRun Simulate(const std::string& answers, Handler handler) {
  // The keyboard is built before the console so the console reads the scripted answers, and
  // capture starts before the handler so its error output is collected.
  TextInput keyboard(answers);
  ConsoleOn console(keyboard);
  CapturedStd captured;
  SimulatorRun run;
  run.code = RecoveryCodeOf(handler);
  // Capture is stopped before its text is read, so the error text is taken only after the handler
  // has finished.
  captured.Stop();
  run.err = captured.Err();
  run.prompts = console.Prompts();
  return run;
}

SimulatorRun Simulate(const std::string& answers) {
  // The fixed seed 7 makes the drawn values, and so the written files, repeat from run to run.
  return Simulate(answers, [] { IFAssemblyRulesSimulation(7); });
}

SimulatorRun SimulateFeedbackOnly(const std::string& answers) {
  // The feedback-only simulator uses its own fixed seed, 5, which the reference values in the
  // report tests depend on.
  return Simulate(answers, [] { IFAssemblyRulesSimulation_EnvFeedback(5); });
}

// Counts occurrences that may overlap, because each search resumes one character past the last
// match; "aa" occurs twice in "aaa".
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A run beyond the ceiling of a whole run is refused once its counts are
// typed, naming the count to lower, before any file is written or read.
TEST(FilteringSimulator, ARunBeyondTheCeilingIsRefusedBeforeAnyFile) {
  test_common::TempFolder folder;
  test_common::WriteWholeFile("TraitData.txt", "old\n");
  // The answers are 4 sites, 3 traits, 7323 OTUs and 2 factors; the ceiling in the message is 2
  // GiB divided by 8 bytes per double, 2^31 / 8 = 268435456.
  const SimulatorRun run = Simulate("4\n3\n7323\n2\n");
  EXPECT_EQ(run.code, std::nullopt) << run.err;
  EXPECT_NE(run.prompts.find("more than the 268435456 allowed (2 GiB of doubles): lower the number of OTUs (7323).\n"),
            std::string::npos)
      << run.prompts;
  // Only the file written before the run remains, with its old contents, so the refusal came
  // before any output.
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"TraitData.txt"});
  EXPECT_EQ(folder.Read("TraitData.txt"), "old\n");
}

TEST(FilteringSimulator, WritesEveryFileAndStartsTheArrivalLogAfresh) {
  test_common::TempFolder folder;
  // 4 sites, 1 trait, 3 OTUs, 1 factor.
  test_common::WriteWholeFile("RegressionCoeff_Filtering.txt", "0.2 1 0\n");
  test_common::WriteWholeFile("RegressionCoeff_Interaction.txt", "0.5 0.2 0.1\n");
  test_common::WriteWholeFile("T_OTU.txt", "left by an earlier run\n");
  const SimulatorRun run = Simulate("4\n1\n3\n1\n");
  ASSERT_EQ(run.code, std::nullopt) << run.err;
  // An rfind anchored at position 0 returns 0 only when the prompts begin with the counts
  // question.
  EXPECT_EQ(run.prompts.rfind("Specify the number of communities, traits, OTUs and factors\n", 0), 0u);
  EXPECT_NE(run.prompts.find("\n\nPredicted community matrix based on filtering and assembly rules saved on file "
                             "W_Filtering_and_Assembly.txt\n"),
            std::string::npos);
  for (const char* name : {"TraitData.txt", "E.txt", "E_expanded.txt", "CWM.txt", "CWMDeviations.txt",
                           "X_Filtering.txt", "W_Filtering.txt", "GowerSimilarityMatrix.txt",
                           "CWMDeviations_AssemblyRules.txt", "X_AssemblyRules.txt", "W_AssemblyRules.txt",
                           "W_Filtering_and_Assembly.txt"})
    EXPECT_TRUE(std::filesystem::exists(name)) << name;
  // Each CWM value is its site's E value plus 0.2, so 0.1 gives 0.3 and 0.4 gives 0.6.
  EXPECT_EQ(test_common::ReadWholeFile("E.txt"), "0.1\t\n0.2\t\n0.3\t\n0.4\t\n");
  EXPECT_EQ(test_common::ReadWholeFile("CWM.txt"), "0.3\t\n0.4\t\n0.5\t\n0.6\t\n");
  const std::string log = test_common::ReadWholeFile("T_OTU.txt");
  // The old text is gone, so the log was truncated rather than appended to.
  EXPECT_EQ(log.find("left by an earlier run"), std::string::npos);
  // 4 sites times 3 OTUs gives 12 blocks.
  EXPECT_EQ(Count(log, "COMMUNITY "), 4 * 3);  // one block per arrival
}

TEST(FilteringSimulator, CoefficientFilesThatEndTheRun) {
  struct Row {
    const char* filtering;
    int code;
  };
  // Each row gets a fresh folder: a missing filtering file ends with code 4, while a row of two
  // values or one holding nan ends with code 2.
  for (const Row r : {Row{nullptr, 4}, Row{"0.2 1\n", 2}, Row{"0.2 nan 0\n", 2}}) {
    test_common::TempFolder folder;
    if (r.filtering) test_common::WriteWholeFile("RegressionCoeff_Filtering.txt", r.filtering);
    test_common::WriteWholeFile("RegressionCoeff_Interaction.txt", "0.5 0.2 0.1\n");
    const SimulatorRun run = Simulate("4\n1\n3\n1\n");
    EXPECT_EQ(run.code, r.code) << (r.filtering ? r.filtering : "missing");
    // In no row does the run reach the final combined matrix.
    EXPECT_FALSE(std::filesystem::exists("W_Filtering_and_Assembly.txt"));
  }
}

// 2 sites, 3 OTUs, 1 trait, 1 factor; the trait file is first too short,
// then good.
std::string FeedbackOnlyAnswers(const char* response, const char* save) {
  // short.txt holds 2 values for 3 OTUs, so it is refused and B.txt is given at the next prompt.
  test_common::WriteWholeFile("short.txt", "1 2\n");
  test_common::WriteWholeFile("B.txt", "-1\n0\n1\n");
  test_common::WriteWholeFile("E.txt", "0 1\n");
  test_common::WriteWholeFile("R.txt", response);
  test_common::WriteWholeFile("F.txt", "0.3\n");
  return std::string("2\n3\n1\nt\nshort.txt\nB.txt\n1\nE.txt\nR.txt\nF.txt\n10\n0.5\n6\n") + save + "\n";
}

TEST(FeedbackOnlySimulator, RefusedFileAskedAgainThenReportAndRawMatrices) {
  test_common::TempFolder folder;
  const SimulatorRun run = SimulateFeedbackOnly(FeedbackOnlyAnswers("0.5\n", "y"));
  ASSERT_EQ(run.code, std::nullopt) << run.err;
  EXPECT_NE(run.err.find("File short.txt "), std::string::npos) << run.err;
  // Five file names are answered (short.txt, B.txt, E.txt, R.txt and F.txt), so the refused file
  // costs exactly one extra prompt.
  EXPECT_EQ(Count(run.prompts, "Enter data file name: "), 5);
  EXPECT_NE(run.prompts.find("\n\nEnvironmental data at every step saved on file EnvData.txt\n"), std::string::npos);
  const std::string report = test_common::ReadWholeFile("FinalSimulatedData.txt");
  EXPECT_EQ(report.rfind("\nCommunity data matrix at step ", 0), 0u) << report;
  // Step 1: B (-1.22474, 0, 1.22474), E (-1, 1), M = 0.5 E; P = sqrt(Q(D, 1))
  // (q = 1, w = 0.5); tests/reference/simulator_feedback_only.R.
  EXPECT_NE(report.find("sites in columns:\n0.525255\t2.97474\t\n0.25\t0.25\t\n2.97474\t0.525255\t\n"),
            std::string::npos);
  // The second matrix is a mirror image across the two sites, as the traits (-1, 0, 1) and the
  // environment (-1, 1) are both symmetric.
  EXPECT_NE(report.find("sites in columns:\n0.68455\t0.290815\t\n0.785541\t0.785541\t\n0.290815\t0.68455\t\n"),
            std::string::npos);
  EXPECT_NE(report.find("for 3 OTUs in rows and 2 community sites in columns:\n"), std::string::npos);
  // With a response of 0.5 every site keeps at least one OTU; the test with a response of 1000
  // ends with both sites empty.
  EXPECT_NE(report.find("Sites where no OTU could colonise at the last step:\t0\n"), std::string::npos);
  EXPECT_NE(report.find("\nInitial environmental conditions (1 factors x 2 sites, file E.txt).\n"), std::string::npos);
  EXPECT_NE(report.find("\nSpecified weight for density dependent survival or mortality of individuals:\t0.5\n"),
            std::string::npos);
  // The standardised traits: (-1, 0, 1) with the divisor n.
  EXPECT_EQ(test_common::ReadWholeFile("B_Simulated.txt").rfind("-1.22474\t\n0\t\n1.22474\t\n", 0), 0u);
  // These raw matrices and the per-step files are present because the last answer was y; the
  // empty-run test answers n and has no CommunityData.txt.
  EXPECT_EQ(test_common::ReadWholeFile("TraitTypes_Simulated.txt"), "3\t");
  EXPECT_EQ(test_common::ReadWholeFile("OTUs_Simulated.txt"), "1\n2\n3\n");
  EXPECT_NE(test_common::ReadWholeFile("E_Simulated.txt").find("\nEnvironmental data matrix at step "), std::string::npos);
  const std::string steps = test_common::ReadWholeFile("CommunityData.txt");
  EXPECT_NE(steps.find("\nCommunity data matrix at step 1, BEFORE mortality, for 3 OTUs in rows and 2 community "
                       "sites in columns:\n"),
            std::string::npos);
  EXPECT_EQ(test_common::ReadWholeFile("TraitData.txt")
                .rfind("Trait data (not standardized, 3 OTUs in rows and 1 traits in columns):\n-1\t\n0\t\n1\t\n", 0),
            0u);
  // Each per-step file records step 1.
  for (const char* name : {"EnvData.txt", "CWM_Expected.txt", "Distances.txt", "Prob.txt", "CWM.txt"})
    EXPECT_NE(test_common::ReadWholeFile(name).find(" at step 1"), std::string::npos) << name;
}

// Traits drawn from a correlation matrix: no file bounds the OTUs. A run
// beyond the ceiling of a whole run (12 values per OTU here) is refused
// once its counts are known, naming the OTUs, and writes nothing.
TEST(FeedbackOnlySimulator, ARunBeyondTheCeilingIsRefusedBeforeItsMatrices) {
  test_common::TempFolder folder;
  test_common::WriteWholeFile("C1.txt", "1\n");
  test_common::WriteWholeFile("E.txt", "0 1\n");
  test_common::WriteWholeFile("R.txt", "0.5\n");
  test_common::WriteWholeFile("F.txt", "0.3\n");
  // 12 values times 22369621 OTUs is 268435452, just under the ceiling; the message's total of
  // 268435462 takes the run 6 values past it.
  const SimulatorRun run = SimulateFeedbackOnly("2\n22369621\n1\nc\nC1.txt\n1\nE.txt\nR.txt\nF.txt\n10\n0.5\n6\ny\n");
  EXPECT_EQ(run.code, std::nullopt) << run.err;
  EXPECT_NE(run.prompts.find("\nThis run would hold 268435462 values at once, more than the 268435456 allowed (2 GiB "
                             "of doubles): lower the number of OTUs (22369621).\n"),
            std::string::npos)
      << run.prompts;
  // Only the four input files remain, so neither a matrix nor a report was written.
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"C1.txt", "E.txt", "F.txt", "R.txt"}));
}

TEST(FeedbackOnlySimulator, SitesNoOtuCanColoniseEndTheRunEmpty) {
  test_common::TempFolder folder;
  // A response of 1000 leaves no OTU in either site by step 6, and the n answer skips the per-step
  // community file.
  const SimulatorRun run = SimulateFeedbackOnly(FeedbackOnlyAnswers("1000\n", "n"));
  ASSERT_EQ(run.code, std::nullopt) << run.err;
  const std::string report = test_common::ReadWholeFile("FinalSimulatedData.txt");
  EXPECT_NE(report.find("\nCommunity data matrix at step 6, for 3 OTUs in rows"), std::string::npos) << report;
  EXPECT_NE(report.find("Total abundance:\t0\nSites where no OTU could colonise at the last step:\t2\n"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("CommunityData.txt"));
}

TEST(FeedbackOnlySimulator, CorrelationMatrixNotPositiveDefiniteIsAskedAgain) {
  test_common::TempFolder folder;
  // The off-diagonal 2 lies outside [-1, 1], and the determinant 1 - 4 = -3 is negative, so
  // bad.txt is refused and C.txt is read at the next prompt.
  test_common::WriteWholeFile("bad.txt", "1 2\n2 1\n");
  test_common::WriteWholeFile("C.txt", "1 0.3\n0.3 1\n");
  test_common::WriteWholeFile("E.txt", "0 1 2\n");
  test_common::WriteWholeFile("R.txt", "0.5\n0.2\n");
  test_common::WriteWholeFile("F.txt", "0.3 0.1\n");
  const SimulatorRun run =
      SimulateFeedbackOnly("3\n4\n2\nc\nbad.txt\nC.txt\n1\nE.txt\nR.txt\nF.txt\n5\n0\n4\nn\n");
  ASSERT_EQ(run.code, std::nullopt) << run.err;
  EXPECT_NE(run.err.find("Matrix in file bad.txt is not a positive definite correlation matrix.\n"), std::string::npos);
  const std::string report = test_common::ReadWholeFile("FinalSimulatedData.txt");
  // The report names the accepted file, which shows the refused matrix was not kept.
  EXPECT_NE(report.find("\nSpecified trait correlation matrix (2 traits x 2 traits, file C.txt): \n1\t0.3\t\n"),
            std::string::npos)
      << report;
}

TEST(FeedbackOnlySimulator, AnOutputFileThatCannotBeWrittenLeavesEveryOldFileWhole) {
  test_common::TempFolder folder;
  test_common::WriteWholeFile("W_Simulated.txt", "old\n");
  // A folder stands where the report file should go, so opening the report fails.
  std::filesystem::create_directory("FinalSimulatedData.txt");
  const SimulatorRun run = SimulateFeedbackOnly(FeedbackOnlyAnswers("0.5\n", "n"));
  // The run ends with a recovery code, the earlier W_Simulated.txt keeps its old text, and
  // B_Simulated.txt, written before the report on a good run, is never created.
  EXPECT_NE(run.code, std::nullopt);
  EXPECT_EQ(test_common::ReadWholeFile("W_Simulated.txt"), "old\n");
  EXPECT_FALSE(std::filesystem::exists("B_Simulated.txt"));
}

}  // namespace

}  // namespace ui_earlier_simulators_test
