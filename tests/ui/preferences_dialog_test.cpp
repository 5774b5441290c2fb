// The preferences dialog and the chart-size question, driven by scripted
// answers. The chart-size bounds are worked out by hand in
// tests/reference/session_files_formats.py.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/test_streams.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"
#include "ui/preferences_dialog.hpp"
#include "dynamics/screen_size.hpp"

namespace ui_preferences_dialog_test {

using namespace session_test;

namespace {

// What one scripted run leaves behind: how the recovery point ended it, and every prompt the
// console printed along the way.
struct Dialogue {
  Raised raised;
  std::string prompts;
};

// Feeds the answers, one per line, as keyboard input, runs the step under a recovery point, and
// collects what it printed. A refused answer uses up one line, so a script needs one extra line
// for each refusal.
template <class Step>
Dialogue Answer(const std::string& answers, Step step) {
  // Declared before the console so that it is destroyed after it, while the console still holds
  // it.
  TextInput keyboard(answers, "input");
  ConsoleOn console(keyboard);
  Dialogue d;
  d.raised = RunExpectingRecovery(step);
  // Read after the step has returned but while the console is still in place.
  d.prompts = console.Prompts();
  return d;
}

class PreferencesDialog : public ::testing::Test {
 protected:
  SessionFolder folder_;
  StoppedClock clock_;
};

TEST_F(PreferencesDialog, OneTailedMantelIsWrittenOnLeaving) {
  // T opens the Mantel question, n answers it, and C returns to the main menu. Leaving is what
  // writes the preferences file.
  const Dialogue d = Answer("T\nn\nC\n", SetPreferences);
  EXPECT_EQ(d.raised.code, 0);
  EXPECT_FALSE(twoTailedTestMantel);
  // Line 24 is 0, every other line keeps its default.
  EXPECT_EQ(WithoutLastLine(folder_.Read("VELDRA.prf")),
            ReplaceOnce(kDefaultPreferenceLines, "\n2\n1\n0\n", "\n2\n0\n0\n"));
  EXPECT_NE(d.prompts.find("PREFERENCES"), std::string::npos);
  EXPECT_NE(d.prompts.find("Set preferences of: \n   F  output files \n   G  Gower index\n   R  Rao entropy\n"
                           "   B  Beals smoothing\n   O  PCA regression\n"
                           "   T  permutaton tests based on Mantel correlations\n"
                           "   V  permutations of OTUs with missing trait values\n   C  return to main menu \n"
                           "Type option: "),
            std::string::npos);
  EXPECT_NE(d.prompts.find("Generate two-tailed p-values for Mantel correlations (default is yes: two-tailed)? y/n "),
            std::string::npos);
}

TEST_F(PreferencesDialog, SignificantDigitsAcceptZeroToSeventeen) {
  // Trace: 18 is refused and 0 accepted, then n answers the next question. F comes round again, 17
  // is accepted and y follows, so the later answers are the ones that stay.
  const Dialogue d = Answer("F\n18\n0\nn\nF\n17\ny\nC\n", SetPreferences);
  EXPECT_EQ(d.raised.code, 0);
  EXPECT_NE(d.raised.err.find("\nIncorrect input = 18. Reenter.\nAccepted input: 0 to 17\n"), std::string::npos);
  EXPECT_EQ(sDigits, 17);
  EXPECT_EQ(saveRndData, 'y');
  EXPECT_NE(d.prompts.find("Number of significant digits on printouts (enter zero for default):\n"),
            std::string::npos);
}

TEST_F(PreferencesDialog, ZeroDigitsStoreTheDefault) {
  // A preset of 9 makes the 6 read afterwards show that zero stores the default rather than
  // leaving the old value.
  sDigits = 9;
  Answer("F\n0\nn\nC\n", SetPreferences);
  EXPECT_EQ(sDigits, 6);
}

TEST_F(PreferencesDialog, RegressionFactorKeepsItsFraction) {
  // 0.5 is under the floor of 1 and is refused, and 1.5 is taken.
  const Dialogue d = Answer("O\n0.5\n1.5\nC\n", SetPreferences);
  EXPECT_NE(d.raised.err.find("Accepted input: 1 or more (at most 3.4e38)\n"), std::string::npos);
  EXPECT_EQ(overfitFactorPCARegr, 1.5);
  // The fraction survives the trip to the file as its own line.
  EXPECT_NE(folder_.Read("VELDRA.prf").find("\n1.5\n"), std::string::npos);
}

TEST_F(PreferencesDialog, YesNoQuestionsSetTheirOptions) {
  // G then n clears double absences. R takes two answers, n for traits and y for phylogeny. B then
  // n turns Beals off.
  Answer("G\nn\nR\nn\ny\nB\nn\nM\nC\n", SetPreferences);
  EXPECT_EQ(countDoubleAbsence, 0);
  EXPECT_FALSE(sqrtDissimOpt_RaoTraits);
  EXPECT_TRUE(sqrtDissimOpt_RaoPhyl);
  EXPECT_FALSE(BealsIncludeOpt);
}

TEST_F(PreferencesDialog, LettersOutsideTheListAreRefused) {
  // The refusal echoes the letter in lower case, and the lower-case c is taken as the return
  // letter.
  const Dialogue d = Answer("D\nc\n", SetPreferences);
  EXPECT_EQ(d.raised.code, 0);
  EXPECT_NE(d.raised.err.find("\nIncorrect input = d. Reenter.\nAccepted input: F G R B O M C T V\n"),
            std::string::npos);
  // Leaving writes the preferences, so exactly one file stands in the folder.
  EXPECT_TRUE(folder_.Files().size() == 1);
}

TEST_F(PreferencesDialog, EndOfInputIsCodeTwo) {
  // Each letter's question finds the input already ended. Since C is never reached, no file is
  // written.
  for (const char* answers : {"T\n", "V\n"}) {
    SCOPED_TRACE(answers);
    const Dialogue d = Answer(answers, SetPreferences);
    EXPECT_EQ(d.raised.code, kRecoverEndOfFile);
    EXPECT_TRUE(folder_.Files().empty());
  }
}

// V sets the permutations of OTUs across (y) or within (n, the default) the
// patterns of missing trait values; a refused answer is asked again, and
// leaving writes the choice on line 26.
TEST_F(PreferencesDialog, PermutationsAcrossMissingPatterns) {
  const std::string question =
      "Permute OTUs across their patterns of missing trait values, every OTU exchangeable (default is no: within "
      "patterns)? y/n ";
  struct Row {
    const char* answers;
    bool before;
    bool after;
    const char* line26;
  };
  // Rows: a lower-case v and a capital Y are taken, x is refused and asked again. A second V
  // overrides the first choice.
  const Row kRows[] = {{"V\ny\nC\n", false, true, "1\n"},
                       {"v\nx\nY\nC\n", false, true, "1\n"},
                       {"V\nn\nC\n", true, false, "0\n"},
                       {"V\ny\nV\nn\nC\n", false, false, "0\n"}};
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.answers);
    // Set to the opposite value first, so each row shows the answer changing the flag.
    permuteAcrossMissingPatterns = row.before;
    const Dialogue d = Answer(row.answers, SetPreferences);
    EXPECT_EQ(d.raised.code, 0);
    EXPECT_EQ(permuteAcrossMissingPatterns, row.after);
    EXPECT_NE(d.prompts.find(question), std::string::npos);
    EXPECT_EQ(WithoutLastLine(folder_.Read("VELDRA.prf")), kEarlierPreferenceLines + row.line26);
  }
  // A separate run catches the message for the refused x.
  const Dialogue refused = Answer("V\nx\nn\nC\n", SetPreferences);
  EXPECT_NE(refused.raised.err.find("\nIncorrect input = x. Reenter.\nAccepted input: y n\n"), std::string::npos);
}

TEST(ScreenSize, IsTenBySevenInches) {
  // Checked at compile time, so both functions must be constexpr.
  static_assert(ScreenWidth() == 10.0f && ScreenHeight() == 7.0f);
}

TEST_F(PreferencesDialog, DrawSizesAreAskedInMillimetres) {
  float width = -1, height = -1;
  // Dendrogram: 2.9 x 2.9 inches, margins 2.1 and 0.7.
  const Dialogue d = Answer("145\n100\n201\n150\n", [&] { GetDrawSizes(&width, &height, 2.9f, 2.9f, 2.1f, 0.7f, false); });
  EXPECT_EQ(d.raised.code, 0);
  EXPECT_EQ(d.prompts, "(zero for default  height 73 x width 73 mm): \n height (max. 144):  width (max. 200):  ");
  EXPECT_NE(d.raised.err.find("Accepted input: 0 to 144\n"), std::string::npos);
  EXPECT_NE(d.raised.err.find("Accepted input: 0 to 200\n"), std::string::npos);
  // The answers in millimetres come back in inches, divided by 25.4.
  EXPECT_FLOAT_EQ(height, 100 / 25.4f);
  EXPECT_FLOAT_EQ(width, 150 / 25.4f);
}

TEST_F(PreferencesDialog, SquareDrawSizeTakesTheHeightAsWidth) {
  float width = -1, height = -1;
  // Square: only the height is asked. 127 mm / 25.4 gives exactly 5 in.
  const Dialogue d = Answer("127\n", [&] { GetDrawSizes(&width, &height, 3.5f, 3.5f, 0.825f, 0.825f, true); });
  EXPECT_EQ(d.prompts, "(zero for default  height 88 x width 88 mm): \n height (max. 141): ");
  EXPECT_FLOAT_EQ(height, 5.0f);
  EXPECT_EQ(width, height);
}

TEST_F(PreferencesDialog, ZeroHeightMeansBothDefaults) {
  // Preset to 3 so the zeros are visible. A single 0 answers for both sizes, and no width is
  // asked.
  float width = 3, height = 3;
  Answer("0\n", [&] { GetDrawSizes(&width, &height, 5.5f, 2.6f, 0.7f, 0.7f, false); });
  EXPECT_EQ(height, 0.0f);
  EXPECT_EQ(width, 0.0f);
}

}  // namespace

}  // namespace ui_preferences_dialog_test
