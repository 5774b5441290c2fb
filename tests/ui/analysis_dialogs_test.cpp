// The functional-analysis and trait-ranking dialogs driven by answer scripts:
// the prompts, the session state they leave, the criteria the ranking accepts
// or refuses by the data of the session, the dispatch of the ranking through
// its routine table, and the handlers' files and messages.
#include "ui/analysis_dialogs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "base/test_streams.hpp"
#include "ui/fixture_f_session.hpp"
#include "ui/analysis_inputs.hpp"
#include "functional/scaling_up.hpp"
#include "session/globals.hpp"
#include "ui/group_dialogs.hpp"
#include "ui/menu_header.hpp"
#include "ui/ranking_dispatch.hpp"
#include "ui/recovery_point.hpp"

namespace ui_analysis_dialogs_test {

namespace {

const std::string kRule(70, '-');

// True only when `end` is a suffix of `text`; the size check comes first so the compare never
// starts before the text, e.g. a 3-character text and a 5-character end give false without
// comparing.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Builds the expected menu header: two newlines, the title padded with spaces to 47 characters, 22
// more spaces, the session short name F, a newline and the rule. For "FUNCTIONAL ANALYSIS
// SETTINGS" (28 characters) that is 19 + 22 spaces, so F is the 70th character of its line, the
// width of kRule.
std::string Header(const std::string& title) {
  return "\n\n" + title + std::string(47 - title.size(), ' ') + std::string(23 - 1, ' ') + "F\n" + kRule + "\n";
}

// Fixture F variants.
std::string WithoutNominalTrait() {
  // One replacement in fixture F's formatted text; Variant calls the result "E", the data that the
  // ranking tests treat as having no nominal trait.
  return session_test::ReplaceOnce(fixture_f::FormdaText(), " 1\t 2\t 3\t\n0\t0\t0\t", " 1\t 3\t 3\t\n0\t0\t0\t");
}
// Replaces one block of the given formatted text with "0 \n". It takes a text rather than the
// fixture so Variant can stack it under WithPhylogeny or on top of WithoutNominalTrait.
std::string WithoutE(const std::string& formda) {
  return session_test::ReplaceOnce(
      formda, "2 \n97Sep08 \n1 \n3\t3\t\ne1\te2\t\nF E.txt \n     1\t     2\t     4\t\n     0\t     1\t     1\t\n",
      "0 \n");
}
// Replaces the "SMW 1\n0\n0\n" lines with a block holding a 4 by 4 symmetric table with 1 on its
// diagonal; loading it sets includePhylogeny, as PhylogenyTaxaAreTheTypes checks.
std::string WithPhylogeny(const std::string& formda) {
  return session_test::ReplaceOnce(formda, "SMW 1\n0\n0\n",
                                   "SMW 1\n1\n1\n1\t0.5\t0.2\t0.2\t\n0.5\t1\t0.2\t0.2\t\n0.2\t0.2\t1\t0.6\t\n"
                                   "0.2\t0.2\t0.6\t1\t\n0\n");
}
// Fixture F with one replacement in the E header lines; CongruenceAskedAgainWhileENeedsMantel
// loads it and only congruence option 1 is then accepted.
std::string WithNominalE() {
  return session_test::ReplaceOnce(fixture_f::FormdaText(), "97Sep08 \n1 \n3\t3\t\n", "97Sep08 \n5 \n3\t2\t\n");
}
std::string WithTraitGroups() {
  return session_test::ReplaceOnce(fixture_f::FormdaText(), "SMW 1\n0\n0\n", "SMW 1\n0\n1\n1\t1\t2\t\n");
}

// What one answered dialog leaves behind, so a test can check the questions, both standard streams
// and how the dialog ended after it returned.
struct Answered {
  // The questions the console wrote, in order; some tests compare it whole, others search it, and
  // one file-name prompt goes to `out` instead.
  std::string prompts;
  std::string out;  // the standard output (bells, progress line, some prompts)
  // The standard error stream, where every "Incorrect input" refusal and the file messages land;
  // tests compare it whole, so an unexpected message fails them.
  std::string err;
  std::optional<int> code;  // the recovery code that ended the dialog
};

// Each test starts from fixture F loaded as session F, with FPrinda.txt as the report and menu
// choices V and H; tests that need the ranking set optmain to 'K' themselves.
class Dialogs : public ::testing::Test {
 protected:
  // Loads the given formatted text and then sets the names and menu choices again, so a test that
  // reloads a variant gets them reset too; optmain is set back to 'H', which is why the ranking
  // loops set 'K' after each Load.
  void Load(const std::string& formda) {
    fixture_f::LoadSession(formda);
    sessionShortName = std::string("F");
    whichPrinda = std::string("FPrinda.txt");
    optmain1 = 'V';
    optmain = 'H';
  }
  void SetUp() override { Load(fixture_f::FormdaText()); }
  // Only the short name is cleared; the other session globals stay as the test left them, and each
  // test's SetUp loads the fixture again.
  void TearDown() override {
    sessionShortName.clear();
  }
  // Runs any callable (a dialog function or a lambda that sets macro flags around one) with the
  // typed text as the keyboard. The console and stream capture are built before the call and
  // capture is stopped before the texts are read, so `out` and `err` hold exactly what the dialog
  // wrote. Because the console streams are new for each call, flags such as createMacro must be
  // set inside the lambda.
  template <class Dialog>
  Answered Answer(const std::string& typed, Dialog dialog) {
    TextInput keyboard(typed, "input");
    ConsoleOn console(keyboard);
    CapturedStd std;
    Answered a;
    a.code = RecoveryCodeOf(dialog);
    std.Stop();
    a.prompts = console.Prompts();
    a.out = std.Out();
    a.err = std.Err();
    return a;
  }
  // Counts occurrences by restarting the search one character past each match, so overlapping
  // matches count too: "aaa" holds "aa" twice.
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // K's dialog (criterion 1, three traits b n q) with the selection typed
  // as `selection` (its lines), recorded to `macro`.
  Answered RankingSelection(const std::string& selection, TextOutput& macro);
  // The selection "1 0 1" taken, asked `asked` times, the next answers
  // taken as typed, and only the accepted selection in the macro.
  static void ExpectSelectionOneZeroOne(const Answered& a, TextOutput& macro, int asked);

  // Member objects live for each test; the tests read and write bare file names such as
  // FPrinda.txt, types.txt and nest.txt.
  session_test::SessionFolder folder_;
  session_test::StoppedClock clock_;
};

// Answers the membership source with k and types the groups 1 1 2 2 for the four OTUs, giving two
// types of two OTUs each; most scripts start with it.
const std::string kTypesByKeyboard = "k\n1 1 2 2\n";

// The whole prompt text for the script of FunctionalAnalysisPromptsAndState: the keyboard group
// question because k was typed, the seed question because option 2 was chosen, and the resemblance
// question because Mantel was chosen.
const std::string kFunctionalPrompts =
    Header("FUNCTIONAL ANALYSIS SETTINGS") +
    "\nTrait-based scaling-up from population to communities:"
    "\nThe partition of OTUs into types should be specified.\n"
    "Read group memberships from file (f) or from the keyboard (k)? f/k "
    "Enter the group of each OTU:\nOTU:    \t1\t2\t3\t4\nGroups: "
    "\nFuzzy set adjustment:\n"
    "   0  no adjustment (crisp belonging of OTUs to types)\n"
    "   1  fuzzy types (fuzzy belonging of OTUs to types)\n"
    "Type option no.: "
    "Enter number of iterations in permutation tests of final correlations based on null models: "
    "OTU permutation restrictions: \n\t(0) none\n"
    "\t(1) permutations restricted within groups of OTUs to be specified\n\t\tEnter option: "
    "\nInitialization of the random number generator: \n"
    "   1  automatic (taken from the clock)\n"
    "   2  specified by the user\n"
    "Type option no.: "
    "\nEnter seed (integer in the 0 to 4294967295 interval):\n"
    "\nMeasuring congruence using\n"
    "  1 matrix correlation (Mantel)\n"
    "  2 Procrustes (traceW, cannot be used when matrix E contains nominal variables)\n"
    "  3 RV coefficient (Dalquen 1973, cannot be used when matrix E contains nominal variables)\n"
    "Type option no.: "
    "\nSpecify resemblance function between communities:"
    "\nResemblance function option:\n\t6   Euclidean distance\n\t10  chord distance\nType option no.: "
    "\nTraits in matrix B to be used in the analysis:\n   1  all traits \n   2  select traits \nType option no.: "
    "\nStandardize community data matrix (matrix W) to unit total in each community? y/n "
    "\nInclude detailed results in the printout y/n ";

}  // namespace

// ---------------------------------------------------------------------------
// The functional-analysis settings.

TEST_F(Dialogs, FunctionalAnalysisPromptsAndState) {
  // Script after the types: fuzzy 1, 99 iterations, no permutation restriction, seed by the user,
  // seed 4294967295 (the largest 32-bit unsigned value, accepted), Mantel, chord distance 10, all
  // traits, standardize y, detailed results y.
  const Answered a = Answer(kTypesByKeyboard + "1\n99\n0\n2\n4294967295\n1\n10\n1\ny\ny\n", SettingsHierarchy);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  EXPECT_EQ(a.prompts, kFunctionalPrompts);
  EXPECT_EQ(a.err, "");
  EXPECT_EQ(part, 1);
  EXPECT_EQ(traitBasedOpt, 1);
  EXPECT_EQ(poolCSTopt, 2);
  EXPECT_EQ(clusMethPoolCSTs, 0);
  EXPECT_EQ(reseCSTopt, 1);
  EXPECT_FALSE(OTUsTypesAreSpecies);
  // The keyboard groups are stored as typed, one per OTU.
  EXPECT_EQ(std::vector<int>(partition_OTUs.get(), partition_OTUs.get() + 4), (std::vector<int>{1, 1, 2, 2}));
  EXPECT_EQ(std::vector<int>(nGrPoly.get(), nGrPoly.get() + 3), (std::vector<int>{2, 2, 2}));
  // Fuzzy option 1 is stored as fuzzy 3 with fuzziness 1.0.
  EXPECT_EQ(fuzzy, 3);
  EXPECT_EQ(fuzziness, 1.0f);
  EXPECT_TRUE(optRndTests);
  EXPECT_EQ(niter, 99);
  EXPECT_EQ(optRestrictPermutNullModel, 0);
  // With permutation option 0 no nesting array is made.
  EXPECT_EQ(nestingMembershipOTUs.get(), nullptr);
  EXPECT_EQ(seedOpt, 2);
  EXPECT_EQ(rseed, 4294967295u);
  EXPECT_FALSE(optWeightedNullModel);
  EXPECT_FALSE(optCoVariable);
  EXPECT_EQ(opt_ro, 1);
  EXPECT_EQ(whichObj, 'r');
  EXPECT_EQ(rese_opt, 10);
  // "All traits" gives every trait weight 1.
  EXPECT_EQ(std::vector<float>(weight.get(), weight.get() + 3), (std::vector<float>{1, 1, 1}));
  EXPECT_TRUE(optUnitTotalAdjust2);
  EXPECT_FALSE(includePhylogeny);
  EXPECT_EQ(isHierarchical, 0);
  // The trait order is left as the identity 1 2 3.
  EXPECT_EQ(std::vector<int>(nchor.get(), nchor.get() + 3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(printDetail, 1);
  EXPECT_EQ(prindaMode, "w");
}

// The adapter of the functional analysis: the settings and view come from the
// session, and the session records what the run implies for a later ranking.
TEST_F(Dialogs, FunctionalAnalysisAdapterRecordsWhatTheRunImplies) {
  // Script after the types: fuzzy 1, 9 iterations, no restriction, seed by the user, seed 7,
  // Mantel, Euclidean 6, all traits, n, n.
  const Answered a = Answer(kTypesByKeyboard + "1\n9\n0\n2\n7\n1\n6\n1\nn\nn\n", SettingsHierarchy);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  // These four values are set to something the run must overwrite, so the checks after
  // PFTs_ScalingUp show the run itself wrote them.
  chrange[2] = 0;
  opt_struct = 1;
  optUnitTotalAdjust1 = false;
  nKeepTrack = 5;
  // The settings are read from the session at call time: `s` is taken before the flag is flipped,
  // and the flag is set back so the run below uses the default.
  const FunctionalSettings s = SessionFunctionalSettings();
  EXPECT_EQ(s.missingPermutation, MissingValuePermutation::kWithinPatterns);
  permuteAcrossMissingPatterns = true;
  EXPECT_EQ(SessionFunctionalSettings().missingPermutation, MissingValuePermutation::kAcrossPatterns);
  permuteAcrossMissingPatterns = false;
  EXPECT_EQ(s.fuzzy, FuzzyMode::kBelonging);
  EXPECT_EQ(s.iterations, 9);
  EXPECT_EQ(s.seed, 7u);
  // Two types examined, from the two groups 1 and 2 of the keyboard answer.
  EXPECT_EQ(s.typesExamined, 2);
  EXPECT_EQ(s.randomDataFile, "FRDa.txt");
  EXPECT_EQ(s.reportFile, "FPrinda.txt");
  const CommunityDataView d = SessionDataView();
  EXPECT_EQ(d.nOTU, 4);
  // The view points at the session arrays themselves (pointer equality), not at copies.
  EXPECT_EQ(d.W, cadat.get());
  EXPECT_EQ(d.otuTypes.data(), partition_OTUs.get());
  // The scaling-up run's screen output is captured so it stays out of the test log.
  CapturedStd std;
  PFTs_ScalingUp();
  std.Stop();
  // q's range is recomputed by the run from its present values.
  EXPECT_EQ(chrange[2], 4.0f);  // the range of q over its present values
  EXPECT_EQ(opt_struct, 9);
  EXPECT_TRUE(optUnitTotalAdjust1);
  // The run records its bounds for a later ranking: 3 traits and 2 types, both as minimum and
  // maximum.
  EXPECT_EQ(nMinTraitsChRank, 3);
  EXPECT_EQ(nMaxTraitsChRank, 3);
  EXPECT_EQ(nMinCSTGroupsChRank, 2);
  EXPECT_EQ(nMaxCSTGroupsChRank, 2);
  EXPECT_EQ(nKeepTrack, 100);
  EXPECT_EQ(whichRndData, "FRDa.txt");
  // The report file holds the TCAP convergence line, so the run wrote its statistics.
  EXPECT_NE(test_common::ReadWholeFile("FPrinda.txt").find("Convergence (TCAP): r(TE)="), std::string::npos);
}

// Every OTU in one type: the screen says why the report holds no statistic.
TEST_F(Dialogs, FunctionalAnalysisWithOneTypeSaysWhyOnTheScreen) {
  const Answered a = Answer(kTypesByKeyboard + "1\n9\n0\n2\n7\n1\n6\n1\nn\nn\n", SettingsHierarchy);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  // After the settings are accepted every OTU index up to tcst is moved into type 1, leaving a
  // single type.
  for (int i = 0; i < tcst; ++i) partition_OTUs[i] = 1;
  CapturedStd std;
  PFTs_ScalingUp();
  std.Stop();
  const std::string why =
      "\nAll OTUs belong to one type: no type composition and no statistic are computed (they need at least two "
      "types).\n";
  // The explanation must reach both the screen and the report file.
  EXPECT_NE(std.Out().find(why), std::string::npos) << std.Out();
  EXPECT_NE(test_common::ReadWholeFile("FPrinda.txt").find(why), std::string::npos);
}

TEST_F(Dialogs, ClockSeedCrispTypesAndSelectedTraits) {
  // Script after the types: crisp 0, 1 iteration, no restriction, clock seed 1 (so no seed is
  // typed), Procrustes 2, select traits 2, selection 0 1 1, n, n.
  const Answered a = Answer(kTypesByKeyboard + "0\n1\n0\n1\n2\n2\n0 1 1\nn\nn\n", SettingsHierarchy);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  EXPECT_EQ(fuzzy, 0);
  EXPECT_EQ(niter, 1);
  EXPECT_EQ(seedOpt, 1);
  // A clock seed is only checked to be a large number of seconds, not an exact value.
  EXPECT_GT(rseed, 1600000000u);  // the calendar time in seconds
  EXPECT_EQ(opt_ro, 2);
  // Procrustes skips the resemblance-function question, so the next answer goes to the trait
  // question.
  EXPECT_EQ(a.prompts.find("Resemblance function option"), std::string::npos);
  EXPECT_NE(a.prompts.find("Select traits:\n(enter 0 for exclusion or 1 for inclusion)\nb n q \n"), std::string::npos);
  EXPECT_EQ(std::vector<float>(weight.get(), weight.get() + 3), (std::vector<float>{0, 1, 1}));
  EXPECT_FALSE(optUnitTotalAdjust2);
  EXPECT_EQ(printDetail, 0);
}

// An empty selection is asked again (it used to leave no trait at all).
TEST_F(Dialogs, EmptyTraitSelectionIsAskedAgain) {
  const Answered a = Answer(kTypesByKeyboard + "0\n9\n0\n2\n1\n1\n6\n2\n0 0 0\n1 0 0\nn\nn\n", SettingsHierarchy);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  EXPECT_EQ(Count(a.prompts, "Select traits:\n"), 2);
  EXPECT_EQ(std::vector<float>(weight.get(), weight.get() + 3), (std::vector<float>{1, 0, 0}));
}

// Iterations start at 1 (0 divided every probability by zero); the resemblance
// options are 6, 8 and 10 (7 and 9 were taken and computed as 6 and 8).
TEST_F(Dialogs, RefusedIterationsAndResemblanceOptions) {
  // Trace after the types: fuzzy 0; iterations 0 and -3 refused, 2147483647 (the largest int)
  // accepted; no restriction; user seed 1; Mantel; resemblance 7 and 9 refused, 8 accepted; all
  // traits; n; n.
  const Answered a = Answer(kTypesByKeyboard + "0\n0\n-3\n2147483647\n0\n2\n1\n1\n7\n9\n8\n1\nn\nn\n", SettingsHierarchy);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  EXPECT_EQ(niter, 2147483647);
  EXPECT_EQ(rese_opt, 8);
  // Each refusal writes the refused value and the accepted range or set; the stream must hold
  // exactly these four.
  EXPECT_EQ(a.err,
            "\nIncorrect input = 0. Reenter.\nAccepted input: 1 to 2147483647\n"
            "\nIncorrect input = -3. Reenter.\nAccepted input: 1 to 2147483647\n"
            "\nIncorrect input = 7. Reenter.\nAccepted input: 6 8 10\n"
            "\nIncorrect input = 9. Reenter.\nAccepted input: 6 8 10\n");
}

// While a macro is recorded the trait selection is echoed as one line.
TEST_F(Dialogs, TraitSelectionEchoedToTheMacro) {
  TextOutput macro;
  std::FILE* echo = macro.fp();
  // The lambda captures only the FILE pointer; the macro flags are set inside it because each
  // answer script sets the console streams anew.
  const Answered a = Answer(kTypesByKeyboard + "0\n9\n0\n2\n1\n1\n6\n2\n1 0 1\nn\nn\n", [echo] {
    createMacro = true;  // the console streams are set anew for each answer script
    outm = echo;
    SettingsHierarchy();
    createMacro = false;
    outm = nullptr;
  });
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  // The macro holds the resemblance answer, the select option, the selection as one line with each
  // value followed by two spaces, and the next answer.
  EXPECT_NE(macro.Text().find("6\n2\n1  0  1  \nn\n"), std::string::npos) << macro.Text();
}

TEST_F(Dialogs, CongruenceAskedAgainWhileENeedsMantel) {
  // With this E, answers 2 (Procrustes) and 3 (RV) are refused without a message and the
  // congruence menu is shown again; only 1 is kept, so the menu appears three times.
  Load(WithNominalE());
  const Answered a = Answer(kTypesByKeyboard + "0\n9\n0\n2\n1\n2\n3\n1\n6\n1\nn\nn\n", SettingsHierarchy);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  EXPECT_EQ(Count(a.prompts, "\nMeasuring congruence using\n"), 3);
  EXPECT_EQ(opt_ro, 1);
  EXPECT_EQ(a.err, "");
}

TEST_F(Dialogs, SpeciesOfferedAsTypes) {
  Load(fixture_f::FormdaWithSpecies());
  // Groups are preset to 7 so the check below shows the species answer wrote the partition.
  for (int i = 0; i < 4; ++i) partition_OTUs[i] = 7;
  // Answering y takes the types from the species in the formatted file, so no group source is
  // asked; the rest is the usual script.
  Answered a = Answer("y\n0\n9\n0\n2\n1\n1\n6\n1\nn\nn\n", SettingsHierarchy);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  EXPECT_NE(a.prompts.find("\nThe partition of OTUs into types should be specified.\n"
                           "Wish to use as OTUs types the species specified in the session's formatted file? y/n "
                           "\nFuzzy set adjustment:\n"),
            std::string::npos);
  EXPECT_TRUE(OTUsTypesAreSpecies);
  // The species give two types, 1 1 2 2.
  EXPECT_EQ(std::vector<int>(partition_OTUs.get(), partition_OTUs.get() + 4), (std::vector<int>{1, 1, 2, 2}));
  EXPECT_EQ(nGrPoly[0], 2);

  // Answering n leads to the f/k question; the keyboard groups 3 0 -4 3 hold three distinct
  // values.
  a = Answer("n\nk\n3 0 -4 3\n0\n9\n0\n2\n1\n1\n6\n1\nn\nn\n", SettingsHierarchy);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  EXPECT_NE(a.prompts.find("y/n Read group memberships from file (f) or from the keyboard (k)? f/k "),
            std::string::npos);
  EXPECT_FALSE(OTUsTypesAreSpecies);
  EXPECT_EQ(nGrPoly[0], 3);  // 0 and negative numbers are types like any other
}

// Membership files: one whole number per OTU; anything else is refused with a
// message naming the file, and the f/k question comes again.
TEST_F(Dialogs, MembershipFiles) {
  // One membership file per case; an empty message means the file is accepted and no fallback is
  // typed.
  struct Case {
    const char* content;
    const char* message;  // empty when the file is accepted
  };
  // Accepted files may spread numbers over lines and tabs and carry a sign; refused ones hold too
  // few or too many numbers, a fraction, non-numeric text or a value too large for an int.
  const Case cases[] = {
      {"2 2\n1\n1\n", ""},
      {" -1\t0 +3 0 ", ""},
      {"1 1 2", "\nFile types.txt holds 3 group numbers; 4 OTUs need one each.\n"},
      {"", "\nFile types.txt holds 0 group numbers; 4 OTUs need one each.\n"},
      {"1 1.5 2 2", "\nFile types.txt: \"1.5\" is not a whole number (group of OTU 2).\n"},
      {"1 1 x2 2", "\nFile types.txt: \"x2\" is not a whole number (group of OTU 3).\n"},
      {"1 1 2 99999999999", "\nFile types.txt: \"99999999999\" is not a whole number (group of OTU 4).\n"},
      {"1 1 2 2 3", "\nFile types.txt holds more than 4 group numbers; 4 OTUs need one each.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    test_common::WriteWholeFile("types.txt", c.content);
    // The 7s show whether a case wrote the partition at all.
    for (int i = 0; i < 4; ++i) partition_OTUs[i] = 7;
    const bool accepted = std::string(c.message).empty();
    // A refused file brings the f/k question back, so the keyboard groups 5 5 6 6 are typed there.
    const std::string fallback = accepted ? "" : "k\n5 5 6 6\n";
    const Answered a = Answer("f\ntypes.txt\n" + fallback + "0\n9\n0\n2\n1\n1\n6\n1\nn\nn\n", SettingsHierarchy);
    ASSERT_EQ(a.code, std::nullopt) << a.err;
    EXPECT_EQ(a.err, c.message);
    // The source question is asked once for an accepted file and twice after a refusal.
    EXPECT_EQ(Count(a.prompts, "Read group memberships from file (f) or from the keyboard (k)? f/k "),
              accepted ? 1 : 2);
    EXPECT_NE(a.prompts.find("f/k Enter name of file containing group memberships: "), std::string::npos);
    if (!accepted) {
      EXPECT_EQ(std::vector<int>(partition_OTUs.get(), partition_OTUs.get() + 4), (std::vector<int>{5, 5, 6, 6}));
    }
  }
  // The last case is refused, so the partition after the loop is its keyboard fallback.
  EXPECT_EQ(std::vector<int>(partition_OTUs.get(), partition_OTUs.get() + 4), (std::vector<int>{5, 5, 6, 6}));
}

TEST_F(Dialogs, MembershipFileThatDoesNotOpenIsAskedAgain) {
  // The missing file is reported on the error stream and the f/k question comes again; the
  // keyboard answer gives 1 1 2 2.
  const Answered a = Answer("f\nnone.txt\n" + kTypesByKeyboard + "0\n9\n0\n2\n1\n1\n6\n1\nn\nn\n", SettingsHierarchy);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  EXPECT_EQ(a.err, "\ncan't open none.txt \n");
  EXPECT_EQ(std::vector<int>(partition_OTUs.get(), partition_OTUs.get() + 4), (std::vector<int>{1, 1, 2, 2}));
}

TEST_F(Dialogs, NestingGroupsByKeyboardAndFile) {
  // Script: types, fuzzy 0, 9 iterations, restriction 1, nesting by keyboard 1 2 1 2, user seed 1,
  // Mantel, 6, all traits, n, n.
  Answered a = Answer(kTypesByKeyboard + "0\n9\n1\nk\n1 2 1 2\n2\n1\n1\n6\n1\nn\nn\n", SettingsHierarchy);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  EXPECT_NE(a.prompts.find("\t\tEnter option: "
                           "Specify the nesting criterion (for each OTU, enter the group to which it belongs):\n"
                           "Read nesting group memberships from file (f) or from the keyboard (k)? f/k "
                           "Enter the nesting group of each OTU:\nOTU:            \t1\t2\t3\t4\nNesting groups: "),
            std::string::npos);
  EXPECT_EQ(optRestrictPermutNullModel, 1);
  ASSERT_NE(nestingMembershipOTUs.get(), nullptr);
  EXPECT_EQ(std::vector<int>(nestingMembershipOTUs.get(), nestingMembershipOTUs.get() + 4),
            (std::vector<int>{1, 2, 1, 2}));

  test_common::WriteWholeFile("nest.txt", "3 3 4 4\n");
  // Same dialog with the nesting groups read from nest.txt.
  a = Answer(kTypesByKeyboard + "0\n9\n1\nf\nnest.txt\n2\n1\n1\n6\n1\nn\nn\n", SettingsHierarchy);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  // The nesting file-name prompt is written to standard output, not through the console prompts.
  EXPECT_NE(a.out.find("Enter name of file containing nesting group memberships: "), std::string::npos);
  EXPECT_EQ(std::vector<int>(nestingMembershipOTUs.get(), nestingMembershipOTUs.get() + 4),
            (std::vector<int>{3, 3, 4, 4}));
}

// A refused nesting file is asked again, as a refused types file is; the
// file itself is left as it was.
TEST_F(Dialogs, RefusedNestingFilesAreAskedAgain) {
  struct Case {
    const char* content;
    const char* message;
  };
  const Case cases[] = {
      {"3 3 4\n", "\nFile nest.txt holds 3 group numbers; 4 OTUs need one each.\n"},
      {"3 3 4 4 5\n", "\nFile nest.txt holds more than 4 group numbers; 4 OTUs need one each.\n"},
      {"3 3.5 4 4\n", "\nFile nest.txt: \"3.5\" is not a whole number (group of OTU 2).\n"},
  };
  // Each case writes a refused nesting file, then falls back to the keyboard groups 1 2 1 2 after
  // the second f/k question.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    test_common::WriteWholeFile("nest.txt", c.content);
    const Answered a =
        Answer(kTypesByKeyboard + "0\n9\n1\nf\nnest.txt\nk\n1 2 1 2\n2\n1\n1\n6\n1\nn\nn\n", SettingsHierarchy);
    ASSERT_EQ(a.code, std::nullopt) << a.err;
    EXPECT_EQ(a.err, c.message);
    EXPECT_EQ(Count(a.prompts, "Read nesting group memberships from file (f) or from the keyboard (k)? f/k "), 2);
    ASSERT_NE(nestingMembershipOTUs.get(), nullptr);
    EXPECT_EQ(std::vector<int>(nestingMembershipOTUs.get(), nestingMembershipOTUs.get() + 4),
              (std::vector<int>{1, 2, 1, 2}));
    // The refused file's content is left as written.
    EXPECT_EQ(test_common::ReadWholeFile("nest.txt"), c.content);
  }
}

TEST_F(Dialogs, TraitGroupWeights) {
  Load(WithTraitGroups());
  // All three traits selected and y to group weights: b and n share a group and weigh 0.5, q
  // weighs 1.
  const Answered a = Answer(kTypesByKeyboard + "0\n9\n0\n2\n1\n1\n6\n2\n1 1 1\ny\nn\nn\n", SettingsHierarchy);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  EXPECT_NE(a.prompts.find("Set weights for traits inversely proportional to effective trait group sizes? y/n "),
            std::string::npos);
  EXPECT_EQ(std::vector<float>(weight.get(), weight.get() + 3), (std::vector<float>{0.5f, 0.5f, 1}));
  // Only the selected traits count in a group's size.
  Answer(kTypesByKeyboard + "0\n9\n0\n2\n1\n1\n6\n2\n1 0 1\ny\nn\nn\n", SettingsHierarchy);
  // With n left out, b and q are each alone among the selected traits in their groups and weigh 1.
  EXPECT_EQ(std::vector<float>(weight.get(), weight.get() + 3), (std::vector<float>{1, 0, 1}));
}

TEST_F(Dialogs, PhylogenyTaxaAreTheTypes) {
  Load(WithPhylogeny(fixture_f::FormdaText()));
  // With the phylogeny loaded, the types typed as 4 4 9 9 become the taxa.
  const Answered a = Answer("k\n4 4 9 9\n0\n9\n0\n2\n1\n1\n6\n1\nn\nn\n", SettingsHierarchy);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  EXPECT_TRUE(includePhylogeny);
  ASSERT_NE(partition_OTUs_Phyl.get(), nullptr);
  EXPECT_EQ(std::vector<int>(partition_OTUs_Phyl.get(), partition_OTUs_Phyl.get() + 4),
            (std::vector<int>{4, 4, 9, 9}));
  // Two distinct values among the four give two taxa.
  EXPECT_EQ(nTaxa, 2);
  EXPECT_EQ(fuzzyPhyl, 1);
}

// ---------------------------------------------------------------------------
// The report mode, the object and the resemblance questions.

// A FIFO or a folder in the report's place is no old report: "w" without a
// question, and a FIFO is never opened to be read (it would wait for ever).
TEST_F(Dialogs, ReportMode) {
  // What stands at FPrinda.txt before GetPrindaMode runs.
  enum class Old { kNone, kFile, kFifo, kFolder };
  struct Case {
    Old old;
    bool replay;
    const char* typed;
    const char* mode;
    bool asked;
  };
  // Traces: an old file with "x" refused and "W" accepted gives "w"; "a" gives "a"; a replayed
  // macro with an old file appends without asking; a FIFO or folder gives "w" without asking,
  // replay or not.
  for (const Case& c : {Case{Old::kNone, false, "", "w", false}, Case{Old::kFile, false, "x\nW\n", "w", true},
                        Case{Old::kFile, false, "a\n", "a", true}, Case{Old::kFile, true, "", "a", false},
                        Case{Old::kFifo, false, "", "w", false}, Case{Old::kFolder, false, "", "w", false},
                        Case{Old::kFifo, true, "", "w", false}}) {
    // remove_all clears a file, a FIFO or a folder left by the previous case.
    std::filesystem::remove_all("FPrinda.txt");
    if (c.old == Old::kFile) test_common::WriteWholeFile("FPrinda.txt", "old\n");
    if (c.old == Old::kFifo) {
      // The FIFO is made with owner read and write only.
      ASSERT_EQ(mkfifo("FPrinda.txt", 0600), 0);
    }
    if (c.old == Old::kFolder) {
      ASSERT_TRUE(std::filesystem::create_directory("FPrinda.txt"));
    }
    // prindaMode is cleared so each case shows what GetPrindaMode set.
    prindaMode.clear();
    const bool replay = c.replay;
    const Answered a = Answer(c.typed, [replay] {
      runMacro = replay;  // the console streams are set anew for each answer script
      GetPrindaMode("FPrinda.txt");
      runMacro = false;
    });
    ASSERT_EQ(a.code, std::nullopt) << c.typed << a.err;
    EXPECT_EQ(prindaMode, c.mode);
    EXPECT_EQ(a.prompts, c.asked ? "\nThis session has a previous FPrinda.txt file.\nOptions:\n"
                                   "   w  erase file and create a new one\n   a  append results to same file\n"
                                   "Type option: "
                                 : "");
  }
  std::filesystem::remove_all("FPrinda.txt");
}

TEST_F(Dialogs, ObjectLevelAndResemblanceQuestions) {
  // "q" is refused and "C" accepted and stored lowercase; the question appears once in the
  // prompts.
  Answered a = Answer("q\nC\n", [] { EXPECT_EQ(SettingWhichObj("Clustering"), 'c'); });
  EXPECT_EQ(a.prompts, "Clustering of communities(R) or PFTs(C)? ");
  EXPECT_EQ(whichObj, 'c');

  // Types: their resemblance and level; the printouts of other handlers.
  optmain = 'E';
  poolCSTopt = 1;
  isHierarchical = 1;
  a = Answer("8\n3\ny\nn\n", SettingsRese);
  EXPECT_EQ(reseCstOpt, 8);
  EXPECT_EQ(whichLevelCst, 3);
  EXPECT_EQ(printNRese, 'y');
  EXPECT_EQ(printReseFree, 'n');
  EXPECT_NE(a.prompts.find("Type option no.: Specify hierarchical level: \nPrintout:\n   - resemblances y/n  "
                           "   - resemblances free format (matrix upper half, no diagonal) y/n  "),
            std::string::npos);

  // For communities with crisp types the answers are resemblance 10, then n, y and y; the third
  // y/n is the partial-resemblance question.
  whichObj = 'r';
  fuzzy = 0;
  a = Answer("10\nn\ny\ny\n", SettingsRese);
  EXPECT_EQ(rese_opt, 10);
  EXPECT_EQ(printPRese, 'y');
  EXPECT_NE(a.prompts.find("   - partial resemblances y/n  "), std::string::npos);

  // Without a hierarchy the level is set to 1 without reading any input.
  isHierarchical = 0;
  EXPECT_EQ(SettingWhichLevel(&whichLevelCst), 1);
  EXPECT_EQ(whichLevelCst, 1);
}

// ---------------------------------------------------------------------------
// The trait-ranking settings.

namespace {

// One criterion typed on one variant of fixture F, and whether the menu accepts it.
struct CriterionCase {
  const char* data;  // which variant of fixture F
  int criterion;
  bool accepted;
};

// Maps a case name to a formatted text; "E, nominal" is the unchanged fixture. An unknown name
// fails the test and returns an empty text.
std::string Variant(const std::string& name) {
  if (name == "E, nominal") return fixture_f::FormdaText();
  if (name == "E") return WithoutNominalTrait();
  if (name == "no E") return WithoutE(WithoutNominalTrait());
  if (name == "no E, nominal") return WithoutE(fixture_f::FormdaText());
  if (name == "no E, phylogeny, nominal") return WithPhylogeny(WithoutE(fixture_f::FormdaText()));
  if (name == "E, phylogeny") return WithPhylogeny(WithoutNominalTrait());
  ADD_FAILURE() << name;
  return "";
}

}  // namespace

// Criteria without their data show the menu again, without a message; hidden
// criteria are accepted when their data exist.
TEST_F(Dialogs, CriteriaAcceptedOrRefusedByTheData) {
  // Criteria 1, 9, 10, 16, 17 and 24 need E; 11 to 13 need the phylogeny; 14 and 15 are refused on
  // the nominal fixture but accepted on "E, phylogeny"; 18 and 23 run without E.
  const CriterionCase cases[] = {
      {"E, nominal", 1, true},   {"E, nominal", 9, true},   {"E, nominal", 10, true},  {"E, nominal", 16, true},
      {"E, nominal", 17, true},  {"E, nominal", 24, true},  {"E, nominal", 11, false}, {"E, nominal", 15, false},
      {"E", 9, true},            {"E", 14, false},          {"E, phylogeny", 14, true}, {"E, phylogeny", 15, true},
      {"no E", 1, false},        {"no E", 9, false},        {"no E", 10, false},       {"no E", 16, false},
      {"no E", 17, false},       {"no E", 24, false},       {"no E", 14, false},       {"no E", 18, true},
      {"no E", 23, true},        {"no E", 12, false},       {"no E, nominal", 9, false},
      {"no E, phylogeny, nominal", 11, true}, {"no E, phylogeny, nominal", 12, true},
      {"no E, phylogeny, nominal", 13, true}, {"no E, phylogeny, nominal", 14, false},
  };
  optmain = 'K';
  for (const CriterionCase& c : cases) {
    SCOPED_TRACE(std::string(c.data) + " criterion " + std::to_string(c.criterion));
    Load(Variant(c.data));
    // Load resets optmain, so 'K' is set again after each reload.
    optmain = 'K';
    // The answer, then the end of input: an accepted criterion reaches the
    // functional-analysis settings before the input ends.
    const Answered a = Answer(std::to_string(c.criterion) + "\n", SettingsChRank);
    // Both outcomes end on the end of input: a refused criterion shows the menu twice, an accepted
    // one shows it once and reaches the functional-analysis settings.
    EXPECT_EQ(a.code, kRecoverEndOfFile);
    EXPECT_EQ(Count(a.prompts, "CHARACTER RANKING SETTINGS"), c.accepted ? 1 : 2);
    EXPECT_EQ(Count(a.prompts, "FUNCTIONAL ANALYSIS SETTINGS"), c.accepted ? 1 : 0);
  }
}

// Each case lists fragments of the menu that must appear and fragments that must not, on its
// variant.
TEST_F(Dialogs, CriteriaListedByTheData) {
  struct Case {
    const char* data;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
  };
  const Case cases[] = {
      {"E", {"   1 r(XE)", "   9 r(XE.T)", "   10 r(TE)", "   16  alpha", "\n1. Correlation", "\n9. Partial", "\n10. "},
       {"   11 ", "\n11. "}},
      // A nominal trait hides none of the criteria that use T: they run
      // with T of the other traits.
      {"E, nominal", {"   1 r(XE)", "   9 r(XE.T)", "   10 r(TE)", "\n9. Partial", "   16  alpha", "16. ro(RE)"}, {}},
      {"no E, phylogeny, nominal",
       {"   11  correlation", "11. Correlation r(PX)", "   12  correlation", "   13  correlation", "\n12. ", "\n13. "},
       {"   1 r(XE)", "   16  ", "\n1. Correlation"}},
      {"E, phylogeny", {"   11  ", "   12  correlation of PSAP to TDAP = r(PX.T)\n   13  correlation of PSAP to TCAP = r(PT)\n",
                        "12. Partial correlation r(PX.T)", "13. Correlation r(PT)"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    Load(Variant(c.data));
    optmain = 'K';
    // Empty input shows the menu once and ends on end of input.
    const Answered a = Answer("", SettingsChRank);
    EXPECT_EQ(a.code, kRecoverEndOfFile);
    for (const char* s : c.shown) EXPECT_NE(a.prompts.find(s), std::string::npos) << s;
    for (const char* s : c.hidden) EXPECT_EQ(a.prompts.find(s), std::string::npos) << s;
  }
  // On the unchanged fixture the menu offers criteria 1, 9, 10 and 16 only, with their
  // explanations, compared whole.
  Load(fixture_f::FormdaText());
  optmain = 'K';
  EXPECT_EQ(Answer("", SettingsChRank).prompts,
            Header("CHARACTER RANKING SETTINGS") +
                "Trait ranking criterion maximized: \n   1 r(XE): TCAP and TDAP\n   9 r(XE.T): TDAP only\n"
                "   10 r(TE): TCAP only\n   16  alpha divergence: r(RE) \n\n"
                "1. Correlation r(XE) between fuzzy weighted community composition based on OTU's trait similarities (X) "
                "and ecological variables (E) may reflect both trait convergence assembly patterns (TCAP) and trait "
                "divergence assembly patterns (TDAP).\n"
                "9. Partial correlation r(XE.T) between X and E, removing T, reflects TDAP only.\n"
                "10. Correlation r(TE) between community weighted mean traits (T) and E reflects TCAP only.\n"
                "16. ro(RE) is a congruence between Rao entropy and E.\n"
                "\nType option no.: ");
}

TEST_F(Dialogs, RankingStateForCriterionOne) {
  optmain = 'K';
  // Values no question accepts, so the checks below show iterations and seed were not asked.
  niter = -5;
  seedOpt = -5;
  const Answered a =
      Answer("1\n" + kTypesByKeyboard + "0\n1\n8\n2\n1 0 1\ny\n0\n3\n1\n3\n2\nn\n", SettingsChRank);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  EXPECT_EQ(opt_struct, 1);
  EXPECT_EQ(rankingAlgorithm, 2);
  EXPECT_EQ(traitBasedOpt, 1);
  EXPECT_EQ(poolCSTopt, 2);
  EXPECT_EQ(clusMethPoolCSTs, 0);
  EXPECT_EQ(reseCSTopt, 1);
  EXPECT_FALSE(optRndTests);
  EXPECT_EQ(niter, -5);  // not asked
  EXPECT_EQ(seedOpt, -5);
  EXPECT_EQ(fuzzy, 0);
  EXPECT_EQ(rese_opt, 8);
  EXPECT_EQ(whichObj, 'r');
  EXPECT_TRUE(optUnitTotalAdjust2);
  EXPECT_TRUE(optUnitTotalAdjust1);
  EXPECT_EQ(nMinCSTGroupsChRank, 2);
  EXPECT_EQ(nMaxCSTGroupsChRank, 2);
  EXPECT_EQ(nMinTraitsChRank, 1);
  EXPECT_EQ(nMaxTraitsChRank, 2);
  EXPECT_EQ(printRankIntermedResults, 'n');
  EXPECT_FALSE(includePhylogeny);
  // The subset sizes run over the two weighted traits; the minimum bounds the maximum.
  EXPECT_NE(a.prompts.find("Minimum number of traits in the trait subset (minimum: 1, maximum: 2): "
                           "Maximum number of traits in the trait subset (minimum: 1, maximum: 2): "
                           "\nPrint intermediate results of the ranking process?  y/n "),
            std::string::npos);
  EXPECT_EQ(a.err,
            "\nIncorrect input = 0. Reenter.\nAccepted input: 1 to 2\n"
            "\nIncorrect input = 3. Reenter.\nAccepted input: 1 to 2\n"
            "\nIncorrect input = 3. Reenter.\nAccepted input: 1 to 2\n");
  // The ranking dialog does not ask for detailed results.
  EXPECT_EQ(a.prompts.find("Include detailed results"), std::string::npos);
}

// Criterion 1, the types, fuzzy 0, 1, resemblance 8 and select 2, then the given selection lines,
// standardize y, sizes 1 and 2, and n, all recorded to the macro.
Answered Dialogs::RankingSelection(const std::string& selection, TextOutput& macro) {
  optmain = 'K';
  std::FILE* echo = macro.fp();
  return Answer("1\n" + kTypesByKeyboard + "0\n1\n8\n2\n" + selection + "y\n1\n2\nn\n", [echo] {
    createMacro = true;
    outm = echo;
    SettingsChRank();
    createMacro = false;
    outm = nullptr;
  });
}

// Checks the selection question count, weights 1 0 1 and the sizes; the macro must hold only the
// accepted selection line.
void Dialogs::ExpectSelectionOneZeroOne(const Answered& a, TextOutput& macro, int asked) {
  EXPECT_EQ(Count(a.prompts, "Select traits:\n(enter 0 for exclusion or 1 for inclusion)\nb n q \n"), asked);
  EXPECT_EQ(std::vector<float>(weight.get(), weight.get() + 3), (std::vector<float>{1, 0, 1}));
  EXPECT_TRUE(optUnitTotalAdjust2);
  EXPECT_EQ(nMinTraitsChRank, 1);
  EXPECT_EQ(nMaxTraitsChRank, 2);
  EXPECT_NE(macro.Text().find("8\n2\n1  0  1  \n"), std::string::npos) << macro.Text();
  // Each echoed selection line ends with two spaces before its newline, so one match means one
  // line.
  EXPECT_EQ(Count(macro.Text(), "  \n"), 1) << macro.Text();  // one selection line
}

// A selection line with more values than traits is refused whole, with the
// count, and asked again: its extra value is not taken as the next answer
// (here the question of unit totals, then the minimum size). Nothing of the
// refused line reaches the macro; values on two lines are one selection.
TEST_F(Dialogs, ASelectionLineWithMoreValuesThanTraitsIsAskedAgain) {
  TextOutput macro;
  // Trace: "1 0 1 1" (4 values) and "1 0 0 1 0" (5) are refused whole; "1 0" and "1" on two lines
  // make the one selection 1 0 1, so the question is asked three times.
  const Answered a = RankingSelection("1 0 1 1\n1 0 0 1 0\n1 0\n1\n", macro);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  EXPECT_EQ(a.err,
            "\nIncorrect input = 4 values for 3 traits. Reenter.\nAccepted input: 3 values, each of 0 1\n"
            "\nIncorrect input = 5 values for 3 traits. Reenter.\nAccepted input: 3 values, each of 0 1\n");
  ExpectSelectionOneZeroOne(a, macro, 3);
}

// A refused value in the selection drops its line and the values typed
// before it, and the selection is asked again: the selection typed again
// whole (on one line, whatever lines the refused one took) is taken at once.
TEST_F(Dialogs, ASelectionTypedAgainAfterARefusedValueIsTakenAtOnce) {
  struct Row {
    const char* refused;  // the lines of the refused selection
    const char* err;
  };
  // The refused value comes first, in the middle of two lines, or before extra values; in each
  // case the refused line and any values typed before it are dropped and "1 0 1" is taken.
  const Row rows[] = {
      {"1 2 1\n", "\nIncorrect input = 2. Reenter.\nAccepted input: 0 1\n"},
      {"1\n0 x 1\n", "\nIncorrect input = x. Reenter.\nAccepted input: 0 1\n"},
      {"1 0 7 1 0 1\n", "\nIncorrect input = 7. Reenter.\nAccepted input: 0 1\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.refused);
    // Each row reloads the fixture so the previous row's answers leave no state.
    Load(fixture_f::FormdaText());
    TextOutput macro;
    const Answered a = RankingSelection(std::string(row.refused) + "1 0 1\n", macro);
    ASSERT_EQ(a.code, std::nullopt) << a.err;
    EXPECT_EQ(a.err, row.err);
    ExpectSelectionOneZeroOne(a, macro, 2);
  }
}

// A trait without any value enters no subset: the sizes are asked up to the
// traits that can enter (b alone of the weighted b and q, q holding no value).
TEST_F(Dialogs, RankingSizesLeaveOutATraitWithoutAnyValue) {
  optmain = 'K';
  // Column 2 is q in b n q; with q blanked for every OTU only b can enter a subset, so both sizes
  // are bounded at 1.
  for (int i = 0; i < tcst; ++i) csm_Float[i][2] = -999.0f;
  const Answered a = Answer("1\n" + kTypesByKeyboard + "0\n1\n8\n2\n1 0 1\ny\n1\n1\nn\n", SettingsChRank);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  EXPECT_NE(a.prompts.find("Minimum number of traits in the trait subset (minimum: 1, maximum: 1): "
                           "Maximum number of traits in the trait subset (minimum: 1, maximum: 1): "),
            std::string::npos)
      << a.prompts;
  EXPECT_EQ(nMaxTraitsChRank, 1);
  EXPECT_EQ(a.err, "");
}

TEST_F(Dialogs, CriterionTenSkipsTheTypeQuestions) {
  optmain = 'K';
  // Preset values the criterion-10 dialog must leave as they are, since it skips the type
  // questions.
  clusMethPoolCSTs = 4;
  fuzzy = 2;
  optRndTests = true;
  OTUsTypesAreSpecies = true;
  // The preset partition alternates 3 and 4, two types, which gives the group bound 2 checked
  // below.
  for (int i = 0; i < 4; ++i) partition_OTUs[i] = 3 + i % 2;
  // Fixture F's nominal trait does not enter T: the sizes run up to the 2
  // traits that do.
  const Answered a = Answer("10\n1\n1\n1\n2\ny\n", SettingsChRank);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  EXPECT_NE(a.prompts.find("Maximum number of traits in the trait subset (minimum: 1, maximum: 2): "),
            std::string::npos)
      << a.prompts;
  EXPECT_EQ(traitBasedOpt, 2);
  EXPECT_EQ(poolCSTopt, 0);
  EXPECT_EQ(clusMethPoolCSTs, 4);
  EXPECT_EQ(fuzzy, 2);
  EXPECT_TRUE(optRndTests);
  EXPECT_TRUE(OTUsTypesAreSpecies);
  EXPECT_EQ(rese_opt, 6);
  EXPECT_EQ(whichObj, 'r');
  EXPECT_FALSE(optUnitTotalAdjust2);
  EXPECT_EQ(nMaxCSTGroupsChRank, 2);
  EXPECT_EQ(nMaxTraitsChRank, 2);
  for (const char* absent : {"Read group memberships", "Fuzzy set", "iterations", "random number", "Resemblance function",
                             "Standardize", "Trait-based scaling-up"}) {
    EXPECT_EQ(a.prompts.find(absent), std::string::npos) << absent;
  }
}

TEST_F(Dialogs, OlderRankingSettings) {
  optmain = 'K';
  // Criterion 18 is refused with the older accepted list and 16 is taken; the older dialog bounds
  // the trait sizes by nch.
  Answered a = Answer("18\n16\n" + kTypesByKeyboard + "0\n1\n2\n1 0 1\nn\n1\n3\nn\n", SettingsChRank_OLD);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  // rfind at position 0 checks the error stream starts with the refusal.
  EXPECT_EQ(a.err.rfind("\nIncorrect input = 18. Reenter.\nAccepted input: 1 9 10 11 12 13 14 15 16 17\n", 0), 0u);
  EXPECT_EQ(opt_struct, 16);
  EXPECT_EQ(a.prompts.find("   16  alpha"), std::string::npos);
  EXPECT_NE(a.prompts.find("\n\n\n1. Correlation r(XE)"), std::string::npos);
  EXPECT_NE(a.prompts.find("9. Partial correlation r(XE.T)"), std::string::npos);  // whatever the traits
  EXPECT_EQ(a.prompts.find("Resemblance function option"), std::string::npos);
  EXPECT_NE(a.prompts.find("(minimum: 1, maximum: 3): "), std::string::npos);  // up to nch
  EXPECT_EQ(nMaxTraitsChRank, 3);
  EXPECT_NE(rese_opt, 6);
}

// ---------------------------------------------------------------------------
// The handlers.

namespace {

// The names of the routines called, cleared before each dispatch case.
std::vector<std::string> calls;
bool CallTdapTcap() { calls.push_back("TDAP_TCAP"); return true; }
bool CallTcap() { calls.push_back("TCAP"); return true; }
bool CallTdap() { calls.push_back("TDAP"); return true; }
bool CallPhylogeny() { calls.push_back("PSAP"); return true; }
bool CallPhylogenyTraits() { calls.push_back("PSAPxT"); return true; }
// The alpha-beta recorder adds its mode, so the cases can tell modes apart.
bool CallAlphaBeta(int mode) { calls.push_back("AB" + std::to_string(mode)); return true; }

// A routine table whose every entry only records its call and returns true.
RankingRoutines Recorders() {
  RankingRoutines r;
  r.tdapTcap = &CallTdapTcap;
  r.tcap = &CallTcap;
  r.tdap = &CallTdap;
  r.phylogenyAssembly = &CallPhylogeny;
  r.phylogenyTraitAssembly = &CallPhylogenyTraits;
  r.alphaBetaDivergence = &CallAlphaBeta;
  return r;
}

// The answers of SettingsChRank for a criterion on the "E, phylogeny" data.
std::string RankingScript(int criterion) {
  // Criterion 10 skips the type questions, so its script is shorter.
  if (criterion == 10) return "10\n1\n1\n1\n1\nn\n\n";
  // Criterion 16 is not asked for a resemblance function.
  const std::string rese = criterion == 16 ? "" : "6\n";
  // Criterion 24 (dark diversity) needs every OTU as its own type.
  const std::string types = criterion == 24 ? "k\n1 2 3 4\n" : kTypesByKeyboard;
  // Criterion, types, fuzzy 0, 1, resemblance, all traits 1, n, sizes 1 and 1, n, then a last
  // empty line.
  return std::to_string(criterion) + "\n" + types + "0\n1\n" + rese + "1\nn\n1\n1\nn\n\n";
}

}  // namespace

TEST_F(Dialogs, RankingDispatchAndResultFiles) {
  struct Case {
    int criterion;
    const char* file;
    const char* call;
  };
  // Criteria 11 to 13 share one phylogeny routine and 14 and 15 the other; 16 to 24 go to the
  // alpha-beta routine with modes 1, 2, 4 to 9 and 3 for 24.
  const Case cases[] = {
      {1, "FChRank_TDAP_TCAP.txt", "TDAP_TCAP"},
      {9, "FChRank_TDAP.txt", "TDAP"},
      {10, "FChRank_TCAP.txt", "TCAP"},
      {11, "FChRank_PSAP_X.txt", "PSAP"},
      {12, "FChRank_PSAP_X_T.txt", "PSAP"},
      {13, "FChRank_PSAP_T.txt", "PSAP"},
      {14, "FChRank_BetaNicheConserv.txt", "PSAPxT"},
      {15, "FChRank_AlphaBetaNicheConserv.txt", "PSAPxT"},
      {16, "FChRank_AlphaDivergence.txt", "AB1"},
      {17, "FChRank_BetaDivergence.txt", "AB2"},
      {18, "FChRank_roXZ.txt", "AB4"},
      {19, "FChRank_roTZ.txt", "AB5"},
      {20, "FChRank_roXZ_T.txt", "AB6"},
      {21, "FChRank_roXY.txt", "AB7"},
      {22, "FChRank_roTY.txt", "AB8"},
      {23, "FChRank_roXY_T.txt", "AB9"},
      {24, "FChRank_DarkDiversity.txt", "AB3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.criterion);
    Load(Variant("E, phylogeny"));
    optmain = 'K';
    const RankingRoutines routines = Recorders();
    calls.clear();
    // dirtyOrig is cleared so the check below shows the dispatch set it.
    dirtyOrig = 0;
    const Answered a = Answer(RankingScript(c.criterion), [&] { IFChOrderSearch(routines); });
    ASSERT_EQ(a.code, std::nullopt) << a.err;
    // Exactly one routine is called, the expected one.
    EXPECT_EQ(calls, std::vector<std::string>{c.call});
    EXPECT_EQ(whichChorder, c.file);
    EXPECT_TRUE(EndsWith(a.prompts, "\n\nResults on file " + std::string(c.file) + "\n")) << a.prompts;
    EXPECT_EQ(dirtyOrig, 1);
    EXPECT_EQ(partition_OTUs_Phyl.get(), nullptr);  // the per-run taxa are released
  }
}

TEST_F(Dialogs, DarkDiversityRefusedWhenTypesPoolOtus) {
  Load(Variant("E, phylogeny"));
  optmain = 'K';
  const RankingRoutines routines = Recorders();
  calls.clear();
  dirtyOrig = 0;
  // Types (1, 1, 2, 2): refused once the types are known, before the sizes.
  const Answered a = Answer("24\n" + kTypesByKeyboard + "0\n1\n6\n1\nn\n", [&] { IFChOrderSearch(routines); });
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(EndsWith(a.prompts, "\nCriterion 24 (dark diversity) needs every OTU as its own type: 2 types for 4 "
                                  "OTUs.\n"))
      << a.prompts;
  EXPECT_EQ(a.prompts.find("Results on file"), std::string::npos);
  EXPECT_EQ(dirtyOrig, 0);
  EXPECT_EQ(partition_OTUs_Phyl.get(), nullptr);
}

TEST(RankingRoute, TableAndForms) {
  EXPECT_EQ(std::string(ChRankRoute(1, 1, 1, 2).suffix), "");  // criterion 1 without polythetic types
  EXPECT_EQ(ChRankRoute(1, 1, 2, 1).routine, RankingRoute::kNone);  // the stepwise algorithm
  EXPECT_EQ(ChRankRoute(9, 2, 0, 2).routine, RankingRoute::kNone);   // trait averages run only criterion 10
  EXPECT_EQ(std::string(ChRankRoute(9, 2, 0, 2).suffix), "ChRank_TCAP.txt");
  EXPECT_EQ(ChRankRoute(5, 1, 2, 2).routine, RankingRoute::kNone);
  // A default route names no routine, so running it returns false.
  EXPECT_FALSE(RunRankingRoute(RankingRoute{}, Recorders()));
}

namespace {

// Fuzzy 1, 19 iterations, no restriction, user seed 5, Mantel, 6, all traits, n, n.
const std::string kHScript = kTypesByKeyboard + "1\n19\n0\n2\n5\n1\n6\n1\nn\nn\n";

}  // namespace

TEST_F(Dialogs, FunctionalAnalysisHandlerWritesTheReportAndTheTrack) {
  // These leftovers are set to 1 or other values so the checks below show the handler reset them.
  hasNRese = hasScores = hasRoVelComplexPROB = nCstGroups = 1;
  whichLevelGrCST = 3;
  reseCstOpt = 8;
  // The extra empty line answers the handler after the settings.
  const Answered a = Answer(kHScript + "\n", IFHierarchicalAccum);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  EXPECT_TRUE(EndsWith(a.prompts, "y/n \n\nResults on file FPrinda.txt\n")) << a.prompts;
  EXPECT_EQ(whichPrinda, "FPrinda.txt");
  EXPECT_EQ(whichHier, "FHie.txt");
  EXPECT_EQ(hasHier, 1);
  EXPECT_EQ(hasNRese + hasScores + hasRoVelComplexPROB + nCstGroups, 0);
  EXPECT_EQ(whichLevelGrCST, 1);
  EXPECT_EQ(reseCstOpt, 0);
  EXPECT_EQ(cohe, 0);
  // The five resemblance-type values must sum to 5.
  EXPECT_EQ(reseTypeOrd + reseTypeClus + reseTypeEv + reseTypeRnd + reseTypeERank, 5);
  EXPECT_EQ(dirtyOrig, 1);
  // Each of the three entries of rcst holds 2.
  EXPECT_EQ(std::vector<int>(rcst.get(), rcst.get() + 3), (std::vector<int>{2, 2, 2}));
  const std::string report = test_common::ReadWholeFile("FPrinda.txt");
  EXPECT_NE(report.find("Pooled performance matrix X (3 communities x 2 types)"), std::string::npos);
  const std::string track = test_common::ReadWholeFile("FTrk.txt");
  // The track file starts with the session's formatted file name line and lists the hierarchy
  // file.
  EXPECT_EQ(track.rfind("FFormda.txt\n07Jul17\n", 0), 0u);
  EXPECT_NE(track.find("FHie.txt\n"), std::string::npos);
}

// Two runs in one session: the first with restricted permutations, the second
// without; neither leaves a per-run array behind.
TEST_F(Dialogs, TwoFunctionalAnalysesLeaveNoPerRunArray) {
  Load(WithPhylogeny(fixture_f::FormdaText()));
  // The first run restricts permutations by the keyboard nesting groups 1 1 2 2 on the phylogeny
  // data.
  Answered a = Answer(kTypesByKeyboard + "1\n19\n1\nk\n1 1 2 2\n2\n5\n1\n6\n1\nn\nn\n\n", IFHierarchicalAccum);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  EXPECT_EQ(optRestrictPermutNullModel, 1);
  EXPECT_EQ(nestingMembershipOTUs.get(), nullptr);
  EXPECT_EQ(partition_OTUs_Phyl.get(), nullptr);
  // The report exists after the first run, so "a" answers the report-mode question and the second
  // report is appended.
  a = Answer(kHScript + "a\n\n", IFHierarchicalAccum);
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  EXPECT_EQ(prindaMode, "a");
  EXPECT_EQ(nestingMembershipOTUs.get(), nullptr);
  EXPECT_EQ(partition_OTUs_Phyl.get(), nullptr);
  // Appending leaves two reports, each with its heading.
  EXPECT_EQ(Count(test_common::ReadWholeFile("FPrinda.txt"), "EXPLORATION OF COMMUNITY DATA STRUCTURES"), 2);
}

// The population branch ('P') runs the character ordering search through the
// menu's routines: criterion 4, every weight 1, the result file named
// chRankRedncyPopLevel.txt. Without trait codes it refuses: no file, no
// "Results on file".
TEST_F(Dialogs, PopulationBranchRunsTheCharacterOrderingSearch) {
  optmain1 = 'P';
  optmain = 'S';
  // With no trait codes the search refuses and writes no file.
  csm.reset();
  Answered a = Answer("n\n\n", [] { IFChOrderSearch(DefaultRankingRoutines()); });
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  EXPECT_TRUE(EndsWith(a.prompts, "\nThis ranking cannot run: the data hold no trait codes.\n")) << a.prompts;
  EXPECT_EQ(a.prompts.find("Results on file"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("FchRankRedncyPopLevel.txt"));

  // Codes of the four OTUs on b, n, q.
  const char* codes[] = {"010105", "010205", "020101", "020201"};
  // One row per OTU with two characters per trait and one for the terminator.
  csm = OwnedMatrix<char>(tcst, 2 * nch + 1);
  for (int i = 0; i < tcst; ++i) std::snprintf(csm[i], 2 * nch + 1, "%s", codes[i]);
  a = Answer("n\n\n", [] { IFChOrderSearch(DefaultRankingRoutines()); });
  ASSERT_EQ(a.code, std::nullopt) << a.err;
  EXPECT_NE(a.prompts.find("\nIn analysis of population structures only monothetic pooling criterion implemented. \n"),
            std::string::npos);
  EXPECT_TRUE(EndsWith(a.prompts, "\n\nResults on file FchRankRedncyPopLevel.txt\n")) << a.prompts;
  EXPECT_EQ(opt_struct, 4);
  const std::string text = test_common::ReadWholeFile("FchRankRedncyPopLevel.txt");
  EXPECT_NE(text.find("Trait ranking criterion (TRC): redundancy in population data structure\n"), std::string::npos);
  // The summary lists the three labels in the order the search left in nchor.
  std::string summary;
  // Each label is padded to 3 characters, in the order nchor holds after the search.
  for (int j = 0; j < nch; ++j) summary += std::string(chLabel[nchor[j] - 1]) + std::string(3 - std::strlen(chLabel[nchor[j] - 1]), ' ');
  EXPECT_EQ(text.rfind(summary, 0), 0u) << text.substr(0, 80);
  // Whatever order the search chose, nchor holds each trait number 1 to 3 once.
  std::vector<int> order(nchor.get(), nchor.get() + nch);
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  // The codes are released so the session keeps no code matrix from this test.
  csm.reset();
}

}  // namespace ui_analysis_dialogs_test
