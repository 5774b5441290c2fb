// The filtering and assembly-rules simulator driven by scripted answers with a
// fixed seed: its files and console notes, the arrival log started afresh,
// and the coefficient files that end the run.
#include "ui/earlier_simulators.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/test_streams.hpp"
#include "common/temp_folder.hpp"
#include "ui/recovery_point.hpp"

namespace {

struct SimulatorRun {
  std::string prompts, err;
  std::optional<int> code;
};

SimulatorRun Simulate(const std::string& answers) {
  TextInput keyboard(answers);
  ConsoleOn console(keyboard);
  CapturedStd captured;
  SimulatorRun run;
  run.code = RecoveryCodeOf([] { IFAssemblyRulesSimulation(7); });
  captured.Stop();
  run.err = captured.Err();
  run.prompts = console.Prompts();
  return run;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(FilteringSimulator, WritesEveryFileAndStartsTheArrivalLogAfresh) {
  test_common::TempFolder folder;
  // 4 sites, 1 trait, 3 OTUs, 1 factor.
  test_common::WriteWholeFile("RegressionCoeff_Filtering.txt", "0.2 1 0\n");
  test_common::WriteWholeFile("RegressionCoeff_Interaction.txt", "0.5 0.2 0.1\n");
  test_common::WriteWholeFile("T_OTU.txt", "left by an earlier run\n");
  const SimulatorRun run = Simulate("4\n1\n3\n1\n");
  ASSERT_EQ(run.code, std::nullopt) << run.err;
  EXPECT_EQ(run.prompts.rfind("Specify the number of communities, traits, OTUs and factors\n", 0), 0u);
  EXPECT_NE(run.prompts.find("\n\nPredicted community matrix based on filtering and assembly rules saved on file "
                             "W_Filtering_and_Assembly.txt\n"),
            std::string::npos);
  for (const char* name : {"TraitData.txt", "E.txt", "E_expanded.txt", "CWM.txt", "CWMDeviations.txt",
                           "X_Filtering.txt", "W_Filtering.txt", "GowerSimilarityMatrix.txt",
                           "CWMDeviations_AssemblyRules.txt", "X_AssemblyRules.txt", "W_AssemblyRules.txt",
                           "W_Filtering_and_Assembly.txt"})
    EXPECT_TRUE(std::filesystem::exists(name)) << name;
  EXPECT_EQ(test_common::ReadWholeFile("E.txt"), "0.1\t\n0.2\t\n0.3\t\n0.4\t\n");
  EXPECT_EQ(test_common::ReadWholeFile("CWM.txt"), "0.3\t\n0.4\t\n0.5\t\n0.6\t\n");
  const std::string log = test_common::ReadWholeFile("T_OTU.txt");
  EXPECT_EQ(log.find("left by an earlier run"), std::string::npos);
  EXPECT_EQ(Count(log, "COMMUNITY "), 4 * 3);  // one block per arrival
}

TEST(FilteringSimulator, CoefficientFilesThatEndTheRun) {
  struct Row {
    const char* filtering;
    int code;
  };
  for (const Row r : {Row{nullptr, 4}, Row{"0.2 1\n", 2}, Row{"0.2 nan 0\n", 2}}) {
    test_common::TempFolder folder;
    if (r.filtering) test_common::WriteWholeFile("RegressionCoeff_Filtering.txt", r.filtering);
    test_common::WriteWholeFile("RegressionCoeff_Interaction.txt", "0.5 0.2 0.1\n");
    const SimulatorRun run = Simulate("4\n1\n3\n1\n");
    EXPECT_EQ(run.code, r.code) << (r.filtering ? r.filtering : "missing");
    EXPECT_FALSE(std::filesystem::exists("W_Filtering_and_Assembly.txt"));
  }
}

}  // namespace
