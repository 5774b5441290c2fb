// The preference file: the defaults as the file holds them, a round trip of
// changed preferences, and the files that must keep or refuse.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "session/globals.hpp"
#include "session/preferences.hpp"
#include "session/session_files_helpers.hpp"

using namespace session_test;

namespace {

class Preferences : public ::testing::Test {
 protected:
  SessionFolder folder_;
  StoppedClock clock_;
};

TEST_F(Preferences, DefaultsAreWrittenAsDocumented) {
  ReadPreferences();  // no file: the defaults stay, silently
  WritePreferences();
  const std::string text = folder_.Read("VELDRA.prf");
  EXPECT_EQ(WithoutLastLine(text), kDefaultPreferenceLines);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 26);
  EXPECT_EQ(folder_.Files(), std::vector<std::string>{"VELDRA.prf"});  // no temporary file left
}

TEST_F(Preferences, ChangedValuesRoundTrip) {
  sDigits = 9;
  saveRndData = 'y';
  countDoubleAbsence = 0;
  sqrtDissimOpt_RaoPhyl = true;
  BealsIncludeOpt = false;
  overfitFactorPCARegr = 1.5;
  twoTailedTestMantel = false;
  scatterHSize = 1.25f;
  maxColsPrint = 80;
  WritePreferences();
  const std::string once = folder_.Read("VELDRA.prf");
  EXPECT_NE(once.find("\n1.250000\n"), std::string::npos);
  EXPECT_NE(once.find("\n1.5\n0\n0\n"), std::string::npos);  // lines 23 to 25

  InitGlobals();
  ReadPreferences();
  EXPECT_EQ(sDigits, 9);
  EXPECT_EQ(saveRndData, 'y');
  EXPECT_EQ(countDoubleAbsence, 0);
  EXPECT_TRUE(sqrtDissimOpt_RaoPhyl);
  EXPECT_FALSE(BealsIncludeOpt);
  EXPECT_EQ(overfitFactorPCARegr, 1.5);
  EXPECT_FALSE(twoTailedTestMantel);
  EXPECT_EQ(scatterHSize, 1.25f);
  EXPECT_EQ(maxColsPrint, 80);
  WritePreferences();
  EXPECT_EQ(folder_.Read("VELDRA.prf"), once);
}

TEST_F(Preferences, AnotherStampKeepsTheDefaults) {
  folder_.Write("VELDRA.prf", "17Nov2016\n1\n9.0\n");
  ReadPreferences();
  EXPECT_EQ(isHierarchicalPref, 0);
  EXPECT_EQ(scatterHSize, 0.0f);
}

TEST_F(Preferences, EndlessFileKeepsTheDefaults) {
  // A link to a device that yields NUL bytes for ever: the stamp is read
  // with a bound, does not match, and start-up goes on.
  ASSERT_EQ(symlink("/dev/full", (folder_.dir() / "VELDRA.prf").c_str()), 0);
  sDigits = 6;
  ReadPreferences();
  EXPECT_EQ(sDigits, 6);
}

TEST_F(Preferences, BooleansTakeAnyNonZeroValueAsTrue) {
  std::string text = ReplaceOnce(kDefaultPreferenceLines, "\n1\n1\n0\n1\n2\n1\n0\n", "\n1\n1\n7\n1\n2\n1\n0\n");
  folder_.Write("VELDRA.prf", text);
  ReadPreferences();
  EXPECT_TRUE(sqrtDissimOpt_RaoPhyl);
}

TEST_F(Preferences, RefusedLetterIsReportedAndReadingGoesOn) {
  folder_.Write("VELDRA.prf", ReplaceOnce(kDefaultPreferenceLines, "\n1\nn\n0\n", "\n1\nxy\n0\n"));
  const Raised r = RunExpectingRecovery([] { ReadPreferences(); });
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("\nIncorrect input = x. Reenter.\nAccepted input: y n\n"), std::string::npos);
  EXPECT_EQ(drawProfPtsOpt, 'y');
  EXPECT_EQ(sDigits, 6);
}

TEST_F(Preferences, UnreadableFilesAreCodeTwo) {
  struct BadFile {
    const char* what;
    std::string text;
  };
  const BadFile kBadFiles[] = {
      {"values that end early", "18Nov2016\n0\n0.000000\n"},
      {"stamp alone", "18Nov2016\n"},
      {"a word where a number is due", ReplaceOnce(kDefaultPreferenceLines, "\n2147483647\n", "\nmany\n")},
      {"significant digits 18", ReplaceOnce(kDefaultPreferenceLines, "\n6\n2147483647\n", "\n18\n2147483647\n")},
      {"significant digits -1", ReplaceOnce(kDefaultPreferenceLines, "\n6\n2147483647\n", "\n-1\n2147483647\n")},
      {"significant digits beyond int",
       ReplaceOnce(kDefaultPreferenceLines, "\n6\n2147483647\n", "\n2147483648\n2147483647\n")},
  };
  for (const BadFile& b : kBadFiles) {
    SCOPED_TRACE(b.what);
    folder_.Write("VELDRA.prf", b.text);
    const Raised r = RunExpectingRecovery([] { ReadPreferences(); });
    EXPECT_EQ(r.code, kRecoverEndOfFile);
    EXPECT_NE(r.err.find("\nfile VELDRA.prf "), std::string::npos) << r.err;
  }
}

}  // namespace
