// The preference file: the defaults as the file holds them, a round trip of
// changed preferences, and the files that must keep or refuse.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "session/globals.hpp"
#include "session/preferences.hpp"
#include "session/session_files_helpers.hpp"

namespace session_preferences_test {

using namespace session_test;

namespace {

// Reads `text` as VELDRA.prf over the start-up values; what it wrote on
// stderr (nothing goes to stdout).
std::string ReadAtStartUp(SessionFolder& folder, const std::string& text) {
  InitGlobals();
  folder.Write("VELDRA.prf", text);
  CapturedStd cap;
  ReadPreferences();
  cap.Stop();
  EXPECT_EQ(cap.Out(), "");
  return cap.Err();
}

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
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 27);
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
  permuteAcrossMissingPatterns = true;
  WritePreferences();
  const std::string once = folder_.Read("VELDRA.prf");
  EXPECT_NE(once.find("\n1.250000\n"), std::string::npos);
  EXPECT_NE(once.find("\n1.5\n0\n0\n1\n"), std::string::npos);  // lines 23 to 26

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
  EXPECT_TRUE(permuteAcrossMissingPatterns);
  WritePreferences();
  EXPECT_EQ(folder_.Read("VELDRA.prf"), once);
}

// Line 26, the permutations of OTUs across the patterns of missing trait
// values, came after the others: a file written before it (its time line
// there, or nothing) is read as before and leaves that preference at its
// default; a file with it sets it (0 or 1; any other value is reported, as
// DamagedFilesAreReportedOnceAndTheDefaultsKept shows). Every row also takes
// line 2's 1.
TEST_F(Preferences, LineTwentySixIsReadWhenTheFileHoldsIt) {
  const std::string earlier = ReplaceOnce(kEarlierPreferenceLines, "18Nov2016\n0\n", "18Nov2016\n1\n");
  struct Row {
    const char* what;
    std::string text;
    bool across;
  };
  const Row kRows[] = {
      {"earlier file and its time line", earlier + "Wed Dec 16 00:38:29 2026\n", false},
      {"earlier file without a time line", earlier, false},
      {"earlier file without its last line end", earlier.substr(0, earlier.size() - 1), false},
      {"within patterns", earlier + "0\nWed Dec 16 00:38:29 2026\n", false},
      {"across patterns", earlier + "1\nWed Dec 16 00:38:29 2026\n", true},
      {"across patterns, no time line", earlier + "1", true},
      {"across patterns, 1 with its sign", earlier + "+1\n", true},
      {"across patterns, blanks around", earlier + " \t1 \r\nWed Dec 16 00:38:29 2026\n", true},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ReadAtStartUp(folder_, row.text), "");
    EXPECT_EQ(isHierarchicalPref, 1);
    EXPECT_EQ(permuteAcrossMissingPatterns, row.across);
  }
}

TEST_F(Preferences, AnotherStampKeepsTheDefaults) {
  folder_.Write("VELDRA.prf", "17Nov2016\n1\n9.0\n");
  ReadPreferences();
  EXPECT_EQ(isHierarchicalPref, 0);
  EXPECT_EQ(scatterHSize, 0.0f);
}

// A preference file that is not a regular file is not read: a FIFO that no
// program writes (it would hold start-up for ever), a link to a device that
// yields NUL bytes for ever. The one-line report, then the defaults; the
// file stays as it is.
TEST_F(Preferences, AFileThatIsNotRegularIsReportedAndTheDefaultsKept) {
  const std::string err =
      "VELDRA.prf: it is not a regular file (a FIFO or a device); the default preferences are used.\n";
  const std::string path = (folder_.dir() / "VELDRA.prf").string();
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "device");
    std::filesystem::remove(path);
    ASSERT_EQ(fifo ? mkfifo(path.c_str(), 0600) : symlink("/dev/full", path.c_str()), 0);
    sDigits = 6;
    CapturedStd cap;
    ReadPreferences();
    cap.Stop();
    EXPECT_EQ(cap.Err(), err);
    EXPECT_EQ(sDigits, 6);
    EXPECT_EQ(fifo, std::filesystem::is_fifo(path));
  }
}

TEST_F(Preferences, BooleansTakeAnyNonZeroValueAsTrue) {
  std::string text = ReplaceOnce(kDefaultPreferenceLines, "\n1\n1\n0\n1\n2\n1\n0\n", "\n1\n1\n7\n1\n2\n1\n0\n");
  folder_.Write("VELDRA.prf", text);
  ReadPreferences();
  EXPECT_TRUE(sqrtDissimOpt_RaoPhyl);
}

// One row per damaged file: the one line that reports it. Nothing of the
// file is taken (line 2 holds a value other than the default, which must not
// stay), the file is left as it was, and the next write is a good file.
TEST_F(Preferences, DamagedFilesAreReportedOnceAndTheDefaultsKept) {
  const std::string changed = ReplaceOnce(kDefaultPreferenceLines, "18Nov2016\n0\n", "18Nov2016\n1\n");
  const std::string kUsed = "; the default preferences are used.\n";
  const std::string junk(1 << 20, 'q');
  struct Row {
    const char* what;
    std::string text;
    std::string err;
  };
  const Row kRows[] = {
      {"empty", "", "VELDRA.prf: line 1 holds no stamp" + kUsed},
      {"blank", " \n\n", "VELDRA.prf: line 1 holds no stamp" + kUsed},
      {"stamp alone", "18Nov2016\n", "VELDRA.prf: line 2 (isHierarchicalPref) holds no value" + kUsed},
      {"values that end early", "18Nov2016\n1\n0.000000\n",
       "VELDRA.prf: line 4 (scatterVSize) holds no value" + kUsed},
      {"sDigits 100", ReplaceOnce(changed, "\n6\n2147483647\n", "\n100\n2147483647\n"),
       "VELDRA.prf: line 13 (sDigits) holds \"100\", not a valid value" + kUsed},
      {"sDigits beyond int", ReplaceOnce(changed, "\n6\n2147483647\n", "\n2147483648\n2147483647\n"),
       "VELDRA.prf: line 13 (sDigits) holds \"2147483648\", not a valid value" + kUsed},
      {"sDigits 18", ReplaceOnce(changed, "\n6\n2147483647\n", "\n18\n2147483647\n"),
       "VELDRA.prf: line 13 (sDigits) holds \"18\", not a valid value" + kUsed},
      {"sDigits -1", ReplaceOnce(changed, "\n6\n2147483647\n", "\n-1\n2147483647\n"),
       "VELDRA.prf: line 13 (sDigits) holds \"-1\", not a valid value" + kUsed},
      {"sDigits 6abc", ReplaceOnce(changed, "\n6\n2147483647\n", "\n6abc\n2147483647\n"),
       "VELDRA.prf: line 13 (sDigits) holds \"6abc\", not a valid value" + kUsed},
      {"a word where a number is due", ReplaceOnce(changed, "\n2147483647\n", "\nmany\n"),
       "VELDRA.prf: line 14 (maxColsPrint) holds \"many\", not a valid value" + kUsed},
      {"a letter other than y or n", ReplaceOnce(changed, "\n1\nn\n0\n", "\n1\nxy\n0\n"),
       "VELDRA.prf: line 9 (drawProfPtsOpt) holds \"xy\", not a valid value" + kUsed},
      {"nan in a float line", ReplaceOnce(changed, "\n1\n0.000000\n", "\n1\nnan\n"),
       "VELDRA.prf: line 3 (scatterHSize) holds \"nan\", not a valid value" + kUsed},
      {"a float beyond its type", ReplaceOnce(changed, "\n1\n0.000000\n", "\n1\n1e39\n"),
       "VELDRA.prf: line 3 (scatterHSize) holds \"1e39\", not a valid value" + kUsed},
      {"PCA factor below 1", ReplaceOnce(changed, "\n2\n1\n0\n", "\n0.5\n1\n0\n"),
       "VELDRA.prf: line 23 (overfitFactorPCARegr) holds \"0.5\", not a valid value" + kUsed},
      {"a NUL byte", ReplaceOnce(changed, "\n6\n2147483647\n", std::string("\n6\0x\n2147483647\n", 16)),
       "VELDRA.prf: line 13 (sDigits) holds \"6\\x00x\", not a valid value" + kUsed},
      {"a 1 MB line", ReplaceOnce(changed, "\n2147483647\n", "\n" + junk + "\n"),
       "VELDRA.prf: line 14 (maxColsPrint) holds \"" + junk.substr(0, 64) + "...\", not a valid value" + kUsed},
      {"line 26 a fraction", ReplaceOnce(changed, "\n2\n1\n0\n0\n", "\n2\n1\n0\n0.5\n"),
       "VELDRA.prf: line 26 (permuteAcrossMissingPatterns) holds \"0.5\", not a valid value" + kUsed},
      {"line 26 a number and letters", ReplaceOnce(changed, "\n2\n1\n0\n0\n", "\n2\n1\n0\n1y\n"),
       "VELDRA.prf: line 26 (permuteAcrossMissingPatterns) holds \"1y\", not a valid value" + kUsed},
      {"line 26 beyond int", ReplaceOnce(changed, "\n2\n1\n0\n0\n", "\n2\n1\n0\n-2147483649\n"),
       "VELDRA.prf: line 26 (permuteAcrossMissingPatterns) holds \"-2147483649\", not a valid value" + kUsed},
      {"line 26 a letter", ReplaceOnce(changed, "\n2\n1\n0\n0\n", "\n2\n1\n0\ny\nWed Dec 16 00:38:29 2026\n"),
       "VELDRA.prf: line 26 (permuteAcrossMissingPatterns) holds \"y\", not a valid value" + kUsed},
      {"line 26 empty", ReplaceOnce(changed, "\n2\n1\n0\n0\n", "\n2\n1\n0\n\nWed Dec 16 00:38:29 2026\n"),
       "VELDRA.prf: line 26 (permuteAcrossMissingPatterns) holds no value" + kUsed},
      {"line 26 blanks, the last line", ReplaceOnce(changed, "\n2\n1\n0\n0\n", "\n2\n1\n0\n \t\n"),
       "VELDRA.prf: line 26 (permuteAcrossMissingPatterns) holds no value" + kUsed},
      {"line 26 2", ReplaceOnce(changed, "\n2\n1\n0\n0\n", "\n2\n1\n0\n2\nWed Dec 16 00:38:29 2026\n"),
       "VELDRA.prf: line 26 (permuteAcrossMissingPatterns) holds \"2\", not a valid value" + kUsed},
      {"line 26 another whole number", ReplaceOnce(changed, "\n2\n1\n0\n0\n", "\n2\n1\n0\n+7\n"),
       "VELDRA.prf: line 26 (permuteAcrossMissingPatterns) holds \"+7\", not a valid value" + kUsed},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ReadAtStartUp(folder_, row.text), row.err);
    EXPECT_EQ(folder_.Read("VELDRA.prf"), row.text);
    EXPECT_EQ(isHierarchicalPref, 0);
    EXPECT_FALSE(permuteAcrossMissingPatterns);
    WritePreferences();
    EXPECT_EQ(WithoutLastLine(folder_.Read("VELDRA.prf")), kDefaultPreferenceLines);
  }
}

TEST_F(Preferences, AFolderInPlaceOfTheFileIsReported) {
  ASSERT_TRUE(std::filesystem::create_directory(folder_.dir() / "VELDRA.prf"));
  CapturedStd cap;
  ReadPreferences();
  cap.Stop();
  EXPECT_EQ(cap.Err(), "VELDRA.prf: it is a folder; the default preferences are used.\n");
  EXPECT_EQ(sDigits, 6);
}

TEST_F(Preferences, WholeValuesOfEveryKindAreTaken) {
  // Upper-case letters, signs and any whole number in a boolean line.
  std::string text = ReplaceOnce(kDefaultPreferenceLines, "\n6\n2147483647\n", "\n+9\n-3\n");
  text = ReplaceOnce(text, "\nn\nn\nn\n", "\nY\nn\nn\n");
  folder_.Write("VELDRA.prf", text);
  CapturedStd cap;
  ReadPreferences();
  cap.Stop();
  EXPECT_EQ(cap.Err(), "");
  EXPECT_EQ(sDigits, 9);
  EXPECT_EQ(maxColsPrint, -3);
  EXPECT_EQ(saveStruct, 'y');
}

}  // namespace

}  // namespace session_preferences_test
