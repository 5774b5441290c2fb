#include "base/console_input.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "base/file_access.hpp"
#include "base/recovery.hpp"
#include "common/temp_folder.hpp"
#include "test_streams.hpp"

namespace base_console_input_test {

namespace {

const std::string kBackspaces57(57, '\b');

std::string Refusal(const std::string& shown, const std::string& accepted) {
  return "\nIncorrect input = " + shown + ". Reenter.\nAccepted input: " + accepted + "\n";
}

// A temporary file holding `text`, removed at the end of the test.
class TempFile {
 public:
  explicit TempFile(const std::string& text) {
    char path[] = "/tmp/veldra_input_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    path_ = path;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// ---- letters -------------------------------------------------------------------

// A letter prompt takes its line as one answer: a letter alone on the line
// (blanks and control characters around it) is taken and its line end left
// unread; a line with more than one letter is refused as a whole, shown in
// lower case, and none of its letters reaches a later question.
TEST(ReadCharIn, ALineIsOneAnswer) {
  struct Row {
    const char* typed;
    const char* accepted;
    int letter;
    std::string err;
    const char* rest;  // what the next question reads
  };
  const Row kRows[] = {
      {"Y \t\r\nn\n", "y n", 'y', "", "\nn\n"},
      {"n", "y n", 'n', "", ""},
      {"no\nn\nx\n", "y n", 'n', Refusal("no", "y n"), "\nx\n"},
      {"yes\ny\nx\n", "y n", 'y', Refusal("yes", "y n"), "\nx\n"},
      {"y n\nn\n", "y n", 'n', Refusal("y n", "y n"), "\n"},
      {" Yes \r\nn\n", "y n", 'n', Refusal("yes", "y n"), "\n"},
      {"New\nX\n", "N O S A X", 'x', Refusal("new", "N O S A X"), "\n"},
      {"no\nO\n", "F G R B O M C T V", 'o', Refusal("no", "F G R B O M C T V"), "\n"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.typed);
    TextInput keyboard(row.typed);
    ConsoleOn console(keyboard);
    CapturedStd cap;
    EXPECT_EQ(ReadCharIn(row.accepted), row.letter);
    cap.Stop();
    EXPECT_EQ(cap.Err(), row.err);
    EXPECT_EQ(cap.Out(), row.err.empty() ? "" : "\a");
    EXPECT_EQ(keyboard.Rest(), row.rest);
  }
}

TEST(ReadCharIn, AWordBeforeTheEndOfInputIsRefusedThenCodeTwo) {
  TextInput keyboard("yes");
  ConsoleOn console(keyboard);
  CapturedStd cap;
  EXPECT_THROW(ReadCharIn("y n"), RecoveryError);
  cap.Stop();
  EXPECT_EQ(cap.Err(), Refusal("yes", "y n") + "\nfile input ");
}

TEST(ReadCharIn, AcceptsEitherCaseAndShowsARefusedLetterLowered) {
  TextInput keyboard("a\n\r\x01\t M\nx\n");
  ConsoleOn console(keyboard);
  CapturedStd cap;
  EXPECT_EQ(ReadCharIn("N O S A X"), 'a');
  EXPECT_EQ(ReadCharIn("N O S A X"), 'x');
  cap.Stop();
  EXPECT_EQ(cap.Err(), Refusal("m", "N O S A X"));
}

TEST(ReadCharIn, EndOfInputRaisesCodeTwoNamingTheInput) {
  TextInput keyboard(" \n");
  ConsoleOn console(keyboard);
  CapturedStd cap;
  try {
    ReadCharIn("N O S A X");
    ADD_FAILURE() << "no recovery";
  } catch (const RecoveryError& e) {
    EXPECT_EQ(e.code(), kRecoverEndOfFile);
  }
  cap.Stop();
  EXPECT_EQ(cap.Err(), "\nfile input ");
  EXPECT_EQ(cap.Out(), "");
}

TEST(ScanChar, WithoutAListTakesTheFirstCharacterThatIsNotBlank) {
  TextInput t(" \t\nQ\r");
  EXPECT_EQ(ScanChar(t.stream(), nullptr, "file"), 'q');
  EXPECT_EQ(ScanChar(t.stream(), "", "file"), '\r');
}

TEST(ScanCharDef, EnterAloneGivesTheLastLetterOfTheList) {
  TextInput keyboard("\nY\n\n");
  ConsoleOn console(keyboard);
  CapturedStd cap;
  EXPECT_EQ(ScanCharDef("y n"), 'n');
  EXPECT_EQ(ScanCharDef("y n"), 'y');
  EXPECT_EQ(ScanCharDef("y n"), 'n');  // the newline left after Y
  EXPECT_EQ(ScanCharDef("   "), -1);
  cap.Stop();
  EXPECT_EQ(cap.Out(), "n\nn\n");
}

// ---- numbers -------------------------------------------------------------------

TEST(ReadNumberIn, RefusesNumbersOutsideTheList) {
  TextInput keyboard("4\nx2\n2\n");
  ConsoleOn console(keyboard);
  CapturedStd cap;
  EXPECT_EQ(ReadNumberIn("%d\n", "1 2 3"), 2);
  cap.Stop();
  EXPECT_EQ(cap.Err(), Refusal("4", "1 2 3") + Refusal("x2", "1 2 3"));
  EXPECT_EQ(cap.Out(), "\a\a");
}

TEST(ReadNumberIn, RangesIncludeTheirBounds) {
  TextInput keyboard("10\n1.5 nan\nnan 3\n3\n");
  ConsoleOn console(keyboard);
  CapturedStd cap;
  EXPECT_EQ(ReadNumberIn("%g\n", "-", 2.0, 10.0), 10);
  EXPECT_EQ(ReadNumberIn("%g\n", "-", 2.0, 10.0), 3);
  cap.Stop();
  const std::string range = "\nAccepted input: 2 to 10\n";
  EXPECT_EQ(cap.Err(), "\nIncorrect input = 1.5. Reenter." + range + "\nIncorrect input = nan. Reenter." + range);
  EXPECT_EQ(cap.Out(), "\a\a");
}

// A range up to the largest float (the PCA factor, the interpolation step)
// shows its lower bound and the largest float in short, not 3.40282e+38.
TEST(ReadNumberIn, ARangeWithoutAnUpperBoundShowsItsLowerBoundAlone) {
  TextInput keyboard("0.5\n1e39\n2.5\n");
  ConsoleOn console(keyboard);
  CapturedStd cap;
  EXPECT_EQ(ReadNumberIn("%g\n", "-", 1, 3.4028234663852886e38), 2.5);
  cap.Stop();
  const std::string bound = "1 or more (at most 3.4e38)";
  EXPECT_EQ(cap.Err(), Refusal("0.5", bound) + Refusal("1e39", bound));
}

TEST(ReadNumberIn, WithoutAListAnyFiniteNumberIsTaken) {
  TextInput keyboard("-7.25 1e300 abc");
  ConsoleOn console(keyboard);
  EXPECT_EQ(ReadNumberIn("%g", nullptr), -7.25);
  EXPECT_EQ(ReadNumberIn("%g", ""), 1e300);
  CapturedStd cap;
  EXPECT_THROW(ReadNumberIn("%d"), RecoveryError);
  cap.Stop();
  EXPECT_EQ(cap.Err(), Refusal("abc", "a number") + "\nEnd of file input\n");
  EXPECT_EQ(cap.Out(), "\a\a");
}

// One row per word typed at a real-number prompt (0 to 1, or no list): what
// the reader says of it and the number it takes, from the next line (0.25)
// when the word is refused. A refused word drops the rest of its line.
TEST(ReadNumberIn, WordsThatAreNotWhollyAFiniteNumberAreRefused) {
  struct Row {
    const char* typed;
    const char* accepted;
    std::string err;  // "" when the word is taken
    double value;
  };
  const std::string range = "0 to 1";
  const Row kRows[] = {
      {"0.5", "-", "", 0.5},
      {"+.5", "-", "", 0.5},
      {"5e-1", "-", "", 0.5},
      {"1", "-", "", 1},
      {"0,25", "-", Refusal("0,25", range), 0.25},
      {"0.25abc", "-", Refusal("0.25abc", range), 0.25},
      {"1e309", "-", Refusal("1e309", range), 0.25},
      {"1e309", "", Refusal("1e309", "a number"), 0.25},
      {"-1e309", "", Refusal("-1e309", "a number"), 0.25},
      {"nan", "", Refusal("nan", "a number"), 0.25},
      {"inf", "", Refusal("inf", "a number"), 0.25},
      {"0x1p-2", "", Refusal("0x1p-2", "a number"), 0.25},
      {".", "-", Refusal(".", range), 0.25},
      {"1e", "-", Refusal("1e", range), 0.25},
      {"2", "-", Refusal("2", range), 0.25},
      {"1.0000001", "-", Refusal("1.0000001", range), 0.25},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.typed);
    TextInput keyboard(std::string(row.typed) + " junk\n0.25\n");
    ConsoleOn console(keyboard);
    CapturedStd cap;
    const double value = ReadNumberIn("%g\n", row.accepted, 0, 1);
    cap.Stop();
    EXPECT_EQ(cap.Err(), row.err);
    EXPECT_EQ(cap.Out(), row.err.empty() ? "" : "\a");
    EXPECT_EQ(value, row.value);
  }
}

TEST(ScanNumber, ReadsDataFilesWithTheirNameInMessages) {
  TextInput t("7 2", "codes.txt");
  CapturedStd cap;
  EXPECT_EQ(ScanNumber(t.stream(), "codes.txt", "0 1 2"), 2);
  EXPECT_THROW(ScanNumber(t.stream(), "codes.txt"), RecoveryError);
  cap.Stop();
  EXPECT_EQ(cap.Err(), Refusal("7", "0 1 2") + "\nEnd of file codes.txt\n");
}

// ---- whole numbers at a prompt --------------------------------------------------

// One row per token typed at a whole-number prompt ("%d", 1 to 20, or the
// list "1 2 3"): what the reader says of it and the number it then takes
// from the next line, which holds 7 (2 for the list). A refused token drops
// the rest of its line ("junk" never reaches the reader).
TEST(ReadIntIn, TokensThatAreNotWhollyTheNumberAskedForAreRefused) {
  struct Row {
    const char* typed;
    const char* accepted;
    std::string err;  // "" when the token is taken
    int value;
  };
  const std::string range = "1 to 20";
  const Row kRows[] = {
      {"12", "-", "", 12},
      {"+12", "-", "", 12},
      {"12.7", "-", Refusal("12.7", range), 7},
      {"12.0", "-", Refusal("12.0", range), 7},
      {"0x0C", "-", Refusal("0x0C", range), 7},
      {"12abc", "-", Refusal("12abc", range), 7},
      {"x2", "-", Refusal("x2", range), 7},
      {"1e1", "-", Refusal("1e1", range), 7},
      {"1e309", "-", Refusal("1e309", range), 7},
      {"nan", "-", Refusal("nan", range), 7},
      {"21", "-", Refusal("21", range), 7},
      {"0", "-", Refusal("0", range), 7},
      {"99999999999999999999", "-", Refusal("99999999999999999999", range), 7},
      {"4", "1 2 3", Refusal("4", "1 2 3"), 2},
      {"2.5", "1 2 3", Refusal("2.5", "1 2 3"), 2},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.typed);
    const std::string second = std::string(row.accepted) == "-" ? "7" : "2";
    TextInput keyboard(std::string(row.typed) + " junk\n" + second + "\n");
    ConsoleOn console(keyboard);
    CapturedStd cap;
    const int value = ReadIntIn("%d\n", row.accepted, 1, 20);
    cap.Stop();
    EXPECT_EQ(cap.Err(), row.err);
    EXPECT_EQ(cap.Out(), row.err.empty() ? "" : "\a");
    EXPECT_EQ(value, row.err.empty() ? row.value : std::stoi(second));
  }
}

TEST(ReadWholeNumberIn, TakesTheWholeRangeOfTheSeedAndEchoesIt) {
  TextInput keyboard("4294967296\n4294967295\n");
  ConsoleOn console(keyboard);
  TextOutput macro;
  outm = macro.fp();
  createMacro = true;
  CapturedStd cap;
  EXPECT_EQ(ReadWholeNumberIn("%u\n", "-", 0, 4294967295.0), 4294967295LL);
  cap.Stop();
  createMacro = false;
  EXPECT_EQ(cap.Err(), Refusal("4294967296", "0 to 4294967295"));
  EXPECT_EQ(macro.Text(), "4294967295\n");
}

TEST(ReadIntIn, EndOfInputAfterARefusalIsCodeTwo) {
  TextInput keyboard("12abc");
  ConsoleOn console(keyboard);
  CapturedStd cap;
  EXPECT_THROW(ReadIntIn("%d\n", "1 2"), RecoveryError);
  cap.Stop();
  EXPECT_EQ(cap.Err(), Refusal("12abc", "1 2") + "\nEnd of file input\n");
}

TEST(ReadCharIn, AJunkLineIsRefusedOnce) {
  const std::string junk(1 << 20, 'q');
  TextInput keyboard(junk + "\nzz y\ny\n");  // the y of a refused line is dropped with it
  ConsoleOn console(keyboard);
  CapturedStd cap;
  EXPECT_EQ(ReadCharIn("y n"), 'y');
  cap.Stop();
  EXPECT_EQ(cap.Err(), Refusal(junk.substr(0, 80), "y n") + Refusal("zz y", "y n"));
  EXPECT_EQ(cap.Out(), "\a\a");
}

// ---- file names ------------------------------------------------------------------

// One row per typed line: the name taken, or the refusal; a refused name is
// asked again by the caller.
TEST(ScanFileName, NamesAreReadWholeAndRefusedAtThePrompt) {
  test_common::TempFolder folder;
  std::filesystem::create_directory("sub");
  const std::string longName(60, 'n');
  struct Row {
    std::string typed;
    std::size_t limit;
    bool taken;
    std::string name;  // taken: the name; refused: the stderr text
  };
  const Row kRows[] = {
      {"  my file.txt\n", 41, true, "my file.txt"},
      {"/abs/" + longName + "/B.txt\n", kMaxPathLength, true, "/abs/" + longName + "/B.txt"},
      {longName + "\n", 60, true, longName},
      {longName + "x\n", 60, false, "\nFile name too long: at most 60 characters. Reenter.\n"},
      {std::string(5000, 'a') + "\n", kMaxPathLength, false,
       "\nFile name too long: at most 4095 characters. Reenter.\n"},
      {"sub\n", kMaxPathLength, false, "\nsub is a folder. Reenter.\n"},
      {"sub/\r\n", kMaxPathLength, false, "\nsub/ is a folder. Reenter.\n"},
      {"B.txt\tW.txt\n", 41, true, "B.txt"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.typed.substr(0, 80));
    TextInput keyboard(row.typed + "next\n");
    std::string name = "stale";
    CapturedStd cap;
    const bool taken = ScanFileName(keyboard.stream(), name, row.limit, "keyboard");
    cap.Stop();
    EXPECT_EQ(taken, row.taken);
    EXPECT_EQ(taken ? name : cap.Err(), row.name);
    EXPECT_EQ(cap.Out(), taken ? "" : "\a");
    if (!taken) {
      EXPECT_EQ(name, "");
    }
    // The whole line is read: the next answer is intact.
    std::string next;
    ASSERT_TRUE(ScanFileName(keyboard.stream(), next, 41, "keyboard"));
    EXPECT_EQ(next, row.typed.find('\t') == std::string::npos ? "next" : "W.txt");
  }
}

// ---- words and lines -----------------------------------------------------------

TEST(ScanString, KeepsAtMostNCharacters) {
  TextInput t("abcdefghijkl next");
  std::string w;
  ASSERT_TRUE(ScanString(t.stream(), 10, w, nullptr, false, "f"));
  EXPECT_EQ(w, "abcdefghij");
  EXPECT_EQ(t.Rest(), " next");
}

TEST(ScanString, CutsBetweenLettersNeverInsideOne) {
  TextInput t("abcdefghi\xc3\xa9 \xc3\xa9t\xc3\xa9");  // "abcdefghié" (11 bytes), "été"
  std::string w;
  ASSERT_TRUE(ScanString(t.stream(), 10, w, nullptr, false, "f"));
  EXPECT_EQ(w, "abcdefghi");
  ASSERT_TRUE(ScanString(t.stream(), 4, w, nullptr, false, "f"));
  EXPECT_EQ(w, "\xc3\xa9t");
}

TEST(ScanString, WordListsWithAndWithoutCase) {
  TextInput t("def def");
  std::string w;
  ASSERT_TRUE(ScanString(t.stream(), 10, w, "ABC/DEF", false, "f"));
  EXPECT_EQ(w, "def");
  CapturedStd cap;
  EXPECT_FALSE(ScanString(t.stream(), 10, w, "ABC/DEF", true, "f"));
  EXPECT_EQ(w, "");
  w = "stale";
  EXPECT_FALSE(ScanString(t.stream(), 10, w, nullptr, false, "f"));
  cap.Stop();
  EXPECT_EQ(w, "");
  EXPECT_EQ(cap.Err(), Refusal("def", "ABC/DEF") + "\nEnd of file f\n");
  EXPECT_EQ(cap.Out(), "\a\a");
}

TEST(ReadStringIn, ReadsOneWordWithoutWaitingForMore) {
  TextInput keyboard("word\nnext abcdef");
  ConsoleOn console(keyboard);
  std::string w;
  ReadStringIn("%s\n", w);
  EXPECT_EQ(w, "word");
  EXPECT_EQ(keyboard.stream().Peek(), '\n');  // a scanf "%s\n" would have read on to "next"
  ReadStringIn("%s\n", w);
  EXPECT_EQ(w, "next");
  ReadStringIn("%3s ", w);
  EXPECT_EQ(w, "abc");
  EXPECT_EQ(keyboard.Rest(), "def");
}

TEST(ReadLineIn, SkipsLeadingBlanksAndStopsAtTheLineEnd) {
  TextInput keyboard("\n  my file.txt\nrest");
  ConsoleOn console(keyboard);
  std::string line;
  ReadLineIn(line, 41);
  EXPECT_EQ(line, "my file.txt");
  EXPECT_EQ(keyboard.Rest(), "rest");
}

TEST(MacroEcho, AcceptedAnswersAreEchoedWithTheirFormats) {
  TextInput keyboard("y\n3.7 0.1 0.1 word\nthe line\n");
  ConsoleOn console(keyboard);
  TextOutput macro;
  outm = macro.fp();
  createMacro = true;
  std::string w;
  EXPECT_EQ(ReadCharIn("y n"), 'y');
  EXPECT_EQ(ReadNumberIn("%d\n"), 3.7);
  EXPECT_EQ(ReadNumberIn("%f\n"), 0.1);
  EXPECT_EQ(ReadNumberIn("%lf\n"), 0.1);
  ReadStringIn("%s\n", w);
  ReadLineIn(w, 40);
  // "%f" of 0.1 through float and of 0.1 as a double, as C printf writes them.
  EXPECT_EQ(macro.Text(), "y\n3\n0.100000\n0.100000\nword\nthe line\n");
}

// ---- series of labels and integers ---------------------------------------------

TEST(ReadLongInputLabels, TypedLabelsAreCutAndConfirmed) {
  TextInput keyboard("k\nab cdefg\nn\nk\nxy zzzz\ny\n");
  ConsoleOn console(keyboard);
  std::string labels[2];
  CapturedStd cap;
  EXPECT_EQ(ReadLongInput(2, 3, labels, "labels"), 1);
  cap.Stop();
  EXPECT_EQ(labels[0], "xy");
  EXPECT_EQ(labels[1], "zzz");
  const std::string ask = "Read input from file (f) or from the keyboard (k)? f/k ";
  EXPECT_EQ(console.Prompts(), ask + "Enter labels:\t" + ask + "Enter labels:\t");
  const std::string confirm = "Are these correct? y/n ";
  EXPECT_EQ(cap.Out(), kBackspaces57 + confirm + kBackspaces57 + confirm);
}

TEST(ReadLongInputLabels, AShortFileRepeatsItsLastWord) {
  TempFile file("alpha\tbeta\n");
  TextInput keyboard("f\n" + file.path() + "\ny\n");
  ConsoleOn console(keyboard);
  std::string labels[4] = {"old", "old", "old", "old"};
  CapturedStd cap;
  ReadLongInput(4, 3, labels, "community labels");
  cap.Stop();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(labels[i], i == 0 ? "alp" : "bet") << i;
  EXPECT_EQ(cap.Err(), "\nEnd of file " + file.path() + "\n");
  EXPECT_EQ(cap.Out(), kBackspaces57 + "Enter name of file containing the labels: \a" +
                           "community labels:\talp\tbet\tbet\tbet\t\nAre these correct? y/n ");
}

TEST(ReadLongInputLabels, AnEmptyFileGivesEmptyLabels) {
  TempFile file(" \n");
  TextInput keyboard("f\n" + file.path() + "\ny\n");
  ConsoleOn console(keyboard);
  std::string labels[2] = {"old", "old"};
  CapturedStd cap;
  ReadLongInput(2, 10, labels, "labels");
  cap.Stop();
  EXPECT_EQ(labels[0], "");
  EXPECT_EQ(labels[1], "");
}

TEST(ReadLongInputLabels, AFileThatDoesNotOpenAsksAgain) {
  TextInput keyboard("f\nno_such_label_file\nk\na b\ny\n");
  ConsoleOn console(keyboard);
  std::string labels[2];
  CapturedStd cap;
  ReadLongInput(2, 10, labels, "labels");
  cap.Stop();
  EXPECT_EQ(labels[0], "a");
  EXPECT_EQ(labels[1], "b");
  EXPECT_EQ(cap.Err(), "\ncan't open no_such_label_file \n");
}

TEST(ReadLongInputLabels, EndOfInputRaisesCodeTwo) {
  TextInput keyboard("k\nonly-one");
  ConsoleOn console(keyboard);
  std::string labels[2];
  CapturedStd cap;
  EXPECT_THROW(ReadLongInput(2, 10, labels, "labels"), RecoveryError);
  cap.Stop();
  EXPECT_EQ(cap.Err(), "\nEnd of file input\n");
}

TEST(ReadLongInputIntegers, MinusOneStartsTheEntryAgain) {
  TextInput keyboard("k\n1 -1\nk\n4 9 7\n5 6\ny\n");  // a refusal drops the rest of its line
  ConsoleOn console(keyboard);
  int values[3] = {};
  CapturedStd cap;
  EXPECT_EQ(ReadLongInput(3, values, "groups", "-", -1, 8), 1);
  cap.Stop();
  EXPECT_EQ(values[0], 4);
  EXPECT_EQ(values[1], 5);
  EXPECT_EQ(values[2], 6);
  EXPECT_EQ(cap.Err(), Refusal("9", "-1 to 8"));
  const std::string ask = "Read input from file (f) or from the keyboard (k)? f/k ";
  EXPECT_EQ(console.Prompts(), ask + "Enter groups: \t" + ask + "Enter groups: \t");
  EXPECT_EQ(cap.Out(), kBackspaces57 + "\n" + kBackspaces57 + "\a" + "Are these correct? y/n ");
}

TEST(ReadLongInputIntegers, ValuesFromAFileAreCheckedAndEchoed) {
  TempFile file("2\t1\n3\n");
  TextInput keyboard("f\n" + file.path() + "\ny\n");
  ConsoleOn console(keyboard);
  int values[3] = {};
  CapturedStd cap;
  ReadLongInput(3, values, "memberships", "1 2 3");
  cap.Stop();
  EXPECT_EQ(std::vector<int>(values, values + 3), (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(cap.Err(), "");
  EXPECT_EQ(cap.Out(), kBackspaces57 + "Enter name of file containing memberships: " +
                           "memberships:\t2\t1\t3\t\nAre these correct? y/n ");
}

// A file of integers is read by the rule of every file of whole numbers:
// exactly n, each whole and accepted. Any other file is said, with the bell,
// and asked again (here the keyboard is chosen the second time); the file is
// left as it was.
TEST(ReadLongInputIntegers, AFileThatBreaksTheRuleIsAskedAgain) {
  struct Row {
    const char* text;
    std::string err;  // after "File <name>"
  };
  const Row kRows[] = {
      {"2 1\n", " holds 2 of the 3 numbers needed.\n"},
      {"2 1 3 4\n", " holds more than the 3 numbers needed.\n"},
      {"2, x; 3\n", ": \"x\" is not a whole number (value 2).\n"},
      {"2 1.0 3\n", ": \"1.0\" is not a whole number (value 2).\n"},
      {"2 1 5000000000\n", ": \"5000000000\" is not a whole number (value 3).\n"},
      {"2 5 3\n", ": 5 (value 2) is not accepted. Accepted input: 1 2 3 4\n"},
      {"", " holds 0 of the 3 numbers needed.\n"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.text);
    TempFile file(row.text);
    TextInput keyboard("f\n" + file.path() + "\nk\n1 2 3\ny\n");
    ConsoleOn console(keyboard);
    int values[3] = {};
    CapturedStd cap;
    EXPECT_EQ(ReadLongInput(3, values, "trait types", "1 2 3 4"), 1);
    cap.Stop();
    EXPECT_EQ(std::vector<int>(values, values + 3), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(cap.Err(), "File " + file.path() + row.err);
    const std::string ask = "Read input from file (f) or from the keyboard (k)? f/k ";
    EXPECT_EQ(console.Prompts(), ask + ask + "Enter trait types: \t");
    std::ifstream again(file.path());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), row.text);
  }
}

TEST(ReadLongInputIntegers, ATypedValueBeyondIntIsRefusedAndAskedAgain) {
  TextInput keyboard("k\n5000000000 9\n5e9\n-7\ny\n");
  ConsoleOn console(keyboard);
  int values[1] = {};
  CapturedStd cap;
  ReadLongInput(1, values, "seeds", nullptr);
  cap.Stop();
  EXPECT_EQ(values[0], -7);
  EXPECT_EQ(cap.Err(),
            Refusal("5000000000", "-2147483648 to 2147483647") + Refusal("5e9", "-2147483648 to 2147483647"));
}

// A device that never ends a word: refused once 1,024 bytes pass.
// Whole-number files take the separators of raw files: blanks, "," and ";"
// (spreadsheet exports), and skip a byte-order mark at their start as raw
// files do; a decimal comma still makes one value two.
TEST(ReadWholeNumbers, SeparatorsAreThoseOfRawFiles) {
  struct Case {
    const char* text;
    WholeNumbersRead::Status status;
    std::vector<int> values;  // as read when kOk
  };
  const Case cases[] = {
      {"3 3 2 1 4\n", WholeNumbersRead::kOk, {3, 3, 2, 1, 4}},
      {"3;3;2;1;4\n", WholeNumbersRead::kOk, {3, 3, 2, 1, 4}},
      {"3,3,2,1,4", WholeNumbersRead::kOk, {3, 3, 2, 1, 4}},
      {"3, 3;\t2\r\n1 ;; 4\n", WholeNumbersRead::kOk, {3, 3, 2, 1, 4}},
      {"3;3;2;1;4;5\n", WholeNumbersRead::kTooMany, {}},
      {"3;3;2;1\n", WholeNumbersRead::kTooFew, {}},
      {"3;3;2.5;1;4\n", WholeNumbersRead::kNotWhole, {}},
      // A UTF-8 byte-order mark is skipped at the start of the file only.
      {"\xEF\xBB\xBF" "3 3 2 1 4\n", WholeNumbersRead::kOk, {3, 3, 2, 1, 4}},
      {"\xEF\xBB\xBF" "\n3;3;2;1;4", WholeNumbersRead::kOk, {3, 3, 2, 1, 4}},
      {"\xEF\xBB" "3 3 2 1 4\n", WholeNumbersRead::kNotWhole, {}},
      {"3 \xEF\xBB\xBF" "3 2 1 4\n", WholeNumbersRead::kNotWhole, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextInput t(c.text);
    std::vector<int> values(5, -7);
    const WholeNumbersRead r = ReadWholeNumbers(t.stream(), 5, values.data());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(values, c.status == WholeNumbersRead::kOk ? c.values : std::vector<int>(5, -7));
  }
}

TEST(ReadWholeNumbers, AnEndlessWordIsRefusedAtOnce) {
  std::FILE* device = std::fopen("/dev/zero", "r");
  ASSERT_NE(device, nullptr);
  InputStream zero(device, "/dev/zero", InputStream::kOwnsFile);
  int values[2] = {5, 6};
  const WholeNumbersRead r = ReadWholeNumbers(zero, 2, values);
  EXPECT_EQ(r.status, WholeNumbersRead::kNotWhole);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(r.token, std::string(40, '\0'));
  EXPECT_EQ(values[0], 5);
}

}  // namespace

}  // namespace base_console_input_test
