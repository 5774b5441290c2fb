// The randomization-test settings on scripted answers: the null model of
// each kind of test, the traits randomized, the iteration and seed ranges,
// and what is kept besides the probabilities.
#include "ui/randomization_dialogs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/scripted_dialog.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"
#include "ui/settings_fixture.hpp"

namespace ui_randomization_dialogs_test {

using test_common::DialogRun;
using test_common::Has;
using test_common::Script;

namespace {

class RandomizationSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_test::SmallSession();
    SMWSize = 3;
    adjacentRelOpt = 0;
    doDistrib = 1;
  }
  std::vector<int> Traits() const { return std::vector<int>(whatRndCh.get(), whatRndCh.get() + whatRndCh.size()); }
  session_test::SessionFolder folder_;
};

TEST_F(RandomizationSettings, ResemblanceTestUnderRandomComposition) {
  rndTestOpt = 1;
  empir_opt = 3;  // what the track held
  const DialogRun r =
      Script("1\n2\n0\n100\n2\n4294967296\n4294967295\ny\n", [] { EXPECT_TRUE(SettingsRnd()); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(reseTypeRnd, 1);
  EXPECT_EQ(empir_opt, 1);
  EXPECT_EQ(keepRichness, 1);
  EXPECT_EQ(keepReleveTotal, 0);
  EXPECT_EQ(SMWSize, 1);
  EXPECT_EQ(adjacentRelOpt, 1);
  EXPECT_EQ(niter, 100);  // 0 iterations refused
  EXPECT_TRUE(Has(r.err, "Accepted input: 1 to 2147483647"));
  EXPECT_EQ(seedOpt, 2);
  EXPECT_EQ(rseed, 4294967295u);  // 4294967296 refused
  EXPECT_TRUE(Has(r.err, "\nIncorrect input = 4294967296. Reenter.\nAccepted input: 0 to 4294967295\n"));
  EXPECT_TRUE(Has(r.prompts, "\nEnter seed (integer in the 0 to 4294967295 interval):\n"));
  EXPECT_TRUE(Has(r.prompts, "\nProbabilities will be generated.\n"
                             "Find means and standard deviations for resemblances over 100 iterations? y/n "));
  EXPECT_EQ(doMeanStOpt, 1);
  EXPECT_EQ(doDistrib, 0);  // only the evaluation test asks for distributions
  EXPECT_FALSE(Has(r.prompts, "Generate frequency distributions"));
}

TEST_F(RandomizationSettings, EvaluationTestUnderRandomLocationAsksForDistributions) {
  rndTestOpt = 3;
  empir_opt = 2;
  doMeanStOpt = 1;
  const DialogRun r = Script("10\n1\ny\n", [] { SettingsRnd(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(empir_opt, 4);
  EXPECT_FALSE(Has(r.prompts, "Richness"));
  EXPECT_FALSE(Has(r.prompts, "Randomization on the basis"));
  EXPECT_EQ(niter, 10);
  EXPECT_EQ(seedOpt, 1);
  EXPECT_EQ(doMeanStOpt, 0);
  EXPECT_TRUE(Has(r.prompts, "Generate frequency distributions too? y/n  Will get frequency distributions of SEF.\n"));
  EXPECT_EQ(doDistrib, 2);
}

TEST_F(RandomizationSettings, RandomTaxonKeptFromTheTrackAsksTheTraits) {
  rndTestOpt = 0;  // the menu letter: the null model stays as the track left it
  empir_opt = 2;
  keepRichness = 1;
  chDependency = 1;
  DialogRun r = Script("2\n1 0 1\n5\n1\n", [] { SettingsRnd(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(empir_opt, 2);
  EXPECT_EQ(keepRichness, 0);
  EXPECT_EQ(keepReleveTotal, 1);
  EXPECT_EQ(chDependency, 0);
  // Traits by hierarchy position (nchor 2 1 3).
  EXPECT_TRUE(Has(r.prompts, "\nSelect traits:\n(enter 0 for exclusion or 1 for inclusion)\nleaf height seed \n"));
  EXPECT_EQ(Traits(), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(doDistrib, 0);
  EXPECT_EQ(doMeanStOpt, 0);

  // Before a functional analysis nchor is zero-filled: the traits in their own order.
  for (int c = 0; c < nch; ++c) nchor[c] = 0;
  r = Script("2\n0 1 1\n5\n1\n", [] { SettingsRnd(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.prompts, "(enter 0 for exclusion or 1 for inclusion)\nheight leaf seed \n"));
  EXPECT_EQ(Traits(), (std::vector<int>{0, 1, 1}));

  r = Script("1\n5\n1\n", [] { SettingsRnd(); });
  EXPECT_EQ(Traits(), (std::vector<int>{1, 1, 1}));
}

TEST_F(RandomizationSettings, OtherNullModelsAskNothingOfTheirOwn) {
  rndTestOpt = 0;
  empir_opt = 5;
  keepRichness = 7;
  const DialogRun r = Script("5\n1\n", [] { SettingsRnd(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.prompts.rfind("\nEnter number of iterations: ", 0), 0u);
  EXPECT_EQ(keepRichness, 7);
}

}  // namespace

}  // namespace ui_randomization_dialogs_test
