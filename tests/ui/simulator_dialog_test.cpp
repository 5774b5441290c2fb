// The simulator's console dialogue: prompts byte for byte, what the answers
// set, and the input files asked again when they are refused.
#include "ui/simulator_dialog.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "base/test_streams.hpp"
#include "common/temp_folder.hpp"
#include "session/globals.hpp"
#include "simulator/simulator_fixtures.hpp"
#include "ui/recovery_point.hpp"

namespace ui_simulator_dialog_test {

namespace {

// console.Prompts() records prompt text only, not the typed answers, so the prompts run together
// with no newline between them. This prefix fits the answers 2 sites, 3 OTUs, 2 traits and "t".
const char kTraitsFromFile[] =
    "Specify the number of communities (sites): Specify the number of OTUs: Specify the number of traits: "
    "Input is a 3 OTUs x 2 traits matrix (t) or a trait x traits correlation matrix (c)? t/c "
    "Name of the file with trait data matrix (3 OTUs x 2 traits): Enter data file name: ";

class SimulatorDialogueTest : public testing::Test {
 protected:
  void SetUp() override {
    // Three rows of two values each, for 3 OTUs x 2 traits.
    folder_.Write("B.txt", "1 2\n3 4\n5 7\n");
    // Holds 5 of the 6 values expected.
    folder_.Write("Bshort.txt", "1 2\n3 4\n5\n");
    folder_.Write("Bnan.txt", "1 2\n3 nan\n5 7\n");
    folder_.Write("E.txt", "1 2\n");
    folder_.Write("E3.txt", "1 2\n4 4\n0 1\n");
    folder_.Write("R.txt", "1.5\n0\n");
    // Two rows of six values: 2 traits by 3 factors plus their 3 pairwise interactions.
    folder_.Write("R6.txt", "1 0 0 0 0 0\n0 0 0 0 0 0.5\n");
    folder_.Write("F.txt", "0.5 0\n");
    // Three factor rows by two trait columns.
    folder_.Write("F3.txt", "0.5 0\n0 0\n0 1\n");
    folder_.Write("C.txt", "1 0.3\n0.3 1\n");
    // Symmetric with a unit diagonal but not positive definite, so the dialogue must refuse it.
    // C3.txt, which differs only in its off-diagonal values, is accepted.
    folder_.Write("Cbad.txt", "1 0.6 0.6\n0.6 1 -0.6\n0.6 -0.6 1\n");
    folder_.Write("C3.txt", "1 0.6 0.6\n0.6 1 0.3\n0.6 0.3 1\n");
  }
  // Runs the dialogue on the answers; returns the prompts.
  std::string Dialogue(const std::string& answers, SimulatorSettings& s) {
    // TextInput is left unnamed here; after the run, keyboard.Rest() gives whatever the dialogue
    // did not read.
    TextInput keyboard(answers);
    ConsoleOn console(keyboard);
    SimulatorSessionArrays arrays;
    CapturedStd captured;
    SimulatorDialogue(s, arrays);
    // Capture is stopped before Err() is read, so the whole stderr text of the run is included.
    captured.Stop();
    err_ = captured.Err();
    rest_ = keyboard.Rest();
    return console.Prompts();
  }
  test_common::TempFolder folder_;
  std::string err_, rest_;
};

TEST_F(SimulatorDialogueTest, SimulationModeAsksEverythingInOrder) {
  SimulatorSettings s;
  const std::string prompts =
      Dialogue("2\n3\n2\nt\nB.txt\n1\ne\nE.txt\nn\nR.txt\nF.txt\n5.9\n5\n0.5\n0.25\n0.75\n10\nn\n2\n42\ny\n", s);
  EXPECT_EQ(prompts,
            std::string(kTraitsFromFile) +
                "Specify the number of factors: "
                "Specify the environmental data as a 1 factors x 2 sites matrix (e) or generate the data based on a "
                "factor x factor correlation matrix (c)? e/c "
                "Name of the file with matrix of 1 factors x 2 sites with initial ecosystem conditions: Enter data "
                "file name: "
                "Consider double interactions between factors? y/n "
                "Name of the file with matrix of parameters for linear models of community responses to ecosystem "
                "conditions (2 traits by 1 ecosystem predictor variables): Enter data file name: "
                "Name of the file with matrix of parameters for linear models of community effects on ecosystem "
                "conditions (1 ecosystem variables by 2 predictor traits): Enter data file name: "
                "Specify the maximum average number of individuals per community: "
                "Specify the threshold (proportion) of the maximum average number of individuals per community after "
                "which OTU richness and number of OTU colonizations and extinctions are recorded: "
                "Specify the weight for local dispersal (or clonality) (0-1): "
                "Specify the weight for density dependent survival or mortality (0-1): "
                "Specify the maximum number of iterations: "
                "Evaluate type I error or power? y/n "
                "\nInitialization of the random number generator: \n"
                "   1  automatic (taken from the clock)\n"
                "   2  specified by the user\n"
                "Type option no.: "
                "\nEnter seed (integer in the 0 to 4294967295 interval):\n"
                "Save intermediate results? y/n ");
  EXPECT_EQ(rest_, "\n");  // the letter reader leaves the rest of its line
  EXPECT_EQ(s.sites, 2);
  EXPECT_EQ(s.otus, 3);
  EXPECT_EQ(s.traits, 2);
  EXPECT_TRUE(s.traitsFromFile);
  EXPECT_EQ(s.traitFileName, "B.txt");
  // B.txt is read row by row as 3 OTUs x 2 traits.
  EXPECT_EQ(sim_test::Rows(s.traitData.get(), 3, 2), (std::vector<std::vector<double>>{{1, 2}, {3, 4}, {5, 7}}));
  EXPECT_TRUE(s.envFromFile);
  EXPECT_FALSE(s.interactions);
  EXPECT_EQ(s.nmax, 5);  // a whole number: 5.9 is refused and asked again
  EXPECT_EQ(err_, "\nIncorrect input = 5.9. Reenter.\nAccepted input: 1 to 2147483647\n");
  EXPECT_EQ(s.threshold, 0.5);
  EXPECT_EQ(s.dispersalWeight, 0.25);
  EXPECT_EQ(s.densityWeight, 0.75);
  EXPECT_EQ(s.maxIter, 10);
  EXPECT_FALSE(s.evaluate);
  // In simulation mode, data sets stay at 1 and permutations and alpha at 0.
  EXPECT_EQ(s.dataSets, 1);
  EXPECT_EQ(s.permutations, 0);
  EXPECT_EQ(s.alpha, 0.0);
  EXPECT_TRUE(s.saveIntermediate);
  EXPECT_EQ(s.seed, 42u);
  // The seed choice also sets the seedOpt and rseed globals.
  EXPECT_EQ(seedOpt, 2);
  EXPECT_EQ(rseed, 42u);
}

// Evaluation mode with 20,000 OTUs at 3 sites: the OTUs' similarity matrices
// of the test would pass the ceiling of a whole run. Refused once the mode is
// known, naming the OTUs, and nothing more is asked.
TEST_F(SimulatorDialogueTest, ARunBeyondTheCeilingIsRefusedOnceItsModeIsKnown) {
  std::string traits;
  // 20000 rows of two small integers, matching 20000 OTUs x 2 traits.
  for (int i = 0; i < 20000; ++i) traits += std::to_string(i % 7) + " " + std::to_string(i % 5) + "\n";
  folder_.Write("B20000.txt", traits);
  folder_.Write("E23.txt", "1 2 3\n4 4 0\n");
  folder_.Write("R22.txt", "1 0\n0 1\n");
  // Both modes give the same answers up to the evaluate question. With "y" the extra line must
  // stay unread, which shows that nothing more is asked. With "n" the run goes on with seed option
  // 2, seed 42 and no intermediate saving.
  for (const char* mode : {"y", "n"}) {
    SCOPED_TRACE(mode);
    const std::string answers = "3\n20000\n2\nt\nB20000.txt\n2\ne\nE23.txt\nn\nR22.txt\nR22.txt\n5\n0.5\n0.25\n0.75\n10\n" +
                                std::string(mode) + (std::string(mode) == "y" ? "\nnot asked\n" : "\n2\n42\nn\n");
    TextInput keyboard(answers);
    ConsoleOn console(keyboard);
    SimulatorSessionArrays arrays;
    SimulatorSettings s;
    CapturedStd captured;
    const bool accepted = SimulatorDialogue(s, arrays);
    captured.Stop();
    const std::string prompts = console.Prompts();
    // The allowance is 268435456 = 2^28 doubles, which at 8 bytes each is 2^31 bytes (2 GiB).
    const std::string refusal =
        "Evaluate type I error or power? y/n \nThis run would hold 800560113 values at once, more than the "
        "268435456 allowed (2 GiB of doubles): lower the number of OTUs (20000).\n";
    if (std::string(mode) == "y") {
      EXPECT_FALSE(accepted);
      // Only the tail is compared: the refusal comes straight after the evaluate prompt, and
      // nothing is printed after it.
      EXPECT_EQ(prompts.substr(prompts.size() - refusal.size()), refusal);
      EXPECT_EQ(keyboard.Rest(), "\nnot asked\n");
    } else {
      // Simulation mode: 380,074 values, within the ceiling.
      EXPECT_TRUE(accepted) << prompts;
      EXPECT_EQ(prompts.find("This run would hold"), std::string::npos);
    }
  }
}

TEST_F(SimulatorDialogueTest, RefusedFilesAreAskedAgain) {
  SimulatorSettings s;
  const std::string prompts = Dialogue(
      "2\n3\n2\nt\nmissing.txt\nBshort.txt\nBnan.txt\nB.txt\n1\ne\nE.txt\nn\nR.txt\nF.txt\n5\n0.5\n0.5\n0.5\n10\nn\n"
      "2\n1\nn\n",
      s);
  // rfind(x, 0) == 0 is a starts-with test: exactly three more "Enter data file name: " prompts
  // come before the factor count.
  EXPECT_EQ(prompts.rfind(std::string(kTraitsFromFile) +
                              "Enter data file name: Enter data file name: Enter data file name: Specify the number "
                              "of factors: ",
                          0),
            0u);
  // Each refusal goes to stderr. A file that opens but is refused is followed by "file <name> ".
  EXPECT_EQ(err_,
            "\ncan't open missing.txt \n"
            "\nFile Bshort.txt ends at line 3: 6 values were expected, 5 found.\n\nfile Bshort.txt "
            "\nFile Bnan.txt, line 2: \"nan\" is not a number; the simulator takes complete data, with no missing "
            "value.\n\nfile Bnan.txt ");
  EXPECT_EQ(s.traitFileName, "B.txt");
  // The last row of B.txt is 5 7, stored as float.
  EXPECT_EQ(s.traitData[2][1], 7.0f);
  EXPECT_FALSE(s.saveIntermediate);
}

// Typed counts that no named file can hold: the file's size refuses it before
// any matrix is allocated, and the name is asked again (here until the
// answers end, code 2); a file too short by its size is followed by one that
// holds the matrix. The files are left as they were.
TEST_F(SimulatorDialogueTest, CountsBeyondTheFileAreRefusedBeforeAllocation) {
  std::string zeros;
  // 8191 lines of one zero each: 8191 factors at the 1 site typed in that case.
  for (int k = 0; k < 8191; ++k) zeros += "0\n";
  folder_.Write("E8191.txt", zeros);
  folder_.Write("Btiny.txt", "1 2\n");
  const std::string rest = "1\ne\nE.txt\nn\nR.txt\nF.txt\n5\n0.5\n0.5\n0.5\n10\nn\n2\n1\nn\n";
  struct Case {
    std::string answers;
    std::string message;
    std::optional<int> code;
  };
  // Counts within the ceiling of the counts (simulator/settings.hpp).
  const Case cases[] = {
      {"2\n100000\n600\nt\nB.txt\n", "\nFile B.txt is too short for the 60000000 values expected.\n\nfile B.txt ",
       kRecoverEndOfFile},
      {"2\n3\n8192\nc\nC.txt\n", "\nFile C.txt is too short for the 67108864 values expected.\n\nfile C.txt ",
       kRecoverEndOfFile},
      // 8191 factors with their interactions: 33550336 predictors.
      {"1\n3\n2\nt\nB.txt\n8191\ne\nE8191.txt\ny\nR.txt\n",
       "\nFile R.txt is too short for the 67100672 values expected.\n\nfile R.txt ", kRecoverEndOfFile},
      {"2\n3\n2\nt\nBtiny.txt\nB.txt\n" + rest,
       "\nFile Btiny.txt is too short for the 6 values expected.\n\nfile Btiny.txt ", std::nullopt},
  };
  // The files are snapshotted to check that refusing them never writes to them.
  std::map<std::string, std::string> before;
  for (const char* name : {"B.txt", "Btiny.txt", "C.txt", "R.txt", "E8191.txt"})
    before[name] = test_common::ReadWholeFile(name);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    SimulatorSettings s;
    TextInput keyboard(c.answers);
    ConsoleOn console(keyboard);
    SimulatorSessionArrays arrays;
    CapturedStd captured;
    // The dialogue is asked for the name again until the answers run out, which raises the
    // end-of-file recovery code. The last case reaches the end, so it returns nullopt.
    const std::optional<int> code = RecoveryCodeOf([&] { SimulatorDialogue(s, arrays); });
    captured.Stop();
    EXPECT_EQ(code, c.code);
    // Starts-with test, since later refusals may follow the first message.
    EXPECT_EQ(captured.Err().rfind(c.message, 0), 0u) << captured.Err();
    // In every case the file name is asked at least twice.
    EXPECT_NE(console.Prompts().find("Enter data file name: Enter data file name: "), std::string::npos);
    for (const auto& [name, text] : before) EXPECT_EQ(test_common::ReadWholeFile(name), text) << name;
  }
}

TEST_F(SimulatorDialogueTest, CorrelationSourcesWithInteractions) {
  SimulatorSettings s;
  const std::string prompts = Dialogue(
      "4\n3\n2\nc\nC.txt\nu\n3\nc\nCbad.txt\nC3.txt\nn\ny\nR6.txt\nF3.txt\n5\n0.5\n0.5\n0.5\n10\nn\n1\nn\n", s);
  EXPECT_NE(prompts.find("Input is a 3 OTUs x 2 traits matrix (t) or a trait x traits correlation matrix (c)? t/c "
                         "Name of the file with full trait correlation matrix (2 traits x 2 traits): Enter data file "
                         "name: Generate OTUs x traits matrix with uniform (u) or normal (n) distribution of values in "
                         "each trait? u/n Specify the number of factors: "),
            std::string::npos);
  EXPECT_NE(prompts.find("Name of the file with full factor correlation matrix (3 factors x 3 factors): Enter data "
                         "file name: Enter data file name: Generate factors x sites matrix with uniform (u) or normal "
                         "(n) distribution of values in each factor? u/n "),
            std::string::npos);
  EXPECT_NE(prompts.find("(2 traits by 6 ecosystem predictor variables and their double interactions): "),
            std::string::npos);
  // Unlike the read errors, this message has no leading newline and no "file <name>" suffix.
  EXPECT_EQ(err_, "Matrix in file Cbad.txt is not a positive definite correlation matrix.\n");
  EXPECT_FALSE(s.traitsFromFile);
  EXPECT_EQ(s.traitDistribution, 'u');
  EXPECT_FALSE(s.envFromFile);
  EXPECT_EQ(s.envDistribution, 'n');
  EXPECT_TRUE(s.interactions);
  // 3 factors plus 3 pairwise interactions.
  EXPECT_EQ(s.Predictors(), 6);
  // Last value of R6.txt's second row.
  EXPECT_EQ(s.response[1][5], 0.5);
  EXPECT_EQ(seedOpt, 1);
}

TEST_F(SimulatorDialogueTest, OneFactorWithInteractionsHasOnePredictor) {
  SimulatorSettings s;
  const std::string prompts =
      Dialogue("2\n3\n2\nt\nB.txt\n1\ne\nE.txt\ny\nR.txt\nF.txt\n5\n0.5\n0.5\n0.5\n10\nn\n2\n7\nn\n", s);
  EXPECT_NE(prompts.find("(2 traits by 1 ecosystem predictor variables and their double interactions): "),
            std::string::npos);
  // One factor has no pairs, so interactions add nothing, even though the prompt still names them.
  EXPECT_EQ(s.Predictors(), 1);
}

// Evaluation mode: the number of data sets, the functional-analysis settings
// (with the flags a session may have left cleared first), the predictor
// selection (all 0 is asked again) and alpha.
TEST_F(SimulatorDialogueTest, EvaluationModeAsksTheTestSettings) {
  folder_.Write("E2.txt", "1 2\n3 1\n");
  // 2 traits by 3 predictors: 2 factors plus 1x2.
  folder_.Write("R3.txt", "1 0 0.5\n0 0 0\n");
  folder_.Write("F2.txt", "0.5 0\n0 0\n");
  // These globals are set to non-default values to show that evaluation mode clears them first.
  // The assertions below check each one.
  hasTraitGroups = true;  // left by a session: would ask for group weights
  temEnvQual = 1;         // would refuse Procrustes and RV
  hasPhylogeny = true;    // would build a taxa partition
  whichPrinda = "NULL";
  SimulatorSettings s;
  const std::string prompts = Dialogue(
      "2\n3\n2\nt\nB.txt\n2\ne\nE2.txt\ny\nR3.txt\nF2.txt\n5\n0.5\n0.5\n0.5\n10\ny\n"
      "4\n"                                       // data sets
      "k\n1 1 2\n1\n99\n0\n2\n7\n2\n1\nn\ny\n"  // the functional-analysis settings
      "2\n0\n0\n0\n1\n0\n1\n"                   // predictors: all 0, then 1x2 left out
      "0.05\n",
      s);
  EXPECT_NE(prompts.find("Evaluate type I error or power? y/n Specify the number of simulated data sets: "),
            std::string::npos);
  EXPECT_NE(prompts.find("FUNCTIONAL ANALYSIS SETTINGS"), std::string::npos);
  EXPECT_EQ(prompts.find("Set weights for traits inversely proportional"), std::string::npos);
  const std::string selection =
      "\nEcosystem variables in matrix E to be used in the analysis of the simulated data:\n"
      "   1  all variables \n"
      "   2  select variables \n"
      "Type option no.: "
      "Select variables (and their interactions if included):\n(enter 0 for exclusion or 1 for inclusion)\n"
      "1 2 1x2 \n";
  // The selection header and list appear once, and the list is printed again after the all-zero
  // refusal. The alpha prompt comes right after.
  EXPECT_NE(prompts.find(selection + "Select variables (and their interactions if included):\n(enter 0 for exclusion "
                                     "or 1 for inclusion)\n1 2 1x2 \nSpecify the alpha threshold for Ho rejection: "),
            std::string::npos)
      << prompts;
  // Evaluation mode never asks about saving intermediate results.
  EXPECT_EQ(prompts.find("Save intermediate results?"), std::string::npos);
  EXPECT_FALSE(hasTraitGroups);
  EXPECT_EQ(temEnvQual, 0);
  EXPECT_FALSE(hasPhylogeny);
  EXPECT_TRUE(s.evaluate);
  EXPECT_EQ(s.dataSets, 4);
  EXPECT_EQ(s.permutations, 99);
  EXPECT_EQ(s.seed, 7u);
  EXPECT_EQ(s.test.fuzzy, FuzzyMode::kBelonging);
  EXPECT_EQ(s.test.correlation, CorrelationMeasure::kProcrustes);
  EXPECT_EQ(s.test.restriction, PermutationRestriction::kNone);
  EXPECT_EQ(s.test.traitWeights, (std::vector<float>{1.0f, 1.0f}));
  EXPECT_TRUE(s.test.printDetail);
  EXPECT_EQ(s.predictorSelection, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(s.alpha, 0.05);
  // The dialogue also writes the session globals: optmain, tcst (the 3 OTUs) and nch (the 2
  // traits).
  EXPECT_EQ(optmain, 'H');
  EXPECT_EQ(tcst, 3);
  EXPECT_EQ(nch, 2);
}

}  // namespace

}  // namespace ui_simulator_dialog_test
