// The community assembly simulator through the real binary: main-menu A,
// the dialogue on standard input, the files in the current folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run_binary.hpp"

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

}  // namespace
